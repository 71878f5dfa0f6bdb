// Text for the art: faces found through fontconfig, glyphs rendered with FreeType into
// coverage masks that the drawing code colours, outlines and shades.
#pragma once

#include <string>

#include "tools/assetgen/canvas.h"

namespace assetgen {

struct TextStyle {
    std::string face = "DejaVu Sans:bold";  // a fontconfig pattern
    float pixelHeight = 20;                 // em size in pixels
    float xScale = 1;                       // horizontal squeeze for narrow pitches
    float tracking = 0;                     // extra pixels between letters
};

// A line of text as coverage (alpha only) with its placement relative to the pen origin
// (the left end of the baseline): the mask's top-left pixel lies at (left, top).
struct TextMask {
    Canvas mask;
    int left = 0;
    int top = 0;
    float advance = 0;  // pen advance of the whole line
    int inkWidth() const { return mask.Width(); }
    int inkHeight() const { return mask.Height(); }
};

TextMask RenderText(const TextStyle& style, const std::string& text);
// Grows the coverage by `radius` pixels in every direction (for outlines and halos).
Canvas Dilate(const Canvas& mask, float radius);
// Pixel height of capital letters for a style (for centring captions vertically).
float CapHeight(const TextStyle& style);

// Composites `mask` into `dst` with its top-left at (x, y), coloured by `shade`
// (evaluated in `dst` coordinates) and scaled by `opacity`.
void DrawMask(Canvas& dst, const Canvas& mask, int x, int y, const Canvas::ShadeFn& shade,
              float opacity = 1.0f);

// A caption with a dark outline and a soft shadow, centred on (cx, baseline) horizontally.
struct CaptionLook {
    Colour top = Rgb(255, 255, 255);
    Colour bottom = Rgb(230, 230, 255);
    Colour outline = Rgb(40, 36, 120);
    float outlineWidth = 1.5f;
    float shadow = 0.35f;  // opacity of the drop shadow, 0 for none
};
void DrawCaption(Canvas& dst, const TextStyle& style, const std::string& text, float cx,
                 float baseline, const CaptionLook& look);

}  // namespace assetgen
