// The screen switch's request, and the hand-over from a finished screen to the switch.
#include "screen/screen_switch.h"

#include "engine/window.h"
#include "platform/backend.h"
#include "platform/messages.h"

ScreenRequest screenRequest;

void RequestScreen(int screen) {
    screenRequest.requestedScreen = screen;
}

void HandOverToScreenSwitch(OWindow* window) {
    screenRequest.closingScreen = window;
    // The timer message wakes the loop so the switch runs after that message is dispatched; a
    // window with no OS window is still marked closing, but nothing is posted.
    if (window && window->osWindow)
        platform::Current().PostMessage(window->osWindow, platform::WM_TIMER, 0, 0);
}

ScreenChange TakeScreenChange() {
    ScreenChange change;
    if (screenRequest.closingScreen) {
        change.closing = screenRequest.closingScreen;
        screenRequest.closingScreen = nullptr;
        // While a screen is closing, its replacement is nextScreen, overriding any screen asked
        // for with RequestScreen.
        screenRequest.requestedScreen = screenRequest.nextScreen;
    }
    change.open = screenRequest.requestedScreen;
    // Clearing the request means each change is taken once; a second call returns no closing
    // screen and kScreenNone.
    screenRequest.requestedScreen = kScreenNone;
    return change;
}
