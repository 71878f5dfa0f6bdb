// The screen switch's request: which top-level screen the message loop opens next and which
// screen has asked to be replaced. Screens and dialogs make it; start-up acts on it after each
// dispatched message, under EngineLock.
#pragma once

class OWindow;

// Screen codes.
inline constexpr int kScreenEnd = -1;  // end the program
inline constexpr int kScreenMainMenu = 2;
inline constexpr int kScreenSquares = 4;
inline constexpr int kScreenHexagons = 5;
inline constexpr int kScreenBubbles = 6;
inline constexpr int kScreenNone = 9999;  // nothing pending

struct ScreenRequest {
    // The screen the message loop is to open now; kScreenNone when none is pending.
    int requestedScreen = kScreenNone;
    // The screen that replaces `closingScreen`; kScreenEnd quits the program.
    int nextScreen = kScreenMainMenu;
    // The window that has finished and waits for the switch to close it; null when none.
    OWindow* closingScreen = nullptr;
};

// The process's one request; read and written under EngineLock only.
extern ScreenRequest screenRequest;

// Asks the message loop to open `screen` now, with no screen closing (the intro's end).
void RequestScreen(int screen);
// Marks `window` as finished and wakes the switch with a timer message to it; the switch
// closes it and opens `screenRequest.nextScreen`.
void HandOverToScreenSwitch(OWindow* window);

// What the switch does now, taken out of the request.
struct ScreenChange {
    OWindow* closing = nullptr;  // the screen to close, or null
    int open = kScreenNone;      // the screen to open (kScreenEnd: the program ends)
};
ScreenChange TakeScreenChange();
