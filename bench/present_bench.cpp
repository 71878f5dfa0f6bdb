// Presenting a drawn frame on the real back end (needs an X display, e.g. Xvfb): the changed
// rectangles of a frame of a batch flying in (24 of them, 11,000 pixels in all) go from a
// 24-bit bottom-up surface to an 800 x 600 window and on to the display server. CPU time of
// the presents (the clock thread's part) and of the message loop's flush (the UI thread's).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "engine/surface.h"
#include "platform/messages.h"
#include "platform/sdl/sdl_backend.h"

namespace {

double ThreadCpuMicros() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

void BM_PresentFrame(benchmark::State& state) {
    std::string whyNot;
    auto backend = platform::CreateSdlBackend(&whyNot);
    if (!backend) {
        state.SkipWithError(("no display: " + whyNot).c_str());
        return;
    }
    platform::WindowDesc desc;
    desc.clientWidth = 800;
    desc.clientHeight = 600;
    desc.background = 0xFFCCCC;
    const platform::WindowId window = backend->CreateWindow(desc);
    backend->ShowWindow(window, platform::ShowMode::Show);
    Surface surface;
    const std::uint8_t background[3] = {0xCC, 0xCC, 0xFF};
    surface.Create(800, 600, background);
    for (std::size_t i = 0; i < surface.pixels.size(); ++i) surface.pixels[i] = std::uint8_t(i * 7);
    // Balls of 30 x 30 flying in: each leaves and enters a strip of 30 x 15 or so.
    std::vector<platform::Rect> rects;
    for (int i = 0; i < 24; ++i) {
        const int x = 40 + (i % 12) * 45, y = 300 + (i / 12) * 150;
        rects.push_back({x, y, x + 30, y + 15});
    }
    platform::Message msg;
    // The first picture, and the window on screen.
    backend->Present(window, surface.View(), {0, 0, 800, 600});
    backend->PresentEnd(window);
    backend->PostMessage(window, platform::WM_TIMER, 0, 0);
    backend->GetMessage(msg);
    double presentCpu = 0, flushCpu = 0;
    long frames = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuMicros();
        for (const platform::Rect& r : rects) backend->Present(window, surface.View(), r);
        backend->PresentEnd(window);
        const double t1 = ThreadCpuMicros();
        // The message loop puts presented pixels on the screen before it hands out a message.
        backend->PostMessage(window, platform::WM_TIMER, 0, 0);
        backend->GetMessage(msg);
        const double t2 = ThreadCpuMicros();
        presentCpu += t1 - t0;
        flushCpu += t2 - t1;
        ++frames;
    }
    state.counters["present_us"] = presentCpu / double(frames);
    state.counters["flush_us"] = flushCpu / double(frames);
    backend->DestroyWindow(window);
    backend->PostMessage(window, platform::WM_TIMER, 0, 0);
    backend->GetMessage(msg);
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The processor time the display server (X server or Wayland compositor) has spent, in
// microseconds, when BDZ_SERVER_PID names it; 0 otherwise.
double ServerCpuMicros() {
    const char* pid = std::getenv("BDZ_SERVER_PID");
    if (!pid || !*pid) return 0;
    std::ifstream in(std::string("/proc/") + pid + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e3;
}

// A whole window repainted and presented, at the width of the argument (4 : 3): the present
// (the clock thread's part), the flush (the UI thread's) and, when BDZ_SERVER_PID is set, the
// display server's time for it. SDL_VIDEODRIVER chooses X11 or Wayland.
void BM_PresentWholeWindow(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
    std::string whyNot;
    auto backend = platform::CreateSdlBackend(&whyNot);
    if (!backend) {
        state.SkipWithError(("no display: " + whyNot).c_str());
        return;
    }
    platform::WindowDesc desc;
    desc.clientWidth = width;
    desc.clientHeight = height;
    const platform::WindowId window = backend->CreateWindow(desc);
    backend->ShowWindow(window, platform::ShowMode::Show);
    Surface surface;
    const std::uint8_t background[3] = {0xCC, 0xCC, 0xFF};
    surface.Create(width, height, background);
    for (std::size_t i = 0; i < surface.pixels.size(); ++i) surface.pixels[i] = std::uint8_t(i * 7);
    platform::Message msg;
    auto frame = [&] {
        backend->Present(window, surface.View(), {0, 0, width, height});
        backend->PresentEnd(window);
        backend->PostMessage(window, platform::WM_TIMER, 0, 0);
        backend->GetMessage(msg);
    };
    frame();
    double presentCpu = 0, flushCpu = 0;
    const double server0 = ServerCpuMicros();
    long frames = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuMicros();
        backend->Present(window, surface.View(), {0, 0, width, height});
        backend->PresentEnd(window);
        const double t1 = ThreadCpuMicros();
        backend->PostMessage(window, platform::WM_TIMER, 0, 0);
        backend->GetMessage(msg);
        const double t2 = ThreadCpuMicros();
        presentCpu += t1 - t0;
        flushCpu += t2 - t1;
        ++frames;
    }
    state.counters["present_us"] = presentCpu / double(frames);
    state.counters["flush_us"] = flushCpu / double(frames);
    state.counters["server_us"] = (ServerCpuMicros() - server0) / double(frames);
    backend->DestroyWindow(window);
    backend->PostMessage(window, platform::WM_TIMER, 0, 0);
    backend->GetMessage(msg);
}
BENCHMARK(BM_PresentWholeWindow)
    ->Arg(800)
    ->Arg(1600)
    ->Arg(2880)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace
