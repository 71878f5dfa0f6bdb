// The replay of a game: its start (packing, skill, seed), every cell clicked with the tick it
// was clicked on, and its end, in a small versioned file (docs/replay_format.md); the safe
// reader, and the check that plays a replay on the headless rules.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/board.h"

// Moved on whenever a change of the rules can change how a game plays: a replay of another
// version would not play the game it records, so it is refused.
inline constexpr std::uint16_t kRulesVersion = 1;
// The file layout's own version: 2 added the restore and the save records; version 1 files
// are still read.
inline constexpr std::uint8_t kReplayFormatVersion = 2;
// Replay files end in this; the desktop knows them by it.
inline constexpr const char* kReplayExtension = ".bdzr";

// What a replay may hold. A click takes about three bytes: a game of a few thousand clicks is
// some KiB. The greedy bot keeps six-colour games alive far longer than people do (one Hexagons
// Novice game: 11.3 million ticks, 237,000 clicks, 712 KiB); the tick cap is the one past
// which drizzlesim takes a game for one that cannot end, and bounds a check's work, and the
// other two leave room for a bot's game up to it.
struct ReplayCaps {
    static constexpr std::size_t kMostBytes = 16u << 20;
    static constexpr std::size_t kMostClicks = 4000000;
    static constexpr std::uint64_t kMostTicks = 100000000;
};

struct ReplayClick {
    // Game ticks played before the click: a window counts the ticks its rules ran, whatever
    // the speed, so a pause or a slower speed does not move a click.
    std::uint64_t tick = 0;
    std::int32_t cell = 0;
    bool operator==(const ReplayClick&) const = default;
};

enum class ReplayOutcome : std::uint8_t { Won = 1, Lost = 2 };

struct ReplayEnd {
    // The tick on which the end was announced, and the score then.
    std::uint64_t tick = 0;
    std::int32_t score = 0;
    ReplayOutcome outcome = ReplayOutcome::Won;
    bool operator==(const ReplayEnd&) const = default;
};

// The game was saved on a quiet board and later restored from that save: the rules started
// again from the saved board, with generators seeded from `seed`.
struct ReplayRestore {
    // How many clicks came before it.
    std::size_t clicksBefore = 0;
    // The tick of the save; the ticks after the restore count on from it.
    std::uint64_t tick = 0;
    std::uint32_t seed = 0;
    bool operator==(const ReplayRestore&) const = default;
};

// A replay kept beside a save file: the tick the game was saved on, and the digest of that
// save's text (SaveDigest), so that the replay continues only the game it belongs to.
struct ReplaySave {
    std::uint64_t tick = 0;
    std::uint32_t digest = 0;
    bool operator==(const ReplaySave&) const = default;
};

struct Replay {
    std::uint16_t rulesVersion = kRulesVersion;
    PackingKind packing = PackingKind::Squares;
    std::int32_t skill = 0;
    std::uint32_t seed = 0;
    std::vector<ReplayClick> clicks;
    // In the order they happened; each after its `clicksBefore` clicks.
    std::vector<ReplayRestore> restores;
    // None for a game left before its end.
    std::optional<ReplayEnd> end;
    // Only in the replay kept beside a save (never with an end).
    std::optional<ReplaySave> save;
    bool operator==(const Replay&) const = default;
};

// The digest binding a replay to the save it belongs to: the CRC-32 of the save's text.
std::uint32_t SaveDigest(std::string_view saveText);

// The file's bytes, in the current format version. The replay must be one the reader takes
// (clicks and restores in tick order, within the caps); the writer does not check it.
std::string WriteReplay(const Replay& replay);

// Reads a replay file's bytes. Refuses anything it would not write, with one plain reason:
// size and count caps, a damaged or foreign file, another rules version, a value out of
// range, clicks out of order, anything after the end.
std::optional<Replay> ReadReplay(std::string_view bytes, std::string& reason);

// What playing a replay on the headless rules gave.
struct ReplayCheck {
    // Every click was taken where and when the replay says; otherwise `failure` says why, and
    // the rest is where the game stood then.
    bool played = false;
    std::string failure;
    std::uint64_t ticks = 0;
    std::int32_t score = 0;
    // The end was announced, and how.
    bool ended = false;
    bool won = false;
    // The replay has an end and the game reached exactly it: the same tick, score and outcome.
    bool matchesEnd = false;
    // The board where the check stopped: each cell's colour, -1 for an empty one.
    std::vector<int> board;
};

// Plays the replay from its seed. Clicks go through the click a player makes (the hover over
// the cell, then the click): a click while the board does not wait for one, or on an empty
// cell, ends the check, so a replay can make the game do nothing a player could not. A
// restore saves the board reached (which must be quiet, as a save is) and starts the game
// again from that save with the restore's seed, as the window restores a saved game.
ReplayCheck CheckReplay(const Replay& replay);
// The same, asking `keepGoing` with the ticks played so far every kCheckStride ticks: false
// stops the check there (`failure` says it was stopped), so whoever checks replays sent from
// outside can bound each one's work by more than its ticks.
inline constexpr std::uint64_t kCheckStride = 1u << 16;
ReplayCheck CheckReplay(const Replay& replay,
                        const std::function<bool(std::uint64_t ticks)>& keepGoing);

// Lower-case names as drizzlesim takes them.
const char* ReplayPackingName(PackingKind kind);
const char* ReplaySkillName(int skill);
