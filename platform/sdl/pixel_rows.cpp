// The present's pixel conversion, four pixels from three words at a time.
#include "platform/sdl/pixel_rows.h"

#include <bit>
#include <cstring>

namespace platform {

void BgrToXrgbRow(const std::uint8_t* bgr, std::uint32_t* out, int count) {
    constexpr std::uint32_t kOpaque = 0xFF000000u;
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Every changed pixel of every frame passes here (at a large zoom, millions a
        // second): whole words instead of single bytes, which the compiler also vectorises.
        // Twelve bytes are four whole pixels, so no word reads past the row's last pixel.
        for (; x + 4 <= count; x += 4, bgr += 12) {
            std::uint32_t a, b, c;  // b0 g0 r0 b1 | g1 r1 b2 g2 | r2 b3 g3 r3
            std::memcpy(&a, bgr, 4);
            std::memcpy(&b, bgr + 4, 4);
            std::memcpy(&c, bgr + 8, 4);
            out[x] = kOpaque | (a & 0xFFFFFFu);
            out[x + 1] = kOpaque | (a >> 24) | ((b & 0xFFFFu) << 8);
            out[x + 2] = kOpaque | (b >> 16) | ((c & 0xFFu) << 16);
            out[x + 3] = kOpaque | (c >> 8);
        }
    }
    for (; x < count; ++x, bgr += 3) {
        out[x] = kOpaque | std::uint32_t(bgr[0]) | std::uint32_t(bgr[1]) << 8 |
                 std::uint32_t(bgr[2]) << 16;
    }
}

}  // namespace platform
