// A game without a window: the rules with their balls kept in plain memory, stepped one tick
// at a time as fast as the processor allows.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/random.h"
#include "game/rules.h"

class HeadlessGame : public DrizzleHost {
public:
    // `seed` seeds the game's own generators, so that one seed gives one game.
    HeadlessGame(PackingKind kind, int skill, std::uint32_t seed);

    // One clock pass: game logic, then each ball's update in the order the balls were made.
    void Tick();
    // The next pass updates this ball, or accounts for its update: a ball waiting to climb
    // under a full cell is parked (see below), and the pass takes it up again when it may move.
    // Skipping the still balls relies on every moving ball, or ball not at rest, being one of
    // these; the simulator checks it.
    bool InPass(const DrizzleBall& ball) const { return inAwake_[std::size_t(ball.slot)] != 0; }
    int CountClimbing(const Cells& cells) const override;
    bool AnyMoving(const Cells& cells) const override;
    // Steps until input is enabled or the end is announced; false when `limit` ticks pass
    // first.
    bool RunUntilQuiet(std::uint64_t limit);
    // Hover at the centre of (column, row), then a left click. Returns the clicked group's
    // size, 0 when the click did nothing.
    int ClickCell(int column, int row);
    void MovePointer(int x, int y);
    // The groups on the board, each as its cells ascending, in order of their first cell.
    std::vector<std::vector<int>> Groups();
    // Clicks the largest group (the first of equals); its size, 0 when nothing burst.
    int ClickLargestGroup();

    // A quiet board of resting balls, "." or a colour digit per cell, 289 characters row by
    // row; the colours in play are those on it in ascending order, the miss counters those
    // of a new game. False (and nothing changed) when the text is not such a board.
    bool LoadBoard(const std::string& cellsText, std::string* error);
    // The board as 17 lines of 17 characters.
    std::string BoardText() const;

    DrizzleBall* MakeBall(int colour) override;
    void DestroyBall(DrizzleBall* ball) override;
    void BallWoke(DrizzleBall& ball) override;
    void BallLookChanged(DrizzleBall& ball) override;
    void CellEmptied(int cell) override;
    void PointerPosition(int& x, int& y) override;
    void PlaySound(int effect, bool) override { ++soundsPlayed[effect & 15]; }
    void PostKeyPress() override { ++keyPresses; }

    const std::vector<DrizzleBall*>& Balls() const { return order_; }
    std::size_t BallCount() const { return order_.size(); }

    RandomGenerator random15{15};
    RandomGenerator random31{31};
    DrizzleRules rules;
    std::uint64_t ticks = 0;
    int pointerX = -1, pointerY = -1;
    // What a window would have heard and been told: sounds by effect, posted key presses.
    std::array<int, 16> soundsPlayed{};
    int keyPresses = 0;

private:
    struct Awake {
        std::uint64_t made;  // when the ball was made: its place in the update order
        DrizzleBall* ball;
    };
    // One ball's turn in the pass: its update, then whether it stays in the list, parks or
    // leaves it.
    void PassBall(const Awake& a);
    // Parks a ball that waits to climb under full cells; false when it may climb next pass.
    bool Park(DrizzleBall& ball);
    // Takes a parked ball up again, its tick counter as `updates` more updates would have
    // left it (no change when `updates` is negative: the caller has set the counter).
    void Unpark(DrizzleBall& ball, std::int64_t updates);
    // Parked balls whose wait runs out in this pass give up, as their update would.
    void ExpireParked();

    // Balls are recycled, never freed while the game lives, so a stale cell entry still
    // points into valid memory and shows up as a ball that is not live.
    std::deque<DrizzleBall> pool_;
    std::vector<DrizzleBall*> free_;
    std::vector<DrizzleBall*> order_;
    // The balls whose update may have work to do, in the order the balls were made: a new
    // ball, a ball the game logic set going, a ball that moved in the last pass. A resting,
    // still ball leaves the list in the pass, so a quiet board costs the pass nothing.
    std::vector<Awake> awake_, next_;
    // Balls set going by the game logic since the last pass, or taken up again in a pass
    // after their place in it; the next pass takes them up at their places.
    std::vector<Awake> woken_;
    // In a pass, the balls it takes up at their places among awake_'s: those woken before it,
    // and parked balls taken up in it before their place. Kept latest made first.
    std::vector<Awake> late_;
    // By pool slot: when the ball was made, and whether it is in awake_, woken_, late_ or
    // parked.
    std::vector<std::uint64_t> made_;
    std::vector<char> inAwake_;
    std::uint64_t madeCount_ = 0;

    // After a burst most balls wait to climb for up to kWaitingLimit updates under a full cell,
    // and such an update only counts. A ball found so after its update, or as the game logic
    // releases it, is parked: out of the pass until a cell it looks at empties (then it
    // updates at its place in the order, in this pass if that place is still to come) or its
    // wait runs out (then it rests, as its update would). Its tick counter is brought up to
    // date when it is taken up again, so until then Balls() shows it lagging.
    struct Parking {
        bool parked = false;
        std::int32_t counter = 0;            // its tick counter when it parked
        std::uint64_t pass = 0;              // the passes run when it parked
        std::int32_t watched[2] = {-1, -1};  // the cells it climbs into; -1: none
    };
    std::vector<Parking> parking_;  // by pool slot
    // By the pass a parked ball's wait runs out in (modulo 16; a wait is at most 9 passes).
    // Entries of balls taken up since are skipped.
    std::array<std::vector<DrizzleBall*>, 16> expiring_{};
    std::uint64_t passes_ = 0;
    int parkedCount_ = 0;
    // While a pass runs: the place in the order of the ball being updated.
    bool inPass_ = false;
    std::uint64_t passMade_ = 0;
};
