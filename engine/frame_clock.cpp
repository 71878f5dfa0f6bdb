// FrameClock: one background thread wakes at the highest rate any running window asks for.
#include "engine/frame_clock.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/engine_lock.h"
#include "engine/frame_rate.h"
#include "engine/window.h"
#include "platform/backend.h"
#include "platform/event.h"

// One clock thread's own stop and end signals. A later start gets new ones, so starting the
// engine again can never revive a thread that was told to stop.
struct ClockRun {
    platform::ManualResetEvent stop;
    platform::ManualResetEvent finished;
};

namespace {

struct ClockState {
    // Guards the fields below; a leaf lock, never held while waiting or taking EngineLock.
    std::mutex mutex;
    std::thread thread;
    std::shared_ptr<ClockRun> run;        // the current clock's signals; null when none exists
    std::shared_ptr<ClockRun> threadRun;  // the signals of `thread`, until it is joined
    bool manual = false;
    bool uiThreadRecorded = false;
    std::thread::id uiThread;
};

ClockState& Clock() {
    static ClockState* state = new ClockState;  // outlives every window and static destructor
    return *state;
}

constexpr unsigned kEndTimeoutMs = 1000;

// Takes EngineLock for a pass unless the clock is told to stop first: a thread that ends the
// clock while it holds the lock must not have to wait for a pass that cannot start.
bool LockUnlessStopped(ClockRun& run) {
    while (UiThreadWaitsForEngine() || !EngineLock().try_lock()) {
        if (run.stop.WaitFor(1)) return false;
    }
    if (run.stop.IsSet()) {
        EngineLock().unlock();
        return false;
    }
    return true;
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
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (!c.uiThreadRecorded) {
            c.uiThreadRecorded = true;
            c.uiThread = std::this_thread::get_id();
        }
        if (c.run) return;
    }
    // A clock that ended earlier in this process is gone before a new one starts.
    WaitForEnd();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.run) return;
    c.run = std::make_shared<ClockRun>();
    c.manual = platform::Current().ManualClock();
    if (!c.manual) {
        c.threadRun = c.run;
        c.thread = std::thread(&FrameClock::Run, c.run);
    }
}

bool FrameClock::Running() {
    ClockState& c = Clock();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.run != nullptr;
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

void FrameClock::Run(std::shared_ptr<ClockRun> run) {
    unsigned wait = 0;
    while (!run->stop.WaitFor(wait)) {
        if (!LockUnlessStopped(*run)) break;
        wait = Pass();
        EngineLock().unlock();
    }
    run->finished.Set();
}

void FrameClock::EndProgram() {
    ClockState& c = Clock();
    bool uiThread;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.run) c.run->stop.Set();
        c.run.reset();
        uiThread = c.uiThreadRecorded;
    }
    if (uiThread) {
        platform::Current().PostQuit();
    } else {
        std::exit(0);
    }
}

bool FrameClock::WaitForEnd() {
    ClockState& c = Clock();
    std::thread thread;
    std::shared_ptr<ClockRun> run;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        // The loop that owns the clock has ended, however it ended: the clock ends with it.
        if (c.run) c.run->stop.Set();
        c.run.reset();
        if (!c.thread.joinable()) return true;
        thread = std::move(c.thread);
        run = std::move(c.threadRun);
    }
    // The clock gives up a pass it has not begun once it is stopped, so it ends promptly even
    // when the caller holds EngineLock; only a pass stuck in a tick can keep it.
    if (thread.get_id() != std::this_thread::get_id() && run->finished.WaitFor(kEndTimeoutMs)) {
        thread.join();
        return true;
    }
    thread.detach();
    return false;
}
