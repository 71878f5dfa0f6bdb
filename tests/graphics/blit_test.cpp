// The blitter's arithmetic, its span path against the plain path, and the resampler.
#include "graphics/blit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct PixelCase {
    const char* name;
    std::uint32_t src;
    std::uint32_t dst;
    int transparency;
    std::uint32_t key;
    int tolerance;
    std::uint32_t expected;
};

// One channel blended the way the blitter must: p + floor((d - p) * a / 256).
constexpr int Mix(int p, int d, int a) {
    const int prod = (d - p) * a;
    return p + (prod >= 0 ? prod / 256 : -((-prod + 255) / 256));
}

constexpr std::uint32_t MixColour(std::uint32_t p, std::uint32_t d, int a) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        out |= std::uint32_t(Mix(int((p >> shift) & 0xFF), int((d >> shift) & 0xFF), a)) << shift;
    }
    return out;
}

std::uint32_t BlitOne(const PixelCase& c, bool spans) {
    std::uint8_t src[4] = {};
    std::uint8_t dst[4] = {};
    WritePixel24(src, c.src);
    WritePixel24(dst, c.dst);
    if (spans) {
        KeySpans s;
        s.Build(src, 1, 1, 4, c.key, c.tolerance);
        BlitPixels(dst, 4, src, 4, s, 0, 0, 1, 1, 1, c.transparency);
    } else {
        BlitPixels(dst, 4, src, 4, 1, 1, c.transparency, c.key, c.tolerance);
    }
    return ReadPixel24(dst);
}

TEST(BlitPixels, PixelArithmetic) {
    const std::uint32_t bg = 0x204060;
    const PixelCase cases[] = {
        {"key is skipped", 0xFF00FF, bg, 0, 0xFF00FF, 0, bg},
        {"opaque pixel copies", 0x123456, bg, 0, 0xFF00FF, 0, 0x123456},
        {"one unit from key, no tolerance, draws", 0xFE00FF, bg, 0, 0xFF00FF, 0, 0xFE00FF},
        // tolerance 10, transparency 0: slope 255 / 30 = 8
        {"one unit into band: a=247 hides", 0xFE00FF, bg, 0, 0xFF00FF, 10, bg},
        {"two units into band: a=239 blends", 0xFD00FF, bg, 0, 0xFF00FF, 10,
         MixColour(0xFD00FF, bg, 239)},
        {"two units spread over channels", 0xFE01FF, bg, 0, 0xFF00FF, 10,
         MixColour(0xFE01FF, bg, 239)},
        {"outside the band is opaque", 0xF000FF, bg, 0, 0xFF00FF, 10, 0xF000FF},
        {"only low 8 bits of tolerance count", 0xFE00FF, bg, 0, 0xFF00FF, 0x100, 0xFE00FF},
        {"transparency 150", 0xC8C8C8, 0x0A0A0A, 150, 0xFFFFFF, 0,
         MixColour(0xC8C8C8, 0x0A0A0A, 150)},
        {"transparency 239 blends", 0xC8C8C8, 0x0A0A0A, 239, 0xFFFFFF, 0,
         MixColour(0xC8C8C8, 0x0A0A0A, 239)},
        {"transparency 240 hides", 0xC8C8C8, 0x0A0A0A, 240, 0xFFFFFF, 0, 0x0A0A0A},
        {"transparency above 256 is 256", 0xC8C8C8, 0x0A0A0A, 9999, 0xFFFFFF, 0, 0x0A0A0A},
        // transparency 150, tolerance 10: slope (255 - 150) / 30 = 3; 5 units: a = 240, hidden
        {"band fades to transparency", 0xFA00FF, bg, 150, 0xFF00FF, 10, bg},
        {"band edge keeps transparency", 0xF500FF, bg, 150, 0xFF00FF, 10,
         MixColour(0xF500FF, bg, 225)},
        // key channel near 0 and near 255: the band is cut at the ends of the channel range
        {"band clipped at 0", 0x000003, bg, 0, 0x000001, 10, MixColour(0x000003, bg, 255 - 2 * 8)},
        {"band clipped at 255", 0xFFFFFA, bg, 0, 0xFFFFFF, 10,
         MixColour(0xFFFFFA, bg, 255 - 5 * 8)},
        {"key with high byte never matches", 0xFF00FF, bg, 0, 0x01FF00FF, 0, 0xFF00FF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlitOne(c, false), c.expected) << c.name << " (plain path)";
        EXPECT_EQ(BlitOne(c, true), c.expected) << c.name << " (span path)";
    }
}

