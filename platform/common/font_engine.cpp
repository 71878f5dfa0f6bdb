// The font engine over fontconfig (finding faces by name) and FreeType (anti-aliased glyphs).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/font.h"

namespace platform {
namespace {

// The cell height used when a description asks for height 0.
constexpr int kDefaultCellHeight = 16;
// When this many glyphs are cached, the whole glyph cache is dropped, not only the oldest entries.
constexpr std::size_t kMaxCachedGlyphs = 20000;

// A face file opened once, with what the match lacked and must be synthesised.
struct Face {
    // Owned by the engine and freed in its destructor. It is null when matching failed or the
    // match was not scalable, and that null entry stays cached as a failure.
    FT_Face face = nullptr;
    // Set when bold was asked for but the matched face is lighter than demibold.
    bool emboldened = false;
    // Set only when italic was asked for and the match is upright. An oblique match is not slanted
    // again.
    bool slanted = false;
};

// One size of one face: what a cell looks like in pixels.
struct SizeMetrics {
    // Pixels per em in 26.6 fixed point. At 72 dpi, FT_Set_Char_Size reads these as pixels.
    FT_F26Dot6 ppemX = 0, ppemY = 0;
    int ascent = 0;
    int height = 0;
    int underlineTop = 0;  // below the baseline
    int underlineThickness = 1;
};

struct Glyph {
    // The pen advance, rounded to whole pixels.
    int advance = 0;
    int left = 0, top = 0;  // bitmap origin relative to the pen on the baseline
    int width = 0, rows = 0;
    std::vector<std::uint8_t> coverage;  // rows × width, top row first
};

using FaceKey = std::tuple<std::string, bool, bool>;
using GlyphKey = std::tuple<const Face*, FT_F26Dot6, FT_F26Dot6, unsigned>;

// Holds the FreeType library, the opened faces and the caches of sizes and glyphs. MeasureText and
// PaintText make every call under mutex, because selecting a size changes state inside the shared
// FT_Face.
class FontEngine {
public:
    ~FontEngine() {
        for (auto& [key, face] : faces_) {
            if (face.face) FT_Done_Face(face.face);
        }
        if (library_) FT_Done_FreeType(library_);
    }

    std::mutex mutex;

    // The face for a description, or null when nothing can be found.
    const Face* FindFace(const FontDescription& font) {
        if (!Start()) return nullptr;
        // face is a fixed array that need not be null-terminated, so strnlen bounds the read.
        std::string family(font.face, strnlen(font.face, sizeof font.face));
        if (family.empty()) family = "sans-serif";
        // The key holds only bold or not, so weights 600 and 900 share one entry. Whichever is
        // opened first decides the face.
        const bool bold = font.weight >= 600;
        const bool italic = font.italic != 0;
        const FaceKey key{family, bold, italic};
        auto it = faces_.find(key);
        // A cached failure returns null without asking fontconfig again.
        if (it != faces_.end()) return it->second.face ? &it->second : nullptr;
        // The entry is inserted before Open, so a failed open is cached as well.
        Face& face = faces_[key];
        Open(family, font.weight == 0 ? 400 : font.weight, italic, face);
        return face.face ? &face : nullptr;
    }

    // Selects the size a description asks for on the face and returns its cell metrics.
    const SizeMetrics& UseSize(const Face* face, const FontDescription& font) {
        // The cache is keyed by the requested height and width, so the metrics are computed once
        // per face and request.
        const auto key = std::make_tuple(face, font.height, font.width);
        auto it = sizes_.find(key);
        if (it == sizes_.end()) it = sizes_.emplace(key, ComputeSize(face->face, font)).first;
        const SizeMetrics& m = it->second;
        // FreeType loads glyphs at the face's current size, so the size is set again only when it
        // differs from the one last selected.
        if (current_ != std::make_tuple(face, m.ppemX, m.ppemY)) {
            FT_Set_Char_Size(face->face, m.ppemX, m.ppemY, 72, 72);
            current_ = std::make_tuple(face, m.ppemX, m.ppemY);
        }
        return m;
    }

    // The rendered glyph of a character at the size last selected for its face.
    const Glyph& GetGlyph(const Face* face, const SizeMetrics& m, unsigned code) {
        // The key includes the size, so one character at two sizes makes two entries. Render uses
        // the face's current size, so UseSize with these metrics must come right before.
        const GlyphKey key{face, m.ppemX, m.ppemY, code};
        auto it = glyphs_.find(key);
        if (it != glyphs_.end()) return it->second;
        // Clearing destroys every earlier Glyph, so a returned reference must not be held across a
        // later GetGlyph call.
        if (glyphs_.size() >= kMaxCachedGlyphs) glyphs_.clear();
        Glyph& g = glyphs_[key];
        Render(face, code, g);
        return g;
    }

private:
    // Runs only once. After a failure it is not retried, and every later lookup returns null.
    bool Start() {
        if (started_) return library_ != nullptr;
        started_ = true;
        if (!FcInit()) return false;
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
        return library_ != nullptr;
    }

