// The turn logic: filling, batches, launches, bursting, climbing, misses, colours, score and
// the end of a game, on small headless boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "game/headless_game.h"
#include "tests/game/game_fixture.h"

namespace {

// Ticks the game until it posts its end or `limit` ticks have passed, and returns the number of
// ticks run. Reaching the limit is not reported, so callers check endPosted themselves.
int RunUntilEnd(HeadlessGame& game, int limit = 100000) {
    int k = 0;
    while (!game.rules.endPosted && k < limit) {
        game.Tick();
        ++k;
    }
    return k;
}

// Each packing's 289 cells are split between its colours as evenly as possible, with the lower
// colours taking the remainder. Squares has five colours, 4 × 58 + 57 = 289; Hexagons and Bubbles
// have six, 49 + 5 × 48 = 289.
TEST(NewGame, FillsEveryCellWithEvenlySpreadColours) {
    struct Case {
        PackingKind kind;
        std::map<int, int> counts;
    } cases[] = {
        {PackingKind::Squares, {{0, 58}, {1, 58}, {2, 58}, {3, 58}, {4, 57}}},
        {PackingKind::Hexagons, {{0, 49}, {1, 48}, {2, 48}, {3, 48}, {4, 48}, {5, 48}}},
        {PackingKind::Bubbles, {{0, 49}, {1, 48}, {2, 48}, {3, 48}, {4, 48}, {5, 48}}},
    };
    for (const auto& c : cases) {
        HeadlessGame game(c.kind, Novice, 7);
        game.rules.NewGame();
        // Up to ten balls appear per tick, all in place.
        game.Tick();
        // After the first tick exactly ten balls exist, so filling 289 cells takes 29 ticks, well
        // inside the 1000 allowed next.
        EXPECT_EQ(game.BallCount(), 10u);
        ASSERT_TRUE(game.RunUntilQuiet(1000));
        // Instant filling is off once the board is full, so later batches are launched the normal
        // way.
        EXPECT_FALSE(game.rules.instantFill);
        std::map<int, int> counts;
        for (int i = 0; i < kCellCount; ++i) {
            const DrizzleBall* b = game.rules.cells[std::size_t(i)];
            ASSERT_NE(b, nullptr) << i;
            ++counts[b->colour];
            // The check is exact equality: a filled ball sits on its cell's position with no
            // remainder left from a flight.
            const BoardPoint p = game.rules.packing.CellPosition(i);
            EXPECT_EQ(b->x, p.x);
            EXPECT_EQ(b->y, p.y);
        }
        EXPECT_EQ(counts, c.counts) << int(c.kind);
        // A fresh Novice game starts with four misses, the first value of the Novice cycle in the
        // allowance test below.
        EXPECT_EQ(game.rules.missesLeft, 4);
    }
}

// A group of n balls scores 5n(n + 1): n = 1 gives 10, n = 3 gives 60 and n = 10 gives 550. Each
// burst ball plays the burst sound once, so the sound count equals n.
TEST(Scoring, BurstOfNBallsIsWorthFiveNTimesNPlusOne) {
    for (int n : {1, 2, 3, 5, 10}) {
        // A colour-0 ball apart from the group keeps the colour in play: no colour bonus.
        auto game = QuietGame(
            PackingKind::Squares,
            BoardFromRows({std::string(std::size_t(n), '0') + "10", "11111111111111111"}));
        // ClickCell returns the size of the group it bursts, here the n zeros at the left of the
        // top row.
        EXPECT_EQ(game->ClickCell(0, 0), n);
        ASSERT_TRUE(game->RunUntilQuiet(10000));
        EXPECT_EQ(game->rules.score, 5 * n * (n + 1)) << n;
        EXPECT_EQ(game->rules.bonus, 0);
        EXPECT_EQ(game->soundsPlayed[DrizzleRules::kBurstSound], n);
    }
}

// The colour-0 group holds five balls over rows 0 and 1. The first goes on the tick after the
// click and one more every third tick, the two top-row balls before the three in row 1.
TEST(Scoring, BurstExplodesOneBallEveryThirdTickTopRowFirst) {
    auto game = QuietGame(PackingKind::Squares, BoardFromRows({"00", "000", "1111"}));
    ASSERT_EQ(game->ClickCell(0, 0), 5);
    std::vector<int> removedAt, rows;
    std::size_t before = game->BallCount();
    for (int t = 1; t <= 20; ++t) {
        // The copy shows which cells lost a ball on this tick. Only colour-0 losses are recorded,
        // because climbing 1s also leave cells empty without changing the ball count.
        Cells previous = game->rules.cells;
        game->Tick();
        if (game->BallCount() != before) {
            removedAt.push_back(t);
            for (int i = 0; i < kCellCount; ++i)
                if (previous[std::size_t(i)] && !game->rules.cells[std::size_t(i)] &&
                    previous[std::size_t(i)]->colour == 0)
                    rows.push_back(i / kBoardWidth);
            before = game->BallCount();
        }
    }
    EXPECT_EQ(removedAt, (std::vector<int>{1, 4, 7, 10, 13}));
    EXPECT_EQ(rows, (std::vector<int>{0, 0, 1, 1, 1}));
}

// Cells 1 and 2 of row 0 form the group. For every seed tried the burst queue lists them left to
// right, so their order does not depend on the random generator.
TEST(Scoring, TwoBallsOfOneRowExplodeLeftFirst) {
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        auto game = QuietGame(PackingKind::Squares, BoardFromRows({"1001", "1111"}), Novice, seed);
        game->ClickCell(1, 0);
        EXPECT_EQ(std::vector<int>(game->rules.BurstQueue.begin(), game->rules.BurstQueue.end()),
                  (std::vector<int>{1, 2}));
    }
}

