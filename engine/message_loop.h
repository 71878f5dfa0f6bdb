// The UI thread's message loop, for programs whose quit window ends them.
#pragma once

#include <functional>

// Dispatches messages until the quit window has closed, calling `afterEach` after every
// dispatched message, then waits for the frame clock to end.
void RunMessageLoop(const std::function<void()>& afterEach = {});
