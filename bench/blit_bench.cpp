// Blitter speed: keyed sprites of a full board and a full-window picture, against memcpy of
// the same bytes and SDL2's own colour-keyed blit, in megapixels per second.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/blit.h"

namespace {

// A 17 x 17 board of 32-pixel sprites covers 544 x 544 pixels, so it fits in the top-left of the
// 800 x 600 surface without clipping.
constexpr int kSprite = 32, kBoard = 17, kSurfaceW = 800, kSurfaceH = 600;
constexpr std::uint32_t kKey = 0xFF00FF;

// Rows of 24-bit pixels, 3 bytes each, padded to the stride PixelStride gives; the buffer holds
// stride * h bytes plus four more, all zeroed.
struct Pixels {
    int w, h, stride;
    std::vector<std::uint8_t> bytes;
    Pixels(int width, int height)
        : w(width),
          h(height),
          stride(int(PixelStride(width, 24))),
          bytes(std::size_t(stride) * height + 4, 0) {}
    // Byte address of pixel `x` in `row`: row * stride + 3 * x, so the stride padding is skipped
    // from one row to the next.
    std::uint8_t* At(int x, int row) { return bytes.data() + std::size_t(row) * stride + 3 * x; }
};

// A ball: a shaded disc on the key colour, as the game's sprites are.
Pixels Ball() {
    Pixels p(kSprite, kSprite);
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            // Doubled offsets from the sprite's centre keep the test in integers: x = 0 gives dx =
            // -31, x = 31 gives 31, and comparing with 32 * 32 is a radius of 16 pixels. Corner
            // (0, 0) gives 961 + 961 = 1922, outside; (15, 15) gives 1 + 1 = 2, inside.
            const int dx = 2 * x - kSprite + 1, dy = 2 * y - kSprite + 1;
            const bool inside = dx * dx + dy * dy < kSprite * kSprite;
            // The shade adds at most 3 * 31 + 31 = 124, which can carry into the next byte but
            // never reaches the key, so only the corners outside the disc are keyed.
            WritePixel24(p.At(x, y), inside ? 0x2040C0u + std::uint32_t(x * 3 + y) : kKey);
        }
    }
    return p;
}

// A full window picture with no key pixels.
Pixels Backdrop() {
    // Masking with 0x7F7F7F clears the top bit of every byte, so no pixel can equal the key
    // 0xFF00FF and the whole picture is copied.
    Pixels p(kSurfaceW, kSurfaceH);
    for (int y = 0; y < kSurfaceH; ++y) {
        for (int x = 0; x < kSurfaceW; ++x)
            WritePixel24(p.At(x, y), std::uint32_t(x * 7 + y * 13) & 0x7F7F7F);
    }
    return p;
}

// Built once on first use; the spans of both pictures are made here, so the timed loops measure
// only blitting.
struct Scene {
    Pixels ball = Ball();
    Pixels backdrop = Backdrop();
    Pixels surface{kSurfaceW, kSurfaceH};
    KeySpans ballSpans, backdropSpans;
    Scene() {
        ballSpans.Build(ball.bytes.data(), kSprite, kSprite, ball.stride, kKey, 0);
        backdropSpans.Build(backdrop.bytes.data(), kSurfaceW, kSurfaceH, backdrop.stride, kKey, 0);
    }
};

// One scene shared by every benchmark and by the start-up check; each run overwrites the same
// surface.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

// Draws the board with the spans built in Scene.
void DrawBoardSpans(Scene& s, int transparency) {
    for (int r = 0; r < kBoard; ++r) {
        for (int c = 0; c < kBoard; ++c) {
            BlitPixels(s.surface.At(c * kSprite, r * kSprite), s.surface.stride,
                       s.ball.bytes.data(), s.ball.stride, s.ballSpans, 0, 0, 1, kSprite, kSprite,
                       transparency);
        }
    }
}

// Draws the same board by testing each pixel against the key instead of using spans, the baseline
// the span path must match byte for byte.
void DrawBoardPlain(Scene& s, int transparency) {
    for (int r = 0; r < kBoard; ++r) {
        for (int c = 0; c < kBoard; ++c) {
            BlitPixels(s.surface.At(c * kSprite, r * kSprite), s.surface.stride,
                       s.ball.bytes.data(), s.ball.stride, kSprite, kSprite, transparency, kKey, 0);
        }
    }
}

