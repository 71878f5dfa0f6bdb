// One frame clock pass over a game-sized window: a 17 x 17 board of ball clips, some of
// them animating and a few moving, ticked and then repainted where they changed.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/frame_clock.h"
#include "engine/window.h"
#include "graphics/bitmap.h"
#include "graphics/clip.h"
#include "platform/headless/headless_backend.h"

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;

// A disc of `colour` on the key colour, like a ball picture.
OBitmap* BallPicture(int side, std::uint32_t colour) {
    auto* b = new OBitmap;
    b->CreateBlank(side, side, 24, kKey);
    const double r = side * 0.5;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            if (dx * dx + dy * dy <= r * r) b->SetPixel(x, y, colour + std::uint32_t(x + y));
        }
    }
    return b;
}

// A kept template of four growing frames at `fps`, cloned for every ball as the game does.
OClip* BallTemplate(int fps) {
    auto* clip = new OClip;
    for (int i = 0; i < 4; ++i) {
        OBitmap* frame = BallPicture(22 + 2 * i, 0x203080u + std::uint32_t(i) * 0x101010u);
        frame->SetPosition(4 - i, 4 - i, 0);
        clip->AddFrame(frame);
    }
    clip->framesPerSecond = fps;
    clip->SetKeep(true);
    clip->SetVisible(false);
    return clip;
}

struct Board {
    explicit Board(int animatedEvery, int moving) {
        auto b = std::make_unique<platform::HeadlessBackend>();
        backend = b.get();
        platform::Install(std::move(b));
        OWindow::creation = {800, 600, 0xFFCCCC, 3};
        window = new OWindow(nullptr);
        OWindow::Open(window);
        animatedTemplate = BallTemplate(20);
        stillTemplate = BallTemplate(20);
        for (int i = 0; i < 17 * 17; ++i) {
            const bool animated = animatedEvery > 0 && i % animatedEvery == 0;
            auto* ball =
                static_cast<OClip*>((animated ? animatedTemplate : stillTemplate)->Clone());
            ball->SetPosition((i % 17) * 32 + 16, (i / 17) * 32 + 16, 0);
            ball->SetVisible(true);
            window->AddGraph(ball);
            if (!animated) ball->PlayTo(3, true);
            balls.push_back(ball);
        }
        // Climbing balls: a few animated ones also move, up and down by a pixel a tick.
        for (int i = 0; i < moving && i * 37 < int(balls.size()); ++i) {
            OClip* ball = balls[std::size_t(i * 37)];
            ball->Show(0, true);
            ball->SetVelocity(0, 1, 0);
            movers.push_back(ball);
        }
        backend->SetTime(1000);
        FrameClock::Pass();
    }
    ~Board() {
        window->Close();
        for (OClip* t : {animatedTemplate, stillTemplate}) {
            t->SetKeep(false);
            OGraph::Release(t);
        }
        platform::Uninstall();
    }
    platform::HeadlessBackend* backend;
    OWindow* window;
    OClip* animatedTemplate;
    OClip* stillTemplate;
    std::vector<OClip*> balls;
    std::vector<OClip*> movers;
};

void BM_ClockPass(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int step = 0;
    for (auto _ : state) {
        if (++step % 32 == 0) {
            for (OClip* m : board.movers) m->SetVelocity(0, (step / 32) % 2 ? -1 : 1, 0);
        }
        board.backend->AdvanceTime(20);
        benchmark::DoNotOptimize(FrameClock::Pass());
        board.backend->presents.clear();
    }
}
// Arguments: every n-th ball animates (0: none), how many balls move.
BENCHMARK(BM_ClockPass)->Args({0, 0})->Args({5, 3})->Args({1, 8})->Unit(benchmark::kMicrosecond);

}  // namespace
