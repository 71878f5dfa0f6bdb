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
    // The end of the program after the quit window closed (EngineLock not held): stops the
    // clock, waits for it at most 1000 ms, then asks the message loop to end.
    static void EndProgram();

private:
    static void Run();
};