    void Open(const std::string& family, int weight, bool italic, Face& out) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        // Converts the OpenType weight scale, where 400 is regular and 700 is bold, to
        // fontconfig's own scale.
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // The substitutions resolve aliases such as "sans-serif" and fill in missing properties
        // before matching.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return;
        FcChar8* file = nullptr;
        int index = 0, matchedWeight = FC_WEIGHT_REGULAR, matchedSlant = FC_SLANT_ROMAN;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FT_New_Face(library_, reinterpret_cast<const char*>(file),
                        (FcPatternGetInteger(match, FC_INDEX, 0, &index), index), &out.face) == 0) {
            FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
            FcPatternGetInteger(match, FC_SLANT, 0, &matchedSlant);
            if (!FT_IS_SCALABLE(out.face)) {
                FT_Done_Face(out.face);
                out.face = nullptr;
            } else {
                out.emboldened = weight >= 600 && matchedWeight < FC_WEIGHT_DEMIBOLD;
                out.slanted = italic && matchedSlant == FC_SLANT_ROMAN;
            }
        } else {
            out.face = nullptr;
        }
        FcPatternDestroy(match);
    }

    // The cell height is the face's Windows ascent plus descent, as the system measures
    // fonts; a given character width scales the face horizontally.
    static SizeMetrics ComputeSize(FT_Face face, const FontDescription& font) {
        SizeMetrics m;
        const double upem = face->units_per_EM;
        double ascender = face->ascender, descender = -face->descender;
        double avgWidth = 0;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
            if (os2->usWinAscent + os2->usWinDescent > 0) {
                ascender = os2->usWinAscent;
                descender = os2->usWinDescent;
            }
            avgWidth = os2->xAvgCharWidth;
        }
        const double cellUnits = std::max(1.0, ascender + descender);
        double ppem;
        int cell;
        // A negative height is an em size in pixels, and a positive one is a cell height. Take
        // upem 2048 with 1900+500 win units: height -16 gives ppem 16 and a cell of round(18.75) =
        // 19, while height 19 gives ppem 19·2048/2400 ≈ 16.2.
        if (font.height < 0) {
            ppem = -double(font.height);
            cell = int(std::lround(cellUnits * ppem / upem));
        } else {
            cell = font.height == 0 ? kDefaultCellHeight : font.height;
            ppem = cell * upem / cellUnits;
        }
        double ppemX = ppem;
        // Scales the average width to the requested width. An average of 1000 units at width 8
        // with upem 2048 gives ppemX 16.384.
        if (font.width > 0 && avgWidth > 0) ppemX = font.width * upem / avgWidth;
        // Multiplying by 64 gives 26.6 fixed point. The value is at least 1 so that FreeType never
        // gets zero.
        m.ppemY = std::max<FT_F26Dot6>(1, FT_F26Dot6(std::lround(ppem * 64)));
        m.ppemX = std::max<FT_F26Dot6>(1, FT_F26Dot6(std::lround(ppemX * 64)));
        const double scale = ppem / upem;
        m.height = cell;
        // The ascent is clamped to the cell, which keeps the baseline inside it.
        m.ascent = std::min(cell, int(std::lround(ascender * scale)));
        // underline_position is negative below the baseline, so it is negated. Both underline
        // values are kept to at least one pixel.
        m.underlineTop = std::max(1, int(std::lround(-face->underline_position * scale)));
        m.underlineThickness = std::max(1, int(std::lround(face->underline_thickness * scale)));
        return m;
    }

    static void Render(const Face* face, unsigned code, Glyph& g) {
        FT_Face f = face->face;
        // On failure the glyph stays zeroed, with no advance and no bitmap, and stays cached that
        // way.
        if (FT_Load_Char(f, code, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return;
        if (face->slanted) FT_GlyphSlot_Oblique(f->glyph);
        if (face->emboldened) FT_GlyphSlot_Embolden(f->glyph);
        // Rounds the 26.6 advance to the nearest pixel: 600 becomes (600+32)>>6 = 9.
        g.advance = int((f->glyph->advance.x + 32) >> 6);
        if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
        const FT_Bitmap& bm = f->glyph->bitmap;
        // Only 8-bit grey bitmaps are copied. Any other kind keeps its advance but gets no
        // coverage.
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
        g.left = f->glyph->bitmap_left;
        g.top = f->glyph->bitmap_top;
        g.width = int(bm.width);
        g.rows = int(bm.rows);
        g.coverage.resize(std::size_t(g.width) * g.rows);
        for (int r = 0; r < g.rows; ++r) {
            const unsigned char* src =
                bm.pitch >= 0 ? bm.buffer + r * bm.pitch : bm.buffer + (g.rows - 1 - r) * -bm.pitch;
            std::memcpy(g.coverage.data() + std::size_t(r) * g.width, src, g.width);
        }
    }

    bool started_ = false;
    FT_Library library_ = nullptr;
    std::map<FaceKey, Face> faces_;
    std::map<std::tuple<const Face*, std::int32_t, std::int32_t>, SizeMetrics> sizes_;
    std::tuple<const Face*, FT_F26Dot6, FT_F26Dot6> current_{nullptr, 0, 0};
    std::map<GlyphKey, Glyph> glyphs_;
};

// One engine for the whole process, built on first use.
FontEngine& Engine() {
    static FontEngine engine;
    return engine;
}

int RunWidth(FontEngine& engine, const Face* face, const SizeMetrics& m, std::string_view text) {
    int width = 0;
    // Each byte is measured as its own character code, 0 to 255.
    for (unsigned char c : text) width += engine.GetGlyph(face, m, c).advance;
    return width;
}

// Half-open: right and bottom lie just outside the box.
struct Box {
    int left, top, right, bottom;
};

Box Intersect(const Box& a, const Box& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// The surface byte of the pixel at top-down (x, y).
std::uint8_t* PixelAt(const PaintSurface& s, int x, int y) {
    // The surface rows are stored bottom-up at 3 bytes per pixel, so top-down row y is memory row
    // height-1-y.
    return s.pixels + std::ptrdiff_t(s.height - 1 - y) * s.stride + 3 * x;
}

void FillBox(const PaintSurface& s, const Box& box, std::uint32_t colour) {
    // Takes the blue, green and red bytes out of 0x00BBGGRR, in the order the surface stores them.
    const std::uint8_t bgr[3] = {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8),
                                 std::uint8_t(colour)};
    for (int y = box.top; y < box.bottom; ++y) {
        std::uint8_t* p = PixelAt(s, box.left, y);
        for (int x = box.left; x < box.right; ++x, p += 3) std::memcpy(p, bgr, 3);
    }
}

}  // namespace

