// Tests that the drawables holding pictures (bitmaps, clips, groups) share when they move and
// when they draw.
#pragma once

#include "engine/geometry.h"
#include "graphics/graph.h"

// True when `g` or any drawable holding it is hidden: it then paints nothing.
inline bool HiddenByAncestor(const OGraph& g) {
    if (!g.visible) return true;
    for (const OGraph* p = g.parent.Get(); p; p = p->parent.Get()) {
        if (!p->visible) return true;
    }
    return false;
}

// Positions are doubles but pictures land on whole pixels: only a change of the rounded
// position on some axis needs a repaint.
inline bool MovedAPixel(const Vec3& a, const Vec3& b) {
    // Compared, not subtracted: the difference of two clamped ends does not fit an int.
    return Nearest(a.x) != Nearest(b.x) || Nearest(a.y) != Nearest(b.y) ||
           Nearest(a.z) != Nearest(b.z);
}
