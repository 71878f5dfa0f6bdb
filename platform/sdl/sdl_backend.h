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

// What to do when the display connection is lost (the display server or the session ended):
// `handler` runs once on the UI thread, with no display to talk to, and the process then ends
// with the code it returns. Without a handler the process just ends, with 0.
void SetDisplayLostHandler(int (*handler)());

}  // namespace platform