TEST(BlitPixels, NegativeDifferenceRoundsDown) {
    // (10 - 200) * 150 / 256 = -111.3 floors to -112
    EXPECT_EQ(Mix(200, 10, 150), 88);
    const PixelCase c{"", 0xC8C8C8, 0x0A0A0A, 150, 0, 0, 0x585858};
    EXPECT_EQ(BlitOne(c, false), 0x585858u);
}

TEST(BlitPixels, TooSmallStridesDrawNothing) {
    std::uint8_t src[4] = {1, 2, 3, 0};
    std::uint8_t dst[4] = {9, 9, 9, 9};
    BlitPixels(dst, 2, src, 4, 1, 1, 0, 0xFFFFFF, 0);
    BlitPixels(dst, 4, src, 2, 1, 1, 0, 0xFFFFFF, 0);
    EXPECT_EQ(dst[0], 9);
}

// A random picture with key pixels, band pixels and plain ones drawn over random surfaces
// at random places: both paths must give the same bytes, and nothing outside the target
// rectangle may change.
TEST(BlitPixels, SpansMatchPlainPathByteForByte) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 30);
        const std::uint32_t key = rng() & 0xFFFFFF;
        const int tolerance = int(rng() % 3 == 0 ? 0 : rng() % 40);
        const int transparency = int(rng() % 5 == 0 ? 0 : rng() % 300);
        const std::ptrdiff_t stride = PixelStride(w, 24);
        std::vector<std::uint8_t> pic(stride * h + 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint32_t c = key;
                switch (rng() % 4) {
                    case 0:
                        break;
                    case 1:
                        c = rng() & 0xFFFFFF;
                        break;
                    default:  // near the key
                        for (int s = 0; s < 24; s += 8) {
                            const int k = int((key >> s) & 0xFF) + int(rng() % 21) - 10;
                            c = (c & ~(0xFFu << s)) | (std::uint32_t(std::clamp(k, 0, 255)) << s);
                        }
                }
                WritePixel24(pic.data() + y * stride + 3 * x, c);
            }
        }
        const int sw = 50, sh = 40;
        const std::ptrdiff_t sstride = PixelStride(sw, 24);
        std::vector<std::uint8_t> surface(sstride * sh);
        for (auto& b : surface) b = std::uint8_t(rng());
        auto a = surface, b = surface;
        const int sx = int(rng() % w), sy = int(rng() % h);
        const int bw = 1 + int(rng() % (w - sx)), bh = 1 + int(rng() % (h - sy));
        const int dx = int(rng() % (sw - bw + 1)), dy = int(rng() % (sh - bh + 1));
        BlitPixels(a.data() + dy * sstride + 3 * dx, sstride, pic.data() + sy * stride + 3 * sx,
                   stride, bw, bh, transparency, key, tolerance);
        KeySpans spans;
        spans.Build(pic.data(), w, h, stride, key, tolerance);
        BlitPixels(b.data() + dy * sstride + 3 * dx, sstride, pic.data(), stride, spans, sx, sy, 1,
                   bw, bh, transparency);
        ASSERT_EQ(a, b) << "round " << round;
        // Rows walked backwards through the picture (a top-down source) agree too.
        auto c = surface, d = surface;
        BlitPixels(c.data() + dy * sstride + 3 * dx, sstride,
                   pic.data() + (sy + bh - 1) * stride + 3 * sx, -stride, bw, bh, transparency, key,
                   tolerance);
        BlitPixels(d.data() + dy * sstride + 3 * dx, sstride, pic.data(), stride, spans, sx,
                   sy + bh - 1, -1, bw, bh, transparency);
        ASSERT_EQ(c, d) << "round " << round << " backwards";
        for (int y = 0; y < sh; ++y) {
            for (int x = 0; x < sw * 3; ++x) {
                const bool inside = y >= dy && y < dy + bh && x >= 3 * dx && x < 3 * (dx + bw);
                if (!inside) {
                    ASSERT_EQ(a[y * sstride + x], surface[y * sstride + x]);
                }
            }
        }
    }
}

