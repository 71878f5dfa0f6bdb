// The turn logic of the three games on plain data: filling, new balls, hover and click,
// bursting, climbing, misses, colours, score and the end of a game.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/random.h"
#include "game/board.h"
#include "persistence/score_limit.h"

// What the rules ask of whoever shows them: a game window, or nothing at all when headless.
class DrizzleHost {
public:
    virtual ~DrizzleHost() = default;
    // A new ball of `colour`, last in the update order of the balls.
    virtual DrizzleBall* MakeBall(int colour) = 0;
    virtual void DestroyBall(DrizzleBall* ball) = 0;
    // The ball is about to burst: the explosion picture.
    virtual void BallBursting(const DrizzleBall&) {}
    virtual void PlaySound(int, bool /*interrupt*/) {}
    // The ball's frame or frame rate changed.
    virtual void BallLookChanged(DrizzleBall&) {}
    // A resting ball was set going by the game logic (a release after a burst): from now on
    // the ball's update has work to do. Balls set going by their own update are not reported.
    virtual void BallWoke(DrizzleBall&) {}
    // A ball left `cell` (it climbed or hopped out, or burst there): a ball waiting below may
    // now climb into it.
    virtual void CellEmptied(int /*cell*/) {}
    // The balls on the board that climb (Rising or Hopping). A host that knows which of its
    // balls move can count them without looking at every cell.
    virtual int CountClimbing(const Cells& cells) const;
    // Whether a ball on the board is not at rest (DrizzleRules::AnyMoving), told the same way.
    virtual bool AnyMoving(const Cells& cells) const;
    virtual void ShowScore() {}
    virtual void ShowMisses() {}
    // The rules need the user-interface thread: the end was announced or the game is to be
    // saved and left.
    virtual void PostKeyPress() {}
    virtual void PointerPosition(int& x, int& y) { x = y = -1; }
    // The cell the keyboard points at when it, not the pointer, was used last; -1 otherwise.
    virtual int CursorCell() const { return -1; }
};

enum Skill { Novice = 0, Expert = 1, Master = 2 };

// Seeds a game's two generators from its seed: one seed, one game, in a window or without.
// The headless games and every recorded game depend on this function staying as it is.
void SeedGameGenerators(std::uint32_t seed, RandomGenerator& random15, RandomGenerator& random31);

// `total` + `points`, held between 0 and kMaxScore.
constexpr std::int32_t AddScore(std::int32_t total, std::int64_t points) {
    const std::int64_t sum = std::int64_t{total} + points;
    return static_cast<std::int32_t>(sum < 0 ? 0 : sum > kMaxScore ? kMaxScore : sum);
}

enum class ScoreEvent { Click, Burst, Refresh };

class DrizzleRules {
public:
    static constexpr double kFlightSpeed = 7.001;
    static constexpr int kLaunchReload = 2;
    static constexpr int kMostInstantLaunches = 10;
    static constexpr int kLaunchesPerSound = kBoardWidth / 2;
    static constexpr int kShuffleSwaps = 1000;
    static constexpr int kMostReleases = 10;
    static constexpr int kMostClimbing = 10;
    static constexpr int kWaitingLimit = 8;
    static constexpr int kRestFrame = 9, kHighlightFrame = 7;
    static constexpr int kNewBallFrameRate = 20;
    static constexpr int kBoardClearBonus = 6000;
    static constexpr int kColourBonus = 10000;
    static constexpr int kLaunchSound = 0, kBurstSound = 6;

    DrizzleRules(const DrizzlePacking& packing, DrizzleHost& host);

    // Frames per second of each speed.
    static constexpr std::array<int, 5> kSpeedRates = {30, 60, 100, 500, 1000};

    // The generators the rules draw from (the process-wide ones unless a caller sets others:
    // every game, in a window or not, has a pair of its own).
    RandomGenerator* random15;
    RandomGenerator* random31;

