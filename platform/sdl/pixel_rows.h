// The present's pixel conversion: rows of the engine's 24-bit pixels to the window's 32-bit ones.
#pragma once

#include <cstdint>

namespace platform {

// Writes `count` pixels stored as blue, green, red bytes at `bgr` to `out` as 0xFFRRGGBB.
void BgrToXrgbRow(const std::uint8_t* bgr, std::uint32_t* out, int count);

}  // namespace platform