TEST(BlitPixels, SpanPathRefusesRectanglesOutsideThePicture) {
    std::vector<std::uint8_t> pic(8 * 2 + 4, 0x11), dst(64, 0x22);
    KeySpans spans;
    spans.Build(pic.data(), 2, 2, 8, 0xFFFFFF, 0);
    BlitPixels(dst.data(), 16, pic.data(), 8, spans, 1, 0, 1, 2, 1, 0);   // too wide
    BlitPixels(dst.data(), 16, pic.data(), 8, spans, 0, 1, 1, 1, 2, 0);   // too many rows
    BlitPixels(dst.data(), 16, pic.data(), 8, spans, 0, 0, -1, 1, 2, 0);  // walks below row 0
    EXPECT_EQ(dst, std::vector<std::uint8_t>(64, 0x22));
}

TEST(KeySpans, RunsCoverRowsAndMatchKeyAndTolerance) {
    // One row: key, key, near, far, key
    std::uint8_t row[16] = {};
    const std::uint32_t key = 0x808080;
    WritePixel24(row + 0, key);
    WritePixel24(row + 3, key);
    WritePixel24(row + 6, 0x818080);
    WritePixel24(row + 9, 0x000000);
    WritePixel24(row + 12, key);
    KeySpans spans;
    spans.Build(row, 5, 1, 16, key, 4);
    std::vector<KeySpans::Run> runs(spans.RowBegin(0), spans.RowEnd(0));
    ASSERT_EQ(runs.size(), 2u);  // key runs are left out
    EXPECT_EQ(runs[0].kind, KeySpans::kBand);
    EXPECT_EQ(runs[0].start, 2);
    EXPECT_EQ(runs[1].kind, KeySpans::kPlain);
    EXPECT_EQ(runs[1].end, 4);
    EXPECT_TRUE(spans.Matches(5, 1, key, 4 + 256));
    EXPECT_FALSE(spans.Matches(5, 1, key, 5));
    EXPECT_FALSE(spans.Matches(5, 1, key + 1, 4));
}

TEST(StretchPixels, AveragesAreasAndKeepsFlatColours) {
    // A key that none of these pictures holds.
    const std::uint32_t kNoKey = 0xFF00FF;
    // 4 x 2 -> 2 x 1: each destination pixel is the mean of a 2 x 2 block.
    const std::ptrdiff_t ss = PixelStride(4, 24);
    std::vector<std::uint8_t> src(ss * 2, 0);
    const std::uint8_t values[2][4] = {{0, 100, 10, 30}, {50, 50, 200, 0}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            for (int c = 0; c < 3; ++c) src[y * ss + 3 * x + c] = values[y][x];
        }
    }
    std::uint8_t dst[8] = {};
    StretchPixels(src.data(), 4, 2, ss, dst, 2, 1, 8, kNoKey);
    EXPECT_EQ(dst[0], 50);  // (0 + 100 + 50 + 50) / 4
    EXPECT_EQ(dst[3], 60);  // (10 + 30 + 200 + 0) / 4

    // A flat colour stays exactly that colour at any size, up or down.
    for (auto [w, h] : {std::pair{7, 3}, std::pair{20, 20}, std::pair{3, 11}}) {
        const std::ptrdiff_t sstride = PixelStride(10, 24), dstride = PixelStride(w, 24);
        std::vector<std::uint8_t> flat(sstride * 10);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) WritePixel24(flat.data() + y * sstride + 3 * x, 0xCCCCFF);
        }
        std::vector<std::uint8_t> out(dstride * h);
        StretchPixels(flat.data(), 10, 10, sstride, out.data(), w, h, dstride, kNoKey);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(ReadPixel24(out.data() + y * dstride + 3 * x), 0xCCCCFFu);
            }
        }
    }

}

