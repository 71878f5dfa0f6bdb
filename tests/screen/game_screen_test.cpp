// The game screen: panel digits and miss counter, button actions, the order of the key-press
// handling, close requests, and leaving with a save that the next visit continues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "controls/button.h"
#include "engine/frame_clock.h"
#include "game/headless_game.h"
#include "base/random.h"
#include "screen/drizzle_ball.h"
#include "screen/game_drizzle.h"
#include "game/daily.h"
#include "game/replay_files.h"
#include "game/saved_game.h"
#include "graphics/string_b.h"
#include "persistence/data_path.h"
#include "persistence/scores_table.h"
#include "persistence/settings.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "screen/screen_switch.h"
#include "tests/graphics/effects_fixture.h"

namespace {

// The game screen of a packing with its dialog openers recorded instead of opened.
template <class Game>
class Recorded : public Game {
public:
    using Game::Game;
    void OpenOptions() override { opened.push_back("options"); }
    void OpenHelp() override { opened.push_back("help@" + std::to_string(this->outerWidth)); }
    void OpenTop10() override { opened.push_back("top10"); }
    void OpenRestartConfirmation() override { opened.push_back("restart"); }
    void OpenMenu() override { opened.push_back("menu"); }
    void OpenQuitConfirmation(const std::string& a, const std::string& b) override {
        opened.push_back(a + " " + b);
    }
    void OpenResult() override { opened.push_back("result"); }
    std::vector<std::string> opened;
};

class GameScreenTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        InstallLetters();
        AlphabetClips[1] = LoadTemplate(new ABallStr, ColouredFrames(10, 22, 30, 10), true);
        for (std::size_t i = 0; i < ButtonPrototypes.size(); ++i) {
            ButtonPrototypes[i] = new OButton("", "missing.clp", 0, 1, 4, false);
            ButtonPrototypes[i]->SetKeep(true);
        }
        soundOn = false;
        autoSave = true;
        gameKind = 0;
        screenRequest.nextScreen = kScreenEnd;
        screenRequest.closingScreen = nullptr;
        backend->SetScreenSize(1024, 768);
    }
    void TearDown() override {
        while (!LiveWindows().empty()) LiveWindows().back()->Close();
        for (auto& b : ButtonPrototypes) ReleaseTemplate(b), b = nullptr;
        ReleaseTemplate(AlphabetClips[1]);
        AlphabetClips[1] = nullptr;
        screenRequest.closingScreen = nullptr;
        autoSave = true;
        EffectsTest::TearDown();
    }
    template <class Game = AGameDrizzle>
    Recorded<Game>* Open() {
        now = 1000;
        return OpenWindow<Recorded<Game>>(800, 600, 0xFFCCCC);
    }
    // Ticks until the rules wait for a click.
    void RunUntilQuiet(AGameDrizzle* game) {
        for (int t = 0; t < 5000 && !game->rules.inputEnabled; ++t) Step(game);
        ASSERT_TRUE(game->rules.inputEnabled);
    }
    void Step(AGameDrizzle* game) {
        now += 1000;
        backend->SetTime(now);
        game->Tick(now);
    }
    static std::vector<int> Board(const AGameDrizzle* game) {
        std::vector<int> colours;
        for (const DrizzleBall* b : game->rules.cells) colours.push_back(b ? b->colour : -1);
        return colours;
    }
    AGameDrizzle* OpenKind(int kind) {
        if (kind == 1) return Open<AGameDrizzleHexagons>();
        if (kind == 2) return Open<AGameDrizzleBubbles>();
        return Open<AGameDrizzle>();
    }
    std::uint32_t now = 1000;
};

TEST_F(GameScreenTest, ScoreDigitsShowTheLastNineDigitsUnitsFirst) {
    auto* game = Open();
    ASSERT_NE(game, nullptr);
    struct Case {
        std::int64_t score;
        std::string shown;  // units first
    };
    for (const Case& c : {Case{0, "0"}, Case{7, "7"}, Case{120, "021"}, Case{5, "5"},
                          Case{1234567890, "098765432"}, Case{60, "06"}}) {
        game->ShowDigits(c.score);
        std::string shown;
        for (ABallStr* digit : game->digits)
            if (digit->visible) shown += char('0' + digit->currentFrame);
        EXPECT_EQ(shown, c.shown) << c.score;
        EXPECT_EQ(game->shownDigits, int(c.shown.size()));
    }
}

TEST_F(GameScreenTest, ADigitComingIntoViewDropsInAndAShownOneStays) {
    auto* game = Open();
    game->ShowDigits(0);
    ABallStr* units = game->digits[0];
    // Let the units digit come to rest.
    for (int t = 0; t < 2000 && units->fallState != ABallStr::kStill; ++t) {
        now += 25;
        game->Tick(now);
    }
    ASSERT_EQ(units->fallState, ABallStr::kStill);
    ASSERT_EQ(units->windowPos.y, AGameWindow::kDigitRestY);
    game->ShowDigits(40);
    ABallStr* tens = game->digits[1];
    EXPECT_EQ(units->windowPos.y, AGameWindow::kDigitRestY) << "already shown: no new drop";
    EXPECT_EQ(tens->windowPos.x, AGameWindow::DigitX(1));
    EXPECT_EQ(tens->windowPos.y, AGameWindow::kDigitRestY - AGameWindow::kDigitDrop);
    EXPECT_EQ(tens->windowPos.z, -2);
    EXPECT_EQ(tens->fallState, ABallStr::kStartFalling);
    EXPECT_EQ(tens->floor, AGameWindow::kDigitRestY);
    EXPECT_EQ(tens->startVelocity, AGameWindow::kDigitStartVelocity);
}

