// The font engine: faces found by name, the description's fields honoured, glyphs blended.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/font.h"

namespace {

platform::FontDescription Font(const char* face, int height, int weight = 400) {
    platform::FontDescription f;
    std::strncpy(f.face, face, sizeof f.face - 1);
    f.height = height;
    f.weight = weight;
    return f;
}

// A white surface of w x h with its own pixel store.
struct White {
    int w, h, stride;
    std::vector<std::uint8_t> bytes;
    White(int width, int height)
        : w(width),
          h(height),
          stride(((24 * width + 31) / 32) * 4),
          bytes(std::size_t(stride) * height, 0xFF) {}
    platform::PaintSurface View() { return {bytes.data(), w, h, stride}; }
    // Pixel at top-down (x, y) as 0xRRGGBB.
    std::uint32_t At(int x, int y) const {
        const std::uint8_t* p = bytes.data() + std::size_t(h - 1 - y) * stride + 3 * x;
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    // Rows (top-down) holding any non-white pixel: first and one past the last; -1 when none.
    std::pair<int, int> InkRows() const {
        int first = -1, last = -1;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (At(x, y) != 0xFFFFFF) {
                    if (first < 0) first = y;
                    last = y + 1;
                }
            }
        }
        return {first, last};
    }
    int InkCount() const {
        int n = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) n += At(x, y) != 0xFFFFFF;
        }
        return n;
    }
};

const platform::ClipRect kAll{0, 0, 10000, 10000};

TEST(FontEngine, CellHeightAndWidthsOfTheNamedFaces) {
    const auto arial = Font("Arial", 24);
    EXPECT_EQ(platform::TextHeight(arial, "Hello"), 24);
    EXPECT_GT(platform::TextWidth(arial, "W"), 10);
    EXPECT_GT(platform::TextWidth(arial, "WWW"), platform::TextWidth(arial, "iii"));
    EXPECT_EQ(platform::TextWidth(arial, ""), 0);
    // Width is the sum of the pieces: runs laid side by side meet exactly.
    EXPECT_EQ(platform::TextWidth(arial, "Hello world"),
              platform::TextWidth(arial, "Hello") + platform::TextWidth(arial, " world"));

    const auto courier = Font("Courier New", 20);
    EXPECT_EQ(platform::TextWidth(courier, "iii"), platform::TextWidth(courier, "WWW"));
    EXPECT_GT(platform::TextWidth(courier, "i"), 0);

    EXPECT_GT(platform::TextWidth(Font("Arial", 24, 700), "Bold text"),
              platform::TextWidth(arial, "Bold text"));
    auto wide = arial;
    wide.width = 30;
    EXPECT_GT(platform::TextWidth(wide, "abc"), platform::TextWidth(arial, "abc"));
    EXPECT_GT(platform::TextHeight(Font("Arial", 0), "x"), 0);  // default size
}

TEST(FontEngine, PaintsAntialiasedGlyphsInTheColourInsideTheCell) {
    White s(120, 40);
    auto font = Font("Arial", 24);
    const int width = platform::PaintText(s.View(), font, "Hog", 10, 5, kAll, 0x0000FF);
    EXPECT_EQ(width, platform::TextWidth(font, "Hog"));
    const auto [top, bottom] = s.InkRows();
    EXPECT_GE(top, 5);
    EXPECT_LE(bottom, 5 + 24);
    bool pureRed = false, partial = false;
    for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x) {
            const std::uint32_t c = s.At(x, y);
            if (c == 0xFFFFFF) continue;
            EXPECT_GE(x, 10);
            EXPECT_LT(x, 10 + width + 2);
            // Red text on white: the red channel stays full, the others drop together.
            EXPECT_EQ(c >> 16, 0xFFu);
            EXPECT_EQ((c >> 8) & 0xFF, c & 0xFF);
            pureRed |= c == 0xFF0000;
            partial |= c != 0xFF0000;
        }
    }
    EXPECT_TRUE(pureRed);
    EXPECT_TRUE(partial);  // anti-aliased edges
}

TEST(FontEngine, ClipBackgroundUnderlineAndItalic) {
    auto font = Font("Arial", 24);
    White clipped(120, 40);
    platform::PaintText(clipped.View(), font, "MMMM", 0, 0, {20, 0, 40, 40}, 0);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (x < 20 || x >= 40) {
                ASSERT_EQ(clipped.At(x, y), 0xFFFFFFu) << x << "," << y;
            }
        }
    }

    White filled(120, 40);
    const std::uint32_t grey = 0x555555;
    const int w = platform::PaintText(filled.View(), font, "ab", 3, 4, kAll, 0xAAAAAA, &grey);
    EXPECT_EQ(filled.At(3, 4), 0x555555u);
    EXPECT_EQ(filled.At(3 + w - 1, 4 + 23), 0x555555u);
    EXPECT_EQ(filled.At(3 + w, 4), 0xFFFFFFu);
    EXPECT_EQ(filled.At(3, 4 + 24), 0xFFFFFFu);

    White plain(120, 40), underlined(120, 40), italic(120, 40);
    platform::PaintText(plain.View(), font, "ab", 0, 0, kAll, 0);
    auto u = font;
    u.underline = 1;
    platform::PaintText(underlined.View(), u, "ab", 0, 0, kAll, 0);
    EXPECT_GT(underlined.InkCount(), plain.InkCount());
    // The line lies below the letters' baseline, under the whole run.
    EXPECT_EQ(underlined.At(1, underlined.InkRows().second - 1), 0u);
    auto i = font;
    i.italic = 1;
    platform::PaintText(italic.View(), i, "ab", 0, 0, kAll, 0);
    EXPECT_NE(italic.bytes, plain.bytes);
}

TEST(FontEngine, UnknownFaceFallsBackAndNothingPaintsOutsideTheSurface) {
    const auto font = Font("No Such Face Here", 18);
    EXPECT_GT(platform::TextWidth(font, "abc"), 0);
    White s(10, 10);
    platform::PaintText(s.View(), font, "Wide text far out", -50, -5, kAll, 0);
    platform::PaintText(s.View(), font, "Wide text far out", 5, 8, kAll, 0);
    SUCCEED();  // run under the address sanitizer build, this guards the clipping
}

}  // namespace