// Both counts are pixels per iteration times iterations; kIsRate divides the counter by elapsed
// time, giving megapixels per second.
void SetRate(benchmark::State& state, std::int64_t pixelsPerIteration) {
    state.SetItemsProcessed(state.iterations() * pixelsPerIteration);
    state.counters["MP/s"] = benchmark::Counter(
        double(state.iterations() * pixelsPerIteration) / 1e6, benchmark::Counter::kIsRate);
}

// 17 * 17 * 32 * 32 = 295,936 pixels per board; a full window is 800 * 600 = 480,000.
constexpr std::int64_t kBoardPixels = std::int64_t(kBoard) * kBoard * kSprite * kSprite;
constexpr std::int64_t kFullPixels = std::int64_t(kSurfaceW) * kSurfaceH;

void BM_Board_BlitPixels(benchmark::State& state) {
    Scene& s = TheScene();
    const int t = int(state.range(0));
    for (auto _ : state) {
        DrawBoardSpans(s, t);
        // Makes the surface writes count as observable, so the loop body cannot be dropped.
        benchmark::ClobberMemory();
    }
    SetRate(state, kBoardPixels);
}
// The argument is the transparency: 0 is the opaque keyed case, 150 the blended one.
BENCHMARK(BM_Board_BlitPixels)->Arg(0)->Arg(150);

void BM_Board_BlitPixelsPerPixel(benchmark::State& state) {
    Scene& s = TheScene();
    const int t = int(state.range(0));
    for (auto _ : state) {
        DrawBoardPlain(s, t);
        benchmark::ClobberMemory();
    }
    SetRate(state, kBoardPixels);
}
BENCHMARK(BM_Board_BlitPixelsPerPixel)->Arg(0)->Arg(150);

// Copies every sprite row whole, key pixels included: the upper bound for moving the same bytes.
void BM_Board_Memcpy(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        for (int r = 0; r < kBoard; ++r) {
            for (int c = 0; c < kBoard; ++c) {
                for (int y = 0; y < kSprite; ++y) {
                    std::memcpy(s.surface.At(c * kSprite, r * kSprite + y), s.ball.At(0, y),
                                3 * kSprite);
                }
            }
        }
        benchmark::ClobberMemory();
    }
    SetRate(state, kBoardPixels);
}
BENCHMARK(BM_Board_Memcpy);

void BM_Full_BlitPixels(benchmark::State& state) {
    Scene& s = TheScene();
    const int t = int(state.range(0));
    for (auto _ : state) {
        BlitPixels(s.surface.bytes.data(), s.surface.stride, s.backdrop.bytes.data(),
                   s.backdrop.stride, s.backdropSpans, 0, 0, 1, kSurfaceW, kSurfaceH, t);
        benchmark::ClobberMemory();
    }
    SetRate(state, kFullPixels);
}
BENCHMARK(BM_Full_BlitPixels)->Arg(0)->Arg(150);

void BM_Full_Memcpy(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        // Copied row by row, because the stride can be wider than 3 * 800 bytes.
        for (int y = 0; y < kSurfaceH; ++y)
            std::memcpy(s.surface.At(0, y), s.backdrop.At(0, y), 3 * kSurfaceW);
        benchmark::ClobberMemory();
    }
    SetRate(state, kFullPixels);
}
BENCHMARK(BM_Full_Memcpy);

// SDL2: 24-bit surfaces over the same bytes, colour key set, no RLE.
SDL_Surface* Wrap(Pixels& p) {
    // The surfaces use the Pixels' own bytes and stride; freeing such a surface does not free
    // those bytes.
    return SDL_CreateRGBSurfaceWithFormatFrom(p.bytes.data(), p.w, p.h, 24, p.stride,
                                              SDL_PIXELFORMAT_BGR24);
}

