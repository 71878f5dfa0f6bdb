// The UI thread's message loop, for programs whose quit window ends them.
#pragma once

#include <functional>

// Dispatches messages until the quit window has closed, calling `afterEach` after every
// dispatched message, then waits for the frame clock to end. A request of the desktop to end
// the program lets every window keep what it keeps (KeepWindowsForEnd), then closes every
// window without asking, the quit window among them; another start's request to be shown
// brings the windows to the front (ShowWindowsOnRequest); work another thread handed over
// runs (RunUiTasks). Returns true when the clock thread
// has ended; false when it was stuck and let go, in which case the program must end without
// destroying what that thread may still use.
bool RunMessageLoop(const std::function<void()>& afterEach = {});

// Lets every live window keep what it keeps when the program ends without asking (its
// OnEndSession), newest first, so that a dialog settles before the window it was opened over.
// Takes EngineLock; needs no display.
void KeepWindowsForEnd();

// Brings the program's windows to the front, oldest first so that dialogs stay above their
// owners, and gives the newest the keyboard: another start of the program asked for it.
void ShowWindowsOnRequest();
