// The desktop's icons: the window icon's picture at every icon size, written as RGBA PNG files.
#include "tools/assetgen/icons.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <fstream>
#include <optional>
#include <vector>

#include "tests/scratch_folder.h"
#include "tools/assetgen/art.h"

namespace assetgen {
namespace {

// The share of the square the picture covers (alpha summed over all pixels).
double Coverage(const Canvas& c) {
    double sum = 0;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) sum += c.At(x, y).a;
    return sum / (c.Width() * c.Height());
}

struct Rgba {
    int width = 0, height = 0;
    std::vector<png_byte> pixels;  // r, g, b, a per pixel, top row first
};

// Reads a PNG file back independently of the writer, as RGBA.
std::optional<Rgba> ReadPng(const std::string& file, png_uint_32& format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
    format = image.format;
    image.format = PNG_FORMAT_RGBA;
    Rgba out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        return std::nullopt;
    }
    return out;
}

// A picture drawn for 64 pixels and not scaled would overflow a small square and shrink to a
// corner of a large one: every size must cover the same share of its square, with clear
// corners and a solid middle.
TEST(Icons, EverySizeShowsTheSamePicture) {
    const double reference = Coverage(WindowIcon(64));
    ASSERT_GT(reference, 0.3);
    for (const int size : kIconSizes) {
        SCOPED_TRACE(size);
        const Canvas c = WindowIcon(size);
        ASSERT_EQ(c.Width(), size);
        ASSERT_EQ(c.Height(), size);
        EXPECT_NEAR(Coverage(c), reference, 0.04);
        for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}}) {
            EXPECT_EQ(c.At(x, y).a, 0) << "corner " << x << "," << y;
        }
        EXPECT_GT(c.At(size / 2, size / 2).a, 0.99);
    }
}

TEST(Icons, WritesEverySizeAsRgbaAndThe64PixelOneIsTheWindowIcon) {
    const ScratchFolder scratch("icons");
    const std::string dir = (scratch.Path() / "new" / "folder").string();
    std::string error;
    ASSERT_TRUE(WriteIcons(dir, error)) << error;

    for (const int size : kIconSizes) {
        SCOPED_TRACE(size);
        png_uint_32 format = 0;
        const std::optional<Rgba> png = ReadPng(dir + "/" + IconFileName(size), format);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, size);
        EXPECT_EQ(png->height, size);
        EXPECT_TRUE(format & PNG_FORMAT_FLAG_ALPHA) << "a desktop icon needs transparency";
    }

    // The window icon (a bottom-up 32-bit BMP, bytes b, g, r, a) and the 64-pixel desktop icon
    // hold the same pixels, so the running window and its launcher show one picture.
    png_uint_32 format = 0;
    const std::optional<Rgba> png = ReadPng(dir + "/" + IconFileName(64), format);
    ASSERT_TRUE(png);
    const std::vector<std::uint8_t> bmp = WindowIconBmp();
    const std::size_t start = bmp[10] | (bmp[11] << 8) | (bmp[12] << 16);
    ASSERT_EQ(bmp.size(), start + 64 * 64 * 4);
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* b = &bmp[start + (static_cast<std::size_t>(63 - y) * 64 + x) * 4];
            const png_byte* p = &png->pixels[(static_cast<std::size_t>(y) * 64 + x) * 4];
            // Colours of nearly clear pixels carry no weight and may round differently.
            const int tolerance = p[3] < 8 ? 255 : 1;
            if (std::abs(b[3] - p[3]) > 1 || std::abs(b[2] - p[0]) > tolerance ||
                std::abs(b[1] - p[1]) > tolerance || std::abs(b[0] - p[2]) > tolerance) {
                ++differing;
            }
        }
    EXPECT_EQ(differing, 0);
}

// The score server's pages show each ball colour as its own picture, and the window icon.
TEST(Icons, WebPicturesAreTheSevenBallsAndTheIcon) {
    const ScratchFolder scratch("web");
    const std::string dir = (scratch.Path() / "web").string();
    std::string error;
    ASSERT_TRUE(WriteWebPictures(dir, error)) << error;
    std::vector<std::array<int, 3>> middles;
    for (int colour = 0; colour < 7; ++colour) {
        SCOPED_TRACE(colour);
        png_uint_32 format = 0;
        const std::optional<Rgba> png = ReadPng(dir + "/ball" + std::to_string(colour) + ".png", format);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, 64);
        EXPECT_EQ(png->height, 64);
        EXPECT_TRUE(format & PNG_FORMAT_FLAG_ALPHA) << "a ball on a page needs clear corners";
        EXPECT_EQ(png->pixels[3], 0) << "top left corner";
        // Below the highlight, left of the emblem: the ball's own colour, opaque.
        const png_byte* p = &png->pixels[(static_cast<std::size_t>(40) * 64 + 16) * 4];
        EXPECT_EQ(p[3], 255);
        middles.push_back({p[0], p[1], p[2]});
    }
    for (std::size_t a = 0; a < middles.size(); ++a)
        for (std::size_t b = a + 1; b < middles.size(); ++b)
            EXPECT_NE(middles[a], middles[b]) << "balls " << a << " and " << b << " look alike";
    png_uint_32 format = 0;
    const std::optional<Rgba> icon = ReadPng(dir + "/icon.png", format);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 64);
}

TEST(Icons, ReportsAFolderThatCannotBeMade) {
    const ScratchFolder scratch("icons");
    const std::string file = (scratch.Path() / "taken").string();
    std::ofstream(file) << "a file, not a folder";
    std::string error;
    EXPECT_FALSE(WriteIcons(file + "/icons", error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
}

}  // namespace
}  // namespace assetgen