// Five rows of three balls, one colour per row. Each click bursts the top row, and the rows below
// climb into it, so the next click at (0, 0) again hits a three-ball row. The k-th cleared colour
// adds k × 10000, which gives a running bonus of 10000, 30000, 60000, 100000 and 150000. Each
// burst adds 5 × 3 × 4 = 60.
TEST(Colours, EachClearedColourEarnsTenThousandMoreAndTheLastEndsTheGame) {
    auto game = QuietGame(PackingKind::Squares, BoardFromRows({"444", "333", "222", "111", "000"}));
    const int expectedBonus[] = {10000, 30000, 60000, 100000, 150000};
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(game->ClickCell(0, 0), 3) << k;
        ASSERT_TRUE(game->RunUntilQuiet(10000));
        EXPECT_EQ(game->rules.bonus, expectedBonus[k]) << k;
        EXPECT_EQ(game->rules.score, expectedBonus[k] + 60 * (k + 1)) << k;
        EXPECT_EQ(game->rules.coloursInPlay, 4 - k);
    }
    // The board was cleared by a click that was no miss: no board-clear bonus.
    EXPECT_TRUE(game->rules.endPosted);
    // A keyPresses count of 1 shows that the end was posted exactly once.
    EXPECT_EQ(game->keyPresses, 1);
    for (int t = 0; t < 200; ++t) game->Tick();
    // Two hundred more ticks leave the score at 150000 + 5 × 60 = 150300, so nothing is added
    // after the end.
    EXPECT_EQ(game->rules.score, 150300);
}

// Clearing the three zeros drops colour 0. Column 0 then climbs, which leaves a lone colour-1 ball
// at (0, 0) for the second click.
TEST(Colours, ADroppedColourNeverComesBackInABatch) {
    auto game = QuietGame(PackingKind::Squares, BoardFromRows({"000", "1", "2", "3", "4"}), Master);
    ASSERT_EQ(game->ClickCell(0, 0), 3);
    ASSERT_TRUE(game->RunUntilQuiet(10000));
    ASSERT_EQ(game->rules.coloursInPlay, 4);
    // A single ball is a miss; Master allows one per cycle, so a batch follows.
    ASSERT_EQ(game->ClickCell(0, 0), 1);
    ASSERT_TRUE(game->RunUntilQuiet(10000));
    EXPECT_EQ(game->rules.batches, 1u);
    // The single ball burst as well, so colour 1 has also left play. The batch that follows the
    // miss must use neither dropped colour.
    for (const DrizzleBall* b : game->Balls()) {
        EXPECT_NE(b->colour, 0);
        EXPECT_NE(b->colour, 1);
    }
}

// The end-of-turn test's board-clear branch: an empty quiet board wins with 6000.
TEST(Colours, AnEmptyBoardAtTheEndOfATurnEarnsTheClearBonusAndEnds) {
    // The loaded board is entirely empty, so the game ends on ticking alone, with no click.
    auto game = std::make_unique<HeadlessGame>(PackingKind::Hexagons, Novice, 1);
    ASSERT_TRUE(game->LoadBoard(std::string(kCellCount, '.'), nullptr));
    RunUntilEnd(*game, 1000);
    EXPECT_TRUE(game->rules.endPosted);
    EXPECT_EQ(game->rules.score, 6000);
    EXPECT_EQ(game->rules.bonus, 6000);
    EXPECT_EQ(game->keyPresses, 1);
}

