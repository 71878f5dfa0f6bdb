// Serialises clips and waves byte by byte, little-endian, independent of the host.
#include "tools/assetgen/clip_writer.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace assetgen {
namespace {

// Appends values to a caller-owned vector through a held reference, so the vector must outlive
// this object; every wider value is split into halves and written low half first, which gives
// little-endian bytes whatever the host's byte order.
class Bytes {
public:
    explicit Bytes(std::vector<std::uint8_t>& out) : out_(out) {}
    void U8(std::uint8_t v) { out_.push_back(v); }
    void U16(std::uint16_t v) {
        U8(v & 0xFF);
        U8(v >> 8);
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    // The float goes out as its raw IEEE bit pattern, so 1.0f becomes the bytes 00 00 80 3F.
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    void F64(double v) {
        const std::uint64_t u = std::bit_cast<std::uint64_t>(v);
        U32(static_cast<std::uint32_t>(u));
        U32(static_cast<std::uint32_t>(u >> 32));
    }
    // Copies exactly four characters and no terminator, so the argument must hold at least four.
    void Tag(const char* four) {
        for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(four[i]));
    }

private:
    std::vector<std::uint8_t>& out_;
};

constexpr std::int32_t kMagic = 137;
constexpr std::uint32_t kPictureKind = 1;
constexpr int kHeaderSize = 32;
constexpr int kPictureRecordSize = 12;
constexpr int kFrameRecordSize = 32;
constexpr int kPictureHeaderSize = 16;

// A block is its 16-byte header plus the padded rows; for width 10 the stride is ((240 + 31) / 32)
// * 4 = 32 bytes, so a picture 5 high takes 16 + 160 = 176 bytes.
std::size_t PictureBlockSize(const Picture& p) {
    return kPictureHeaderSize + static_cast<std::size_t>(Picture::Stride(p.width)) * p.height;
}

}  // namespace

Picture Picture::Filled(int width, int height, std::uint32_t fill, std::uint32_t key) {
    Picture p;
    p.width = width;
    p.height = height;
    p.key = key;
    // Zeroing first leaves the row padding at zero, which matters because operator== compares the
    // whole rows vector, padding included.
    p.rows.assign(static_cast<std::size_t>(Stride(width)) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.Set(x, y, fill);
    return p;
}

// Out-of-range coordinates are ignored; y is flipped because rows are stored bottom first, so y =
// 0 writes the last stored row.
void Picture::Set(int x, int y, std::uint32_t colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t* px = &rows[static_cast<std::size_t>(height - 1 - y) * Stride(width) + 3 * x];
    px[0] = colour & 0xFF;
    px[1] = (colour >> 8) & 0xFF;
    px[2] = (colour >> 16) & 0xFF;
}

// Unlike Set there is no range check here, so callers must pass coordinates inside the picture.
std::uint32_t Picture::Get(int x, int y) const {
    const std::uint8_t* px =
        &rows[static_cast<std::size_t>(height - 1 - y) * Stride(width) + 3 * x];
    return px[0] | (px[1] << 8) | (px[2] << 16);
}

// Equal pictures are found by a full comparison of size, key and bytes; the new frame always has z
// = 0, and the returned value is the frame's index, not the picture's.
int Clip::AddFrame(const Picture& picture, double x, double y, std::vector<std::int32_t> commands) {
    int index = -1;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i] == picture) index = static_cast<int>(i);
    if (index < 0) {
        index = static_cast<int>(pictures.size());
        pictures.push_back(picture);
    }
    frames.push_back(ClipFrame{x, y, 0, index, std::move(commands)});
    return static_cast<int>(frames.size()) - 1;
}

std::vector<std::uint8_t> WriteClip(const Clip& clip) {
    // Table size counts 12 bytes per picture record plus 32 bytes and 4 per command for each
    // frame; two pictures and one frame with three commands give 24 + 32 + 12 = 68.
    std::size_t tableSize = kPictureRecordSize * clip.pictures.size();
    for (const ClipFrame& f : clip.frames) {
        // Every frame and picture is checked before any byte is written, so invalid input throws
        // without producing partial output.
        if (f.picture < 0 || f.picture >= static_cast<int>(clip.pictures.size()))
            throw std::invalid_argument("clip frame names a missing picture");
        if (f.commands.size() > 0xFFFF) throw std::invalid_argument("too many frame commands");
        tableSize += kFrameRecordSize + 4 * f.commands.size();
    }
    for (const Picture& p : clip.pictures) {
        if (p.width <= 0 || p.height <= 0 ||
            p.rows.size() != static_cast<std::size_t>(Picture::Stride(p.width)) * p.height)
            throw std::invalid_argument("clip picture has no pixels or the wrong row size");
    }

    std::vector<std::uint8_t> out;
    Bytes b(out);
    // Eight 4-byte fields, matching kHeaderSize: magic, a zero, the table size, two zeros, the
    // frame rate, the picture count and the frame count.
    b.I32(kMagic);
    b.U32(0);
    b.I32(static_cast<std::int32_t>(tableSize));
    b.U32(0);
    b.U32(0);
    b.F32(clip.framesPerSecond);
    b.I32(static_cast<std::int32_t>(clip.pictures.size()));
    b.I32(static_cast<std::int32_t>(clip.frames.size()));

    // Block offsets are absolute from the start of the file; with the 68-byte table above the
    // first block starts at 32 + 68 = 100.
    std::size_t position = kHeaderSize + tableSize;
    for (const Picture& p : clip.pictures) {
        const std::size_t size = PictureBlockSize(p);
        b.U32(static_cast<std::uint32_t>(position));
        b.U32(static_cast<std::uint32_t>(size));
        b.U32(kPictureKind);
        position += size;
    }
    for (const ClipFrame& f : clip.frames) {
        b.F64(f.x);
        b.F64(f.y);
        b.F64(f.z);
        // The picture index and command count are stored in 16 bits; the count was limited to
        // 0xFFFF above. The three doubles, the two 16-bit fields and the zero word make the
        // 32-byte record.
        b.U16(static_cast<std::uint16_t>(f.picture));
        b.U16(static_cast<std::uint16_t>(f.commands.size()));
        b.U32(0);
        for (std::int32_t c : f.commands) b.I32(c);
    }
    // Blocks follow in the same order as their table records, so the offsets computed above line
    // up with them.
    for (const Picture& p : clip.pictures) {
        b.I32(p.width);
        b.I32(p.height);
        b.U32(p.key);
        b.U8(8);
        b.U8(8);
        b.U8(8);
        b.U8(0);
        out.insert(out.end(), p.rows.begin(), p.rows.end());
    }
    return out;
}

// dataSize is two bytes per sample. The RIFF size 36 + dataSize covers everything after the first
// 8 bytes, and the byte rate of sampleRate * 2 with block align 2 follows from 16-bit mono.
std::vector<std::uint8_t> WriteWave(const std::vector<std::int16_t>& samples, int sampleRate) {
    const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataSize);
    Bytes b(out);
    b.Tag("RIFF");
    b.U32(36 + dataSize);
    b.Tag("WAVE");
    b.Tag("fmt ");
    b.U32(16);
    b.U16(1);  // PCM
    b.U16(1);  // mono
    b.U32(static_cast<std::uint32_t>(sampleRate));
    b.U32(static_cast<std::uint32_t>(sampleRate) * 2);
    b.U16(2);
    b.U16(16);
    b.Tag("data");
    b.U32(dataSize);
    for (std::int16_t s : samples) b.U16(static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace assetgen
