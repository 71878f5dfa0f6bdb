// The UI thread's message loop.
#include "engine/message_loop.h"

#include "engine/frame_clock.h"
#include "platform/backend.h"

void RunMessageLoop(const std::function<void()>& afterEach) {
    platform::Backend& backend = platform::Current();
    platform::Message msg;
    while (backend.GetMessage(msg)) {
        backend.DispatchMessage(msg);
        if (afterEach) afterEach();
    }
    FrameClock::WaitForEnd();
}
