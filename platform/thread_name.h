// A thread's name as the system's tools show it (top -H, ps -L, a debugger's thread list).
#pragma once

namespace platform {

// Names the calling thread; the system keeps the first 15 characters.
void NameThisThread(const char* name);

}  // namespace platform
