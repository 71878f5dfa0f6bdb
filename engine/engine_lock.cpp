// EngineLock lives for the whole process so that the clock thread can take it while ending.
#include "engine/engine_lock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/frame_clock.h"
#include "platform/backend.h"

namespace {
std::atomic<bool> uiWaiting{false};
}  // namespace

std::recursive_mutex& EngineLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;  // never destroyed
    return *lock;
}

bool UiThreadWaitsForEngine() {
    return uiWaiting.load();
}

void LockEngine() {
    std::recursive_mutex& lock = EngineLock();
    if (!platform::IsInstalled() || !platform::Current().ServeUiCalls()) {
        lock.lock();  // not the UI thread: nothing to serve
        return;
    }
    uiWaiting = true;
    while (!lock.try_lock()) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        platform::Current().ServeUiCalls();
    }
    uiWaiting = false;
}

void EngineLockReleased() {
    FrameClock::Wake();
}
