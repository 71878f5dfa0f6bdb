// OGraphNotify: one drawable's report that an area of its window changed.
#pragma once

#include <cstdint>

#include "engine/geometry.h"
#include "engine/live_ref.h"

struct OGraphNotify {
    GraphRef top;             // the drawable in the window's graph or control list
    std::uint32_t order = 0;  // top's order number when the report was made
    GraphRef changed;         // the drawable whose area changed: top or one nested in it
    RectD rect;               // whole numbers, never empty
    double depth = 0;         // changed's depth in the window; larger is farther back
    bool hiding = false;      // true: the drawable vacates the area
};
