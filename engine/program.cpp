// The life of a program on the engine.
#include "engine/program.h"

#include <cstdio>
#include <cstdlib>

#include "engine/window.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"

bool StartDesktop(const char* programName) {
    auto backend = platform::CreateSdlBackend();
    if (!backend) {
        std::fprintf(stderr, "%s: no display to open a window on\n", programName);
        return false;
    }
    platform::Install(std::move(backend));
    return true;
}

void SetWindowCreation(int clientWidth, int clientHeight, std::uint32_t backgroundColour) {
    OWindow::creation = {clientWidth, clientHeight, backgroundColour, 3};
}

bool OpenQuitWindow(OWindow* window) {
    window->quitWindow = true;
    return OWindow::Open(window);
}

int EndDesktop(bool clockEnded, int exitCode) {
    if (!clockEnded) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    platform::Uninstall();
    return exitCode;
}