TEST_F(GameScreenTest, MissCounterForEveryMissesLeftAndReload) {
    auto* game = Open();
    for (int left = 1; left <= 4; ++left) {
        for (int reload = 1; reload <= 4; ++reload) {
            game->rules.missesLeft = left;
            game->rules.missReload = reload;
            game->ShowMisses();
            std::string balls, backs;
            for (int i = 0; i < AGameDrizzle::kMissPairs; ++i) {
                balls += game->missBalls[std::size_t(i)]->visible ? 'o' : '.';
                backs += game->missBacks[std::size_t(i)]->visible ? 'o' : '.';
            }
            std::string wantBalls, wantBacks;
            for (int i = 0; i < AGameDrizzle::kMissPairs; ++i) {
                const bool ball = i < 4 && i < left - 1;
                wantBalls += ball ? 'o' : '.';
                wantBacks += i == 0 || (i < 4 && (ball || i < reload - 2)) ? 'o' : '.';
            }
            EXPECT_EQ(balls, wantBalls) << "left " << left << " reload " << reload;
            EXPECT_EQ(backs, wantBacks) << "left " << left << " reload " << reload;
        }
    }
    // Sprites stand where the panel's sockets are.
    EXPECT_EQ(game->missBacks[2]->windowPos.x, 738);
    EXPECT_EQ(game->missBalls[2]->windowPos.y, 390 - ADrizzleBall::kSocketInset);
}

TEST_F(GameScreenTest, ButtonActionsPauseAndDeferTheirDialogToTheNextKeyPress) {
    struct Case {
        OButton* AGameWindow::*button;
        bool pauses;
        std::string opened;  // after the posted key press
    };
    const Case cases[] = {
        {&AGameWindow::optionsButton, true, "options"},
        {&AGameWindow::helpButton, true, "help@800"},
        {&AGameWindow::top10Button, true, "top10"},
        {&AGameWindow::menuButton, false, "menu"},
        {&AGameWindow::quitButton, true, "QUIT THE GAME ?"},
        {&AGameWindow::webButton, false, ""},
    };
    for (const Case& c : cases) {
        auto* game = Open();
        RunUntilQuiet(game);
        game->rules.score = 50;
        screenRequest.nextScreen = kScreenSquares;
        game->OnButton(game->*c.button, OControl::kEventClicked);
        EXPECT_EQ(game->paused, c.pauses) << c.opened;
        EXPECT_TRUE(game->opened.empty()) << "nothing opens inside the control event";
        backend->PumpMessages();
        const std::vector<std::string> expected =
            c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened};
        EXPECT_EQ(game->opened, expected);
        EXPECT_EQ(game->deferredAction, nullptr);
        game->Close();
    }
    EXPECT_EQ(backend->openedUrls, std::vector<std::string>{OKillWindowButton::PublisherUrl()});
}

// The clock sleeps over a still board: nothing is ticked until something moves. A score digit
// dropping in, or a ball button's delayed action, keeps the clock going until it is done.
TEST_F(GameScreenTest, AStillBoardSchedulesNoPassUntilSomethingMoves) {
    auto* game = Open();
    RunUntilQuiet(game);
    // One pass of the frame clock `ms` after the last; its answer is the wait it asks for.
    auto pass = [&](std::uint32_t ms) {
        now += ms;
        backend->SetTime(now);
        return FrameClock::Pass();
    };
    auto settle = [&] {
        for (int i = 0; i < 3000; ++i)
            if (pass(20) == FrameClock::kRest) return true;
        return false;
    };
    ASSERT_TRUE(settle()) << "the board never came to rest";
    EXPECT_TRUE(game->rules.AtRest());
    EXPECT_EQ(game->PlanNextPass(now), OWindow::kNoPass);
    EXPECT_EQ(pass(5000), FrameClock::kRest);

    // Score digits coming into view drop in and bounce to their places.
    game->ShowDigits(98765);
    EXPECT_NE(game->PlanNextPass(now), OWindow::kNoPass);
    ASSERT_TRUE(settle()) << "the digits never landed";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(game->digits[std::size_t(i)]->relativePos.y, AGameWindow::kDigitRestY) << i;

    // A ball button acts half a second after its click.
    game->OnCommand(game->top10Button, OControl::kEventClicked);
    EXPECT_EQ(game->PlanNextPass(now), 0u);
    const std::uint32_t clicked = now;
    ASSERT_TRUE(settle()) << "the button's action never came";
    EXPECT_GT(now - clicked, OKillWindowButton::kButtonDelayMs);
    EXPECT_TRUE(game->paused);
    backend->PumpMessages();
    EXPECT_EQ(game->opened, std::vector<std::string>{"top10"});
}

TEST_F(GameScreenTest, NewGameButtonRestartsAtOnceOnlyWithScoreZero) {
    auto* game = Open();
    RunUntilQuiet(game);
    game->OnButton(game->newGameButton, OControl::kEventClicked);
    EXPECT_FALSE(game->paused);
    EXPECT_TRUE(game->rules.instantFill) << "a new game fills the board again";
    backend->PumpMessages();
    EXPECT_TRUE(game->opened.empty());

    RunUntilQuiet(game);
    game->rules.score = 30;
    game->OnButton(game->newGameButton, OControl::kEventClicked);
    EXPECT_TRUE(game->paused);
    backend->PumpMessages();
    EXPECT_EQ(game->opened, std::vector<std::string>{"restart"});
    EXPECT_FALSE(game->rules.instantFill);
}

TEST_F(GameScreenTest, MinimiseButtonAndEnterMinimiseTheWindow) {
    auto* game = Open();
    RunUntilQuiet(game);
    game->OnButton(game->minimiseButton, OControl::kEventClicked);
    EXPECT_FALSE(backend->FindWindow(game->osWindow)->minimized);
    backend->PumpMessages();
    EXPECT_TRUE(backend->FindWindow(game->osWindow)->minimized);
    backend->ShowWindow(game->osWindow, platform::ShowMode::Restore);
    game->OnPress(platform::VK_RETURN, 0, 0);
    EXPECT_TRUE(backend->FindWindow(game->osWindow)->minimized);
}

