// The real back end over SDL2.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform {

// Initialises SDL's video; null when no display can be opened, with the reason in `whyNot`.
// A display server that is named but does not answer is tried again for about two seconds:
// a desktop session, or a display server started just before the program, may not take
// clients yet.
std::unique_ptr<Backend> CreateSdlBackend(std::string* whyNot = nullptr);

}  // namespace platform
