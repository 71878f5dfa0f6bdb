// The layer's own bit in a key message's parameter.
#pragma once

#include "platform/messages.h"

namespace platform {

// Control was held when the key went down. The live key state may have moved on by the time a
// loaded program handles the message (the release already read from the display).
inline constexpr LParam kKeyWithControl = LParam(1) << 25;

}  // namespace platform
