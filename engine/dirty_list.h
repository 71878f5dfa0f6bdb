// The dirty list: pairwise disjoint rectangles waiting to be repainted and presented.
#pragma once

#include <vector>

#include "engine/geometry.h"

class DirtyList {
public:
    // Adds the part of `r` that is not dirty yet, as disjoint pieces appended in order.
    void Invalidate(const IntRect& r);
    void Clear() { rects_.clear(); }
    bool Empty() const { return rects_.empty(); }
    const std::vector<IntRect>& Rects() const { return rects_; }

    // `p` minus `e`: up to four pieces (above, right, below, left) appended to `out`.
    static void Subtract(const IntRect& p, const IntRect& e, std::vector<IntRect>& out);

private:
    std::vector<IntRect> rects_;
    std::vector<IntRect> pieces_, next_;  // reused between calls
};
