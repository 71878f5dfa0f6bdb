// Logical coordinates: rectangles of doubles and the engine's two rounding rules.
#pragma once

#include <cmath>

#include "platform/backend.h"

// Rounds to the nearest integer with halves toward zero (2.5 -> 2, -2.5 -> -2, 2.51 -> 3).
inline int Nearest(double x) {
    double t = std::trunc(x);
    double frac = x - t;
    if (frac > 0.5) return static_cast<int>(t) + 1;
    if (frac < -0.5) return static_cast<int>(t) - 1;
    return static_cast<int>(t);
}

inline int Trunc(double x) {
    return static_cast<int>(x);
}

// Integer rectangles (right and bottom exclusive) are the platform's.
using IntRect = platform::Rect;

// A rectangle in logical pixels as doubles: left, top, right, bottom.
struct RectD {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return left >= right || top >= bottom; }
    bool operator==(const RectD&) const = default;
};

// The integer rectangle of a rectangle of doubles: the edges are rounded, the size is
// rounded separately so that a moving sprite keeps its size in pixels.
inline IntRect ToIntRect(const RectD& r) {
    IntRect out;
    out.left = Nearest(r.left);
    out.top = Nearest(r.top);
    out.right = out.left + Nearest(r.right - r.left);
    out.bottom = out.top + Nearest(r.bottom - r.top);
    return out;
}

inline RectD ToRectD(const IntRect& r) {
    return {double(r.left), double(r.top), double(r.right), double(r.bottom)};
}

inline bool IsEmpty(const IntRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

struct Vec3 {
    double x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};
