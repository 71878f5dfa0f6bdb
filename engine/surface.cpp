// Surface allocation and background fills.
#include "engine/surface.h"

#include <algorithm>
#include <cstring>

bool Surface::Create(int w, int h, const std::uint8_t background[3]) {
    // Resetting first leaves a refused size with an empty surface that is not Valid.
    Reset();
    if (w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, and ((120 + 31) / 32)
    // * 4 gives 16.
    stride = StrideFor(w);
    pixels.assign(static_cast<std::size_t>(stride) * h, 0);
    // The extra 3 bytes keep the last 3-byte copy inside: with stride 16 the copy at offset 15
    // writes bytes 15 to 17.
    fillRow.assign(static_cast<std::size_t>(stride) + 3, 0);
    for (int off = 0; off < stride; off += 3) std::memcpy(&fillRow[off], background, 3);
    return true;
}

void Surface::Reset() {
    width = height = stride = 0;
    pixels.clear();
    pixels.shrink_to_fit();
    fillRow.clear();
}

void Surface::Fill(IntRect r) {
    if (!Valid()) return;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    // After clipping, a rectangle that is empty, inverted or off the surface gives no bytes and
    // fills nothing.
    const int bytes = (r.right - r.left) * bytesPerPixel;
    if (bytes <= 0) return;
    // Rows are bottom-up: picture lines top..bottom-1 are memory rows height-bottom..height-top-1.
    for (int row = height - r.bottom; row < height - r.top; ++row) {
        // The fill row is read at the same offset, so its pixels line up with the row's.
        std::memcpy(&pixels[static_cast<std::size_t>(row) * stride + r.left * 3],
                    &fillRow[r.left * 3], bytes);
    }
}
