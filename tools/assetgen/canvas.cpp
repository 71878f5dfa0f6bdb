// Drawing primitives of the asset tool: signed-distance shapes composited in floating point.
#include "tools/assetgen/canvas.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

// Channels go from 0–255 to 0–1; alpha is taken as given, and the colour is not premultiplied.
Colour Rgb(int r, int g, int b, float a) {
    return Colour{r / 255.0f, g / 255.0f, b / 255.0f, a};
}
Colour Hex(std::uint32_t rgb, float a) {
    return Rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, a);
}
// Linear blend of all four channels; t is not clamped, so values outside 0 to 1 extrapolate past
// the two colours.
Colour Mix(Colour x, Colour y, float t) {
    return Colour{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                  x.a + (y.a - x.a) * t};
}
// Lighten and Darken blend towards white or black while keeping the colour's own alpha.
Colour Lighten(Colour c, float t) {
    return Mix(c, Colour{1, 1, 1, c.a}, t);
}
Colour Darken(Colour c, float t) {
    return Mix(c, Colour{0, 0, 0, c.a}, t);
}
Colour WithAlpha(Colour c, float a) {
    return Colour{c.r, c.g, c.b, a};
}
float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
// Hermite easing: 0 at or before e0, 1 at or after e1, with zero slope at both ends.
float SmoothStep(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Negative inside the circle, zero on its edge, positive outside, in pixels.
float SdCircle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

// Signed distance to a rectangle from (x0, y0) to (x1, y1) with rounded corners. For a box from 0
// to 10 with radius 2, at the centre hx = hy = 3 and qx = qy = −3, giving 0 − 3 − 2 = −5, five
// pixels inside the edge.
float SdRoundBox(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Unsigned distance to the segment from a to b. The projection is clamped to the segment's ends,
// and a zero-length segment measures to a.
float SdSegment(float x, float y, float ax, float ay, float bx, float by) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    const float h = len2 > 0 ? Clamp01((px * dx + py * dy) / len2) : 0.0f;
    return std::hypot(px - dx * h, py - dy * h);
}

// `v` holds x, y pairs. d tracks the smallest squared distance to any edge, and a crossing test
// flips s each time an edge straddles the point's row, so the result is negative inside.
float SdPolygon(float x, float y, const std::vector<float>& v) {
    const std::size_t n = v.size() / 2;
    float d = (x - v[0]) * (x - v[0]) + (y - v[1]) * (y - v[1]);
    float s = 1.0f;
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const float ex = v[2 * j] - v[2 * i], ey = v[2 * j + 1] - v[2 * i + 1];
        const float wx = x - v[2 * i], wy = y - v[2 * i + 1];
        const float h = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
        const float bx = wx - ex * h, by = wy - ey * h;
        d = std::min(d, bx * bx + by * by);
        const bool c1 = y >= v[2 * i + 1], c2 = y<v[2 * j + 1], c3 = ex * wy> ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), px_(static_cast<std::size_t>(width) * height) {
    for (Colour& c : px_) c = Colour{0, 0, 0, 0};
}

// Pixels are sampled at their centres within the rectangle clipped to the canvas; shade is only
// called where coverage is positive.
void Canvas::Paint(int x0, int y0, int x1, int y1, const ShapeFn& shape, const ShadeFn& shade) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float cov = shape(fx, fy);
            if (cov <= 0) continue;
            const Colour c = shade(fx, fy);
            // Coverage times the shade's alpha, clamped, is the layer's opacity at this pixel.
            const float a = Clamp01(c.a * cov);
            Colour& d = At(x, y);
            // Source-over with premultiplied storage: the straight shade colour is weighted by a,
            // and what is already there by 1 − a.
            d.r = c.r * a + d.r * (1 - a);
            d.g = c.g * a + d.g * (1 - a);
            d.b = c.b * a + d.b * (1 - a);
            d.a = a + d.a * (1 - a);
        }
    }
}

void Canvas::Paint(const ShapeFn& shape, Colour c) {
    Paint(shape, [c](float, float) { return c; });
}

