// The saved game: the text of tab-terminated decimals that lets a game continue where the
// player left it, and its way onto the board.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/board.h"

class DrizzleRules;

// The values of a saved game as read back: the header (values 1 to 8), the colour of each
// in-play slot and the slot of each cell's ball (-1 for an empty cell).
struct SavedGame {
    bool inProgress = false;
    std::int32_t speed = 1;
    std::int32_t skill = 0;
    std::int32_t score = 0;
    std::int32_t bonus = 0;
    std::int32_t colours = 0;
    std::int32_t missesLeft = 4;
    std::int32_t missReload = 4;
    std::vector<std::int32_t> colourList;
    std::array<std::int32_t, kCellCount> cells{};
};

// The text of the game `rules` hold: every value a decimal followed by a tab.
std::string SavedGameText(const DrizzleRules& rules, bool inProgress);

// The header of `rules` as a saved game starts it before a text is read over it.
SavedGame SavedGameOf(const DrizzleRules& rules);

// Reads `text` into `game` for a packing of `colourCount` colours. The header is read over
// what `game` holds: an empty value leaves its field alone and every value passes the
// read-back rules, so the header stays in range whatever the text holds. False when the text
// is not a whole save of this packing: a value that is not a 32-bit decimal, fewer or more
// values than its colour count announces, a colour or a cell out of range. The header values
// read before the fault stay in `game`.
bool ParseSavedGame(std::string_view text, int colourCount, SavedGame& game);

// Sets the rules' speed, skill, score, bonus, colours in play and miss counters.
void ApplySavedHeader(const SavedGame& game, DrizzleRules& rules);

// Puts a resting ball into every cell the save fills; the number of balls placed.
int PlaceSavedBoard(const SavedGame& game, DrizzleRules& rules);

// The record file name of a game kind's save ("save0.dat" for Squares), before
// ResolveDataPath.
std::string SaveFileName(int gameKind);

// Writes the game `rules` hold to the save file of `gameKind` when auto-save is on, with
// SaveRecordFile (an unreadable save in the way is kept aside first; a failure is told); true
// when it was written.
bool SaveGame(const DrizzleRules& rules, int gameKind, bool inProgress);

// Reads the save file of `gameKind` into `rules`, which have just been reset. False when
// there is nothing to restore, the file fails its checksum (nothing of it is applied), or the
// text is not a whole save: the caller then starts a new game, with the save's skill and
// speed (clamped) and nothing else of it. True otherwise: the game continues (a board in
// progress waits for the next click), or the rules started a new game themselves (a finished
// or empty save), or auto-save is off and nothing was applied. `text`, when given, receives
// the save's text when it was applied.
bool RestoreGame(DrizzleRules& rules, int gameKind, std::string* text = nullptr);

// RestoreGame's work once the text is read and auto-save is on: the same result.
bool ApplySavedText(DrizzleRules& rules, std::string_view text);
