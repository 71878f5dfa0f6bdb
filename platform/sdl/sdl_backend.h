// The real back end over SDL2.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform {

// Initialises SDL's video; null when no display can be opened.
std::unique_ptr<Backend> CreateSdlBackend();

}  // namespace platform
