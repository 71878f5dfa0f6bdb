// Pictures as stored on disk: the picture block of clip files and BMP files, read defensively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The largest width or height a stored picture may claim; larger ones are taken as damage.
inline constexpr std::int32_t kMaxPictureSide = 32767;

// The pixels and header fields of one picture.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;  // as stored: positive means the bottom row comes first
    std::uint32_t key = 0;    // colour key, 0xRRGGBB
    int bitsPerPixel = 0;
    std::int32_t stride = 0;
    std::vector<std::uint8_t> pixels;  // stride × rows() bytes and 4 spare

    std::int32_t rows() const { return height < 0 ? -height : height; }
    std::size_t imageSize() const { return std::size_t(stride) * std::size_t(rows()); }
};

// Reads a picture block (16-byte header, then the rows) that starts at `offset` of `bytes`.
// `declaredSize` is the block size its owner records; 16 or less is refused before reading.
// Fails with a reason when the block is damaged or does not fit in `bytes`.
bool ReadPictureBlock(std::span<const std::uint8_t> bytes, std::size_t offset,
                      std::int64_t declaredSize, Picture& out, std::string& error);

// The 16-byte header of a picture block; false when it describes an impossible picture.
bool ParsePictureHeader(const std::uint8_t* header, Picture& out, std::string& error);

// Reads a whole BMP file (uncompressed or bit-field rows at 1, 4, 8, 16, 24 or 32 bits per
// pixel). The colour key is the first stored pixel for 16, 24 and 32 bits per pixel.
bool ReadBmp(std::span<const std::uint8_t> file, Picture& out, std::string& error);
