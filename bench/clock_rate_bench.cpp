// Ticks a second at each game speed, measured on the real clock: the frame clock runs as its
// thread (threaded) beside this one, ticks a window that asks for the speed's rate and always
// has work, and the benchmark counts the ticks carried out over a few seconds, and the
// pictures drawn: on a screen of no stated refresh rate, and on a 60 Hz one, where a faster
// window is drawn once a refresh.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/engine_lock.h"
#include "engine/frame_clock.h"
#include "engine/window.h"
#include "graphics/graph.h"
#include "platform/headless/headless_backend.h"

namespace {

// Moves at every tick (so the window always has work) and counts its ticks.
class CountingGraph : public OGraph {
public:
    CountingGraph() { SetVelocity(1, 0, 0); }
    void Tick(std::uint32_t now) override {
        ticks.fetch_add(1, std::memory_order_relaxed);
        OGraph::Tick(now);
    }
    std::atomic<long> ticks{0};
};

// Counts the passes that ran ticks: each ends in one picture.
class CountingWindow : public OWindow {
public:
    using OWindow::OWindow;
    void Tick(std::uint32_t time) override {
        const std::uint32_t before = lastTickTime;
        OWindow::Tick(time);
        if (lastTickTime != before) drawn.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<long> drawn{0};
};

void BM_TicksPerSecond(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    auto b = std::make_unique<platform::HeadlessBackend>(platform::HeadlessBackend::kRealClock);
    b->refreshRate = static_cast<int>(state.range(1));
    platform::Install(std::move(b));
    CountingWindow* window;
    CountingGraph* counter;
    {
        EngineLockGuard lock;
        OWindow::creation = {200, 150, 0xFFCCCC, 3};
        window = new CountingWindow(nullptr);
        OWindow::Open(window);
        counter = new CountingGraph;
        window->AddGraph(counter);
        window->frameRate = rate;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // settle
    double perSecond = 0, drawnPerSecond = 0;
    for (auto _ : state) {
        const long before = counter->ticks.load();
        const long drawnBefore = window->drawn.load();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        perSecond = double(counter->ticks.load() - before) / seconds;
        drawnPerSecond = double(window->drawn.load() - drawnBefore) / seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ticks_per_s"] = perSecond;
    state.counters["of_rate"] = perSecond / rate;
    state.counters["drawn_per_s"] = drawnPerSecond;
    {
        EngineLockGuard lock;
        window->Close();
    }
    FrameClock::EndProgram();
    FrameClock::WaitForEnd();
    platform::Uninstall();
}
BENCHMARK(BM_TicksPerSecond)
    ->ArgNames({"rate", "screen_hz"})
    ->ArgsProduct({{30, 60, 100, 500, 1000}, {0, 60}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
