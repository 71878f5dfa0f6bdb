// A replay sent to the server, played again on the game's own rules: what it proves, or why it
// proves nothing. Only a replay that reaches exactly the end it records is a result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace scores {

// The most one replay may cost. Ticks bound the work before any is done (a replay's last tick
// is known from its file); processor time bounds it while it is done, whatever the packing.
struct ReplayBudget {
    std::uint64_t ticks = 20000000;  // about eleven hours of play at the fastest speed
    double cpu_seconds = 15;
};

struct VerifiedGame {
    bool ok = false;
    std::string reason;  // why it was refused, in plain words; empty when ok
    bool over_budget = false;
    // From the replay and its check.
    int packing = 0;  // 0 squares, 1 hexagons, 2 bubbles
    int skill = 0;    // 1 novice, 2 expert, 3 master
    std::uint32_t seed = 0;
    std::int64_t score = 0;
    bool won = false;
    std::uint64_t ticks = 0;
    std::string digest;  // SHA-256 of the file's bytes, lower-case hex: the same file is one game
};

// Reads the file with the game's safe reader and plays it; never throws for what a sender
// sent.
VerifiedGame VerifyReplay(std::string_view bytes, const ReplayBudget& budget);

// The UTC date ("YYYY-MM-DD") of the daily board `game` was played on, when its seed is the
// daily seed of its packing and skill for the day before `now`, the day of `now` or the day
// after (players' clocks and midnight differ a little); empty for any other game.
std::string DailyBoardOf(const VerifiedGame& game, std::int64_t now);

// SHA-256 of `bytes`, lower-case hex.
std::string Sha256Hex(std::string_view bytes);

}  // namespace scores