// A miss that runs the counter out and bursts the last balls: the result must see the final
// score, board-clear bonus included, the moment the end is announced.
TEST(Colours, LastBallsBurstByTheLastMissAnnounceTheFinalScoreOnce) {
    // Master grants a single miss, so clicking the lone ball both bursts it and uses up the
    // counter.
    auto game = QuietGame(PackingKind::Squares, BoardFromRows({"0"}), Master);
    ASSERT_EQ(game->rules.missesLeft, 1);
    ASSERT_EQ(game->ClickCell(0, 0), 1);
    RunUntilEnd(*game, 1000);
    ASSERT_TRUE(game->rules.endPosted);
    // The one-ball burst scores 5 × 1 × 2 = 10. The bonus field holds the 50000 and the 6000
    // board-clear bonus, 56000 in all.
    const int expected = 10 + 5 * 10000 + 6000;
    EXPECT_EQ(game->rules.score, expected);
    EXPECT_EQ(game->rules.bonus, 56000);
    // Extra ticks after the end must neither add the bonus again nor post the end a second time.
    for (int t = 0; t < 200; ++t) game->Tick();
    EXPECT_EQ(game->rules.score, expected);
    EXPECT_EQ(game->keyPresses, 1);
}

// The result tells a cleared board from a game over: only an end without an overflow, on an
// empty board, is a board clear.
TEST(Colours, OnlyAnEndOnAnEmptyBoardWithoutOverflowIsABoardClear) {
    // Every ball alone among other colours: the one click is a miss.
    std::string lonely(kCellCount, '.');
    // Cell i gets colour i % 5 along rows 17 wide. Horizontal neighbours differ by 1 and vertical
    // ones by 17 % 5 = 2, so no two touching cells share a colour: cell 0 is 0, cell 1 is 1 and
    // cell 17 is 2.
    for (int i = 0; i < kCellCount; ++i) lonely[std::size_t(i)] = char('0' + i % 5);
    struct Case {
        const char* name;
        std::string board;
        bool cleared;
    };
    const Case cases[] = {
        {"last balls burst by the last miss", BoardFromRows({"0"}), true},
        {"full board, misses run out", lonely, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = QuietGame(PackingKind::Squares, c.board, Master);
        ASSERT_EQ(game->rules.missesLeft, 1);
        // The query is false while the game runs, even on the one-ball board that goes on to end
        // as a clear.
        EXPECT_FALSE(game->rules.EndedWithBoardClear()) << "not before the end";
        ASSERT_EQ(game->ClickCell(0, 0), 1);
        RunUntilEnd(*game, 100000);
        ASSERT_TRUE(game->rules.endPosted);
        EXPECT_EQ(game->rules.EndedWithBoardClear(), c.cleared);
    }
}

// Each case calls Miss until it requests a refill, and records how many misses that cycle took.
// Novice counts 4, 3, 2, 1 and starts again at 4; Expert goes 2, 1; Master is always 1; skill 7
// behaves as Novice. Removing a colour lowers the later cycles: Novice then restarts at 3, and
// Expert stays at 1.
TEST(Misses, AllowancePerCycleBySkillAndClearedColours) {
    struct Case {
        int skill;
        int dropColourAfterCycle;  // -1: never
        std::vector<int> cycles;
    } cases[] = {
        {Novice, -1, {4, 3, 2, 1, 4, 3, 2, 1, 4}},
        {Expert, -1, {2, 1, 2, 1, 2}},
        {Master, -1, {1, 1, 1, 1}},
        {Novice, 2, {4, 3, 2, 1, 3, 2, 1, 3}},
        {Expert, 0, {2, 1, 1, 1}},
        {7, -1, {4, 3, 2, 1, 4}},
    };
    for (const auto& c : cases) {
        HeadlessGame game(PackingKind::Squares, c.skill, 1);
        DrizzleRules& r = game.rules;
        // The colour count is set by hand as a new game would set it, since the allowance reads
        // coloursInPlay.
        r.coloursInPlay = r.packing.ColourCount();
        r.missReload = r.missesLeft = r.MissAllowance();
        std::vector<int> cycles;
        for (std::size_t cycle = 0; cycle < c.cycles.size(); ++cycle) {
            int misses = 0;
            // The flag is cleared each cycle so the loop stops on the refill that this cycle's
            // last miss requests. The cap of ten ends a cycle that never requests one.
            r.refillPending = false;
            while (!r.refillPending && misses < 10) {
                // Before every miss the counter lies between 1 and the reload value.
                EXPECT_GE(r.missesLeft, 1);
                EXPECT_LE(r.missesLeft, r.missReload);
                r.Miss();
                ++misses;
            }
            cycles.push_back(misses);
            // Lowering coloursInPlay here changes only the cycles after this one, as the expected
            // tables show.
            if (int(cycle) == c.dropColourAfterCycle) --r.coloursInPlay;
        }
        EXPECT_EQ(cycles, c.cycles) << "skill " << c.skill;
    }
}

// A counter already at 0 or below counts as run out. One more miss requests a refill and lowers
// the reload by one, from 3 to 2, and that value also becomes the new counter.
TEST(Misses, ACounterAtOrBelowZeroHasRunOut) {
    for (int start : {0, -3}) {
        HeadlessGame game(PackingKind::Squares, Novice, 1);
        DrizzleRules& r = game.rules;
        r.coloursInPlay = 5;
        r.missReload = 3;
        r.missesLeft = start;
        r.Miss();
        EXPECT_TRUE(r.refillPending) << start;
        EXPECT_EQ(r.missesLeft, 2) << start;
        EXPECT_EQ(r.missReload, 2) << start;
    }
}

// Each row gets a 0 appended after its 1, so the clicked group is one, two or three zeros. Groups
// of one or two cost a miss (4 to 3); a group of three costs none.
TEST(Misses, SmallGroupsCountAMissLargerOnesDoNot) {
    struct Case {
        std::string row;
        int missesAfter;
    } cases[] = {{"01", 3}, {"001", 3}, {"0001", 4}};
    for (const auto& c : cases) {
        auto game = QuietGame(PackingKind::Squares, BoardFromRows({c.row + "0", "11111"}));
        game->ClickCell(0, 0);
        EXPECT_EQ(game->rules.missesLeft, c.missesAfter) << c.row;
    }
}

// A batch takes empty cells from the lowest index up, and it overflows when it reaches cell 288,
// the last cell. With 231 balls on the board, 58 cells are free and the 57 taken leave cell 288
// empty. With 232 balls the 57 end on cell 288. With 269 balls only 20 cells are free.
TEST(Batches, TakeTheLowestEmptyCellsAndOverflowOnTheLastCell) {
    struct Case {
        int filledCells;  // cells 0 .. filledCells-1 hold balls
        bool overflow;
        std::size_t taken;
    } cases[] = {
        {0, false, 57},
        {289 - 58, false, 57},
        {289 - 57, true, 57},  // exactly enough, ending on cell 288
        {289 - 20, true, 20},  // too few
    };
    for (const auto& c : cases) {
        // Five colours in play, so the batch is 57 balls.
        std::string board(kCellCount, '.');
        // Giving cell i colour i % 5 keeps all five colours in play whatever the number of filled
        // cells.
        for (int i = 0; i < c.filledCells; ++i) board[std::size_t(i)] = char('0' + i % 5);
        // An empty board would have no colour in play. The zero case therefore holds one ball of
        // each colour in cells 0 to 4, and the batch starts at cell 5.
        if (c.filledCells == 0) board = std::string("01234") + std::string(kCellCount - 5, '.');
        auto game = QuietGame(PackingKind::Squares, board);
        game->rules.BuildBatch();
        std::vector<int> cells(game->rules.LaunchCells.begin(), game->rules.LaunchCells.end());
        EXPECT_EQ(cells.size(), c.taken) << c.filledCells;
        EXPECT_EQ(game->rules.overflow, c.overflow) << c.filledCells;
        // Row by row from the top.
        for (std::size_t k = 1; k < cells.size(); ++k)
            EXPECT_LE(cells[k - 1] / kBoardWidth, cells[k] / kBoardWidth);
        // Once sorted, the taken cells must run on from the first empty cell without a gap.
        std::sort(cells.begin(), cells.end());
        const int first = c.filledCells == 0 ? 5 : c.filledCells;
        for (std::size_t k = 0; k < cells.size(); ++k) EXPECT_EQ(cells[k], first + int(k));
    }
}

// The three launch cells are in columns 3, 3 and 5. Launches happen on ticks 1, 7 and 10: the
// second launch into column 3 comes six ticks after the first, and the column-5 launch follows
// three ticks after that.
TEST(Launches, ASecondLaunchIntoTheSameColumnWaitsOnePeriod) {
    auto game = QuietGame(PackingKind::Squares, BoardFromRows({"0"}));
    DrizzleRules& r = game->rules;
    r.LaunchCells = {Cell(3, 1), Cell(3, 2), Cell(5, 2)};
    std::vector<int> launchedAt;
    for (int t = 1; t <= 12; ++t) {
        const auto before = r.launches;
        game->Tick();
        if (r.launches != before) launchedAt.push_back(t);
    }
    EXPECT_EQ(launchedAt, (std::vector<int>{1, 7, 10}));
    // Each cell leaves the queue when it is launched, so nothing is left after the third launch.
    EXPECT_TRUE(r.LaunchCells.empty());
}

// This game was not made quiet first, and its one colour is set by hand. It launches both column-3
// cells on the first tick instead of spacing them.
TEST(Launches, TheInitialFillIgnoresTheColumnRuleAndPlacesBallsInPlace) {
    HeadlessGame game(PackingKind::Squares, Novice, 1);
    DrizzleRules& r = game.rules;
    r.coloursInPlay = 1;
    r.LaunchCells = {Cell(3, 1), Cell(3, 2)};
    game.Tick();
    EXPECT_EQ(r.launches, 2u);
    ASSERT_NE(r.cells[Cell(3, 2)], nullptr);
    EXPECT_EQ(r.cells[Cell(3, 2)]->state, Resting);  // arrived on its first update
}

// The Hexagons board has balls at (0, 0) and (0, 3), and (1, 1) is empty. The ball launched there
// starts at y 572 and, after the first tick, has moved up one step of 7.001 at its column's x.
TEST(Launches, ABatchBallFliesFromTheBottomEdgeAndInputWaitsForIt) {
    auto game = QuietGame(PackingKind::Hexagons, BoardFromRows({"0", "", "", "1"}));
    DrizzleRules& r = game->rules;
    ASSERT_TRUE(r.inputEnabled);
    r.LaunchCells = {Cell(1, 1)};
    game->Tick();
    DrizzleBall* ball = r.cells[Cell(1, 1)];
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->state, Flying);
    EXPECT_DOUBLE_EQ(ball->x, 61);
    EXPECT_DOUBLE_EQ(ball->y, 572 - 7.001);
    // While it flies a click does nothing.
    EXPECT_EQ(game->ClickCell(0, 3), 0);
    EXPECT_TRUE(r.BurstQueue.empty());
    int t = 0;
    // The 200-tick cap ends the loop instead of hanging if the ball never lands.
    while (ball->state == Flying && t < 200) {
        game->Tick();
        ++t;
    }
    EXPECT_EQ(ball->state, Resting);
    // The ball rests at y 61, the same y the rising Hexagons ball reaches in (1, 1) in the
    // climbing test.
    EXPECT_DOUBLE_EQ(ball->y, 61);
    // Once the ball rests, the same click bursts the lone colour-1 ball.
    EXPECT_EQ(game->ClickCell(0, 3), 1);
}

