// EngineLock lives for the whole process so that the clock thread can take it while ending.
#include "engine/engine_lock.h"

std::recursive_mutex& EngineLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;  // never destroyed
    return *lock;
}
