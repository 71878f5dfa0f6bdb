// The 24-bit pixel blitter: colour key, tolerance band and transparency, with key spans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes per pixel row for a width and depth: rows are padded to whole 32-bit words.
inline std::int64_t PixelStride(std::int64_t width, int bitsPerPixel) {
    return ((bitsPerPixel * width + 31) / 32) * 4;
}

// The colour of a 24-bit pixel: its three bytes read as a little-endian number (0xRRGGBB).
inline std::uint32_t ReadPixel24(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
}

inline void WritePixel24(std::uint8_t* p, std::uint32_t colour) {
    p[0] = std::uint8_t(colour);
    p[1] = std::uint8_t(colour >> 8);
    p[2] = std::uint8_t(colour >> 16);
}

// What every pixel of a picture is for a given key and tolerance, worked out once so that
// drawing the picture later copies or blends whole runs instead of testing each pixel.
// Rows are in stored order; a run covers [start, end) of one row.
class KeySpans {
public:
    enum Kind : std::int32_t {
        kKey = 0,    // exactly the key: never drawn
        kPlain = 1,  // drawn with the bitmap's transparency
        kBand = 2,   // inside the tolerance band: its own fade per pixel
    };
    struct Run {
        std::int32_t start;
        std::int32_t end;
        std::int32_t kind;
    };

    // Classifies `rows` rows of `width` 24-bit pixels.
    void Build(const std::uint8_t* pixels, int width, int rows, std::ptrdiff_t stride,
               std::uint32_t key, std::int32_t tolerance);

    bool Matches(int width, int rows, std::uint32_t key, std::int32_t tolerance) const {
        return built_ && width == width_ && rows == rows_ && key == key_ &&
               (tolerance & 0xFF) == (tolerance_ & 0xFF);
    }
    void Reset() { built_ = false; }

    std::uint32_t key() const { return key_; }
    std::int32_t tolerance() const { return tolerance_; }
    int width() const { return width_; }
    int rows() const { return rows_; }
    // The runs of one stored row that are drawn (plain and band runs), in order; the pixels
    // between them are key pixels.
    const Run* RowBegin(int row) const { return runs_.data() + rowStart_[row]; }
    const Run* RowEnd(int row) const { return runs_.data() + rowStart_[row + 1]; }

private:
    bool built_ = false;
    int width_ = 0;
    int rows_ = 0;
    std::uint32_t key_ = 0;
    std::int32_t tolerance_ = 0;
    std::vector<Run> runs_;
    std::vector<std::int32_t> rowStart_;
};

// Draws `width` × `rows` source pixels over the destination, row by row in stored order:
// `dst` and `src` point at the first pixel of the first row of each, and each advances by its
// stride (which may be negative to walk rows backwards). Pixels equal to `key` are skipped;
// with a tolerance (its low 8 bits) pixels near the key fade out over the band; the others are
// drawn with `transparency` (0 opaque, 240 and above invisible).
void BlitPixels(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src,
                std::ptrdiff_t srcStride, int width, int rows, int transparency, std::uint32_t key,
                std::int32_t tolerance);

// The same result through prepared spans: `picture` is stored row 0 of the picture the spans
// were built from; the source rectangle starts at (srcX, srcRow) and walks `rowStep` (+1 or −1)
// stored rows for each destination row.
void BlitPixels(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* picture,
                std::ptrdiff_t pictureStride, const KeySpans& spans, int srcX, int srcRow,
                int rowStep, int width, int rows, int transparency);

// Resamples a 24-bit picture with colour key `key` to another size, each direction on its own:
// a reduction averages the source area each destination pixel covers (a box filter, exact for
// whole-number reductions), an enlargement interpolates with a Catmull-Rom cubic, which keeps
// round shapes round and strokes sharp at 1.5 and 2 times. Pixels of the key colour stay out
// of the mix, and a destination pixel that is mostly key becomes the key, so that shapes keep
// clean edges instead of a rim of the key's colour. Equal sizes copy the rows.
void StretchPixels(const std::uint8_t* src, int srcWidth, int srcRows, std::ptrdiff_t srcStride,
                   std::uint8_t* dst, int dstWidth, int dstRows, std::ptrdiff_t dstStride,
                   std::uint32_t key);