// Enlarging (the zoom steps above 800 × 600) interpolates instead of repeating pixels: a ramp
// stays a smooth ramp, and a line one pixel wide, a letter's stroke, keeps nearly all of its
// contrast at 1.5 and 2 times, where linear mixing would leave it three quarters or less.
TEST(StretchPixels, EnlargingKeepsRampsSmoothAndThinStrokesStrong) {
    const std::uint32_t kNoKey = 0xFF00FF;
    const int n = 16;
    const std::ptrdiff_t ss = PixelStride(n, 24);
    for (const int size : {24, 32}) {
        SCOPED_TRACE(size);
        const std::ptrdiff_t ds = PixelStride(size, 24);
        std::vector<std::uint8_t> src(ss), out(ds);
        // A grey ramp, 8 levels a pixel: inside the picture every enlarged pixel lies on it.
        for (int x = 0; x < n; ++x) WritePixel24(src.data() + 3 * x, 0x010101u * (40 + 8 * x));
        StretchPixels(src.data(), n, 1, ss, out.data(), size, 1, ds, kNoKey);
        const double scale = double(n) / size;
        for (int i = 2 * size / n; i < size - 2 * size / n; ++i) {
            const double at = (i + 0.5) * scale - 0.5;
            EXPECT_NEAR(out[3 * i], 40 + 8 * at, 0.51) << i;
            EXPECT_EQ(out[3 * i], out[3 * i + 2]) << "grey stays grey";
        }
        // A dark stroke one pixel wide on white.
        for (int x = 0; x < n; ++x) WritePixel24(src.data() + 3 * x, x == 7 ? 0 : 0xFFFFFF);
        StretchPixels(src.data(), n, 1, ss, out.data(), size, 1, ds, kNoKey);
        int darkest = 255;
        for (int i = 0; i < size; ++i) darkest = std::min<int>(darkest, out[3 * i]);
        EXPECT_LT(darkest, 255 * 0.15) << "the stroke keeps over 85% of its contrast";
        // Away from the stroke the white stays white.
        EXPECT_EQ(ReadPixel24(out.data()), 0xFFFFFFu);
        EXPECT_EQ(ReadPixel24(out.data() + 3 * (size - 1)), 0xFFFFFFu);
    }
}

TEST(StretchPixels, AroundAKeyOnlyShapeColoursAreMixedAndMostlyKeyPixelsStayKey) {
    // A disc of one colour on the key: whatever the size, every resampled pixel is either
    // the key or the disc's colour, never a blend of the two that would show as a rim.
    const std::uint32_t key = 0xFF00FF, disc = 0x2040A0;
    const int n = 20;
    const std::ptrdiff_t sstride = PixelStride(n, 24);
    std::vector<std::uint8_t> src(sstride * n);
    int discPixels = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const bool inside = (x - 9.5) * (x - 9.5) + (y - 9.5) * (y - 9.5) < 8.0 * 8.0;
            discPixels += inside;
            WritePixel24(src.data() + y * sstride + 3 * x, inside ? disc : key);
        }
    }
    for (int size : {16, 13, 10, 7, 25, 30, 40}) {
        SCOPED_TRACE(size);
        const std::ptrdiff_t dstride = PixelStride(size, 24);
        std::vector<std::uint8_t> out(dstride * size);
        StretchPixels(src.data(), n, n, sstride, out.data(), size, size, dstride, key);
        int kept = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const std::uint32_t p = ReadPixel24(out.data() + y * dstride + 3 * x);
                ASSERT_TRUE(p == key || p == disc) << x << "," << y << ": " << std::hex << p;
                kept += p == disc;
            }
        }
        // The disc keeps about its share of the area.
        EXPECT_NEAR(double(kept) / (size * size), double(discPixels) / (n * n), 0.08);
    }
    // Three pixels to two: the first covers one key and half a colour (a third covered: the
    // key), the second half a colour and one more (all covered: their mean).
    std::uint8_t row[9];
    WritePixel24(row, key);
    WritePixel24(row + 3, 0x0000C8);
    WritePixel24(row + 6, 0x000064);
    std::uint8_t two[8] = {};
    StretchPixels(row, 3, 1, 12, two, 2, 1, 8, key);
    EXPECT_EQ(ReadPixel24(two), key);
    EXPECT_EQ(ReadPixel24(two + 3), 0x000085u);  // (200 x 0.5 + 100 x 1) / 1.5
}

}  // namespace
