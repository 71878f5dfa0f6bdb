// The font engine: measuring text and painting anti-aliased glyphs into a 24-bit surface.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The parameters of a font, as the engine's font descriptions give them.
struct FontDescription {
    char face[20] = {};            // family name, zero-terminated; empty: the default face
    std::int32_t height = 0;       // cell height in pixels; negative: glyph em height; 0: default
    std::int32_t weight = 0;       // 400 normal, 700 bold; 0: normal
    std::uint32_t colour = 0;      // text colour, 0x00BBGGRR
    std::int32_t width = 0;        // average character width in pixels; 0: as the face has it
    std::int32_t escapement = 0;   // tenths of a degree; the engine draws level text only
    std::int32_t orientation = 0;  // tenths of a degree; the engine draws level text only
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
};

// A 24-bit surface to paint into: bytes blue, green, red; rows stored bottom-up.
struct PaintSurface {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// A clip rectangle in top-down surface coordinates; right and bottom are exclusive.
struct ClipRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct TextExtent {
    int width = 0;
    int height = 0;
    int ascent = 0;  // from the cell's top to the baseline
};

// The extent of a line of 8-bit (Latin-1) text: the sum of the glyph advances and the cell
// height. Both are 0 when no font can be found.
TextExtent MeasureText(const FontDescription& font, std::string_view text);
inline int TextWidth(const FontDescription& font, std::string_view text) {
    return MeasureText(font, text).width;
}
inline int TextHeight(const FontDescription& font, std::string_view text) {
    return MeasureText(font, text).height;
}

// Paints one run of text with its cell's top-left corner at (x, y), clipped to `clip` and to
// the surface. With `background` (0x00BBGGRR) the run's cell is filled with it first, else
// the glyphs blend over what is there. `colour` overrides the description's text colour.
// Returns the run's width (as MeasureText).
int PaintText(const PaintSurface& surface, const FontDescription& font, std::string_view text,
              int x, int y, const ClipRect& clip, std::uint32_t colour,
              const std::uint32_t* background = nullptr);

}  // namespace platform
