// The invariant checks: board and ball objects agree, resting balls stand on their cells,
// colours never come back, the score grows only by the burst rule and the bonuses, the miss
// counters stay in range and balls come and go only by launches and bursts.
#include "tools/drizzlesim/invariants.h"

#include <array>

namespace {

unsigned ColourMask(const DrizzleRules& r) {
    unsigned mask = 0;
    for (int s = 0; s < r.coloursInPlay; ++s) mask |= 1u << r.inPlayColours[std::size_t(s)];
    return mask;
}

int BaseAllowance(int skill) {
    return skill == Expert ? 2 : skill == Master ? 1 : 4;
}

}  // namespace

InvariantChecker::InvariantChecker(const HeadlessGame& game) : game_(game) {
    for (int i = 0; i < kCellCount; ++i)
        positions_[std::size_t(i)] = game.rules.packing.CellPosition(i);
    BeforeTick();
    dropped_ = 0;
}

void InvariantChecker::BeforeTick() {
    const DrizzleRules& r = game_.rules;
    inPlay_ = ColourMask(r);
    score_ = r.score;
    bonus_ = r.bonus;
    multiplier_ = r.burstMultiplier;
    launches_ = r.launches;
    bursts_ = r.bursts;
    balls_ = game_.BallCount();
    finale_ = r.finaleCounter != 0;
}

bool InvariantChecker::Fail(const std::string& what) {
    failure = what;
    return false;
}

bool InvariantChecker::AfterTick() {
    const DrizzleRules& r = game_.rules;
    // Every cell's ball is live, and every live ball sits in exactly one cell.
    ++generation_;
    std::size_t occupied = 0;
    for (int i = 0; i < kCellCount; ++i) {
        const DrizzleBall* b = r.cells[std::size_t(i)];
        if (!b) continue;
        if (!b->live) return Fail("cell " + std::to_string(i) + " holds a destroyed ball");
        const std::size_t slot = std::size_t(b->slot);
        if (slot >= seen_.size()) seen_.resize(slot + 1);
        if (seen_[slot].generation == generation_)
            return Fail("a ball sits in cells " + std::to_string(seen_[slot].cell) + " and " +
                        std::to_string(i));
        seen_[slot] = {i, generation_};
        ++occupied;
        const bool still = b->state == Resting && b->vx == 0 && b->vy == 0 && b->vz == 0;
        if (!still && !game_.InPass(*b))
            return Fail("the moving ball of cell " + std::to_string(i) + " is left out of the pass");
        if (b->state == Resting) {
            const BoardPoint p = positions_[std::size_t(i)];
            if (b->x != p.x || b->y != p.y)
                return Fail("resting ball of cell " + std::to_string(i) + " stands at " +
                            std::to_string(b->x) + "," + std::to_string(b->y));
        }
    }
    if (occupied != game_.BallCount())
        return Fail(std::to_string(game_.BallCount()) + " balls but " + std::to_string(occupied) +
                    " in cells");
    // Colours.
    const unsigned inPlay = ColourMask(r);
    if (inPlay & ~inPlay_) return Fail("a colour came back into play");
    dropped_ |= inPlay_ & ~inPlay;
    for (const DrizzleBall* b : game_.Balls()) {
        const unsigned bit = 1u << b->colour;
        if (dropped_ & bit) return Fail("dropped colour " + std::to_string(b->colour) + " is back");
        if (!(inPlay & bit))
            return Fail("colour " + std::to_string(b->colour) + " on the board is not in play");
    }
    // Score: each bursting ball adds 10 x multiplier, bonuses add to both.
    const std::uint64_t burstNow = r.bursts - bursts_;
    if (r.score < score_) return Fail("score decreased");
    if (r.bonus < bonus_) return Fail("bonus decreased");
    std::int64_t expected = 0;
    if (!finale_) {
        for (std::uint64_t k = 0; k < burstNow; ++k)
            expected += 10 * (multiplier_ + std::int64_t(k));
    }
    if (std::int64_t(r.score - score_) - std::int64_t(r.bonus - bonus_) != expected)
        return Fail("score grew by " + std::to_string(r.score - score_) + " with bonus " +
                    std::to_string(r.bonus - bonus_) + " for " + std::to_string(burstNow) +
                    " bursting balls");
    // Miss counters.
    const int base = BaseAllowance(r.skill);
    if (r.missReload < 1 || r.missReload > base || r.missesLeft < 1 || r.missesLeft > r.missReload)
        return Fail("miss counters " + std::to_string(r.missesLeft) + "/" +
                    std::to_string(r.missReload));
    // Balls come only by launches and go only by bursts.
    const std::int64_t change = std::int64_t(game_.BallCount()) - std::int64_t(balls_);
    if (change != std::int64_t(r.launches - launches_) - std::int64_t(burstNow))
        return Fail("ball count changed by " + std::to_string(change));
    BeforeTick();
    return true;
}