void BM_Board_SDL(benchmark::State& state) {
    Scene& s = TheScene();
    SDL_Surface* src = Wrap(s.ball);
    SDL_Surface* dst = Wrap(s.surface);
    SDL_SetColorKey(src, SDL_TRUE, SDL_MapRGB(src->format, 0xFF, 0x00, 0xFF));
    // RLE off, so SDL blits from the surface's pixels on every call, as our blitter does.
    SDL_SetSurfaceRLE(src, 0);
    // Transparency t becomes SDL alpha 255 - t: 150 gives 105.
    if (state.range(0) > 0) {
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(src, Uint8(255 - state.range(0)));
    }
    for (auto _ : state) {
        for (int r = 0; r < kBoard; ++r) {
            for (int c = 0; c < kBoard; ++c) {
                SDL_Rect to{c * kSprite, r * kSprite, kSprite, kSprite};
                SDL_BlitSurface(src, nullptr, dst, &to);
            }
        }
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    SetRate(state, kBoardPixels);
}
BENCHMARK(BM_Board_SDL)->Arg(0)->Arg(150);

void BM_Full_SDL(benchmark::State& state) {
    Scene& s = TheScene();
    SDL_Surface* src = Wrap(s.backdrop);
    SDL_Surface* dst = Wrap(s.surface);
    SDL_SetColorKey(src, SDL_TRUE, SDL_MapRGB(src->format, 0xFF, 0x00, 0xFF));
    SDL_SetSurfaceRLE(src, 0);
    if (state.range(0) > 0) {
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(src, Uint8(255 - state.range(0)));
    }
    for (auto _ : state) {
        SDL_BlitSurface(src, nullptr, dst, nullptr);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    SetRate(state, kFullPixels);
}
BENCHMARK(BM_Full_SDL)->Arg(0)->Arg(150);

// Before timing anything: the span path must give exactly the per-pixel arithmetic's bytes,
// and the keyed opaque board exactly what SDL2's keyed blit gives.
struct Check {
    // A namespace-scope object, so this runs during static initialisation, before any benchmark is
    // timed.
    Check() {
        Scene& s = TheScene();
        for (int t : {0, 150, 239}) {
            // Each byte gets its offset mod 256, so pixels under keyed corners differ from the
            // sprite and a wrong skip shows in the comparison.
            for (auto& b : s.surface.bytes) b = std::uint8_t(&b - s.surface.bytes.data());
            DrawBoardPlain(s, t);
            const auto plain = s.surface.bytes;
            for (auto& b : s.surface.bytes) b = std::uint8_t(&b - s.surface.bytes.data());
            DrawBoardSpans(s, t);
            if (plain != s.surface.bytes) {
                std::fprintf(stderr,
                             "span path differs from the per-pixel path at transparency %d\n", t);
                // A mismatch ends the run with 1 before any timing starts.
                std::exit(1);
            }
        }
        const auto ours = s.surface.bytes;  // transparency 239 result; redo opaque for SDL
        (void)ours;
        // Both opaque boards start from the same 0x33 fill, so only what each blitter wrote can
        // differ.
        for (auto& b : s.surface.bytes) b = 0x33;
        DrawBoardSpans(s, 0);
        const auto keyed = s.surface.bytes;
        for (auto& b : s.surface.bytes) b = 0x33;
        SDL_Surface* src = Wrap(s.ball);
        SDL_Surface* dst = Wrap(s.surface);
        SDL_SetColorKey(src, SDL_TRUE, SDL_MapRGB(src->format, 0xFF, 0x00, 0xFF));
        SDL_SetSurfaceRLE(src, 0);
        for (int r = 0; r < kBoard; ++r) {
            for (int c = 0; c < kBoard; ++c) {
                SDL_Rect to{c * kSprite, r * kSprite, kSprite, kSprite};
                SDL_BlitSurface(src, nullptr, dst, &to);
            }
        }
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
        // A difference from SDL2 is only reported; the benchmarks still run.
        std::fprintf(stderr,
                     "check: span path identical to per-pixel path; keyed opaque board %s SDL2's\n",
                     keyed == s.surface.bytes ? "identical to" : "DIFFERENT from");
    }
} check;

}  // namespace
