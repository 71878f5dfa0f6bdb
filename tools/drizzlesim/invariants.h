// Checks of the rules' invariants after every tick of a headless game.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/headless_game.h"

class InvariantChecker {
public:
    explicit InvariantChecker(const HeadlessGame& game);

    // Call before each tick, after any click.
    void BeforeTick();
    // Call after each tick; false (with `failure` set) when something broke.
    bool AfterTick();

    std::string failure;

private:
    bool Fail(const std::string& what);

    const HeadlessGame& game_;
    std::array<BoardPoint, kCellCount> positions_;
    // By pool slot, the cell a ball was seen in during this tick's check (a new generation
    // clears them all).
    struct Seen {
        int cell = 0;
        std::uint32_t generation = 0;
    };
    std::vector<Seen> seen_;
    std::uint32_t generation_ = 0;
    // Colours that have left the board for good.
    unsigned dropped_ = 0;
    unsigned inPlay_ = 0;
    std::int32_t score_ = 0, bonus_ = 0, multiplier_ = 1;
    std::uint64_t launches_ = 0, bursts_ = 0;
    std::size_t balls_ = 0;
    bool finale_ = false;
};
