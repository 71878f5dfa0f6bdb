// The life of a program on the engine: the real back end, the quit window, the message loop.
#pragma once

#include <cstdint>

#include "engine/message_loop.h"

class OWindow;

// Installs the real platform back end; false, with a message naming the program on standard
// error, when there is no display to open windows on.
bool StartDesktop(const char* programName);

// What to do when the display connection is lost: `handler` runs once on the UI thread with no
// display to talk to, and the process then ends with the code it returns.
void WhenDisplayLost(int (*handler)());

// Sets the creation parameters every window of the game uses (a borderless rounded pop-up).
void SetWindowCreation(int clientWidth, int clientHeight, std::uint32_t backgroundColour);

// Opens `window` as the program's quit window: closing it ends the message loop.
bool OpenQuitWindow(OWindow* window);

// The end of a program on the real back end, after its message loop (whose result is
// `clockEnded`) and its own last work: removes the back end and returns `exitCode`. When the
// clock thread could not be ended, the process ends at once with `exitCode` instead, so that
// no static object is destroyed under a thread that may still use it.
int EndDesktop(bool clockEnded, int exitCode);