    // Game logic of one tick. False when the sprite pass must not run this tick (the
    // end-of-game sequence has just started).
    bool GameTick();
    // One ball's per-tick update: its motion, then one step along its velocity.
    void UpdateBall(DrizzleBall& ball);

    void ResetState();
    void StartNewGame();
    // Destroys every ball, then a fresh game.
    void NewGame();
    void EnableInput();
    void PointerMoved(int x, int y);
    // The hover update for a cell index, as the pointer over that cell gives it: the group of
    // its ball lights up, an empty or unknown cell clears the highlight.
    void HoverCell(int cell);
    void Click();

    void Shuffle(std::vector<int>& list);
    void Shuffle(std::deque<int>& list);
    void OrderByRows(std::vector<int>& list);
    void OrderByRows(std::deque<int>& list);
    void SendToCell(DrizzleBall& ball, double speed, int target, int from);
    static void AimVelocity(int x, int y, int tx, int ty, double speed, double& vx, double& vy);
    void HexClimb(DrizzleBall& ball);

    void Miss();
    int MissAllowance() const;
    void DropClearedColours();
    void UpdateScore(ScoreEvent event);
    void StartFinale();
    void BuildBatch();

    // Puts a resting ball of `colour` into an empty cell (a restored or replayed board).
    DrizzleBall* PlaceBall(int cell, int colour);
    bool AnyMoving() const;
    // True when a game tick would change nothing: no release, burst, launch or moving ball,
    // and no end-of-turn step waiting. Only input (a click, a quit) sets the rules going.
    bool AtRest() const;
    bool BoardEmpty() const;
    // The end was announced with the board emptied by the player, not by an overflow: the
    // result shows a cleared board rather than a game over.
    bool EndedWithBoardClear() const { return endPosted && !overflow && BoardEmpty(); }

    const DrizzlePacking& packing;
    DrizzleHost& host;

    Cells cells{};
    std::array<int, 6> inPlayColours{};
    std::int32_t coloursInPlay = 0;

    std::deque<int> LaunchCells;
    std::deque<int> LaunchColours;
    std::int32_t launchCountdown = 0;
    std::int32_t lastLaunchColumn = -1;
    bool instantFill = true;
    bool refillPending = false;
    bool overflow = false;
    bool settleCheck = false;

    std::vector<int> HoverGroup;
    std::int32_t hoveredCell = -1;
    std::deque<int> BurstQueue;
    std::deque<int> RiseList;
    std::int32_t burstCountdown = 0;
    std::int32_t burstDelay = 2;
    bool inputEnabled = false;
    bool collapsePending = false;

    std::int32_t skill = Novice;
    std::int32_t speed = 1;
    std::int32_t score = 0;
    std::int32_t bonus = 0;
    std::int32_t missesLeft = 0;
    std::int32_t missReload = 0;
    std::int32_t burstMultiplier = 1;
    bool quitRequested = false;
    bool saveAndLeave = false;
    bool closeAllowed = false;
    std::int32_t finaleCounter = 0;
    bool endPosted = false;

    // Running totals for checks and statistics: balls launched, balls removed by the burst
    // step, batches built.
    std::uint64_t launches = 0;
    std::uint64_t bursts = 0;
    std::uint64_t batches = 0;

private:
    void ReleaseStep();
    // False when it ends the tick's game logic.
    bool BurstStep();
    void LaunchStep();
    // True when it started the end-of-game sequence.
    bool EndOfTurnTest();
    void AnnounceEnd();
    void Highlight(DrizzleBall& ball);
    void Unhighlight(DrizzleBall& ball);
    void SetLook(DrizzleBall& ball, int frame, int framesPerSecond);
    // IsFree upward for a ball in `cell`.
    bool FreeAbove(const DrizzleBall& ball, int cell) const;
    template <class List>
    void ShuffleList(List& list);
    template <class List>
    void OrderListByRows(List& list);

    std::vector<int> search_;
    std::vector<int> rowScratch_;
};