// Row 0 holds zeros in columns 0 and 1 and a 1 in column 2; row 1 holds 1s in columns 0 to 2.
TEST(Input, ClickActsOnlyOnAHighlightedGroupWithInputEnabled) {
    auto game = QuietGame(PackingKind::Squares, BoardFromRows({"001", "111"}));
    DrizzleRules& r = game->rules;
    // An empty cell and a point outside the board clear the highlight.
    game->MovePointer(29 + 5 * 32 + 16, 29);
    EXPECT_TRUE(r.HoverGroup.empty());
    // (40, 20) is over the pair of zeros, cells 0 and 1, which switch to the highlight frame. (10,
    // 20) lies outside the board and brings back the rest frame.
    game->MovePointer(40, 20);
    EXPECT_EQ(r.HoverGroup, (std::vector<int>{0, 1}));
    EXPECT_EQ(r.cells[0]->lookFrame, DrizzleRules::kHighlightFrame);
    game->MovePointer(10, 20);
    EXPECT_TRUE(r.HoverGroup.empty());
    EXPECT_EQ(r.cells[0]->lookFrame, DrizzleRules::kRestFrame);
    // With nothing highlighted, a click queues nothing.
    r.Click();
    EXPECT_TRUE(r.BurstQueue.empty());
    // BoardRight and BoardBottom themselves are outside.
    auto edge = QuietGame(PackingKind::Squares,
                          BoardFromRows(std::vector<std::string>(17, std::string(17, '2'))));
    // On a full one-colour board every cell belongs to one group of 289, so the highlight size
    // tells whether a point counts as inside.
    edge->MovePointer(566, 555);
    EXPECT_EQ(edge->rules.HoverGroup.size(), 289u);
    edge->MovePointer(567, 300);
    EXPECT_TRUE(edge->rules.HoverGroup.empty());
    edge->MovePointer(300, 556);
    EXPECT_TRUE(edge->rules.HoverGroup.empty());
    // Input disabled: the pointer changes nothing.
    edge->MovePointer(300, 300);
    // The move just before this line set a full highlight while input was on. With input off, a
    // move off the board keeps that highlight, and a click queues nothing.
    edge->rules.inputEnabled = false;
    edge->MovePointer(600, 300);
    EXPECT_EQ(edge->rules.HoverGroup.size(), 289u);
    edge->rules.Click();
    EXPECT_TRUE(edge->rules.BurstQueue.empty());
}