TEST_F(GameScreenTest, CloseRequestAsksOrLeavesAsTheNextScreenAndScoreDecide) {
    struct Case {
        int nextScreen;
        int score;
        bool autoSave;
        std::string asked;
        bool leaves;
    };
    const Case cases[] = {
        {kScreenEnd, 0, true, "QUIT THE GAME ?", false},
        {kScreenEnd, 90, false, "QUIT THE GAME ?", false},
        {3, 0, false, "", true},
        {3, 90, true, "", true},
        {3, 90, false, "START NEW GAME ?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked + " next " + std::to_string(c.nextScreen));
        autoSave = c.autoSave;
        auto* game = Open();
        RunUntilQuiet(game);
        game->rules.score = c.score;
        screenRequest.nextScreen = c.nextScreen;
        game->paused = true;
        game->closeRequest = true;
        game->OnPress(0, 0, 0);
        EXPECT_FALSE(game->closeRequest);
        EXPECT_EQ(game->rules.quitRequested, c.leaves);
        EXPECT_EQ(game->opened,
                  c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked});
        game->Close();
    }
}

TEST_F(GameScreenTest, SystemCloseAsksToQuitAndIsRefusedUntilSaved) {
    auto* game = Open();
    RunUntilQuiet(game);
    screenRequest.nextScreen = kScreenMainMenu;
    bool allow = true;
    game->QueryClose(allow);
    EXPECT_FALSE(allow);
    EXPECT_TRUE(game->paused);
    EXPECT_EQ(screenRequest.nextScreen, kScreenEnd);
    backend->PumpMessages();
    EXPECT_EQ(game->opened, std::vector<std::string>{"QUIT THE GAME ?"});
}

TEST_F(GameScreenTest, KeyPressOrderEndThenCloseThenSkillThenF1AndDeferredLast) {
    auto* game = Open();
    RunUntilQuiet(game);
    game->rules.endPosted = true;
    game->rules.score = 10;
    game->closeRequest = true;
    screenRequest.nextScreen = kScreenEnd;
    game->pendingSkillChange = 1;
    game->deferredAction = &AGameWindow::OpenMenu;
    game->OnPress(platform::VK_F1, 0, 0);
    EXPECT_EQ(game->opened, (std::vector<std::string>{"result", "QUIT THE GAME ?", "restart",
                                                      "help@800", "menu"}));
}

TEST_F(GameScreenTest, DeferredActionRunsBeforeTheZoomSpotOfTheSamePress) {
    auto* game = Open();
    game->deferredAction = &AGameWindow::OpenHelp;
    game->OnPress(OControl::kLeftButton, 775, 250);  // zoom out
    EXPECT_EQ(game->opened, std::vector<std::string>{"help@800"});
    EXPECT_EQ(backend->FindWindow(game->osWindow)->clientWidth, 640);
}

TEST_F(GameScreenTest, EndAnnouncedWithScoreZeroStartsANewGameInsteadOfTheResult) {
    auto* game = Open();
    RunUntilQuiet(game);
    game->rules.endPosted = true;
    game->rules.score = 0;
    game->OnPress(0, 0, 0);
    EXPECT_TRUE(game->opened.empty());
    EXPECT_FALSE(game->rules.endPosted);
    EXPECT_TRUE(game->rules.instantFill);
}

TEST_F(GameScreenTest, SaveAndLeaveWritesTheSaveHandsOverAndSkipsTheRest) {
    auto* game = Open();
    RunUntilQuiet(game);
    game->rules.saveAndLeave = true;
    game->deferredAction = &AGameWindow::OpenMenu;
    const int scoreBefore = game->rules.score;
    game->OnPress(OControl::kLeftButton, 100, 100);
    EXPECT_EQ(screenRequest.closingScreen, game);
    EXPECT_TRUE(game->IsClosing());
    EXPECT_EQ(game->rules.score, scoreBefore) << "no click";
    EXPECT_TRUE(game->opened.empty()) << "no deferred action";
    EXPECT_EQ(gameKind, -1) << "left with score 0";
    std::string text;
    TScoresTable().ReadText(ResolveDataPath(SaveFileName(0)), text);
    EXPECT_EQ(text.substr(0, 2), "1\t");
}

TEST_F(GameScreenTest, LeavingSavesAndTheNextVisitShowsTheSameBoardInEveryPacking) {
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        gameKind = std::int8_t(kind);
        AGameDrizzle* game = OpenKind(kind);
        RunUntilQuiet(game);
        // Burst a group so that the board and the score are not those of a fresh game.
        for (int i = 0; i < kCellCount && game->rules.score == 0; ++i) {
            const BoardPoint p = game->rules.packing.CellPosition(i);
            game->OnMouseMove(p.x + 16, p.y + 16);
            if (game->rules.HoverGroup.size() < 2) continue;
            game->OnPress(OControl::kLeftButton, p.x + 16, p.y + 16);
            RunUntilQuiet(game);
        }
        ASSERT_GT(game->rules.score, 0);
        game->rules.skill = Expert;
        const std::vector<int> board = Board(game);
        const int score = game->rules.score;
        screenRequest.nextScreen = kScreenHexagons;
        game->closeRequest = true;
        game->OnPress(0, 0, 0);
        for (int t = 0; t < 5000 && screenRequest.closingScreen != game; ++t) {
            Step(game);
            backend->PumpMessages();
        }
        ASSERT_EQ(screenRequest.closingScreen, game);
        EXPECT_EQ(gameKind, kind) << "a game with a score is reopened next time";
        game->Close();
        screenRequest.closingScreen = nullptr;

        AGameDrizzle* again = OpenKind(kind);
        EXPECT_EQ(Board(again), board);
        EXPECT_EQ(again->rules.score, score);
        EXPECT_EQ(again->rules.skill, Expert);
        EXPECT_TRUE(again->rules.inputEnabled);
        EXPECT_EQ(again->skillCaption->text, "Expert");
        again->Close();
    }
}

