// Holds the installed platform back end.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
// The slot is a function-local static, so it is built on first use whatever order the program's
// static objects are initialized in.
std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}
}  // namespace

// With nothing installed this prints to stderr and aborts instead of returning, so it never hands
// out a null reference; IsInstalled lets a caller test first.
Backend& Current() {
    auto& b = Slot();
    if (!b) {
        std::fprintf(stderr, "No platform back end installed\n");
        std::abort();
    }
    return *b;
}

LResult Backend::DefWindowProc(WindowId window, std::uint32_t message, WParam, LParam lParam) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_SETTEXT:
            // lParam is read as a NUL-terminated char string for the title; a zero lParam leaves
            // the title alone but still answers 1.
            if (lParam) SetTitle(window, reinterpret_cast<const char*>(lParam));
            return 1;
        default:
            return 0;
    }
}

// Installing replaces and destroys any back end installed before.
void Install(std::unique_ptr<Backend> backend) {
    Slot() = std::move(backend);
}
void Uninstall() {
    Slot().reset();
}
bool IsInstalled() {
    return Slot() != nullptr;
}

}  // namespace platform
