// The game program from its first window to its end: start-up with the intro and the
// prototype tables, the message loop with the screen switch, and shutdown.
#pragma once

#include <string>

// The window title of every screen.
inline constexpr const char* kProgramTitle = "Bubble Drizzler";

// How the program ended: its exit code (0 normal, 1 a clip could not be read, 2 a window
// could not be created; kExitAnotherCopy is a start that found the game running,
// kExitNotSaved an end with a save that failed), and whether the frame clock's thread ended
// (when it did not, the process must end without destroying what that thread may still use).
struct ProgramEnd {
    int exitCode = 0;
    bool clockEnded = true;
};

// Installs the openers of every dialog the game screens open over themselves.
void InstallDialogs();

// The text shown when a clip cannot be read, with the file name whole.
std::string ClipErrorMessage(const std::string& fileName);

// Start-up up to the message loop: generators seeded, settings and the remembered window read,
// the sound device when the settings ask for it, the intro on screen, the prototype tables
// loaded. Returns 0 when the message loop is to run. Otherwise returns the exit code after the
// user was told (a message box for an unreadable clip), every window closed, everything loaded
// released and the clock ended (`clockEnded` says whether its thread did); the settings are
// not written.
int StartProgram(bool& clockEnded);

// The screen switch, run after every dispatched message: closes the screen that asked to be
// replaced (making it the quit window when the program is to end) and opens the requested
// screen. Returns 0 to go on, or the exit code with which the program must end now (1 when
// the new screen cannot start, 2 when its window cannot be created); the screen is closed and
// the message loop asked to end.
int SwitchScreens();

// After the message loop: closes what is left, writes the settings and the remembered window
// (a game screen notes its zoom and place as it closes), releases the prototype tables and
// stops the sound device.
void ShutDownProgram();

// The whole program on the installed platform back end.
ProgramEnd RunProgram();

// The exit code of a start that found another copy running on the data folder `folder`.
inline constexpr int kExitAnotherCopy = 3;

// The exit code of a run that ended as it should but could not save everything (a full disk,
// a read-only data folder): the player's progress since the last good save is not kept.
inline constexpr int kExitNotSaved = 4;

// The title of the notice that tells the player a save failed.
inline constexpr const char* kSaveFailureTitle = "Not saved";

// Shows each reason a save failed for that the player has not been told yet, once, in a notice
// over the newest window, while the game runs (not once it is ending). The UI thread.
void TellSaveFailures();

// 0, or kExitNotSaved when a save of this run failed.
int ExitCodeOfNormalEnd();

// A start that found another copy of the game holding `folder`: asks that copy to bring its
// windows to the front; when it cannot, says so on standard error and in a message box. Writes
// nothing into the folder. Returns 0 when the running copy answered, else kExitAnotherCopy.
int ShowRunningCopy(const std::string& folder);

// When the display connection is lost, every game screen keeps its game as on the end of the
// session and the settings are written, without the display; the process then ends with 0, or
// kExitNotSaved when a save failed.
void KeepGamesWhenTheDisplayIsLost();
