// The remembered game window: its size and its place on the desktop, kept between runs in a
// small plain-text file of its own beside the record files; with it the one setting a player
// writes there by hand, the score server's address.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct WindowPrefs {
    // The client width of the game window (the height follows at 4:3); kNoRememberedSize
    // before the game has noted one, and the game then opens at a size that suits the screen.
    int zoomWidth = 0;
    // Whether a place is known; without one the window is centred.
    bool placed = false;
    int left = 0, top = 0;  // the window's top-left corner in desktop coordinates
    bool operator==(const WindowPrefs&) const = default;
};

// The window as the game screen left it last; read at start-up, written at every normal end.
extern WindowPrefs windowPrefs;
// The score server the player sends results to ("server=" in the file, written by hand);
// empty for the build's default. Read and written with the window's values.
extern std::string scoreServerSetting;

// The file name, before ResolveDataPath. Plain text, one "key=value" a line.
inline constexpr const char* kWindowPrefsFileName = "window.txt";
// Anything longer than this was not written by the game.
inline constexpr std::size_t kWindowPrefsMaxBytes = 1024;
// Widths and positions further out than these belong to no desktop.
inline constexpr int kPrefsMinZoomWidth = 256, kPrefsMaxZoomWidth = 8192;
inline constexpr int kPrefsMaxCoordinate = 100000;
inline constexpr int kNoRememberedSize = 0;

// The values of a file's text, or nothing when the text is damaged in any way: an unknown or
// repeated key, a value that is not a plain decimal number or lies out of range, a server that
// is not an http or https address results can be sent to, a place with only one coordinate, a
// byte that no text editor writes. Blank lines and lines starting with
// '#' are allowed; a missing key keeps its default.
// The server's address goes to `scoreServer` when given.
std::optional<WindowPrefs> ParseWindowPrefs(std::string_view text,
                                            std::string* scoreServer = nullptr);

// The file's text for `prefs` and the server's address.
std::string WindowPrefsText(const WindowPrefs& prefs, const std::string& scoreServer = {});

enum class WindowPrefsRead {
    kRead,     // the file held good values
    kMissing,  // no file: the defaults
    kDamaged,  // unreadable or damaged: the defaults, and the file was written again
};

// Reads the file into `windowPrefs` and `scoreServerSetting`. A file that is not a regular
// file, is larger than the cap, cannot be read or does not parse is ignored (the defaults hold)
// and replaced by a good one.
WindowPrefsRead LoadWindowPrefs();

// Writes `windowPrefs` and `scoreServerSetting` to the file; false when it could not be written.
bool SaveWindowPrefs();
