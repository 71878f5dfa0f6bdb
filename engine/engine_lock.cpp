// EngineLock lives for the whole process so that the clock thread can take it while ending.
#include "engine/engine_lock.h"

#include <chrono>

#include "platform/backend.h"

std::recursive_timed_mutex& EngineLock() {
    static auto* lock = new std::recursive_timed_mutex;  // never destroyed
    return *lock;
}

void LockEngine() {
    std::recursive_timed_mutex& lock = EngineLock();
    if (lock.try_lock()) return;
    if (!platform::IsInstalled() || !platform::Current().ServeUiCalls()) {
        lock.lock();  // not the UI thread: nothing to serve
        return;
    }
    // A real wait, woken when the lock comes free, so the UI thread is not starved by a clock
    // whose passes follow each other closely.
    while (!lock.try_lock_for(std::chrono::milliseconds(1))) platform::Current().ServeUiCalls();
}
