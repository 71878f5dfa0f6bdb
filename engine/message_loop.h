// The UI thread's message loop, for programs whose quit window ends them.
#pragma once

#include <functional>

// Dispatches messages until the quit window has closed, calling `afterEach` after every
// dispatched message, then waits for the frame clock to end. A request of the desktop to end
// the program closes every window without asking, the quit window among them. Returns true
// when the clock thread has ended; false when it was stuck and let go, in which case the
// program must end without destroying what that thread may still use.
bool RunMessageLoop(const std::function<void()>& afterEach = {});
