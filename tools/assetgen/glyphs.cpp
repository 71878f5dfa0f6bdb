// FreeType glyph rendering for the asset tool; faces are looked up once and kept.
#include "tools/assetgen/glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace assetgen {
namespace {

// A single lazily built instance caches one open FreeType face per fontconfig pattern string, so
// repeated renders of a style reuse its face.
class Faces {
public:
    static Faces& Get() {
        static Faces faces;
        return faces;
    }

    // A cache hit skips fontconfig entirely; otherwise the pattern is parsed, filled in by the
    // configuration and defaults, and the best match's file and face index are opened. A failure
    // throws before anything is cached, so a later call tries again.
    FT_Face Face(const std::string& pattern) {
        auto it = faces_.find(pattern);
        if (it != faces_.end()) return it->second;
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pat, &result);
        FcPatternDestroy(pat);
        FcChar8* file = nullptr;
        int index = 0;
        if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch)
            throw std::runtime_error("no font for " + pattern);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FT_Face face = nullptr;
        const FT_Error err =
            FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &face);
        // The match is destroyed only after FT_New_Face because `file` points into it.
        FcPatternDestroy(match);
        if (err) throw std::runtime_error("cannot open the font for " + pattern);
        faces_[pattern] = face;
        return face;
    }

private:
    // If this throws, the function-local static is left uninitialised and the next Get attempts
    // construction again.
    Faces() {
        if (FT_Init_FreeType(&library_)) throw std::runtime_error("FreeType did not start");
        FcInit();
    }
    FT_Library library_ = nullptr;
    std::map<std::string, FT_Face> faces_;
};

struct PlacedGlyph {
    Canvas mask;
    int x, y;  // top-left relative to the pen origin
};

}  // namespace

TextMask RenderText(const TextStyle& style, const std::string& text) {
    FT_Face face = Faces::Get().Face(style.face);
    // The size is given in 26.6 fixed point at 72 dpi, so one point is one pixel: a pixelHeight of
    // 20 becomes 1280. The transform's x scale is 16.16 fixed point, so an xScale of 0.8 becomes
    // 52429.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(style.pixelHeight * 64)), 72, 72);
    FT_Matrix m{static_cast<FT_Fixed>(std::lround(style.xScale * 65536.0)), 0, 0, 0x10000};
    FT_Set_Transform(face, &m, nullptr);

    std::vector<PlacedGlyph> glyphs;
    float pen = 0;
    FT_UInt previous = 0;
    // Each byte of the string is looked up as its own character code.
    for (unsigned char ch : text) {
        const FT_UInt index = FT_Get_Char_Index(face, ch);
        // Kerning is converted from 26.6 units and multiplied by xScale here, while the advance
        // below is used as FreeType reports it under the transform.
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            pen += k.x / 64.0f * style.xScale;
        }
        previous = index;
        // A glyph that fails to load adds nothing to the pen, but it has already become `previous`
        // for kerning the next pair.
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // The mask is at least 1x1 so that empty bitmaps such as spaces still build; they are
        // dropped below but still advance the pen.
        PlacedGlyph pg{Canvas(std::max(1u, bm.width), std::max(1u, bm.rows)), 0, 0};
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x) {
                // Rows are addressed by the bitmap's pitch. Coverage is stored as premultiplied
                // white with alpha in every channel.
                const float a = bm.buffer[y * bm.pitch + x] / 255.0f;
                pg.mask.At(x, y) = Colour{a, a, a, a};
            }
        // bitmap_top counts rows upward from the baseline, so ink above the baseline gets a
        // negative y.
        pg.x = static_cast<int>(std::lround(pen)) + g->bitmap_left;
        pg.y = -g->bitmap_top;
        if (bm.width && bm.rows) glyphs.push_back(std::move(pg));
        pen += g->advance.x / 64.0f + style.tracking;
    }
    TextMask out;
    // The tracking added after the last glyph is taken back, so the advance covers only the gaps
    // between letters.
    out.advance = pen - style.tracking;
    // Text with no ink yields an empty 1x1 mask at left and top 0.
    if (glyphs.empty()) {
        out.mask = Canvas(1, 1);
        return out;
    }
    // The bounds start at ±2^20 so that the first glyph replaces them.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
    for (const PlacedGlyph& g : glyphs) {
        x0 = std::min(x0, g.x);
        y0 = std::min(y0, g.y);
        x1 = std::max(x1, g.x + g.mask.Width());
        y1 = std::max(y1, g.y + g.mask.Height());
    }
    out.mask = Canvas(x1 - x0, y1 - y0);
    out.left = x0;
    out.top = y0;
    for (const PlacedGlyph& g : glyphs) {
        for (int y = 0; y < g.mask.Height(); ++y)
            for (int x = 0; x < g.mask.Width(); ++x) {
                Colour& d = out.mask.At(g.x - x0 + x, g.y - y0 + y);
                // Where glyphs overlap, their coverages are added and capped at 1.
                const float a = std::min(1.0f, d.a + g.mask.At(x, y).a);
                d = Colour{a, a, a, a};
            }
    }
    return out;
}

