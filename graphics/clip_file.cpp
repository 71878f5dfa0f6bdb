// Reading clip files: the header, the picture and frame tables and the picture blocks.
#include "graphics/clip_file.h"

#include <cmath>
#include <cstring>

#include "engine/frame_rate.h"

namespace {

// memcpy reads a value from any alignment in host byte order; callers check the bounds first.
template <typename T>
T Read(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Stores the reason and returns false, so each check fails in one statement.
bool Fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

// The header stores the rate as a float; it becomes a whole number the engine can honour.
std::int32_t FramesPerSecond(float rate) {
    if (!(rate > 0)) return 0;  // negative and not-a-number
    // Infinity is capped here too.
    if (rate >= float(kMaxFramesPerSecond)) return kMaxFramesPerSecond;
    // Truncates: 12.9 becomes 12 and 0.5 becomes 0, a still clip.
    return std::int32_t(rate);
}

// Offsets are rounded to pixels later; values beyond any screen (or not numbers) are damage.
bool PlausibleOffset(double v) {
    return std::isfinite(v) && std::fabs(v) <= 1.0e6;
}

// The first four bytes as text, for saying what a file is instead of a clip ("RIFF" is a
// wave, "\x89PNG" a picture); bytes that are not printable are written as \xNN.
std::string QuotedStart(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        // Quotes and backslashes are escaped too, so the quoted text in the message stays
        // unambiguous; a zero byte becomes \x00.
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            out += static_cast<char>(b);
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

}  // namespace

// Builds into a local and moves it to `out` only at the end. Since `out` was reset at the start, a
// failure leaves it empty. Header fields are read at offsets 0, 8, 20, 24 and 28, and the table
// begins right after the header.
bool ParseClipFile(std::span<const std::uint8_t> bytes, ClipFile& out, std::string& error) {
    out = ClipFile{};
    ClipFile clip;
    const std::uint8_t* p = bytes.data();
    const std::size_t size = bytes.size();
    if (size < kClipHeaderSize) return Fail(error, "shorter than the 32-byte clip header");
    const std::int32_t magic = Read<std::int32_t>(p);
    if (magic != kClipMagic) {
        return Fail(error, "not a clip file: it starts with \"" + QuotedStart(bytes) + "\"");
    }
    const std::int32_t tableSize = Read<std::int32_t>(p + 8);
    clip.framesPerSecond = FramesPerSecond(Read<float>(p + 20));
    const std::int32_t pictureCount = Read<std::int32_t>(p + 24);
    const std::int32_t frameCount = Read<std::int32_t>(p + 28);
    // The subtraction cannot wrap because the size was checked against the header above. The table
    // must fit in the bytes after the header.
    if (tableSize < 0 || std::size_t(tableSize) > size - kClipHeaderSize) {
        return Fail(error, "table size " + std::to_string(tableSize) + " runs past the end");
    }
    if (pictureCount < 0 || frameCount < 0) {
        return Fail(error, "negative picture or frame count");
    }
    const std::uint8_t* table = p + kClipHeaderSize;
    const std::size_t tableEnd = std::size_t(tableSize);
    // Division avoids overflowing pictureCount times the record size. For example, a 100-byte
    // table holds at most 8 picture records.
    if (std::size_t(pictureCount) > tableEnd / kClipPictureRecordSize) {
        return Fail(error, std::to_string(pictureCount) + " picture records do not fit the table");
    }

    std::size_t pixelBytes = 0;
    for (std::int32_t i = 0; i < pictureCount; ++i) {
        const std::uint8_t* record = table + std::size_t(i) * kClipPictureRecordSize;
        // Records whose low 16 bits at offset 8 are not 1 are skipped. clip.pictures therefore
        // holds only the kept ones, and frame indices count among them.
        if ((Read<std::uint32_t>(record + 8) & 0xFFFF) != 1) continue;
        const std::uint32_t position = Read<std::uint32_t>(record);
        const std::int32_t blockSize = Read<std::int32_t>(record + 4);
        Picture picture;
        std::string why;
        if (!ReadPictureBlock(bytes, position, blockSize, picture, why)) {
            return Fail(error, "picture record " + std::to_string(i) + ": " + why);
        }
        // The total is checked after each picture, so many records naming one large block cannot
        // add up past the limit.
        pixelBytes += picture.pixels.size();
        if (pixelBytes > kMaxClipPixelBytes) return Fail(error, "pictures too large in total");
        clip.pictures.push_back(std::move(picture));
    }

    // Frame records follow all picture records, skipped ones included.
    std::size_t pos = std::size_t(pictureCount) * kClipPictureRecordSize;
    for (std::int32_t i = 0; i < frameCount; ++i) {
        // pos never passes tableEnd, because the picture check and each step below keep it inside,
        // so this subtraction cannot wrap.
        if (tableEnd - pos < kClipFrameRecordSize) {
            return Fail(error, "frame record " + std::to_string(i) + " runs past the table");
        }
        const std::uint8_t* record = table + pos;
        ClipFrameRecord frame;
        frame.x = Read<double>(record);
        frame.y = Read<double>(record + 8);
        frame.z = Read<double>(record + 16);
        frame.picture = Read<std::int16_t>(record + 24);
        // A frame record holds three doubles at 0, 8 and 16, the picture index at 24 and the
        // command count at 26. Its 4-byte commands follow the 32-byte record.
        const std::uint16_t commandCount = Read<std::uint16_t>(record + 26);
        pos += kClipFrameRecordSize;
        // Division avoids overflow: 10 bytes left allows at most 2 commands.
        if ((tableEnd - pos) / 4 < commandCount) {
            return Fail(error, "commands of frame " + std::to_string(i) + " run past the table");
        }
        if (frame.picture < 0 || std::size_t(frame.picture) >= clip.pictures.size()) {
            return Fail(error, "frame " + std::to_string(i) + " names picture " +
                                   std::to_string(frame.picture) + " of " +
                                   std::to_string(clip.pictures.size()));
        }
        if (!PlausibleOffset(frame.x) || !PlausibleOffset(frame.y) || !PlausibleOffset(frame.z)) {
            return Fail(error, "frame " + std::to_string(i) + " has an impossible position");
        }
        frame.commands.resize(commandCount);
        if (commandCount > 0) std::memcpy(frame.commands.data(), table + pos, 4u * commandCount);
        pos += 4u * commandCount;
        clip.frames.push_back(std::move(frame));
    }
    out = std::move(clip);
    return true;
}
