// EngineLock: the one recursive lock held around every message and every clock pass.
#pragma once

#include <mutex>

std::recursive_mutex& EngineLock();

// Takes EngineLock once a first attempt found it busy. While the UI thread waits for it, it runs the calls the clock thread
// forwarded to it: a pass that holds the lock and waits for the UI thread then goes on.
void LockEngine();

// True while the UI thread waits for EngineLock: the clock lets it have the lock before its
// next pass, so that passes that follow each other closely do not starve the UI thread.
bool UiThreadWaitsForEngine();

// Called as a thread other than the clock's lets go of its outermost hold on EngineLock: what
// it did (input handled, a window opened) may give the resting clock work, so it wakes it.
void EngineLockReleased();

// Holds EngineLock for a scope.
class EngineLockGuard {
public:
    EngineLockGuard() {
        if (!EngineLock().try_lock()) LockEngine();
        ++depth;
    }
    ~EngineLockGuard() {
        const bool outermost = --depth == 0;
        EngineLock().unlock();
        if (outermost) EngineLockReleased();
    }
    EngineLockGuard(const EngineLockGuard&) = delete;
    EngineLockGuard& operator=(const EngineLockGuard&) = delete;

private:
    static inline thread_local int depth = 0;
};
