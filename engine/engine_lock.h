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

// Holds EngineLock for a scope.
class EngineLockGuard {
public:
    EngineLockGuard() {
        if (!EngineLock().try_lock()) LockEngine();
    }
    ~EngineLockGuard() { EngineLock().unlock(); }
    EngineLockGuard(const EngineLockGuard&) = delete;
    EngineLockGuard& operator=(const EngineLockGuard&) = delete;
};
