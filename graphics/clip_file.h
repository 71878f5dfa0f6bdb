// The clip file format: reading it into plain pictures and frame records, and its load error.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/picture.h"

inline constexpr std::int32_t kClipMagic = 137;
inline constexpr std::size_t kClipHeaderSize = 32;
inline constexpr std::size_t kClipPictureRecordSize = 12;
inline constexpr std::size_t kClipFrameRecordSize = 32;
// All pictures of one file together may not decode to more than this: records can point many
// times at one large block, which would otherwise multiply a small file into gigabytes.
inline constexpr std::size_t kMaxClipPixelBytes = std::size_t(256) << 20;
// Clip files are small; anything larger than this is not one (or a device that never ends).
inline constexpr std::size_t kMaxClipFileBytes = std::size_t(512) << 20;

struct ClipFrameRecord {
    double x = 0, y = 0, z = 0;
    std::int16_t picture = 0;  // index among the pictures of kind 1
    std::vector<std::int32_t> commands;
};

struct ClipFile {
    std::int32_t framesPerSecond = 0;
    std::vector<Picture> pictures;  // the kind-1 pictures, in record order
    std::vector<ClipFrameRecord> frames;
};

// Parses a whole clip file. Every count, size, position and index is checked against the
// bytes actually present; a damaged file fails with a reason in `error` and leaves `out`
// empty.
bool ParseClipFile(std::span<const std::uint8_t> bytes, ClipFile& out, std::string& error);

// Thrown when a clip file cannot be loaded; carries the file name.
class LoadFileError : public std::runtime_error {
public:
    explicit LoadFileError(const std::string& fileName)
        : std::runtime_error("cannot load the clip file " + fileName), fileName_(fileName) {}
    const std::string& fileName() const { return fileName_; }

private:
    std::string fileName_;
};