TEST_F(GameScreenTest, LeavingDuringTheFillStartsANewGameNextTime) {
    auto* game = Open();
    game->rules.skill = Master;
    Step(game);
    ASSERT_TRUE(game->rules.instantFill);
    screenRequest.nextScreen = kScreenHexagons;
    game->closeRequest = true;
    game->OnPress(0, 0, 0);
    Step(game);
    EXPECT_EQ(screenRequest.closingScreen, game);
    EXPECT_TRUE(game->rules.closeAllowed);
    game->Close();
    auto* again = Open();
    EXPECT_TRUE(again->rules.instantFill);
    EXPECT_EQ(again->rules.skill, Master);
    RunUntilQuiet(again);
}

TEST_F(GameScreenTest, ADamagedSaveOpensACleanNewGameWithTheHeaderInRange) {
    // A readable header (speed 7, skill 2, missesLeft 9) and a cell slot past the colour list.
    std::string text = "1\t7\t2\t300\t0\t5\t9\t0\t0\t1\t2\t3\t4\t";
    for (int i = 0; i < kCellCount; ++i) text += i == 100 ? "7\t" : "1\t";
    ASSERT_TRUE(TScoresTable().WriteText(ResolveDataPath(SaveFileName(0)), text));
    auto* game = Open();
    EXPECT_EQ(game->rules.speed, 1);
    EXPECT_EQ(game->rules.skill, Master);
    EXPECT_TRUE(game->rules.instantFill);
    for (const DrizzleBall* b : game->rules.cells) EXPECT_EQ(b, nullptr);
    RunUntilQuiet(game);
    EXPECT_EQ(game->skillCaption->text, "Master");
}

TEST_F(GameScreenTest, AutoSaveOffAlwaysOpensANewNoviceGame) {
    auto* first = Open();
    RunUntilQuiet(first);
    first->rules.skill = Master;
    SaveGame(first->rules, 0, true);
    first->Close();
    autoSave = false;
    auto* game = Open();
    EXPECT_EQ(game->rules.skill, Novice);
    EXPECT_EQ(game->rules.speed, 1);
    EXPECT_TRUE(game->rules.instantFill);
}

// The program ending without asking (a signal, the session's end, a lost display) while a
// turn is under way: the turn is played on unseen to the board the window would have reached,
// and that board is saved as leaving through the menu saves it.
TEST_F(GameScreenTest, EndOfSessionMidTurnSavesTheBoardTheTurnWouldReachInEveryPacking) {
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        gameKind = std::int8_t(kind);
        // A quiet board to start both runs from.
        AGameDrizzle* first = OpenKind(kind);
        RunUntilQuiet(first);
        ASSERT_TRUE(SaveGame(first->rules, kind, true));
        first->Close();
        std::string start;
        const std::string path = ResolveDataPath(SaveFileName(kind));
        ASSERT_TRUE(TScoresTable().ReadText(path, start));

        // Clicks the first group of two or more; its cell.
        auto clickGroup = [](AGameDrizzle* game) {
            for (int i = 0; i < kCellCount; ++i) {
                const BoardPoint p = game->rules.packing.CellPosition(i);
                game->OnMouseMove(p.x + 16, p.y + 16);
                if (game->rules.HoverGroup.size() < 2) continue;
                game->OnPress(OControl::kLeftButton, p.x + 16, p.y + 16);
                return i;
            }
            return -1;
        };

        // The turn played out in the window.
        // Both runs draw the same numbers (Bubbles' hops, the explosions).
        SeedRandomGenerators(7);
        AGameDrizzle* played = OpenKind(kind);
        ASSERT_TRUE(played->rules.inputEnabled);
        const int cell = clickGroup(played);
        ASSERT_GE(cell, 0);
        RunUntilQuiet(played);
        const std::vector<int> expected = Board(played);
        const int expectedScore = played->rules.score;
        const int expectedMisses = played->rules.missesLeft;
        ASSERT_GT(expectedScore, 0);
        played->Close();

        // The same turn, caught a few passes after the click.
        ASSERT_TRUE(TScoresTable().WriteText(path, start));
        SeedRandomGenerators(7);
        AGameDrizzle* caught = OpenKind(kind);
        ASSERT_EQ(clickGroup(caught), cell);
        for (int t = 0; t < 6; ++t) Step(caught);
        ASSERT_FALSE(caught->rules.inputEnabled) << "the turn is still under way";
        backend->PumpMessages();
        const std::size_t presents = backend->presents.size();
        caught->OnEndSession();
        EXPECT_FALSE(caught->rules.AnyMoving());
        EXPECT_EQ(backend->PumpMessages(), 0) << "nothing posted to the window";
        EXPECT_EQ(backend->presents.size(), presents) << "nothing drawn";
        caught->Close();

        std::string saved;
        ASSERT_TRUE(TScoresTable().ReadText(path, saved));
        EXPECT_EQ(saved.substr(0, 2), "1\t") << "a game in progress";
        AGameDrizzle* again = OpenKind(kind);
        EXPECT_EQ(Board(again), expected);
        EXPECT_EQ(again->rules.score, expectedScore);
        EXPECT_EQ(again->rules.missesLeft, expectedMisses);
        EXPECT_TRUE(again->rules.inputEnabled);
        EXPECT_EQ(gameKind, kind) << "a game with a score is reopened next time";
        again->Close();
    }
}

