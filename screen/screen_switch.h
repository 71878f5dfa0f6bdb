// The screen switch's shared state: which top-level screen the message loop opens next and
// which screen has asked to be replaced. Screens and dialogs set it; start-up acts on it.
#pragma once

class OWindow;

// Screen codes.
inline constexpr int kScreenEnd = -1;  // end the program
inline constexpr int kScreenMainMenu = 2;
inline constexpr int kScreenSquares = 4;
inline constexpr int kScreenHexagons = 5;
inline constexpr int kScreenBubbles = 6;
inline constexpr int kScreenNone = 9999;  // nothing pending

// The screen the message loop is to open now; kScreenNone when none is pending.
extern int requestedScreen;
// The screen that replaces `closingScreen`; kScreenEnd quits the program.
extern int nextScreen;
// The window that has finished and waits for the switch to close it; null when none.
extern OWindow* closingScreen;

// Marks `window` as finished and wakes the switch with a timer message to it.
void HandOverToScreenSwitch(OWindow* window);
