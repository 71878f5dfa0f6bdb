// A window's drawing surface: 24-bit pixels, bottom-up rows, and a prepared background row.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry.h"

class Surface {
public:
    // Allocates a black surface; `background` is the fill colour as blue, green, red bytes.
    bool Create(int width, int height, const std::uint8_t background[3]);
    void Reset();
    bool Valid() const { return !pixels.empty(); }

    // Fills the part of `r` (surface pixels) that lies on the surface with the background.
    void Fill(IntRect r);

    // The memory row holding picture line y (0 is the top line).
    std::uint8_t* Line(int y) {
        return pixels.data() + static_cast<std::size_t>(height - 1 - y) * stride;
    }
    const std::uint8_t* Line(int y) const {
        return pixels.data() + static_cast<std::size_t>(height - 1 - y) * stride;
    }
    platform::SurfaceView View() const { return {pixels.data(), width, height, stride}; }

    static int StrideFor(int width) { return ((24 * width + 31) / 32) * 4; }

    int width = 0;
    int height = 0;
    int stride = 0;
    static constexpr int bytesPerPixel = 3;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> fillRow;  // stride + 3 bytes of background pixels
};
