// FrameClock: one background thread wakes at the highest rate any running window asks for.
#include "engine/frame_clock.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "engine/engine_lock.h"
#include "engine/frame_rate.h"
#include "engine/window.h"
#include "platform/backend.h"
#include "platform/event.h"

namespace {
struct ClockState {
    std::thread thread;
    bool exists = false;
    bool manual = false;
    bool uiThreadRecorded = false;
    std::thread::id uiThread;
    platform::ManualResetEvent stopEvent;
    platform::ManualResetEvent finished;
};

ClockState& Clock() {
    static ClockState* state = new ClockState;  // outlives every window and static destructor
    return *state;
}
}  // namespace

std::set<OWindow*>& RunningWindows() {
    static std::set<OWindow*> running;
    return running;
}

std::vector<OWindow*>& LiveWindows() {
    static std::vector<OWindow*> live;
    return live;
}

void FrameClock::EngineStart() {
    ClockState& c = Clock();
    if (!Running()) WaitForEnd();  // a clock that ended earlier in this process
    EngineLockGuard lock;
    if (!c.uiThreadRecorded) {
        c.uiThreadRecorded = true;
        c.uiThread = std::this_thread::get_id();
    }
    if (c.exists) return;
    c.exists = true;
    c.stopEvent.Reset();
    c.finished.Reset();
    c.manual = platform::Current().ManualClock();
    if (!c.manual) c.thread = std::thread(&FrameClock::Run);
}

bool FrameClock::Running() {
    EngineLockGuard lock;
    return Clock().exists;
}

unsigned FrameClock::Pass() {
    platform::Backend& backend = platform::Current();
    std::uint32_t t, t2;
    int rate = 1;
    {
        EngineLockGuard lock;
        t = backend.Milliseconds();
        auto& running = RunningWindows();
        // A window may close itself (or others) while ticking, so the walk re-finds its
        // place by pointer value after every tick instead of holding an iterator.
        for (auto it = running.begin(); it != running.end();) {
            OWindow* w = *it;
            if (!w->disabled) w->Tick(t);
            if (running.count(w)) rate = std::max(rate, ClampFrameRate(w->frameRate));
            it = running.upper_bound(w);
        }
        t2 = backend.Milliseconds();
    }
    const double wait = 1000.0 / rate - static_cast<double>(static_cast<std::uint32_t>(t2 - t));
    // Never 0: a recursive mutex is not fair, and a clock that takes EngineLock again at once
    // would keep the UI thread (input, repaint) waiting for it.
    return wait > kMinClockWaitMs ? static_cast<unsigned>(wait) : kMinClockWaitMs;
}

void FrameClock::Run() {
    ClockState& c = Clock();
    unsigned wait = 0;
    while (!c.stopEvent.WaitFor(wait)) wait = Pass();
    {
        EngineLockGuard lock;
        c.exists = false;
    }
    c.finished.Set();
}

void FrameClock::EndProgram() {
    ClockState& c = Clock();
    c.stopEvent.Set();
    {
        EngineLockGuard lock;
        c.exists = false;
    }
    if (c.uiThreadRecorded) {
        platform::Current().PostQuit();
    } else {
        std::exit(0);
    }
}

void FrameClock::WaitForEnd() {
    ClockState& c = Clock();
    if (!c.thread.joinable()) return;
    // The clock may be in the middle of a long pass; the program ends regardless.
    if (c.thread.get_id() != std::this_thread::get_id() && c.finished.WaitFor(1000)) {
        c.thread.join();
    } else {
        c.thread.detach();
    }
}
