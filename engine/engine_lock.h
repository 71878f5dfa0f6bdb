// EngineLock: the one recursive lock held around every message and every clock pass.
#pragma once

#include <mutex>

// Timed, so that a thread waiting for it can look up now and then: the UI thread to serve the
// clock thread's calls, the clock thread to see that it is told to stop.
std::recursive_timed_mutex& EngineLock();

// Takes EngineLock. While the UI thread waits for it, it runs the calls the clock thread
// forwarded to it: a pass that holds the lock and waits for the UI thread then goes on.
void LockEngine();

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