// The other states a game can be in when the program ends without asking.
TEST_F(GameScreenTest, EndOfSessionInTheFillTheFinaleOrWithoutAutosave) {
    struct Case {
        const char* name;
        bool fill;      // caught in its first fill
        bool finale;    // the end of the game announced
        bool autoSave;
        const char* saved;  // the save's first value, or "" for no save
    };
    const Case cases[] = {
        {"first fill: left as the menu leaves it", true, false, true, "0"},
        {"finale: kept as over, its next start a new game", false, true, true, "0"},
        {"autosave off: not saved", false, false, false, ""},
        {"quiet board: saved in progress", false, false, true, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ResolveDataPath(SaveFileName(0));
        std::remove(path.c_str());
        autoSave = true;
        AGameDrizzle* game = Open();
        Step(game);
        if (!c.fill) RunUntilQuiet(game);
        ASSERT_EQ(game->rules.instantFill, c.fill);
        if (c.finale) {
            game->rules.score = 350;
            game->rules.endPosted = true;
        }
        autoSave = c.autoSave;
        game->OnEndSession();
        game->OnEndSession();  // once only: a second call finds it kept
        game->Close();
        std::string text;
        TScoresTable().ReadText(path, text);
        EXPECT_EQ(text.substr(0, std::string(c.saved).size()), c.saved);
        if (std::string(c.saved).empty()) {
            EXPECT_TRUE(text.empty()) << text;
        }
        if (c.finale) {
            // In progress, speed, skill, score: the finished game's points are not carried
            // into the next one.
            std::vector<std::string> fields;
            std::stringstream in(text);
            for (std::string f; std::getline(in, f, '\t') && fields.size() < 4;) fields.push_back(f);
            ASSERT_EQ(fields.size(), 4u);
            EXPECT_EQ(fields[3], "0") << "the save is a new game's";
        }
    }
}

}  // namespace

namespace {

// The largest group on the board (the first of equals), by its first cell; -1 for none.
int LargestGroupCell(AGameDrizzle* game) {
    Cells& cells = game->rules.cells;
    int best = -1;
    std::size_t bestSize = 0;
    std::vector<int> group;
    for (int i = 0; i < kCellCount; ++i) {
        DrizzleBall* b = cells[std::size_t(i)];
        if (!b || b->visited) continue;
        group.clear();
        game->rules.packing.FloodMark(cells, i % kBoardWidth, i / kBoardWidth, b->colour, group);
        if (group.size() > bestSize) {
            bestSize = group.size();
            best = *std::min_element(group.begin(), group.end());
        }
    }
    for (DrizzleBall* b : cells)
        if (b) b->visited = false;
    return best;
}

struct PlayedTurn {
    int cell;
    std::vector<int> board;
    int score, missesLeft, coloursInPlay;
    bool operator==(const PlayedTurn&) const = default;
};

}  // namespace

// A game is its seed, skill and packing and the cells clicked: played by the real frame clock
// at one speed with nothing else going on, or at every speed with explosions on, paused in
// the middle of turns, zoomed and resized, with mouse and keyboard, it reaches the same board
// and score after every click, and both are the game the headless rules play for that seed.
TEST_F(GameScreenTest, ASeededGameIsTheSameAtEverySpeedPausedAndZoomed) {
    InstallFragments();
    constexpr std::uint32_t kSeed = 424242;
    constexpr int kClicks = 14;
    for (int kind : {0, 1, 2}) {
        auto play = [&](bool varied) {
            effectsOn = varied;
            SeedRandomGenerators(varied ? 1 : 2);
            AGameDrizzle* game = OpenKind(kind);
            game->nextSeed = kSeed;
            game->NewGame();
            EXPECT_EQ(game->gameSeed, kSeed);
            std::uint32_t step = 16;
            auto pass = [&] {
                now += step;
                backend->SetTime(now);
                FrameClock::Pass();
            };
            auto settle = [&] {
                for (int t = 0; t < 200000 && !game->rules.inputEnabled && !game->rules.endPosted;
                     ++t)
                    pass();
            };
            std::vector<PlayedTurn> turns;
            settle();
            for (int k = 0; k < kClicks && game->rules.inputEnabled; ++k) {
                const int cell = LargestGroupCell(game);
                if (cell < 0) break;
                if (varied) {
                    game->rules.speed = k % 5;
                    step = std::uint32_t(3 + 13 * (k % 4));
                    if (k == 4) game->SetClientSize(1200, 900);
                    if (k == 9) game->SetClientSize(512, 384);
                }
                if (k % 2 == 0) {
                    const BoardPoint p = game->rules.packing.CellPosition(cell);
                    game->OnMouseMove(p.x + 16, p.y + 16);
                    game->OnPress(OControl::kLeftButton, p.x + 16, p.y + 16);
                } else {
                    game->ShowCursorAt(cell);
                    game->OnPress(platform::VK_SPACE, 0, 0);
                }
                EXPECT_FALSE(game->rules.inputEnabled) << "the click took, click " << k;
                if (varied && k % 3 == 1) {
                    // Paused with P in the middle of the turn, long enough for many passes.
                    for (int t = 0; t < 7; ++t) pass();
                    game->OnPress('P', 0, 0);
                    EXPECT_TRUE(game->paused);
                    for (int t = 0; t < 100; ++t) pass();
                    game->OnPress('P', 0, 0);
                    EXPECT_FALSE(game->paused);
                }
                settle();
                turns.push_back({cell, Board(game), game->rules.score, game->rules.missesLeft,
                                 game->rules.coloursInPlay});
                backend->PumpMessages();
            }
            game->Close();
            return turns;
        };
        const std::vector<PlayedTurn> steady = play(false);
        const std::vector<PlayedTurn> varied = play(true);
        ASSERT_GE(steady.size(), 8u) << kind;
        EXPECT_TRUE(steady == varied) << "packing " << kind;

        HeadlessGame headless(PackingKind(kind), Novice, kSeed);
        headless.rules.NewGame();
        headless.RunUntilQuiet(1000000);
        for (std::size_t k = 0; k < steady.size(); ++k) {
            const int cell = steady[k].cell;
            ASSERT_GT(headless.ClickCell(cell % kBoardWidth, cell / kBoardWidth), 0) << k;
            headless.RunUntilQuiet(1000000);
            std::vector<int> board;
            for (const DrizzleBall* b : headless.rules.cells) board.push_back(b ? b->colour : -1);
            EXPECT_EQ(board, steady[k].board) << "packing " << kind << " click " << k;
            EXPECT_EQ(headless.rules.score, steady[k].score) << "packing " << kind << " click " << k;
        }
    }
}