// Column 0 holds 1, 2, 1, 2 under the three zeros. After the burst all four balls are Rising on
// the same tick, and they stop one row higher.
TEST(Climbing, AColumnClimbsAsATrainIntoTheGap) {
    auto game = QuietGame(PackingKind::Squares, BoardFromRows({"000", "1", "2", "1", "2"}));
    ASSERT_EQ(game->ClickCell(0, 0), 3);
    int mostRising = 0;
    for (int t = 0; t < 400 && !game->rules.inputEnabled; ++t) {
        game->Tick();
        int rising = 0;
        for (const DrizzleBall* b : game->Balls()) rising += b->state == Rising;
        mostRising = std::max(mostRising, rising);
    }
    ASSERT_TRUE(game->rules.inputEnabled);
    // Each BoardText row is 17 characters plus a newline, so the first 72 characters are the top
    // four rows.
    EXPECT_EQ(game->BoardText().substr(0, 4 * 18),
              "1................\n2................\n1................\n2................\n");
    EXPECT_EQ(mostRising, 4);
    for (const DrizzleBall* b : game->Balls()) EXPECT_EQ(b->state, Resting);
}

// The ball in row 1 is put into Waiting below an occupied cell, and the cell above is freed just
// before update number freeAfter. The ball climbs only if that happens before its eighth update:
// freeAfter 7 climbs, 8 does not.
TEST(Climbing, AWaitingBallGivesUpAfterEightTicks) {
    // The cell above frees after `freeAfter` updates of the waiting ball.
    for (int freeAfter : {0, 3, 7, 8, 12}) {
        auto game = QuietGame(PackingKind::Squares, BoardFromRows({"1", "2"}));
        DrizzleRules& r = game->rules;
        DrizzleBall& ball = *r.cells[Cell(0, 1)];
        ball.state = Waiting;
        ball.tickCounter = 0;
        for (int k = 0; k < 12; ++k) {
            if (k == freeAfter) {
                // The ball is destroyed and its entry in cells is set to null; the test does both
                // steps.
                game->DestroyBall(r.cells[0]);
                r.cells[0] = nullptr;
            }
            r.UpdateBall(ball);
        }
        // The ball climbed if cell 0 now points at it.
        const bool climbed = r.cells[0] == &ball;
        EXPECT_EQ(climbed, freeAfter < 8) << freeAfter;
    }
}

