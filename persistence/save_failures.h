// Saves that could not be written: each told once on stderr when it fails, each cause told to
// the player once, and remembered for the program's exit code.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

// Notes that `path` could not be written because of `why`. The first failure of a file for a
// reason writes one line on stderr ("bubble-drizzler: could not save PATH: the disk is full");
// the first failure of a reason also calls the listener, so the player can be told.
void NoteSaveFailure(const std::string& path, platform::WriteFailure why);

// True when a save of this run could not be written.
bool AnySaveFailed();

// The reasons not told to the player yet, each once, oldest first; they count as told now.
std::vector<platform::WriteFailure> TakeUntoldSaveFailures();

// True when a reason waits to be told.
bool HasUntoldSaveFailures();

// What the player reads: "Your game could not be saved: the disk is full."
std::string SaveFailureMessage(platform::WriteFailure why);

// Called on the thread that noted a new reason; the program wakes its message loop with it.
// Nothing is called while none is set.
void SetSaveFailureListener(void (*listener)());

// Forgets every failure noted (tests).
void ResetSaveFailures();
