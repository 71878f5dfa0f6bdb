// Work finished on a thread of its own (a send to the score server) hands what it found to the
// UI thread, which alone may open windows or the browser: the task waits in a queue and the
// message loop runs it under EngineLock.
#pragma once

#include <functional>

// Any thread: `task` runs on the UI thread after the messages already waiting. Tasks posted
// after the message loop has ended never run.
void PostToUiThread(std::function<void()> task);

// UI thread: runs the tasks waiting now, in the order they were posted, under EngineLock.
// The message loop calls it; a test stepping the engine by hand may too.
void RunUiTasks();