// In Hexagons the ball at (1, 2) waits under the empty (1, 1). Its burst-queue entry must follow
// it: after the first update the entry reads (1, 1) and keeps its place after (0, 2).
TEST(Climbing, ARisingBallTakesItsBurstQueueEntryAlong) {
    auto game = QuietGame(PackingKind::Hexagons, BoardFromRows({".1", "", "10"}));
    DrizzleRules& r = game->rules;
    DrizzleBall& ball = *r.cells[Cell(1, 2)];
    r.BurstQueue = {Cell(0, 2), Cell(1, 2)};
    ball.state = Waiting;
    r.UpdateBall(ball);
    EXPECT_EQ(ball.state, Rising);
    EXPECT_EQ(r.cells[Cell(1, 1)], &ball);
    EXPECT_EQ(r.cells[Cell(1, 2)], nullptr);
    EXPECT_EQ(std::vector<int>(r.BurstQueue.begin(), r.BurstQueue.end()),
              (std::vector<int>{Cell(0, 2), Cell(1, 1)}));
    // Four moves of 7.001 and a snap to the odd column's row top, then it waits again.
    int updates = 1;
    while (ball.state == Rising) {
        r.UpdateBall(ball);
        ++updates;
    }
    EXPECT_EQ(updates, 4);
    // 13 + 32 + 16 = 61, the same y at which a ball launched into (1, 1) comes to rest.
    EXPECT_DOUBLE_EQ(ball.y, 13 + 32 + 16);
}

