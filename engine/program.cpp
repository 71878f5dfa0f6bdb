// The life of a program on the engine.
#include "engine/program.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/window.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"

bool StartDesktop(const char* programName) {
    std::string whyNot;
    // When no back end can be made, `whyNot` carries the reason, which the message repeats.
    auto backend = platform::CreateSdlBackend(&whyNot);
    if (!backend) {
        std::fprintf(stderr, "%s: no display to open a window on (%s)\n", programName,
                     whyNot.c_str());
        return false;
    }
    // From here on platform::Current() returns this back end, which every window uses.
    platform::Install(std::move(backend));
    return true;
}

void WhenDisplayLost(int (*handler)()) {
    platform::SetDisplayLostHandler(handler);
}

void SetWindowCreation(int clientWidth, int clientHeight, std::uint32_t backgroundColour) {
    OWindow::creation = {clientWidth, clientHeight, backgroundColour, 3};
}

bool OpenQuitWindow(OWindow* window) {
    // Set before Open, because a failed Open calls Close, and Close reads this flag to end the
    // program.
    window->quitWindow = true;
    return OWindow::Open(window);
}

int EndDesktop(bool clockEnded, int exitCode) {
    if (!clockEnded) {
        // std::_Exit runs no static destructors, so buffered output is flushed first.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    // The back end is removed only once the clock thread has ended.
    platform::Uninstall();
    return exitCode;
}
