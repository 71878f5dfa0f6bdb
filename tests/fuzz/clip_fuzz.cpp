// libFuzzer target: the clip file reader and the BMP reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/blit.h"
#include "graphics/clip_file.h"
#include "graphics/picture.h"

namespace {

// Draws every 24-bit picture into a small surface, so that pixel buffers shorter than their
// header claims show up as out-of-bounds reads.
void DrawAll(const std::vector<Picture>& pictures) {
    std::vector<std::uint8_t> surface(PixelStride(64, 24) * 64);
    for (const Picture& pic : pictures) {
        if (pic.bitsPerPixel != 24 || pic.width == 0 || pic.rows() == 0) continue;
        const int w = std::min(pic.width, 64), rows = std::min(pic.rows(), 64);
        KeySpans spans;
        spans.Build(pic.pixels.data(), pic.width, pic.rows(), pic.stride, pic.key, 7);
        BlitPixels(surface.data(), PixelStride(64, 24), pic.pixels.data(), pic.stride, spans, 0, 0,
                   1, w, rows, 100);
        BlitPixels(surface.data(), PixelStride(64, 24), pic.pixels.data(), pic.stride, w, rows, 0,
                   pic.key, 3);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    ClipFile clip;
    if (ParseClipFile(bytes, clip, error)) {
        for (const auto& frame : clip.frames) {
            if (frame.picture < 0 || std::size_t(frame.picture) >= clip.pictures.size())
                __builtin_trap();
        }
        DrawAll(clip.pictures);
    } else if (error.empty() || !clip.pictures.empty() || !clip.frames.empty()) {
        __builtin_trap();  // a failure must say why and leave nothing behind
    }
    Picture bmp;
    if (ReadBmp(bytes, bmp, error)) DrawAll({bmp});
    return 0;
}