// The rows of "H" above the baseline: a mask top of -14 gives a cap height of 14.
float CapHeight(const TextStyle& style) {
    const TextMask m = RenderText(style, "H");
    return static_cast<float>(-m.top);
}

// The output grows by r = ceil(radius) + 1 on every side, so source pixel (0,0) lands at (r,r).
// Each output pixel takes the largest source alpha in its square window, weighted to fade over one
// pixel at distance radius.
Canvas Dilate(const Canvas& mask, float radius) {
    const int r = static_cast<int>(std::ceil(radius)) + 1;
    Canvas out(mask.Width() + 2 * r, mask.Height() + 2 * r);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            float best = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int sx = x - r + dx, sy = y - r + dy;
                    if (sx < 0 || sy < 0 || sx >= mask.Width() || sy >= mask.Height()) continue;
                    // With radius 1.5 the weight is 2 - distance: offset (1,0) gives 1, (1,1)
                    // gives about 0.59, and (2,0) gives 0.
                    const float w = Clamp01(radius + 0.5f - std::hypot(float(dx), float(dy)));
                    best = std::max(best, mask.At(sx, sy).a * w);
                }
            out.At(x, y) = Colour{best, best, best, best};
        }
    return out;
}

void DrawMask(Canvas& dst, const Canvas& mask, int x, int y, const Canvas::ShadeFn& shade,
              float opacity) {
    dst.Paint(
        x, y, x + mask.Width(), y + mask.Height(),
        [&](float fx, float fy) {
            // The pixel centre is truncated to mask coordinates: a centre at x + 3.5 gives mx = 3.
            const int mx = static_cast<int>(fx) - x, my = static_cast<int>(fy) - y;
            return mask.At(mx, my).a * opacity;
        },
        shade);
}

void DrawCaption(Canvas& dst, const TextStyle& style, const std::string& text, float cx,
                 float baseline, const CaptionLook& look) {
    const TextMask t = RenderText(style, text);
    // The pen origin is placed so that the line's advance is centred on cx; for an advance of 100
    // and a cx of 200 it sits at 150, and the mask's left offset is added on top.
    const int x = static_cast<int>(std::lround(cx - t.advance * 0.5f)) + t.left;
    const int y = static_cast<int>(std::lround(baseline)) + t.top;
    const float h = static_cast<float>(t.inkHeight());
    // The dilated outline is r pixels larger on each side, so it is drawn at (x - r, y - r) to
    // stay centred on the text.
    const int r = static_cast<int>(std::ceil(look.outlineWidth)) + 1;
    if (look.outlineWidth > 0) {
        // Layers are composited far to near: the shadow, then the outline, then the filled text.
        // The shadow sits one pixel right and two down from the outline, or one each way when
        // there is no outline.
        const Canvas outline = Dilate(t.mask, look.outlineWidth);
        if (look.shadow > 0)
            DrawMask(
                dst, outline.Blurred(1.2f), x - r + 1, y - r + 2,
                [](float, float) { return Rgb(20, 16, 60); }, look.shadow);
        DrawMask(dst, outline, x - r, y - r, [&](float, float) { return look.outline; });
    } else if (look.shadow > 0) {
        DrawMask(
            dst, t.mask.Blurred(1.0f), x + 1, y + 1, [](float, float) { return Rgb(20, 16, 60); },
            look.shadow);
    }
    // The fill blends from `top` to `bottom` down the ink height; the height is taken as at least
    // 1 so the division is defined.
    DrawMask(dst, t.mask, x, y, [&](float, float fy) {
        return Mix(look.top, look.bottom, Clamp01((fy - y) / std::max(1.0f, h)));
    });
}

}  // namespace assetgen
