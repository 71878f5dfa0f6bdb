// The five remembered settings, process-wide, and their file "state0.dat".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The game on screen or last on screen: -1 none, 0 Squares, 1 Hexagons, 2 Bubbles (-1 to 7).
extern std::int8_t gameKind;
// Sounds are played.
extern bool soundOn;
// A running game is stored when its screen closes and restored when it opens again.
extern bool autoSave;
// Particle bursts, flying letters and the delayed reaction of dialog buttons.
extern bool effectsOn;
// Sounds go through the per-effect mixing path instead of the simple one-at-a-time player.
extern bool useDirectSound;

// The record file name of the settings, before ResolveDataPath.
inline constexpr const char* kSettingsFileName = "state0.dat";

// Applies a settings text to the variables: empty fields leave their variable alone, an
// empty text sets the defaults, and no value ever leaves its range. The Effects option's
// default is the desktop's: off where it asks for animations to be off, so that a first start
// follows the desktop while a player's own choice, once written, wins.
void ParseSettings(std::string_view text, bool effectsByDefault = true);

// The text of the current values: each as a decimal number followed by a tab.
std::string SettingsText();

// Reads "state0.dat" from the data folder into the variables: the defaults when it is missing
// or fails its checksum. `effectsByDefault` is asked only then: asking the desktop may take
// a moment that a usual start should not wait.
void LoadSettings(const std::function<bool()>& effectsByDefault = [] { return true; });

// Writes the current values to "state0.dat" in the data folder (SaveRecordFile: a damaged file
// is kept aside first, a failure is told); true when it was written.
bool SaveSettings();
