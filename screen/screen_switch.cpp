// The hand-over from a finished screen to the screen switch.
#include "screen/screen_switch.h"

#include "engine/window.h"
#include "platform/backend.h"
#include "platform/messages.h"

int requestedScreen = 0;
int nextScreen = kScreenMainMenu;
OWindow* closingScreen = nullptr;

void HandOverToScreenSwitch(OWindow* window) {
    closingScreen = window;
    if (window && window->osWindow)
        platform::Current().PostMessage(window->osWindow, platform::WM_TIMER, 0, 0);
}
