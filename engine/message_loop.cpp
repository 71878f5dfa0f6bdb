// The UI thread's message loop.
#include "engine/message_loop.h"

#include <vector>

#include "engine/engine_lock.h"
#include "engine/frame_clock.h"
#include "engine/ui_tasks.h"
#include "engine/window.h"
#include "platform/backend.h"

namespace {
// Closes every window, newest first so that dialogs go before the windows they were opened
// over, as closing the quit window would end the program but without its veto. Each window's
// Stop runs as on any close, so whatever a screen keeps when it closes is kept.
void EndOnRequest() {
    bool quitClosed = false;
    {
        EngineLockGuard lock;
        KeepWindowsForEnd();
        auto& live = LiveWindows();
        while (!live.empty()) {
            OWindow* w = live.back();
            quitClosed = quitClosed || w->quitWindow;
            w->Close();  // deletes the window, which leaves the registry
        }
    }
    if (!quitClosed) FrameClock::EndProgram();
}
}  // namespace

void KeepWindowsForEnd() {
    EngineLockGuard lock;
    std::vector<WindowRef> windows;
    for (OWindow* w : LiveWindows()) windows.push_back(WindowRef::FromLive(w));
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (OWindow* w = it->Get()) w->OnEndSession();
    }
}

void ShowWindowsOnRequest() {
    EngineLockGuard lock;
    platform::Backend& backend = platform::Current();
    OWindow* newest = nullptr;
    for (OWindow* w : LiveWindows()) {
        if (!w->osWindow || w->IsClosing()) continue;
        backend.ShowWindow(w->osWindow, platform::ShowMode::Restore);
        newest = w;
    }
    if (newest) backend.ActivateWindow(newest->osWindow);
}

bool RunMessageLoop(const std::function<void()>& afterEach) {
    platform::Backend& backend = platform::Current();
    platform::Message msg;
    while (backend.GetMessage(msg)) {
        if (msg.window == 0 && msg.message == platform::WM_ENDSESSION) {
            EndOnRequest();
            continue;
        }
        if (msg.window == 0 && msg.message == platform::WM_ACTIVATEAPP) {
            ShowWindowsOnRequest();
            continue;
        }
        if (msg.window == 0 && msg.message == platform::WM_APP_TASKS) {
            RunUiTasks();
            if (afterEach) afterEach();
            continue;
        }
        backend.DispatchMessage(msg);
        if (afterEach) afterEach();
    }
    return FrameClock::WaitForEnd();
}