namespace {

// A cell whose group is a single ball (a click on it is a miss); the largest group's when
// there is none.
int LoneBallCell(AGameDrizzle* game) {
    Cells& cells = game->rules.cells;
    std::vector<int> group;
    int found = -1;
    for (int i = 0; i < kCellCount && found < 0; ++i) {
        DrizzleBall* b = cells[std::size_t(i)];
        if (!b) continue;
        group.clear();
        game->rules.packing.FloodMark(cells, i % kBoardWidth, i / kBoardWidth, b->colour, group);
        for (int c : group) cells[std::size_t(c)]->visited = false;
        if (group.size() == 1) found = i;
    }
    return found >= 0 ? found : LargestGroupCell(game);
}

// Plays a game screen through the real frame clock as a player would: the mouse and the
// keyboard in turn, the speed and the clock's pace changing at every click, a pause with P in
// the middle of some turns, the window resized twice. The first `good` clicks burst the largest
// group, the rest lone balls, so that the game is lost after some misses.
class PlayedGame {
public:
    PlayedGame(AGameDrizzle* game, std::uint32_t& now, platform::HeadlessBackend* backend)
        : game_(game), now_(now), backend_(backend) {}
    void Pass() {
        now_ += step_;
        backend_->SetTime(now_);
        FrameClock::Pass();
    }
    void Settle() {
        for (int t = 0; t < 400000 && !game_->rules.inputEnabled && !game_->rules.endPosted; ++t)
            Pass();
    }
    // Plays `clicks` clicks (fewer when the game ends); the first `good` of them well.
    void Play(int clicks, int good) {
        Settle();
        for (int k = 0; k < clicks && game_->rules.inputEnabled && !game_->rules.endPosted; ++k) {
            const int cell = played_ < good ? LargestGroupCell(game_) : LoneBallCell(game_);
            ASSERT_GE(cell, 0);
            game_->rules.speed = played_ % 5;
            step_ = std::uint32_t(3 + 13 * (played_ % 4));
            if (played_ == 3) game_->SetClientSize(1200, 900);
            if (played_ == 7) game_->SetClientSize(512, 384);
            if (played_ % 2 == 0) {
                const BoardPoint p = game_->rules.packing.CellPosition(cell);
                game_->OnMouseMove(p.x + 16, p.y + 16);
                game_->OnPress(OControl::kLeftButton, p.x + 16, p.y + 16);
            } else {
                game_->ShowCursorAt(cell);
                game_->OnPress(platform::VK_SPACE, 0, 0);
            }
            ASSERT_FALSE(game_->rules.inputEnabled) << "the click took, click " << played_;
            if (played_ % 3 == 1) {
                for (int t = 0; t < 7; ++t) Pass();
                game_->OnPress('P', 0, 0);
                for (int t = 0; t < 100; ++t) Pass();
                game_->OnPress('P', 0, 0);
            }
            ++played_;
            Settle();
            backend_->PumpMessages();
        }
    }
    int played() const { return played_; }
    // Leaves the game for another screen as the menu does: it saves once the board is quiet
    // and hands itself over. True when it did.
    bool LeaveForAnotherScreen() {
        screenRequest.nextScreen = kScreenHexagons;
        game_->closeRequest = true;
        game_->OnPress(0, 0, 0);
        for (int t = 0; t < 5000 && screenRequest.closingScreen != game_; ++t) {
            Pass();
            backend_->PumpMessages();
        }
        return screenRequest.closingScreen == game_;
    }

private:
    AGameDrizzle* game_;
    std::uint32_t& now_;
    platform::HeadlessBackend* backend_;
    std::uint32_t step_ = 16;
    int played_ = 0;
};

}  // namespace

// The board a headless game reaches on `tick`, from the replay's seed and clicks (no restores).
std::vector<int> HeadlessBoardAt(const Replay& replay, std::uint64_t tick) {
    HeadlessGame game(replay.packing, replay.skill, replay.seed);
    game.rules.NewGame();
    for (const ReplayClick& click : replay.clicks) {
        while (game.ticks < click.tick) game.Tick();
        game.rules.HoverCell(click.cell);
        game.rules.Click();
    }
    while (game.ticks < tick) game.Tick();
    std::vector<int> board;
    for (const DrizzleBall* b : game.rules.cells) board.push_back(b ? b->colour : -1);
    return board;
}

