// Logical coordinates: rectangles of doubles and the engine's two rounding rules.
#pragma once

#include <cmath>
#include <limits>

#include "platform/backend.h"

namespace geometry_detail {

// What Trunc and Nearest give where a plain conversion to int is undefined: the nearest end
// of the int range, and 0 for not-a-number.
inline int Beyond(double x) {
    if (x != x) return 0;
    return x > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

}  // namespace geometry_detail

// Truncates toward zero; values beyond the int range clamp, not-a-number gives 0. The range
// test comes first as one predictable branch: these run for every drawable on every frame.
inline int Trunc(double x) {
    if (!(std::fabs(x) < 2147483648.0)) return geometry_detail::Beyond(x);
    return static_cast<int>(x);
}

// Rounds to the nearest integer with halves toward zero (2.5 -> 2, -2.5 -> -2, 2.51 -> 3),
// clamped as Trunc clamps.
inline int Nearest(double x) {
    if (!(std::fabs(x) < 2147483647.0)) return geometry_detail::Beyond(x);
    const double t = std::trunc(x);
    const double frac = x - t;
    if (frac > 0.5) return static_cast<int>(t) + 1;
    if (frac < -0.5) return static_cast<int>(t) - 1;
    return static_cast<int>(t);
}

// Integer rectangles (right and bottom exclusive) are the platform's.
using IntRect = platform::Rect;

// A rectangle in logical pixels as doubles: left, top, right, bottom.
struct RectD {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return left >= right || top >= bottom; }
    bool operator==(const RectD&) const = default;
};

namespace geometry_detail {

// The far edge of one axis: the near edge plus the size rounded on its own. An edge beyond the
// int range is clamped on its own instead, as a size taken from it would be meaningless.
inline int FarEdge(double nearEdge, double farEdge, int nearRounded) {
    constexpr double kLimit = 2147483647.0;
    if (!(std::fabs(nearEdge) < kLimit && std::fabs(farEdge) < kLimit)) return Nearest(farEdge);
    double size = std::trunc(farEdge - nearEdge);
    const double frac = (farEdge - nearEdge) - size;
    if (frac > 0.5) size += 1;
    if (frac < -0.5) size -= 1;
    return Trunc(nearRounded + size);  // exact: both are whole and far below 2^53
}

}  // namespace geometry_detail

// The integer rectangle of a rectangle of doubles: the edges are rounded, the size is
// rounded separately so that a moving sprite keeps its size in pixels. Edges beyond the int
// range are clamped; a rectangle with an edge that is not a number covers nothing.
inline IntRect ToIntRect(const RectD& r) {
    if (std::isnan(r.left) || std::isnan(r.top) || std::isnan(r.right) || std::isnan(r.bottom)) {
        return {};
    }
    IntRect out;
    out.left = Nearest(r.left);
    out.top = Nearest(r.top);
    out.right = geometry_detail::FarEdge(r.left, r.right, out.left);
    out.bottom = geometry_detail::FarEdge(r.top, r.bottom, out.top);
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
