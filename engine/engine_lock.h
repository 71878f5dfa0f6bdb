// EngineLock: the one recursive lock held around every message and every clock pass.
#pragma once

#include <mutex>

std::recursive_mutex& EngineLock();

// Holds EngineLock for a scope.
class EngineLockGuard {
public:
    EngineLockGuard() { EngineLock().lock(); }
    ~EngineLockGuard() { EngineLock().unlock(); }
    EngineLockGuard(const EngineLockGuard&) = delete;
    EngineLockGuard& operator=(const EngineLockGuard&) = delete;
};
