// Redraw: a full 800 x 600 repaint, and the bookkeeping of a typical frame (a few sprites
// moving over a full board): coalescing, invalidation, the display list and clearing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/window.h"
#include "graphics/graph.h"
#include "platform/headless/headless_backend.h"

namespace {

// A sprite that reports its areas like a picture does but draws nothing, so that the
// benchmark measures the window's own work.
class NullSprite : public OGraph {
public:
    NullSprite() { size = {32, 32, 0}; }
    bool SetPosition(double x, double y, double z) override {
        if (window && visible) RequestOwnRedraw(true);
        OGraph::SetPosition(x, y, z);
        if (window && visible) RequestOwnRedraw(false);
        return true;
    }
};

struct Board {
    Board() {
        platform::Install(std::make_unique<platform::HeadlessBackend>());
        OWindow::creation = {800, 600, 0xFFCCCC, 3};
        window = new OWindow(nullptr);
        OWindow::Open(window);
        for (int row = 0; row < 17; ++row) {
            for (int col = 0; col < 17; ++col) {
                auto* s = new NullSprite();
                s->SetPosition(col * 32 + 16, row * 32 + 16, 0);
                window->AddGraph(s);
                sprites.push_back(s);
            }
        }
        window->Redraw(true);
    }
    ~Board() {
        window->Close();
        platform::Uninstall();
    }
    OWindow* window;
    std::vector<NullSprite*> sprites;
};

void BM_FullRepaint(benchmark::State& state) {
    Board board;
    for (auto _ : state) board.window->Redraw(true);
    state.SetItemsProcessed(state.iterations() * 800 * 600);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

void BM_TypicalFrame(benchmark::State& state) {
    Board board;
    const int moving = static_cast<int>(state.range(0));
    int step = 0;
    for (auto _ : state) {
        // A few balls move by a pixel or two, as climbing balls do.
        ++step;
        for (int i = 0; i < moving; ++i) {
            NullSprite* s = board.sprites[(i * 37) % board.sprites.size()];
            s->MoveBy(0, (step & 1) ? -2 : 2, 0);
        }
        board.window->Redraw(false);
    }
}
BENCHMARK(BM_TypicalFrame)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
