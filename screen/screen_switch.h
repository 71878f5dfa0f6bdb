// What the game screen hands to the screen switch: the screen to show next and the window
// that is ready to be closed.
#pragma once

class OWindow;

// The screen to show after the current one closes; -1 quits the program.
extern int nextScreen;
// The window that has finished and waits for the switch to close it; null when none.
extern OWindow* closingScreen;

// Marks `window` as finished and wakes the switch with a timer message to it.
void HandOverToScreenSwitch(OWindow* window);
