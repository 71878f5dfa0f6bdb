// Reading picture blocks and BMP files without trusting a single field.
#include "graphics/picture.h"

#include <cstring>

#include "graphics/blit.h"

namespace {

// memcpy reads four bytes with no alignment requirement, in host byte order, while U16 assembles
// its two bytes little-endian.
std::int32_t I32(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint32_t U32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint16_t U16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Checks the size fields shared by both formats and fills stride.
bool CheckGeometry(std::int32_t width, std::int32_t height, int bitsPerPixel, Picture& out,
                   std::string& error) {
    // Height may be negative, since its sign only records the row order. Width may not.
    if (width < 0 || width > kMaxPictureSide || height < -kMaxPictureSide ||
        height > kMaxPictureSide) {
        error = "impossible picture size " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    // This allows any depth from 1 to 32 bits. Only ReadBmp narrows it to the usual depths.
    if (bitsPerPixel <= 0 || bitsPerPixel > 32) {
        error = "impossible depth of " + std::to_string(bitsPerPixel) + " bits per pixel";
        return false;
    }
    out.width = width;
    out.height = height;
    out.bitsPerPixel = bitsPerPixel;
    out.stride = std::int32_t(PixelStride(width, bitsPerPixel));
    return true;
}

}  // namespace

bool ParsePictureHeader(const std::uint8_t* header, Picture& out, std::string& error) {
    // Bytes 0–3 hold the width, 4–7 the height, 8–11 the key, and the depth is the sum of bytes
    // 12, 13 and 14. For example, 8, 8 and 8 give 24 bits.
    const int bits = int(header[12]) + int(header[13]) + int(header[14]);
    if (!CheckGeometry(I32(header), I32(header + 4), bits, out, error)) return false;
    out.key = U32(header + 8);
    return true;
}

bool ReadPictureBlock(std::span<const std::uint8_t> bytes, std::size_t offset,
                      std::int64_t declaredSize, Picture& out, std::string& error) {
    out = Picture{};
    // A block must be longer than its 16-byte header.
    if (declaredSize <= 16) {
        error = "picture block size " + std::to_string(declaredSize) + " is 16 or less";
        return false;
    }
    // Testing offset > size first keeps the subtraction from wrapping, and subtracting avoids the
    // overflow that offset + 16 could cause.
    if (offset > bytes.size() || bytes.size() - offset < 16) {
        error = "picture block header lies outside the file";
        return false;
    }
    if (!ParsePictureHeader(bytes.data() + offset, out, error)) return false;
    const std::size_t image = out.imageSize();
    if (bytes.size() - offset - 16 < image) {
        error = "picture rows run past the end of the file";
        return false;
    }
    // The buffer holds the image bytes plus 4 zero bytes, as Picture documents.
    out.pixels.assign(image + 4, 0);
    if (image > 0) std::memcpy(out.pixels.data(), bytes.data() + offset + 16, image);
    return true;
}

bool ReadBmp(std::span<const std::uint8_t> file, Picture& out, std::string& error) {
    out = Picture{};
    const std::size_t size = file.size();
    const std::uint8_t* p = file.data();
    // The minimum is the 14-byte file header plus the 40-byte info header.
    if (size < 14 + 40) {
        error = "too short for a BMP file";
        return false;
    }
    if (p[0] != 'B' || p[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    const std::uint32_t dataOffset = U32(p + 10);
    const std::uint32_t infoSize = U32(p + 14);
    // Only the 40-byte header and its longer successors carry these fields where we read them.
    if (infoSize < 40 || infoSize > size - 14) {
        error = "unsupported BMP info header of " + std::to_string(infoSize) + " bytes";
        return false;
    }
    const std::uint8_t* info = p + 14;
    // These offsets are counted from the start of the info header: depth at 14, compression at 16,
    // image size at 20, colours used at 32, and width and height at 4 and 8.
    const int bits = U16(info + 14);
    const std::uint32_t compression = U32(info + 16);
    const std::uint32_t imageSize = U32(info + 20);
    std::uint32_t coloursUsed = U32(info + 32);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        error = "unsupported BMP depth " + std::to_string(bits);
        return false;
    }
    // Run-length packed rows would be taken for plain rows; refuse them.
    if (compression != 0 && compression != 3) {
        error = "unsupported BMP compression " + std::to_string(compression);
        return false;
    }
    if (!CheckGeometry(I32(info + 4), I32(info + 8), bits, out, error)) return false;

    std::size_t pos = 14 + std::size_t(infoSize);
    // A 40-byte header with bit fields (compression 3) at 16 or 32 bits is followed by 12 bytes of
    // masks, which are skipped.
    if (infoSize == 40 && (bits == 16 || bits == 32) && compression == 3) pos += 12;
    // A count of 0 means a full palette at palette depths: 8 bits gives 256 and 4 bits gives 16.
    // At 16 bits or more a stated count is still skipped as palette, up to 256 entries.
    if (coloursUsed == 0 && bits <= 8) coloursUsed = 1u << bits;
    if (coloursUsed > 256) {
        error = "BMP palette of " + std::to_string(coloursUsed) + " colours";
        return false;
    }
    pos += std::size_t(coloursUsed) * 4;
    if (pos > size) {
        error = "BMP header runs past the end of the file";
        return false;
    }
    // Writers may leave a gap before the rows; the file header says where they start.
    if (dataOffset >= pos && dataOffset <= size) pos = dataOffset;
    (void)
        imageSize;  // the rows' size follows from the geometry; a smaller claim must not shrink it
    const std::size_t image = out.imageSize();
    if (size - pos < image) {
        error = "BMP rows run past the end of the file";
        return false;
    }
    out.pixels.assign(image + 4, 0);
    if (image > 0) std::memcpy(out.pixels.data(), p + pos, image);
    out.key = 0;
    // Palette depths keep key 0. An empty image also keeps 0, because no first pixel exists.
    if (image > 0) {
        const std::uint8_t* first = out.pixels.data();
        if (bits == 16) out.key = U16(first);
        if (bits == 24) out.key = ReadPixel24(first);
        if (bits == 32) out.key = U32(first);
    }
    return true;
}