// The Bubbles ball at (4, 4) prefers up-right (4, 3) over up-left (3, 3). It jumps two rows to (4,
// 2) only when all three cells are free, and then at double speed, 14.002 against 7.001. With both
// neighbours taken it stays in HexWaiting even if (4, 2) is free.
TEST(Climbing, BubblesHopUpRightFirstAndJumpTwoRowsOnlyWhenAllThreeAreFree) {
    struct Case {
        bool upRightFree, upLeftFree, twoUpFree;
        int expectedTarget;  // -1: stays
    } cases[] = {
        {true, true, true, Cell(4, 2)},  {true, false, true, Cell(4, 3)},
        {true, true, false, Cell(4, 3)}, {false, true, true, Cell(3, 3)},
        {false, false, true, -1},
    };
    for (const auto& c : cases) {
        // Rows 2 and 3 are full of 1s and row 4 ends in a 0 at column 4. Each flag empties one of
        // the three cells above that 0.
        std::vector<std::string> rows = {"", "", "11111", "11111", "11110"};
        if (c.upRightFree) rows[3][4] = '.';
        if (c.upLeftFree) rows[3][3] = '.';
        if (c.twoUpFree) rows[2][4] = '.';
        auto game = QuietGame(PackingKind::Bubbles, BoardFromRows(rows));
        DrizzleRules& r = game->rules;
        DrizzleBall& ball = *r.cells[Cell(4, 4)];
        ball.state = HexWaiting;
        ball.tickCounter = 0;
        r.UpdateBall(ball);
        if (c.expectedTarget < 0) {
            EXPECT_EQ(ball.state, HexWaiting);
            EXPECT_EQ(r.cells[Cell(4, 4)], &ball);
            continue;
        }
        EXPECT_EQ(ball.state, Hopping);
        EXPECT_EQ(ball.targetCell, c.expectedTarget);
        EXPECT_EQ(r.cells[std::size_t(c.expectedTarget)], &ball);
        EXPECT_EQ(r.cells[Cell(4, 4)], nullptr);
        // The speed is the length of the velocity vector.
        const double speed = std::hypot(ball.vx, ball.vy);
        EXPECT_NEAR(speed, c.expectedTarget == Cell(4, 2) ? 14.002 : 7.001, 1e-9);
        // It lands exactly on its cell and waits there for the next climb.
        while (ball.state == Hopping) r.UpdateBall(ball);
        const BoardPoint p = r.packing.CellPosition(c.expectedTarget);
        EXPECT_EQ(ball.state, HexWaiting);
        EXPECT_DOUBLE_EQ(ball.x, p.x);
        EXPECT_DOUBLE_EQ(ball.y, p.y);
    }
}

// With overflow and settleCheck set by hand, the first tick starts the finale (counter 1) and
// queues all 16 balls. Bursts then come every fifth tick, at 1, 6, 11 and 16, and the end is
// posted on tick 21. The finale adds no points and plays no burst sound.
TEST(Finale, ExplodesEveryFifthTickWithoutScoreAndAnnouncesOnTheFifthStep) {
    auto game = QuietGame(PackingKind::Squares, BoardFromRows({"01234012", "34012340"}));
    DrizzleRules& r = game->rules;
    r.overflow = true;
    r.settleCheck = true;
    const int scoreBefore = r.score;
    game->Tick();
    ASSERT_EQ(r.finaleCounter, 1);
    ASSERT_EQ(r.BurstQueue.size(), 16u);
    std::vector<int> removedAt;
    int announcedAt = 0;
    std::size_t before = game->BallCount();
    for (int t = 1; t <= 30; ++t) {
        game->Tick();
        if (game->BallCount() != before) removedAt.push_back(t);
        before = game->BallCount();
        if (r.endPosted && !announcedAt) announcedAt = t;
    }
    // Only the first four removals are compared.
    EXPECT_EQ(std::vector<int>(removedAt.begin(), removedAt.begin() + 4),
              (std::vector<int>{1, 6, 11, 16}));
    EXPECT_EQ(announcedAt, 21);
    EXPECT_EQ(game->keyPresses, 1);
    EXPECT_EQ(r.score, scoreBefore);
    EXPECT_EQ(game->soundsPlayed[DrizzleRules::kBurstSound], 0);
}

// Each run plays a new game and up to five clicks on the diagonal that starts at column 0, row 16.
// The trace joins every board text and score, so equal traces mean equal games.
TEST(Determinism, OneSeedGivesOneGame) {
    auto play = [](std::uint32_t seed) {
        HeadlessGame game(PackingKind::Bubbles, Expert, seed);
        game.rules.NewGame();
        game.RunUntilQuiet(100000);
        std::string trace = game.BoardText();
        // The loop stops early when input is off after the board settles.
        for (int k = 0; k < 5 && game.rules.inputEnabled; ++k) {
            game.ClickCell(k, 16 - k);
            game.RunUntilQuiet(100000);
            trace += game.BoardText() + std::to_string(game.rules.score);
        }
        return trace;
    };
    EXPECT_EQ(play(11), play(11));
    EXPECT_NE(play(11), play(12));
}

}  // namespace

