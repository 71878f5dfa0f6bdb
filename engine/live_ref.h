// LiveRef: a stored reference to a drawable or window that knows whether the very object it
// was taken from still exists, even after a new object has been built at the same address.
#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>
#include <vector>

class OGraph;
class OWindow;

// Where an object is registered: its slot in the registry and the serial it was given there.
// A serial is never handed out twice, so a new object at a reused address (or in a reused
// slot) never shares its predecessor's identity. {0, 0} is "no live object".
struct LiveId {
    std::uint32_t slot = 0;
    std::uint64_t serial = 0;
};

namespace live_slots {
// Registered objects of one kind: the serial of each slot's current holder (0 for a free
// slot). Kept by the constructors and destructors of OGraph and OWindow, and inline so that
// checking a reference costs a few loads.
struct Registry {
    std::vector<std::uint64_t> serials;
    std::vector<std::uint32_t> freeSlots;
    std::uint64_t nextSerial = 1;

    bool Holds(LiveId id) const {
        return id.serial != 0 && id.slot < serials.size() && serials[id.slot] == id.serial;
    }
    // Registers a new object and returns its identity.
    LiveId Take();
    void GiveBack(LiveId id);
};
inline Registry graphs;
inline Registry windows;
}  // namespace live_slots

// The identity of `p` if it is live now, else {0, 0}.
LiveId LiveIdOf(const OGraph* p);
LiveId LiveIdOf(const OWindow* p);
// Whether the object registered with `id` is still the one in its slot.
inline bool IsLiveId(const OGraph*, LiveId id) {
    return live_slots::graphs.Holds(id);
}
inline bool IsLiveId(const OWindow*, LiveId id) {
    return live_slots::windows.Holds(id);
}

template <class T>
class LiveRef {
public:
    LiveRef() = default;
    // Implicit on purpose: storing a pointer is taking its identity.
    LiveRef(T* p) : ptr(p), id(LiveIdOf(p)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> LiveRef(const LiveRef<U>& other)
        : ptr(other.Address()), id(other.Id()) {}
    // For an object the caller is running code of, or has just checked: skips the lookup
    // of the address, which hot paths (redraw reports) cannot afford.
    static LiveRef FromLive(T* p) {
        LiveRef ref;
        ref.ptr = p;
        if (p) ref.id = p->Id();
        return ref;
    }

    bool IsLive() const { return ptr != nullptr && IsLiveId(static_cast<const T*>(nullptr), id); }
    // The object, or null when it is gone (or was never live).
    T* Get() const { return IsLive() ? ptr : nullptr; }
    explicit operator bool() const { return IsLive(); }
    // For code that has just checked the reference.
    T* operator->() const {
        assert(IsLive());
        return ptr;
    }
    T& operator*() const {
        assert(IsLive());
        return *ptr;
    }
    // The stored address, for identity only: it may name a departed object.
    T* Address() const { return ptr; }
    LiveId Id() const { return id; }

    // Whether this refers to exactly `p`, which is live (a departed object matches nothing).
    bool Is(const OGraph* p) const { return p != nullptr && Same(p) && IsLive(); }
    bool Is(const OWindow* p) const { return p != nullptr && Same(p) && IsLive(); }
    bool operator==(const LiveRef& other) const {
        return ptr == other.ptr && id.serial == other.id.serial;
    }

private:
    template <class P>
    bool Same(const P* p) const {
        return static_cast<const void*>(ptr) == static_cast<const void*>(p);
    }
    T* ptr = nullptr;
    LiveId id;
};

using GraphRef = LiveRef<OGraph>;
using WindowRef = LiveRef<OWindow>;

template <class T>
bool IsLive(const LiveRef<T>& ref) {
    return ref.IsLive();
}
