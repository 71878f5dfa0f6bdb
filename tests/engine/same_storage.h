// Test scaffolding: objects that are always built in the same storage, so that a new one
// takes the address of the one deleted before it, as a busy allocator does now and then.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

template <class Base>
class SameStorage : public Base {
public:
    using Base::Base;

    static void* operator new(std::size_t size) {
        // One object at a time: a second while the first lives would overwrite it.
        EXPECT_FALSE(inUse) << "SameStorage holds one object at a time";
        if (size > sizeof(storage)) throw std::bad_alloc();
        inUse = true;
        return storage;
    }
    static void operator delete(void*) { inUse = false; }
    static const void* Address() { return storage; }

private:
    alignas(std::max_align_t) static inline unsigned char storage[sizeof(Base) + 64];
    static inline bool inUse = false;
};
