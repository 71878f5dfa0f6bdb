// FrameClock: one background thread wakes when a running window's next tick can change
// something, and sleeps until it is woken while nothing can.
#include "engine/frame_clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/engine_lock.h"
#include "engine/frame_rate.h"
#include "engine/window.h"
#include "platform/backend.h"
#include "platform/event.h"
#include "platform/thread_name.h"

// One clock thread's own stop and end signals. A later start gets new ones, so starting the
// engine again can never revive a thread that was told to stop.
struct ClockRun {
    enum class Woken { Stop, Wake, Timeout };
    void Stop() { Signal(stopSet); }
    void Wake() { Signal(wakeSet); }
    bool Stopped() {
        std::lock_guard<std::mutex> lock(mutex);
        return stopSet;
    }
    // Waits at most `ms` (kRest: without limit) for a stop or a wake; a wake is used up.
    Woken Wait(unsigned ms) {
        std::unique_lock<std::mutex> lock(mutex);
        auto woken = [this] { return stopSet || wakeSet; };
        if (ms == FrameClock::kRest) {
            signal.wait(lock, woken);
        } else if (!signal.wait_for(lock, std::chrono::milliseconds(ms), woken)) {
            return Woken::Timeout;
        }
        if (stopSet) return Woken::Stop;
        wakeSet = false;
        return Woken::Wake;
    }

    platform::ManualResetEvent finished;

private:
    void Signal(bool& flag) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            flag = true;
        }
        signal.notify_all();
    }
    std::mutex mutex;
    std::condition_variable signal;
    bool stopSet = false;
    bool wakeSet = false;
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

// Set on the clock thread: its own releases of EngineLock need not wake it.
thread_local bool onClockThread = false;

// Takes EngineLock for a pass unless the clock is told to stop first: a thread that ends the
// clock while it holds the lock must not have to wait for a pass that cannot start.
bool LockUnlessStopped(ClockRun& run) {
    while (UiThreadWaitsForEngine() || !EngineLock().try_lock()) {
        if (run.Wait(1) == ClockRun::Woken::Stop) return false;
    }
    if (run.Stopped()) {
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
    std::uint32_t wait = OWindow::kNoPass;
    {
        EngineLockGuard lock;
        const std::uint32_t t = backend.Milliseconds();
        auto& running = RunningWindows();
        // A window may close itself (or others) while ticking, so the walk re-finds its
        // place by pointer value after every tick instead of holding an iterator.
        for (auto it = running.begin(); it != running.end();) {
            OWindow* w = *it;
            if (!w->disabled) w->Tick(t);
            it = running.upper_bound(w);
        }
        // Asked after every window ticked: a tick may give another window work. A disabled
        // window is not the clock's to tick (the dialog over it may tick it, and asks for it).
        const std::uint32_t t2 = backend.Milliseconds();
        for (OWindow* w : running) {
            if (!w->disabled) wait = std::min(wait, w->PlanNextPass(t2));
        }
    }
    if (wait == OWindow::kNoPass) return kRest;
    // Never 0: a recursive mutex is not fair, and a clock that takes EngineLock again at once
    // would keep the UI thread (input, repaint) waiting for it.
    return std::max<unsigned>(wait, kMinClockWaitMs);
}

void FrameClock::Wake() {
    if (onClockThread) return;
    ClockState& c = Clock();
    std::shared_ptr<ClockRun> run;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        run = c.run;
    }
    if (run) run->Wake();
}

void FrameClock::Run(std::shared_ptr<ClockRun> run) {
    onClockThread = true;
    platform::NameThisThread("bdz-clock");
    unsigned wait = 0;
    auto lastPass = std::chrono::steady_clock::now();
    for (;;) {
        const ClockRun::Woken woken = run->Wait(wait);
        if (woken == ClockRun::Woken::Stop) break;
        // However often input wakes it, the clock keeps the same pause after a pass as its
        // own waits do, so that the UI thread gets EngineLock between passes.
        const auto since = std::chrono::steady_clock::now() - lastPass;
        const auto least = std::chrono::milliseconds(kMinClockWaitMs);
        if (woken == ClockRun::Woken::Wake && since < least) std::this_thread::sleep_for(least - since);
        if (!LockUnlessStopped(*run)) break;
        wait = Pass();
        EngineLock().unlock();
        lastPass = std::chrono::steady_clock::now();
    }
    run->finished.Set();
}

void FrameClock::EndProgram() {
    ClockState& c = Clock();
    bool uiThread;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.run) c.run->Stop();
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
        if (c.run) c.run->Stop();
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
