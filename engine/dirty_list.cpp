// Disjoint invalidation: a new rectangle is cut against every dirty one before it is added.
#include "engine/dirty_list.h"

// Touching edges do not count as overlap, since right and bottom are exclusive. Each band is cut
// from what is left (`w`), so the pieces never overlap: p (0,0,10,10) minus e (5,5,20,20) gives
// the band above (0,0,10,5) and the left band (0,5,5,10).
void DirtyList::Subtract(const IntRect& p, const IntRect& e, std::vector<IntRect>& out) {
    if (p.top >= e.bottom || e.left >= p.right || e.top >= p.bottom || p.left >= e.right) {
        out.push_back(p);
        return;
    }
    IntRect w = p;
    if (w.top < e.top) {
        out.push_back({w.left, w.top, w.right, e.top});
        w.top = e.top;
    }
    if (e.right < w.right) {
        out.push_back({e.right, w.top, w.right, w.bottom});
        w.right = e.right;
    }
    if (e.bottom < w.bottom) {
        out.push_back({w.left, e.bottom, w.right, w.bottom});
        w.bottom = e.bottom;
    }
    if (w.left < e.left) out.push_back({w.left, w.top, e.left, w.bottom});
}

// The first rectangle goes in whole. Each later one is cut by every dirty rectangle in turn, and
// the loop stops as soon as nothing is left.
void DirtyList::Invalidate(const IntRect& r) {
    if (IsEmpty(r)) return;
    if (rects_.empty()) {
        rects_.push_back(r);
        return;
    }
    pieces_.clear();
    pieces_.push_back(r);
    for (const IntRect& e : rects_) {
        next_.clear();
        for (const IntRect& p : pieces_) Subtract(p, e, next_);
        pieces_.swap(next_);
        if (pieces_.empty()) return;
    }
    rects_.insert(rects_.end(), pieces_.begin(), pieces_.end());
}
