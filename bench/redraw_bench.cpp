// Redraw: a full 800 x 600 repaint, and the bookkeeping of a typical frame (a few sprites
// moving over a full board): coalescing, invalidation, the display list and clearing; and a
// full repaint of real pictures at every zoom step, where each picture draws its scaled copy.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/window.h"
#include "graphics/bitmap.h"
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

// A board window of pictures: an 800 x 600 backdrop and 17 x 17 balls (a disc on the key
// colour), zoomed to the client width of the benchmark's argument.
struct PictureBoard {
    explicit PictureBoard(int width) {
        auto installed = std::make_unique<platform::HeadlessBackend>();
        backend = installed.get();
        backend->SetScreenSize(1920, 1200);
        platform::Install(std::move(installed));
        OWindow::creation = {800, 600, 0xFFCCCC, 3};
        window = new OWindow(nullptr);
        OWindow::Open(window);
        auto* backdrop = new OBitmap;
        backdrop->CreateBlank(800, 600, 24, 0x3050A0);
        backdrop->colourKey = 0xFF00FF;
        backdrop->SetPosition(0, 0, 10);
        backdrop->SetVisible(true);
        window->AddGraph(backdrop);
        for (int row = 0; row < 17; ++row) {
            for (int col = 0; col < 17; ++col) {
                auto* ball = new OBitmap;
                ball->CreateBlank(32, 32, 24, 0xFF00FF);
                ball->colourKey = 0xFF00FF;
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        if ((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) < 15 * 15)
                            ball->SetPixel(x, y, 0x2080F0 + ((x * 5) << 16) + y * 3);
                ball->SetPosition(col * 32 + 16, row * 32 + 16, 0);
                ball->SetVisible(true);
                window->AddGraph(ball);
            }
        }
        backend->ResizeClient(window->osWindow, width, width * 3 / 4);
        window->Redraw(true);  // the scaled copies are made once, here
    }
    ~PictureBoard() {
        window->Close();
        platform::Uninstall();
    }
    platform::HeadlessBackend* backend;
    OWindow* window;
};

void BM_FullRepaintAtZoom(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    PictureBoard board(width);
    for (auto _ : state) board.window->Redraw(true);
    state.SetItemsProcessed(state.iterations() * width * (width * 3 / 4));
}
BENCHMARK(BM_FullRepaintAtZoom)
    ->Arg(512)->Arg(640)->Arg(800)->Arg(1200)->Arg(1600)->Arg(2880)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