TextExtent MeasureText(const FontDescription& font, std::string_view text) {
    FontEngine& engine = Engine();
    std::lock_guard lock(engine.mutex);
    const Face* face = engine.FindFace(font);
    // No face gives a zero width, height and ascent.
    if (!face) return {};
    const SizeMetrics& m = engine.UseSize(face, font);
    return {RunWidth(engine, face, m, text), m.height, m.ascent};
}

int PaintText(const PaintSurface& surface, const FontDescription& font, std::string_view text,
              int x, int y, const ClipRect& clipRect, std::uint32_t colour,
              const std::uint32_t* background) {
    FontEngine& engine = Engine();
    std::lock_guard lock(engine.mutex);
    const Face* face = engine.FindFace(font);
    // Empty text returns 0 before any size is selected.
    if (!face || text.empty()) return 0;
    const SizeMetrics& m = engine.UseSize(face, font);
    const int runWidth = RunWidth(engine, face, m, text);
    // Without usable pixels, the width is still returned, so this call can also be used to
    // measure.
    if (!surface.pixels || surface.width <= 0 || surface.height <= 0) return runWidth;
    const Box clip = Intersect({clipRect.left, clipRect.top, clipRect.right, clipRect.bottom},
                               {0, 0, surface.width, surface.height});
    if (clip.left >= clip.right || clip.top >= clip.bottom) return runWidth;

    if (background) {
        // The background covers the advance width times the cell height, not only the inked
        // pixels.
        const Box cell = Intersect({x, y, x + runWidth, y + m.height}, clip);
        if (cell.left < cell.right && cell.top < cell.bottom) FillBox(surface, cell, *background);
    }
    // Colours are 0x00BBGGRR; the surface holds blue, green, red.
    const int cb = int((colour >> 16) & 0xFF), cg = int((colour >> 8) & 0xFF),
              cr = int(colour & 0xFF);
    const int baseline = y + m.ascent;
    int pen = x;
    for (unsigned char c : text) {
        const Glyph& g = engine.GetGlyph(face, m, c);
        // The bitmap's top edge is its bearing above the baseline, turned into a top-down row.
        const int gx = pen + g.left, gy = baseline - g.top;
        const Box box = Intersect({gx, gy, gx + g.width, gy + g.rows}, clip);
        for (int row = box.top; row < box.bottom; ++row) {
            const std::uint8_t* cov =
                g.coverage.data() + std::size_t(row - gy) * g.width + (box.left - gx);
            std::uint8_t* p = PixelAt(surface, box.left, row);
            for (int col = box.left; col < box.right; ++col, ++cov, p += 3) {
                const int a = *cov;
                if (a == 0) continue;
                // Blends towards the colour by coverage and rounds. With a = 128, colour 255 and a
                // pixel at 0, the result is (255·128+127)/255 = 128.
                const int keep = 255 - a;
                p[0] = std::uint8_t((cb * a + p[0] * keep + 127) / 255);
                p[1] = std::uint8_t((cg * a + p[1] * keep + 127) / 255);
                p[2] = std::uint8_t((cr * a + p[2] * keep + 127) / 255);
            }
        }
        pen += g.advance;
    }
    if (font.underline) {
        // Centres the thickness on the underline position: a thickness of 3 starts one row above
        // it.
        const int top = baseline + m.underlineTop - m.underlineThickness / 2;
        const Box line = Intersect({x, top, x + runWidth, top + m.underlineThickness}, clip);
        if (line.left < line.right && line.top < line.bottom) {
            FillBox(surface, line, colour);
        }
    }
    return runWidth;
}

}  // namespace platform
