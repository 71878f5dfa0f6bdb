// The slot registries behind LiveRef: identities are handed out once and slots are reused.
#include "engine/live_ref.h"

namespace live_slots {

LiveId Registry::Take() {
    LiveId id;
    if (freeSlots.empty()) {
        id.slot = static_cast<std::uint32_t>(serials.size());
        serials.push_back(0);
    } else {
        id.slot = freeSlots.back();
        freeSlots.pop_back();
    }
    id.serial = nextSerial++;
    serials[id.slot] = id.serial;
    return id;
}

void Registry::GiveBack(LiveId id) {
    if (id.serial == 0 || id.slot >= serials.size() || serials[id.slot] != id.serial) return;
    serials[id.slot] = 0;
    freeSlots.push_back(id.slot);
}

}  // namespace live_slots