// A game played by mouse and keyboard at changing speeds, paused and resized is recorded as it
// is played: its replay file, checked on the headless rules, reaches the board, the score
// and the end the window reached, in every packing.
TEST_F(GameScreenTest, AWindowGameIsRecordedAndItsReplayChecksInEveryPacking) {
    InstallFragments();
    effectsOn = true;
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        AGameDrizzle* game = OpenKind(kind);
        game->rules.skill = Master;
        game->nextSeed = 5150 + std::uint32_t(kind);
        game->NewGame();
        PlayedGame player(game, now, backend);
        player.Play(40, 10);
        ASSERT_TRUE(game->rules.endPosted) << "lost after " << player.played() << " clicks";
        ASSERT_TRUE(game->replay);
        const Replay& replay = *game->replay;
        EXPECT_EQ(replay.seed, 5150 + std::uint32_t(kind));
        EXPECT_EQ(replay.skill, Master);
        EXPECT_EQ(int(replay.clicks.size()), player.played());
        ASSERT_TRUE(replay.end);
        EXPECT_EQ(replay.end->score, game->rules.score);
        EXPECT_EQ(replay.end->outcome, ReplayOutcome::Lost);

        const std::string path = ResolveDataPath("played.bdzr");
        ASSERT_TRUE(SaveReplayFile(path, replay));
        std::string reason;
        const std::optional<Replay> back = LoadReplayFile(path, reason);
        ASSERT_TRUE(back) << reason;
        const ReplayCheck check = CheckReplay(*back);
        EXPECT_TRUE(check.played) << check.failure;
        EXPECT_TRUE(check.matchesEnd);
        EXPECT_EQ(check.score, game->rules.score);
        // The window went on ticking after the end (the overflowing batch still lands): the
        // headless rules, given the recorded clicks, reach its board on its tick.
        EXPECT_EQ(HeadlessBoardAt(*back, game->gameTicks), Board(game));
        game->Close();
    }
}

// Left in the middle of a game, restored and played to its end: one replay of the whole game,
// its restore recorded, that checks on the headless rules.
TEST_F(GameScreenTest, ASavedRestoredAndFinishedGameIsOneReplayThatChecks) {
    InstallFragments();
    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        gameKind = std::int8_t(kind);
        AGameDrizzle* game = OpenKind(kind);
        game->rules.skill = Master;
        game->NewGame();
        PlayedGame before(game, now, backend);
        before.Play(4, 4);
        ASSERT_FALSE(game->rules.endPosted);
        const std::vector<int> board = Board(game);
        ASSERT_TRUE(before.LeaveForAnotherScreen());
        const std::uint64_t savedOn = game->gameTicks;
        game->Close();
        screenRequest.closingScreen = nullptr;
        ASSERT_TRUE(platform::FileExists(ResolveDataPath(SaveReplayFileName(kind))));

        AGameDrizzle* again = OpenKind(kind);
        ASSERT_EQ(Board(again), board);
        ASSERT_TRUE(again->replay) << "the replay beside the save continues";
        EXPECT_EQ(again->gameTicks, savedOn);
        ASSERT_EQ(again->replay->restores.size(), 1u);
        EXPECT_EQ(again->replay->restores[0].seed, again->gameSeed);
        PlayedGame after(again, now, backend);
        after.Play(40, 2);
        ASSERT_TRUE(again->rules.endPosted);
        ASSERT_TRUE(again->replay && again->replay->end);
        EXPECT_EQ(int(again->replay->clicks.size()), before.played() + after.played());
        const ReplayCheck check = CheckReplay(*again->replay);
        EXPECT_TRUE(check.matchesEnd) << check.failure;
        EXPECT_EQ(check.score, again->rules.score);
        again->Close();
    }
}

// A daily board left with a save is still that day's board when it is restored, the same day
// or the next (begun before midnight), and its end is kept as that day's result; later it
// plays on as an ordinary game.
TEST_F(GameScreenTest, ADailyBoardStaysTheDaysBoardAcrossASave) {
    InstallFragments();
    const DailyDate day{2026, 12, 17};
    const struct {
        const char* resumed;
        std::optional<DailyDate> daily;
    } cases[] = {
        {"2026-12-17", day},
        {"2026-12-18", day},
        {"2026-12-19", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resumed);
        std::remove(ResolveDataPath(kDailyFileName).c_str());
        setenv("BDZ_DAILY_DATE", "2026-12-17", 1);
        gameKind = 0;
        PendingDaily() = true;
        AGameDrizzle* game = OpenKind(0);
        ASSERT_TRUE(game->dailyDate);
        PlayedGame before(game, now, backend);
        before.Play(3, 3);
        ASSERT_FALSE(game->rules.endPosted);
        ASSERT_TRUE(before.LeaveForAnotherScreen());
        game->Close();
        screenRequest.closingScreen = nullptr;

        setenv("BDZ_DAILY_DATE", c.resumed, 1);
        AGameDrizzle* again = OpenKind(0);
        ASSERT_TRUE(again->replay) << "the replay beside the save continues";
        EXPECT_EQ(again->dailyDate, c.daily);
        PlayedGame after(again, now, backend);
        after.Play(60, 0);
        ASSERT_TRUE(again->rules.endPosted);
        const int category = again->rules.skill + 1;
        EXPECT_EQ(DailyBest(day, category), c.daily ? std::optional(again->rules.score) : std::nullopt);
        again->Close();
    }
    unsetenv("BDZ_DAILY_DATE");
}

