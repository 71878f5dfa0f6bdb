// FrameClock: the thread that ticks every running window, and the two window registries.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

class OWindow;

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
    // One pass: ticks every running window that is not disabled, all with the same time,
    // under EngineLock. Returns the milliseconds to wait before the next pass.
    static unsigned Pass();
    // The end of the program after the quit window closed: signals the clock to stop and asks
    // the message loop to end (or ends the process when no UI thread was recorded).
    static void EndProgram();
    // Called by the owner of the message loop once the loop has ended: waits at most 1000 ms
    // for the clock thread to finish its last pass. It cannot wait inside EndProgram, because
    // a window closed from a message handler still holds EngineLock there, which the clock
    // may need to finish its pass.
    static void WaitForEnd();

private:
    static void Run();
};