void Canvas::Fill(Colour c) {
    // Fill replaces every pixel without blending and stores the colour premultiplied.
    for (Colour& d : px_) d = Colour{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

void Canvas::Draw(const Canvas& src, int dx, int dy, float opacity) {
    for (int y = 0; y < src.height_; ++y) {
        const int ty = y + dy;
        if (ty < 0 || ty >= height_) continue;
        for (int x = 0; x < src.width_; ++x) {
            const int tx = x + dx;
            if (tx < 0 || tx >= width_) continue;
            const Colour s = src.At(x, y);
            // The source is already premultiplied, so its colour is scaled by opacity alone while
            // the destination keeps 1 − a of itself.
            const float a = s.a * opacity;
            if (a <= 0) continue;
            Colour& d = At(tx, ty);
            d.r = s.r * opacity + d.r * (1 - a);
            d.g = s.g * opacity + d.g * (1 - a);
            d.b = s.b * opacity + d.b * (1 - a);
            d.a = a + d.a * (1 - a);
        }
    }
}

Canvas Canvas::Blurred(float radius) const {
    // Two passes of a separable box-weighted Gaussian approximation.
    const int r = std::max(1, static_cast<int>(std::ceil(radius * 2)));
    std::vector<float> w(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += w[i + r] = std::exp(-(i * i) / (2 * radius * radius));
    // Normalising makes the weights sum to 1, so a uniform area keeps its value.
    for (float& v : w) v /= sum;
    Canvas tmp(width_, height_), out(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Colour acc{0, 0, 0, 0};
            for (int i = -r; i <= r; ++i) {
                const int sx = x + i;
                // Samples past the canvas edge are skipped without renormalising, so pixels near
                // the border lose some weight and fade.
                if (sx < 0 || sx >= width_) continue;
                const Colour& s = At(sx, y);
                acc.r += s.r * w[i + r], acc.g += s.g * w[i + r], acc.b += s.b * w[i + r];
                acc.a += s.a * w[i + r];
            }
            tmp.At(x, y) = acc;
        }
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Colour acc{0, 0, 0, 0};
            for (int i = -r; i <= r; ++i) {
                const int sy = y + i;
                if (sy < 0 || sy >= height_) continue;
                const Colour& s = tmp.At(x, sy);
                acc.r += s.r * w[i + r], acc.g += s.g * w[i + r], acc.b += s.b * w[i + r];
                acc.a += s.a * w[i + r];
            }
            out.At(x, y) = acc;
        }
    return out;
}

namespace {

std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

// Nearly transparent pixels become the key; a pixel that happens to equal the key is nudged.
std::uint32_t Flatten(const Colour& p, const Colour& bg) {
    // Composites the premultiplied pixel over the opaque background, then packs it as 0xRRGGBB.
    const std::uint32_t rgb = (ToByte(p.r + bg.r * (1 - p.a)) << 16) |
                              (ToByte(p.g + bg.g * (1 - p.a)) << 8) |
                              ToByte(p.b + bg.b * (1 - p.a));
    // A colour equal to the key is moved by one so that only uncovered pixels come out as the key.
    return rgb == kKeyColour ? rgb - 1 : rgb;
}

// Pixels with alpha below 6 % are left as the key colour instead of being flattened.
constexpr float kKeyCoverage = 0.06f;

}  // namespace

Picture Canvas::ToPicture(std::uint32_t background) const {
    Picture pic = Picture::Filled(width_, height_, kKeyColour, kKeyColour);
    const Colour bg = Hex(background);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Colour& p = At(x, y);
            if (p.a < kKeyCoverage) continue;
            pic.Set(x, y, Flatten(p, bg));
        }
    return pic;
}

Picture Canvas::ToPicture(const Canvas& background, int bx, int by) const {
    Picture pic = Picture::Filled(width_, height_, kKeyColour, kKeyColour);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Colour& p = At(x, y);
            if (p.a < kKeyCoverage) continue;
            // The background is read at the offset position, clamped to its edges, and treated as
            // fully opaque.
            const int sx = std::clamp(x + bx, 0, background.Width() - 1);
            const int sy = std::clamp(y + by, 0, background.Height() - 1);
            const Colour& b = background.At(sx, sy);
            pic.Set(x, y, Flatten(p, Colour{b.r, b.g, b.b, 1}));
        }
    return pic;
}

}  // namespace assetgen
