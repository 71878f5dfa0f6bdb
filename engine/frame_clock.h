// FrameClock: the thread that ticks every running window, and the two window registries.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class OWindow;
struct ClockRun;

// Windows that were started and not yet closed, in pointer order: the clock ticks exactly these.
std::set<OWindow*>& RunningWindows();
// Windows whose OS window and surface exist, in order of construction.
std::vector<OWindow*>& LiveWindows();

class FrameClock {
public:
    // Called by every window construction: records the UI thread and starts the clock if it
    // is not running. With a manual platform clock no thread starts; tests call Pass().
    static void EngineStart();
    // True while the clock exists (thread started, or a manual clock), until it ends.
    static bool Running();
    // What Pass answers when no window has anything to do: the clock sleeps until woken.
    static constexpr unsigned kRest = ~0u;
    // One pass: ticks every running window that is not disabled, all with the same time,
    // under EngineLock. Returns the milliseconds to wait before the next pass: until the
    // soonest tick that can change something, or kRest when nothing moves without input.
    static unsigned Pass();
    // Ends the clock's wait at once: something outside a pass (input, a window opened) may
    // have given a window work. Any thread; the clock thread's own calls change nothing.
    static void Wake();
    // The end of the program after the quit window closed: signals the clock to stop and asks
    // the message loop to end (or ends the process when no UI thread was recorded).
    static void EndProgram();
    // Called by the owner of the message loop once the loop has ended (and by a new engine
    // start after an end): stops the clock if it still runs and waits at most 1000 ms for its
    // thread to finish. True when the thread has ended and was joined (or there was none);
    // false when it is still stuck in a pass and was let go, so that the program must not
    // destroy what that thread may still use. It cannot wait inside EndProgram, because a
    // window closed from a message handler may still hold EngineLock there; a caller that
    // holds the lock does not make it wait, since a stopped clock begins no further pass.
    static bool WaitForEnd();

private:
    static void Run(std::shared_ptr<ClockRun> run);
};