namespace {

// Everything a game tick can change, to compare before and after one.
struct RulesState {
    // Each cell gets one tuple, in cell order: colour, state, tickCounter, targetCell, x, y, vx,
    // vy, lookFrame and lookRate.
    std::vector<std::tuple<int, int, int, int, double, double, double, double, int, int>> balls;
    std::vector<int> launches, bursts, rises;
    std::vector<bool> flags;
    std::vector<std::int64_t> counts;
    // The defaulted comparison checks every member, so a single differing field fails the
    // assertion.
    bool operator==(const RulesState&) const = default;
};

RulesState StateOf(const DrizzleRules& r) {
    RulesState s;
    for (const DrizzleBall* b : r.cells) {
        if (!b) {
            // An empty cell is recorded as colour -1 with zeros, which keeps each entry at its
            // cell's index.
            s.balls.emplace_back(-1, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0, 0);
            continue;
        }
        s.balls.emplace_back(b->colour, int(b->state), b->tickCounter, b->targetCell, b->x, b->y,
                             b->vx, b->vy, b->lookFrame, b->lookRate);
    }
    s.launches.assign(r.LaunchCells.begin(), r.LaunchCells.end());
    s.bursts.assign(r.BurstQueue.begin(), r.BurstQueue.end());
    s.rises.assign(r.RiseList.begin(), r.RiseList.end());
    s.flags = {r.instantFill,   r.refillPending, r.overflow,       r.settleCheck,
               r.inputEnabled,  r.quitRequested, r.saveAndLeave,   r.closeAllowed,
               r.endPosted,     r.collapsePending};
    // The counters are widened to 64 bits so the size_t ones fit in the same vector.
    s.counts = {r.score,        r.bonus,          r.missesLeft,    r.missReload,
                r.finaleCounter, r.burstCountdown, r.launchCountdown, r.coloursInPlay,
                std::int64_t(r.launches), std::int64_t(r.bursts), std::int64_t(r.batches)};
    return s;
}

// The window's clock sleeps while the rules say they are at rest: a tick then must change
// nothing, in any packing, through fills, bursts, climbs, batches and the end.
TEST(AtRest, ATickOfRulesAtRestChangesNothing) {
    // For each packing and two seeds, an Expert game is played by clicking its largest group
    // whenever input is on, until it ends or 60000 ticks pass.
    for (PackingKind kind : {PackingKind::Squares, PackingKind::Hexagons, PackingKind::Bubbles}) {
        for (std::uint32_t seed : {3u, 11u}) {
            HeadlessGame game(kind, Expert, seed);
            game.rules.NewGame();
            int restTicks = 0, clicks = 0;
            for (int tick = 0; tick < 60000 && !game.rules.endPosted; ++tick) {
                // Ticks that are not at rest advance the game and are not checked.
                if (!game.rules.AtRest()) {
                    game.Tick();
                    continue;
                }
                ++restTicks;
                const RulesState before = StateOf(game.rules);
                game.Tick();
                // At rest, the whole state after one tick must equal the state before it.
                ASSERT_EQ(StateOf(game.rules), before)
                    << "packing " << int(kind) << ", seed " << seed << ", tick " << tick;
                // The click starts the next turn; without it the game would stay at rest for every
                // remaining tick.
                if (game.rules.inputEnabled) {
                    game.ClickLargestGroup();
                    ++clicks;
                }
            }
            // The games went through turns, and their rests were seen.
            EXPECT_GT(clicks, 3) << "packing " << int(kind);
            EXPECT_GT(restTicks, 0) << "packing " << int(kind);
        }
    }
}

// Input waits only once the board is still: every turn ends at rest.
TEST(AtRest, EveryTurnEndsAtRest) {
    // Each turn is ticked until the rules report rest, with a cap of 100000 ticks, and must then
    // either have ended or accept input.
    HeadlessGame game(PackingKind::Squares, Novice, 5);
    game.rules.NewGame();
    for (int turn = 0; turn < 20 && !game.rules.endPosted; ++turn) {
        int ticks = 0;
        while (!game.rules.AtRest() && ticks < 100000) {
            game.Tick();
            ++ticks;
        }
        ASSERT_TRUE(game.rules.AtRest()) << "turn " << turn;
        // The end is reached at rest, but no input is expected after it, so the loop stops before
        // the input check.
        if (game.rules.endPosted) break;
        EXPECT_TRUE(game.rules.inputEnabled) << "turn " << turn;
        game.ClickLargestGroup();
    }
}

}  // namespace
