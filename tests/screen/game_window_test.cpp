// The game screens' board: a window game plays exactly the game the headless rules play, its
// balls show the rules' positions, and the prototypes it clones are game balls.
#include <gtest/gtest.h>

#include <memory>

#include "screen/drizzle_ball.h"
#include "screen/game_drizzle.h"
#include "game/headless_game.h"
#include "persistence/settings.h"
#include "platform/headless/headless_backend.h"

namespace {

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Install(std::make_unique<platform::HeadlessBackend>());
        soundOn = false;
        // Every window opened in a test takes these creation settings, so each game window gets
        // the same size and colour.
        OWindow::creation = {800, 600, 0xFFCCCC, 3};
    }
    void TearDown() override {
        // The IsLive check lets a test close its window itself; TearDown then skips a window that
        // is already gone.
        if (window && OWindow::IsLive(window)) window->Close();
        platform::Uninstall();
    }

    template <class Game>
    Game* OpenGame(std::uint32_t seed, int skill) {
        auto* game = new Game(nullptr);
        // A window game of a seed plays the headless game of that seed.
        game->nextSeed = seed;
        game->rules.skill = skill;
        // The window is remembered before Open, so TearDown closes it whatever Open returns.
        window = game;
        EXPECT_TRUE(OWindow::Open(game));
        return game;
    }

    AGameDrizzle* window = nullptr;
};

// Both games step tick by tick with the same clicks; boards, ball positions and score agree
// after every tick.
template <class Game>
void ExpectSameGame(GameWindowTest& test, Game* game, PackingKind kind, HeadlessGame& headless,
                    int ticks) {
    // Window time starts at 1000 and advances 1000 per tick, the same steps as the other screen
    // tests.
    std::uint32_t now = 1000;
    int clicks = 0;
    // The run ends early once the headless rules post the end, so a short game still gets checked.
    for (int t = 0; t < ticks && !headless.rules.endPosted; ++t) {
        if (headless.rules.inputEnabled) {
            // Both games must take input on the same ticks, or the clicks below would land at
            // different moments.
            ASSERT_TRUE(game->rules.inputEnabled) << "tick " << t;
            const auto groups = headless.Groups();
            // Mostly the largest group, now and then another one, so the game runs on.
            std::size_t pick = 0;
            for (std::size_t k = 1; k < groups.size(); ++k)
                if (groups[k].size() > groups[pick].size()) pick = k;
            // Every fourth click (clicks 3, 7, 11, …) takes group clicks*7 mod count; for example
            // click 3 with 5 groups picks group 21 % 5 = 1.
            if (clicks % 4 == 3) pick = std::size_t(clicks * 7) % groups.size();
            const int cell = groups[pick].front();
            // Cells are numbered row by row over 17 columns: cell 40 is column 6, row 2.
            const BoardPoint p = headless.rules.packing.ColumnRowPosition(cell % 17, cell / 17);
            headless.ClickCell(cell % 17, cell / 17);
            // The move comes before the press, so the window highlights the group as a real
            // pointer would before it bursts.
            game->OnMouseMove(p.x + 16, p.y + 16);
            game->OnPress(1, p.x + 16, p.y + 16);
            ++clicks;
        }
        // The headless game ticks first and the window second; both are compared only after both
        // have stepped.
        headless.Tick();
        now += 1000;
        game->Tick(now);
        for (int i = 0; i < kCellCount; ++i) {
            const DrizzleBall* a = headless.rules.cells[std::size_t(i)];
            const DrizzleBall* b = game->rules.cells[std::size_t(i)];
            ASSERT_EQ(a == nullptr, b == nullptr) << "cell " << i << " tick " << t;
            if (!a) continue;
            ASSERT_EQ(a->colour, b->colour) << "cell " << i << " tick " << t;
            ASSERT_EQ(a->state, b->state) << "cell " << i << " tick " << t;
            ASSERT_EQ(a->x, b->x) << "cell " << i << " tick " << t;
            ASSERT_EQ(a->y, b->y) << "cell " << i << " tick " << t;
            // The sprite stands where the rules put the ball.
            const auto* sprite = static_cast<const ADrizzleBall*>(b);
            ASSERT_EQ(sprite->windowPos.x, b->x);
            ASSERT_EQ(sprite->windowPos.y, b->y);
        }
        ASSERT_EQ(headless.rules.score, game->rules.score) << "tick " << t;
    }
    // More than 20 clicks shows the game ran on rather than ending at once; the packing kind is
    // printed if it fails.
    EXPECT_GT(clicks, 20) << int(kind);
    (void)test;
}

TEST_F(GameWindowTest, SquaresWindowPlaysTheHeadlessGame) {
    auto* game = OpenGame<AGameDrizzle>(5, Novice);
    HeadlessGame headless(PackingKind::Squares, Novice, 5);
    headless.rules.NewGame();
    ExpectSameGame(*this, game, PackingKind::Squares, headless, 5000);
}

TEST_F(GameWindowTest, HexagonsWindowPlaysTheHeadlessGame) {
    auto* game = OpenGame<AGameDrizzleHexagons>(6, Novice);
    HeadlessGame headless(PackingKind::Hexagons, Novice, 6);
    headless.rules.NewGame();
    ExpectSameGame(*this, game, PackingKind::Hexagons, headless, 5000);
}

TEST_F(GameWindowTest, BubblesWindowPlaysTheHeadlessGame) {
    auto* game = OpenGame<AGameDrizzleBubbles>(7, Novice);
    HeadlessGame headless(PackingKind::Bubbles, Novice, 7);
    headless.rules.NewGame();
    ExpectSameGame(*this, game, PackingKind::Bubbles, headless, 5000);
}

TEST_F(GameWindowTest, ClonedBallCarriesItsRuleFieldsButNotItsJourney) {
    auto* prototype = new ADrizzleBall;
    prototype->colour = 4;
    prototype->DrizzleBall::state = Rising;
    prototype->visited = true;
    prototype->tickCounter = 5;
    prototype->targetCell = 77;
    auto* game = OpenGame<AGameDrizzle>(1, Novice);
    prototype->owner = game;
    auto* copy = dynamic_cast<ADrizzleBall*>(prototype->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->colour, 4);
    EXPECT_EQ(copy->DrizzleBall::state, Rising);
    EXPECT_TRUE(copy->visited);
    EXPECT_EQ(copy->owner, game);
    // The clone keeps colour, state, visited and owner, but its tick counter and target cell start
    // at 0.
    EXPECT_EQ(copy->tickCounter, 0);
    EXPECT_EQ(copy->targetCell, 0);
    // The copy and the prototype are released separately, so each test releases what it made.
    OGraph::Release(copy);
    OGraph::Release(prototype);
}

TEST_F(GameWindowTest, NewGameReplacesEveryBall) {
    auto* game = OpenGame<AGameDrizzleBubbles>(3, Novice);
    std::uint32_t now = 1000;
    while (!game->rules.inputEnabled) game->Tick(now += 1000);
    const std::size_t graphsWithBoard = game->graphList.size();
    game->NewGame();
    // NewGame removes exactly kCellCount graphs, so a board open for input must hold a ball in
    // every cell.
    EXPECT_EQ(game->graphList.size(), graphsWithBoard - kCellCount);
    while (!game->rules.inputEnabled) game->Tick(now += 1000);
    // Once refilled and open for input again, the graph count is back where it was, and the score
    // starts at 0.
    EXPECT_EQ(game->graphList.size(), graphsWithBoard);
    EXPECT_EQ(game->rules.score, 0);
}

}  // namespace
