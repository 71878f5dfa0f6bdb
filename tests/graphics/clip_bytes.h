// Test helper: clip files written byte by byte, for the reader and the clip tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/blit.h"

// The 32-byte header, one picture record, one frame record with command 1 and one 2 x 2 picture:
// the 112-byte still clip of the format's worked example, spelled out byte by byte.
// clang-format off
inline std::vector<std::uint8_t> WorkedExampleClip() {
    return {
        // header: magic 137, 0, table size 48, 0, 0, 10.0f, one picture, one frame
        137, 0, 0, 0,  0, 0, 0, 0,  48, 0, 0, 0,  0, 0, 0, 0,
        0, 0, 0, 0,  0x00, 0x00, 0x20, 0x41,  1, 0, 0, 0,  1, 0, 0, 0,
        // picture record: position 80, size 32, kind 1
        80, 0, 0, 0,  32, 0, 0, 0,  1, 0, 0, 0,
        // frame record: x, y, z = 0.0, picture 0, one command, 4 bytes not read; command 1
        0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,
        0, 0,  1, 0,  0, 0, 0, 0,  1, 0, 0, 0,
        // picture header: 2 x 2, key 0xFFFFFF, channels 8, 8, 8, unused
        2, 0, 0, 0,  2, 0, 0, 0,  0xFF, 0xFF, 0xFF, 0,  8, 8, 8, 0,
        // bottom row (blue, red) then top row (green, white), each padded to 8 bytes
        0xFF, 0, 0,  0, 0, 0xFF,  0, 0,
        0, 0xFF, 0,  0xFF, 0xFF, 0xFF,  0, 0,
    };
}
// clang-format on

// Writes clip files of any shape for tests.
struct ClipBytes {
    struct Pic {
        std::int32_t width, height;
        std::uint32_t key;
        std::uint32_t kind = 1;
        std::int32_t sizeExtra = 0;
        std::vector<std::uint8_t> rows;
    };
    struct Frame {
        double x, y, z;
        std::int16_t picture;
        std::vector<std::int32_t> commands;
    };
    float fps = 10.0f;
    std::vector<Pic> pictures;
    std::vector<Frame> frames;

    // A picture filled with one colour; returns its record index.
    std::size_t AddPicture(std::int32_t w, std::int32_t h, std::uint32_t key, std::uint32_t fill) {
        const auto stride = PixelStride(w, 24);
        const int rows = h < 0 ? -h : h;
        Pic p{w, h, key, 1, 0, std::vector<std::uint8_t>(std::size_t(stride) * rows, 0)};
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; ++x) WritePixel24(p.rows.data() + y * stride + 3 * x, fill);
        pictures.push_back(std::move(p));
        return pictures.size() - 1;
    }
    void AddFrame(std::int16_t picture, std::vector<std::int32_t> commands, double x = 0,
                  double y = 0, double z = 0) {
        frames.push_back({x, y, z, picture, std::move(commands)});
    }

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out;
        auto put = [&out](const void* p, std::size_t n) {
            if (n == 0) return;
            const std::size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, p, n);
        };
        auto put32 = [&put](std::uint32_t v) { put(&v, 4); };
        std::int32_t table = std::int32_t(12 * pictures.size());
        for (const auto& f : frames) table += std::int32_t(32 + 4 * f.commands.size());
        put32(137);
        put32(0);
        put32(std::uint32_t(table));
        put32(0);
        put32(0);
        put(&fps, 4);
        put32(std::uint32_t(pictures.size()));
        put32(std::uint32_t(frames.size()));
        std::uint32_t position = 32 + std::uint32_t(table);
        for (const auto& p : pictures) {
            put32(position);
            put32(std::uint32_t(16 + p.rows.size() + p.sizeExtra));
            put32(p.kind);
            position += std::uint32_t(16 + p.rows.size());
        }
        for (const auto& f : frames) {
            put(&f.x, 8);
            put(&f.y, 8);
            put(&f.z, 8);
            put(&f.picture, 2);
            const std::uint16_t count = std::uint16_t(f.commands.size());
            put(&count, 2);
            put32(0);
            for (auto c : f.commands) put(&c, 4);
        }
        for (const auto& p : pictures) {
            put(&p.width, 4);
            put(&p.height, 4);
            put(&p.key, 4);
            const std::uint8_t bits[4] = {8, 8, 8, 0};
            put(bits, 4);
            put(p.rows.data(), p.rows.size());
        }
        return out;
    }
};