// A save whose replay is missing, damaged or another save's plays on as a normal game, only
// unrecorded; a new game is recorded again.
TEST_F(GameScreenTest, ASaveWithoutItsOwnReplayPlaysOnUnrecorded) {
    InstallFragments();
    const std::string replayPath = ResolveDataPath(SaveReplayFileName(0));
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"the replay of another save",
         [&] {
             std::string reason;
             std::optional<Replay> kept = LoadReplayFile(replayPath, reason);
             ASSERT_TRUE(kept && kept->save) << reason;
             kept->save->digest ^= 1;
             ASSERT_TRUE(SaveReplayFile(replayPath, *kept));
         }},
        {"a damaged replay",
         [&] {
             std::ofstream(replayPath, std::ios::binary | std::ios::trunc) << "BDZR\x02garbage";
         }},
        {"no replay", [&] { std::remove(replayPath.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gameKind = 0;
        AGameDrizzle* game = OpenKind(0);
        game->NewGame();
        PlayedGame before(game, now, backend);
        before.Play(3, 3);
        ASSERT_TRUE(before.LeaveForAnotherScreen());
        const std::vector<int> board = Board(game);
        game->Close();
        screenRequest.closingScreen = nullptr;
        c.spoil();

        AGameDrizzle* again = OpenKind(0);
        EXPECT_EQ(Board(again), board) << "the game itself is restored";
        EXPECT_FALSE(again->replay);
        PlayedGame after(again, now, backend);
        after.Play(2, 2);
        EXPECT_EQ(after.played(), 2) << "and plays on";
        EXPECT_FALSE(again->replay);
        again->NewGame();
        EXPECT_TRUE(again->replay) << "a new game is recorded";
        again->Close();
    }
}

// A watched replay plays as it was played, its restore included, whatever the player does: a
// click and Space on the board burst nothing, the speed keys and P change only the pace. It
// ends on the recorded tick with the recorded score, and nothing is saved.
TEST_F(GameScreenTest, AWatchedReplayEndsOnItsRecordedEndWhateverThePlayerDoes) {
    InstallFragments();
    gameKind = 0;
    AGameDrizzle* game = OpenKind(0);
    game->rules.skill = Master;
    game->NewGame();
    PlayedGame before(game, now, backend);
    before.Play(3, 3);
    screenRequest.nextScreen = kScreenHexagons;
    game->closeRequest = true;
    game->OnPress(0, 0, 0);
    for (int t = 0; t < 5000 && screenRequest.closingScreen != game; ++t) {
        before.Pass();
        backend->PumpMessages();
    }
    game->Close();
    screenRequest.closingScreen = nullptr;
    AGameDrizzle* again = OpenKind(0);
    PlayedGame after(again, now, backend);
    after.Play(40, 3);
    ASSERT_TRUE(again->replay && again->replay->end);
    const Replay recorded = *again->replay;
    ASSERT_EQ(recorded.restores.size(), 1u);
    again->Close();
    const std::string savePath = ResolveDataPath(SaveFileName(0));
    std::remove(savePath.c_str());

    PendingWatch() = WatchRequest{recorded, kScreenMainMenu, 2};
    AGameDrizzle* watch = OpenKind(0);
    ASSERT_TRUE(watch->Watching());
    EXPECT_FALSE(PendingWatch());
    PlayedGame pace(watch, now, backend);
    for (int t = 0; t < 400000 && !watch->rules.endPosted; ++t) {
        if (t % 50 == 0) {
            // The player's input does nothing to the game.
            const BoardPoint p = watch->rules.packing.CellPosition(LargestGroupCell(watch));
            watch->OnMouseMove(p.x + 16, p.y + 16);
            watch->OnPress(OControl::kLeftButton, p.x + 16, p.y + 16);
            watch->OnPress(platform::VK_SPACE, 0, 0);
            watch->OnPress('1' + (t / 50) % 5, 0, 0);
        }
        if (t == 120) watch->OnPress('P', 0, 0);
        if (t == 200) watch->OnPress('P', 0, 0);
        pace.Pass();
    }
    ASSERT_TRUE(watch->rules.endPosted);
    EXPECT_EQ(watch->rules.score, recorded.end->score);
    EXPECT_EQ(watch->watchedEndTick, recorded.end->tick);
    EXPECT_FALSE(watch->replay) << "a watched game is not recorded again";
    EXPECT_FALSE(platform::FileExists(savePath));
    // The result's OK or Cancel: back where the watch came from, the game kind given back.
    watch->NewGame();
    EXPECT_EQ(screenRequest.closingScreen, watch);
    EXPECT_EQ(screenRequest.nextScreen, kScreenMainMenu);
    EXPECT_EQ(gameKind, 2);
    EXPECT_FALSE(platform::FileExists(savePath)) << "nothing saved on the way out";
    watch->Close();
    screenRequest.closingScreen = nullptr;
}

// Today's board from the menu's choice: the game takes the day's seed for its packing and
// skill (the headless game of that seed fills the same board), is recorded, and its end is
// kept as the day's best of its category.
TEST_F(GameScreenTest, TodaysBoardIsTheDaysSeedAndItsEndIsKeptAsTheDaysResult) {
    InstallFragments();
    setenv("BDZ_DAILY_DATE", "2026-12-17", 1);
    const DailyDate day{2026, 12, 17};
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        PendingDaily() = true;
        AGameDrizzle* game = OpenKind(kind);
        EXPECT_FALSE(PendingDaily());
        ASSERT_TRUE(game->dailyDate);
        const std::uint32_t seed = DailySeed(day, PackingKind(kind), game->rules.skill);
        EXPECT_EQ(game->gameSeed, seed);
        ASSERT_TRUE(game->replay);
        EXPECT_EQ(game->replay->seed, seed);
        PlayedGame player(game, now, backend);
        player.Settle();
        HeadlessGame headless(PackingKind(kind), game->rules.skill, seed);
        headless.rules.NewGame();
        headless.RunUntilQuiet(1000000);
        std::vector<int> board;
        for (const DrizzleBall* b : headless.rules.cells) board.push_back(b ? b->colour : -1);
        EXPECT_EQ(Board(game), board);
        player.Play(60, 0);
        ASSERT_TRUE(game->rules.endPosted);
        const int category = kind * 10 + game->rules.skill + 1;
        EXPECT_EQ(DailyBest(day, category), game->rules.score);
        // The day's best keeps its whole replay, end included, to be sent later.
        std::string reason;
        const std::optional<Replay> kept =
            LoadReplayFile(ResolveDataPath(DailyReplayFileName(category)), reason);
        ASSERT_TRUE(kept) << reason;
        ASSERT_TRUE(kept->end);
        EXPECT_EQ(*kept, *game->replay);
        EXPECT_EQ(kept->end->score, game->rules.score);
        game->NewGame();
        EXPECT_FALSE(game->dailyDate) << "the next game is a normal one";
        game->Close();
    }
    unsetenv("BDZ_DAILY_DATE");
}
