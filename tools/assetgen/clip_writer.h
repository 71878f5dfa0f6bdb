// Writes pictures and animated clips in the game's own clip file format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// One picture block: 24-bit pixels, bytes blue, green, red, rows bottom first, each row
// padded to a multiple of 4 bytes. `key` is 0xRRGGBB; pixels equal to it are not drawn.
struct Picture {
    int width = 0;
    int height = 0;
    std::uint32_t key = 0;
    std::vector<std::uint8_t> rows;

    static int Stride(int width) { return ((24 * width + 31) / 32) * 4; }
    // A picture of the given size with every pixel set to `fill` (0xRRGGBB).
    static Picture Filled(int width, int height, std::uint32_t fill, std::uint32_t key);
    // Pixel access with y = 0 at the top row, as the art is drawn.
    void Set(int x, int y, std::uint32_t colour);
    std::uint32_t Get(int x, int y) const;
    bool operator==(const Picture&) const = default;
};

struct ClipFrame {
    double x = 0, y = 0, z = 0;
    int picture = 0;
    std::vector<std::int32_t> commands;
};

struct Clip {
    float framesPerSecond = 0;
    std::vector<Picture> pictures;
    std::vector<ClipFrame> frames;

    // Appends a frame showing `picture` at (x, y); a picture equal to one already in the clip
    // is shared instead of stored twice.
    int AddFrame(const Picture& picture, double x = 0, double y = 0,
                 std::vector<std::int32_t> commands = {});
};

// The serialised clip: 32-byte header, picture and frame tables, then the picture blocks.
std::vector<std::uint8_t> WriteClip(const Clip& clip);

// A canonical 44-byte-header PCM wave file of 16-bit mono samples.
std::vector<std::uint8_t> WriteWave(const std::vector<std::int16_t>& samples, int sampleRate);

}  // namespace assetgen
