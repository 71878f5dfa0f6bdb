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
// Clip files are small (the largest the game ships is under half a MiB); anything larger than
// this is not one.
inline constexpr std::size_t kMaxClipFileBytes = std::size_t(4) << 20;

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
    explicit LoadFileError(const std::string& fileName, const std::string& path = {},
                           const std::string& reason = {})
        : std::runtime_error("cannot load the clip file " + fileName),
          fileName_(fileName),
          path_(path.empty() ? fileName : path),
          reason_(reason.empty() ? "cannot be read" : reason) {}
    // The name as the program asks for it ("clp\\AllWnd\\3.clp").
    const std::string& fileName() const { return fileName_; }
    // The file on disk that was read, or tried.
    const std::string& path() const { return path_; }
    // What is wrong with it, in words: "is not a regular file (a pipe or a device, say)".
    const std::string& reason() const { return reason_; }

private:
    std::string fileName_;
    std::string path_;
    std::string reason_;
};
