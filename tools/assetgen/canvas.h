// A floating-point RGBA drawing surface with anti-aliased shapes, and its conversion to
// colour-keyed pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/assetgen/clip_writer.h"

namespace assetgen {

// The colour that marks "nothing here" in every picture; no art uses it.
constexpr std::uint32_t kKeyColour = 0xFF00FF;
// The window background of the board and of every dialog (red 204, green 204, blue 255).
constexpr std::uint32_t kWindowColour = 0xCCCCFF;

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;  // straight (not premultiplied), 0..1
};

Colour Rgb(int r, int g, int b, float a = 1.0f);
Colour Hex(std::uint32_t rgb, float a = 1.0f);
Colour Mix(Colour x, Colour y, float t);
Colour Lighten(Colour c, float t);  // toward white
Colour Darken(Colour c, float t);   // toward black
Colour WithAlpha(Colour c, float a);
float Clamp01(float v);
float SmoothStep(float e0, float e1, float x);

// Signed distances in pixels: negative inside.
float SdCircle(float x, float y, float cx, float cy, float r);
float SdRoundBox(float x, float y, float x0, float y0, float x1, float y1, float radius);
float SdSegment(float x, float y, float ax, float ay, float bx, float by);
float SdPolygon(float x, float y, const std::vector<float>& xy);  // x0, y0, x1, y1, ...
// Coverage of a pixel by a shape from its signed distance (a one-pixel anti-aliased edge).
inline float Coverage(float d) {
    return Clamp01(0.5f - d);
}

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Premultiplied pixel; (0,0,0,0) is empty.
    Colour& At(int x, int y) { return px_[static_cast<std::size_t>(y) * width_ + x]; }
    const Colour& At(int x, int y) const { return px_[static_cast<std::size_t>(y) * width_ + x]; }

    // Composites over every pixel of the box (x0, y0)-(x1, y1) the colour that `shade` gives
    // at the pixel centre, weighted by the coverage that `shape` returns (0 = outside).
    using ShapeFn = std::function<float(float x, float y)>;
    using ShadeFn = std::function<Colour(float x, float y)>;
    void Paint(int x0, int y0, int x1, int y1, const ShapeFn& shape, const ShadeFn& shade);
    void Paint(const ShapeFn& shape, const ShadeFn& shade) {
        Paint(0, 0, width_, height_, shape, shade);
    }
    void Paint(const ShapeFn& shape, Colour c);
    void Fill(Colour c);
    // Composites another canvas over this one at (dx, dy), with an overall opacity.
    void Draw(const Canvas& src, int dx, int dy, float opacity = 1.0f);
    // Coverage-only canvas operations for glyph masks and shadows.
    Canvas Blurred(float radius) const;

    // Flattens onto a background: pixels with next to no coverage become the key; the rest
    // are blended over `background`, so anti-aliased edges already carry its colour.
    Picture ToPicture(std::uint32_t background) const;
    Picture ToPicture(const Canvas& background, int bx, int by) const;
    // Fully opaque flattening for pictures that cover their whole area.
    Picture ToOpaquePicture() const { return ToPicture(0x000000); }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Colour> px_;
};

}  // namespace assetgen
