// Keyboard play on the game screen: the board cursor's moves in every packing, Space bursting
// exactly what a click bursts, the shortcuts, and the pause the player chooses with P.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/button.h"
#include "dialogs/dialog_parts.h"
#include "dialogs/exit_window.h"
#include "graphics/string_b.h"
#include "persistence/settings.h"
#include "platform/key_flags.h"
#include "platform/messages.h"
#include "screen/drizzle_ball.h"
#include "screen/game_drizzle.h"
#include "screen/screen_switch.h"
#include "tests/graphics/effects_fixture.h"

namespace {

using platform::VK_DOWN;
using platform::VK_LEFT;
using platform::VK_RIGHT;
using platform::VK_SPACE;
using platform::VK_UP;

// The dialogs a game screen would have opened, recorded instead.
struct DialogLog {
    virtual ~DialogLog() = default;
    std::vector<std::string> opened;
};

template <class Game>
class Recorded : public Game, public DialogLog {
public:
    using Game::Game;
    void OpenOptions() override { opened.push_back("options"); }
    void OpenHelp() override { opened.push_back("help"); }
    void OpenTop10() override { opened.push_back("top10"); }
    void OpenRestartConfirmation() override { opened.push_back("restart"); }
    void OpenMenu() override { opened.push_back("menu"); }
    void OpenQuitConfirmation(const std::string& a, const std::string& b) override {
        opened.push_back(a + " " + b);
    }
    void OpenResult() override { opened.push_back("result"); }
};

std::vector<std::string>& Opened(AGameDrizzle* game) {
    return dynamic_cast<DialogLog&>(*game).opened;
}

class KeyboardPlayTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        InstallLetters();
        AlphabetClips[1] = LoadTemplate(new ABallStr, ColouredFrames(10, 22, 30, 10), true);
        KeyboardClips[0] = LoadTemplate(new OClip, ColouredFrames(1, 40, 40, 0), true);
        for (std::size_t i = 0; i < ButtonPrototypes.size(); ++i) {
            ButtonPrototypes[i] = new OButton("", "missing.clp", 0, 1, 4, false);
            ButtonPrototypes[i]->SetKeep(true);
        }
        soundOn = false;
        autoSave = false;
        gameKind = 0;
        screenRequest.nextScreen = kScreenEnd;
        screenRequest.closingScreen = nullptr;
        backend->SetScreenSize(1024, 768);
    }
    void TearDown() override {
        backend->SetKeyDown(platform::VK_CONTROL, false);
        while (!LiveWindows().empty()) LiveWindows().back()->Close();
        for (auto& b : ButtonPrototypes) ReleaseTemplate(b), b = nullptr;
        ReleaseTemplate(AlphabetClips[1]);
        AlphabetClips[1] = nullptr;
        ReleaseTemplate(KeyboardClips[0]);
        KeyboardClips[0] = nullptr;
        screenRequest.closingScreen = nullptr;
        autoSave = true;
        EffectsTest::TearDown();
    }
    AGameDrizzle* OpenKind(int kind) {
        gameKind = kind;
        if (kind == 1) return OpenWindow<Recorded<AGameDrizzleHexagons>>(800, 600, 0xFFCCCC);
        if (kind == 2) return OpenWindow<Recorded<AGameDrizzleBubbles>>(800, 600, 0xFFCCCC);
        return OpenWindow<Recorded<AGameDrizzle>>(800, 600, 0xFFCCCC);
    }
    void RunUntilQuiet(AGameDrizzle* game) {
        for (int t = 0; t < 20000 && !game->rules.inputEnabled && !game->rules.endPosted; ++t)
            Step(game);
        ASSERT_TRUE(game->rules.inputEnabled || game->rules.endPosted);
    }
    void Step(AGameDrizzle* game) {
        now += 1000;
        backend->SetTime(now);
        game->Tick(now);
    }
    // A quiet board of one pattern in every packing: colour blocks, and a lone colour-4 ball
    // at cell 40 (a group of one).
    static void LayFixedBoard(AGameDrizzle* game) {
        for (int i = 0; i < kCellCount; ++i) {
            if (DrizzleBall* b = game->rules.cells[std::size_t(i)]) {
                game->DestroyBall(b);
                game->rules.cells[std::size_t(i)] = nullptr;
            }
        }
        for (int i = 0; i < kCellCount; ++i) {
            const int column = i % kBoardWidth, row = i / kBoardWidth;
            const int colour = i == 40 ? 4 : ((column / 3) + (row / 2)) % 4;
            game->rules.PlaceBall(i, colour);
        }
        game->rules.HoverGroup.clear();
        game->rules.hoveredCell = -1;
        game->rules.score = 100;
        game->rules.missesLeft = 2;
        game->rules.missReload = 3;
    }
    static std::vector<int> Board(const AGameDrizzle* game) {
        std::vector<int> colours;
        for (const DrizzleBall* b : game->rules.cells) colours.push_back(b ? b->colour : -1);
        return colours;
    }
    std::uint32_t now = 1000;
};

TEST_F(KeyboardPlayTest, ArrowsMoveTheCursorByCellIndexAndStopAtTheEdgesInEveryPacking) {
    struct Case {
        int start;
        int key;
        int end;
    };
    const Case cases[] = {
        {144, VK_LEFT, 143},   {144, VK_RIGHT, 145}, {144, VK_UP, 127}, {144, VK_DOWN, 161},
        {0, VK_LEFT, 0},       {0, VK_UP, 0},        {0, VK_RIGHT, 1},  {0, VK_DOWN, 17},
        {16, VK_RIGHT, 16},    {16, VK_UP, 16},      {16, VK_LEFT, 15}, {17, VK_LEFT, 17},
        {33, VK_RIGHT, 33},    {272, VK_DOWN, 272},  {272, VK_LEFT, 272},
        {288, VK_DOWN, 288},   {288, VK_RIGHT, 288}, {288, VK_UP, 271}, {280, VK_DOWN, 280},
        {8, VK_UP, 8},         {152, VK_DOWN, 169},  {169, VK_UP, 152},
    };
    for (int kind = 0; kind < 3; ++kind) {
        auto* game = OpenKind(kind);
        ASSERT_NE(game, nullptr);
        RunUntilQuiet(game);
        for (const Case& c : cases) {
            SCOPED_TRACE("packing " + std::to_string(kind) + " from " + std::to_string(c.start) +
                         " key " + std::to_string(c.key));
            game->ShowCursorAt(c.start);
            game->OnPress(c.key, 0, 0);
            EXPECT_EQ(game->cursor.cell, c.end);
            // The ring stands centred on the cell of this packing.
            const BoardPoint p = game->rules.packing.CellPosition(c.end);
            ASSERT_TRUE(OGraph::IsLive(game->cursorRing));
            EXPECT_TRUE(game->cursorRing->visible);
            EXPECT_EQ(game->cursorRing->windowPos.x, p.x - 4);
            EXPECT_EQ(game->cursorRing->windowPos.y, p.y - 4);
            // The cursor's group is the highlighted one, as the pointer's would be.
            std::vector<int> expected;
            if (game->rules.cells[std::size_t(c.end)]) {
                const BoardPoint centre{p.x + 16, p.y + 16};
                game->rules.PointerMoved(centre.x, centre.y);
                expected = game->rules.HoverGroup;
                game->rules.HoverCell(c.end);
            }
            EXPECT_EQ(game->rules.HoverGroup, expected);
        }
        // Up then Down returns to the start everywhere but the edges.
        for (int cell = kBoardWidth; cell < kCellCount - kBoardWidth; ++cell) {
            game->ShowCursorAt(cell);
            game->OnPress(VK_UP, 0, 0);
            game->OnPress(VK_DOWN, 0, 0);
            ASSERT_EQ(game->cursor.cell, cell);
        }
        game->Close();
    }
}

TEST_F(KeyboardPlayTest, FirstArrowShowsTheMiddleCellAndThePointerOverTheBoardHidesIt) {
    auto* game = OpenKind(0);
    RunUntilQuiet(game);
    EXPECT_FALSE(game->cursor.shown);
    EXPECT_FALSE(game->cursorRing->visible);
    game->OnPress(VK_RIGHT, 0, 0);
    EXPECT_TRUE(game->cursor.shown);
    EXPECT_EQ(game->cursor.cell, 8 + 8 * 17) << "shown, not moved";
    EXPECT_TRUE(game->cursorRing->visible);
    EXPECT_EQ(game->rules.hoveredCell, 8 + 8 * 17);
    game->OnPress(VK_RIGHT, 0, 0);
    EXPECT_EQ(game->cursor.cell, 9 + 8 * 17);

    // Over the panel the pointer leaves the cursor and its highlight alone.
    const std::vector<int> cursorGroup = game->rules.HoverGroup;
    game->OnMouseMove(700, 500);
    EXPECT_TRUE(game->cursor.shown);
    EXPECT_EQ(game->rules.HoverGroup, cursorGroup);
    // Over the board it takes the highlight and hides the ring.
    const BoardPoint p = game->rules.packing.CellPosition(0);
    game->OnMouseMove(p.x + 16, p.y + 16);
    EXPECT_FALSE(game->cursor.shown);
    EXPECT_FALSE(game->cursorRing->visible);
    EXPECT_EQ(game->rules.hoveredCell, 0);
    // The next arrow shows the cursor again where it was.
    game->OnPress(VK_DOWN, 0, 0);
    EXPECT_TRUE(game->cursor.shown);
    EXPECT_EQ(game->cursor.cell, 9 + 8 * 17);
    EXPECT_EQ(game->rules.hoveredCell, 9 + 8 * 17);
}

TEST_F(KeyboardPlayTest, SpaceBurstsExactlyWhatAClickOnThatBallBurstsInEveryPacking) {
    for (int kind = 0; kind < 3; ++kind) {
        // A group of several balls, and the lone ball whose burst is a miss.
        for (int cell : {150, 40}) {
            SCOPED_TRACE("packing " + std::to_string(kind) + " cell " + std::to_string(cell));
            struct Outcome {
                std::size_t group;
                int score, missesLeft, missReload;
                std::vector<int> board;
            };
            auto play = [&](bool byKeyboard) {
                auto* game = OpenKind(kind);
                RunUntilQuiet(game);
                LayFixedBoard(game);
                // The same draws for both plays: the game's own generators, which nothing else
                // draws from.
                SeedGameGenerators(99, game->gameRandom15, game->gameRandom31);
                const BoardPoint p = game->rules.packing.CellPosition(cell);
                std::size_t group = 0;
                if (byKeyboard) {
                    game->ShowCursorAt(cell);
                    group = game->rules.HoverGroup.size();
                    game->OnPress(VK_SPACE, 0, 0);
                } else {
                    game->OnMouseMove(p.x + 16, p.y + 16);
                    group = game->rules.HoverGroup.size();
                    game->OnPress(OControl::kLeftButton, p.x + 16, p.y + 16);
                }
                EXPECT_FALSE(game->rules.inputEnabled) << "input waits for the burst";
                RunUntilQuiet(game);
                Outcome o{group, game->rules.score, game->rules.missesLeft,
                          game->rules.missReload, Board(game)};
                game->Close();
                return o;
            };
            const Outcome click = play(false), space = play(true);
            EXPECT_GT(click.group, 0u);
            EXPECT_EQ(space.group, click.group);
            EXPECT_EQ(space.score, click.score);
            EXPECT_EQ(space.missesLeft, click.missesLeft);
            EXPECT_EQ(space.missReload, click.missReload);
            EXPECT_EQ(space.board, click.board);
            if (cell == 40) {
                EXPECT_EQ(click.group, 1u);
                EXPECT_NE(click.missesLeft, 2) << "a lone ball counts a miss";
            }
        }
    }
}

TEST_F(KeyboardPlayTest, SpaceDoesNothingWhileInputWaitsAndShowsTheCursorFirst) {
    auto* game = OpenKind(0);
    RunUntilQuiet(game);
    const int score = game->rules.score;
    game->OnPress(VK_SPACE, 0, 0);
    EXPECT_TRUE(game->cursor.shown) << "the first Space shows where it would act";
    EXPECT_TRUE(game->rules.inputEnabled) << "and bursts nothing yet";
    game->OnPress(VK_SPACE, 0, 0);
    EXPECT_FALSE(game->rules.inputEnabled);
    const auto queued = game->rules.BurstQueue.size();
    EXPECT_GT(queued, 0u);
    game->OnPress(VK_SPACE, 0, 0);
    EXPECT_EQ(game->rules.BurstQueue.size(), queued) << "input is disabled as after a click";
    EXPECT_EQ(game->rules.score, score);
}

TEST_F(KeyboardPlayTest, AClickAfterKeyboardPlayBurstsTheBallUnderThePointer) {
    auto* game = OpenKind(0);
    RunUntilQuiet(game);
    LayFixedBoard(game);
    game->OnPress(VK_UP, 0, 0);  // the cursor on the middle cell, its group lit
    const BoardPoint p = game->rules.packing.CellPosition(40);
    game->OnPress(OControl::kLeftButton, p.x + 16, p.y + 16);
    EXPECT_FALSE(game->cursor.shown);
    ASSERT_EQ(game->rules.BurstQueue.size(), 1u);
    EXPECT_EQ(game->rules.BurstQueue.front(), 40);
}

// A click bursts only a ball under the pointer on the board: a click on the panel's buttons,
// the frame or the gap around the board bursts nothing, whatever the cursor shows, and costs
// no miss. The pointer's group goes out when the pointer leaves the window or a dialog opens.
TEST_F(KeyboardPlayTest, AClickOffTheBoardBurstsNothingWhateverTheCursorShows) {
    auto* game = OpenKind(0);
    RunUntilQuiet(game);
    LayFixedBoard(game);
    game->ShowCursorAt(40);  // the lone ball: a burst would cost a miss
    ASSERT_FALSE(game->rules.HoverGroup.empty());
    struct Place {
        const char* name;
        int x, y;
    };
    const Place places[] = {{"menu button", 700, 200}, {"new game button", 620, 60},
                            {"options button", 700, 60}, {"top 10 button", 740, 130},
                            {"score box", 680, 300},    {"frame left of the board", 5, 300},
                            {"below the board", 300, 590}};
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        game->OnPress(OControl::kLeftButton, p.x, p.y);
        game->OnRelease(OControl::kLeftButton, p.x, p.y);
        EXPECT_TRUE(game->rules.BurstQueue.empty());
        EXPECT_EQ(game->rules.score, 100);
        EXPECT_EQ(game->rules.missesLeft, 2);
        EXPECT_TRUE(game->rules.inputEnabled);
    }
    // The pointer's own group goes out when the pointer leaves; a dialog puts out any.
    const BoardPoint p = game->rules.packing.CellPosition(0);
    game->OnMouseMove(p.x + 16, p.y + 16);  // over the board: the cursor gives way
    ASSERT_FALSE(game->cursor.shown);
    ASSERT_FALSE(game->rules.HoverGroup.empty());
    game->HandleMessage(game->osWindow, platform::WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(game->rules.HoverGroup.empty()) << "the pointer left the window";
    game->OnMouseMove(p.x + 16, p.y + 16);
    ASSERT_FALSE(game->rules.HoverGroup.empty());
    game->SetDisabled(true);
    EXPECT_TRUE(game->rules.HoverGroup.empty()) << "a dialog opened over the board";
    const platform::Rect r = backend->WindowRect(game->osWindow);
    backend->SetCursorPos(r.left + p.x + 16, r.top + p.y + 16);
    game->SetDisabled(false);
    EXPECT_FALSE(game->rules.HoverGroup.empty()) << "closed, the group under the pointer lights";
}

TEST_F(KeyboardPlayTest, EnablingInputHighlightsTheCursorsGroupWhenTheKeyboardWasUsedLast) {
    auto* game = OpenKind(0);
    RunUntilQuiet(game);
    LayFixedBoard(game);
    game->OnPress(VK_DOWN, 0, 0);
    game->rules.inputEnabled = false;
    game->rules.HoverGroup.clear();
    backend->SetCursorPos(-5000, -5000);  // the pointer far off the board
    game->rules.EnableInput();
    EXPECT_EQ(game->rules.hoveredCell, 8 + 8 * 17);
    EXPECT_FALSE(game->rules.HoverGroup.empty());
}

TEST_F(KeyboardPlayTest, ControlShortcutsActAsThePanelButtons) {
    struct Case {
        int key;
        bool pauses;
        std::string opened;
    };
    const Case cases[] = {
        {'N', true, "restart"}, {'Q', true, "QUIT THE GAME ?"}, {'O', true, "options"},
        {'T', true, "top10"},   {'M', false, "menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        auto* game = OpenKind(0);
        RunUntilQuiet(game);
        game->rules.score = 50;
        backend->SetKeyDown(platform::VK_CONTROL, true);
        game->OnPress(c.key, 0, 0);
        backend->SetKeyDown(platform::VK_CONTROL, false);
        EXPECT_EQ(game->paused, c.pauses);
        backend->PumpMessages();
        EXPECT_EQ(Opened(game), std::vector<std::string>{c.opened});
        // Without Control the letter is no shortcut.
        Opened(game).clear();
        game->paused = false;
        game->OnPress(c.key == 'Q' ? 'N' : c.key, 0, 0);
        backend->PumpMessages();
        EXPECT_TRUE(Opened(game).empty());
        game->Close();
    }
    // Ctrl+N with score 0 starts over at once, as the button does.
    auto* game = OpenKind(0);
    RunUntilQuiet(game);
    game->rules.score = 0;
    backend->SetKeyDown(platform::VK_CONTROL, true);
    game->OnPress('N', 0, 0);
    EXPECT_TRUE(game->rules.instantFill);
    EXPECT_FALSE(game->paused);
}

// A loaded program may read the key message after Control has been released again: the
// message's own word counts.
TEST_F(KeyboardPlayTest, ControlCarriedByTheKeyMessageCountsThoughReleasedSince) {
    auto* game = OpenKind(0);
    RunUntilQuiet(game);
    backend->SetKeyDown(platform::VK_CONTROL, false);
    backend->PostMessage(game->osWindow, platform::WM_KEYDOWN, 'Q', 1 | platform::kKeyWithControl);
    backend->PumpMessages();
    backend->PumpMessages();
    EXPECT_EQ(Opened(game), std::vector<std::string>{"QUIT THE GAME ?"});
    // Without the word and without Control, Q is no shortcut.
    Opened(game).clear();
    game->paused = false;
    backend->PostMessage(game->osWindow, platform::WM_KEYDOWN, 'Q', 1);
    backend->PumpMessages();
    backend->PumpMessages();
    EXPECT_TRUE(Opened(game).empty());
}

// The pause captions stand centred over the board in every packing, clear of the panel, and
// show only while no dialog is over the game (dialogs are centred on the whole window, so
// captions centred on the board would show beside one).
TEST_F(KeyboardPlayTest, PauseCaptionsStandOverTheBoardAndHideUnderADialog) {
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        auto* game = OpenKind(kind);
        RunUntilQuiet(game);
        game->OnPress('P', 0, 0);
        Step(game);
        const DrizzlePacking& board = game->rules.packing;
        const double centre = (board.BoardLeft() + board.BoardRight()) / 2.0;
        for (const AStringBStop* caption : {game->pauseCaption.get(), game->continueCaption.get()}) {
            SCOPED_TRACE(caption->text);
            ASSERT_FALSE(caption->letters.empty());
            double left = 1e9, right = -1e9;
            for (const auto& letter : caption->letters) {
                left = std::min(left, letter->windowPos.x);
                right = std::max(right, letter->windowPos.x + letter->size.x);
            }
            EXPECT_GE(left, board.BoardLeft());
            EXPECT_LE(right, board.BoardRight());
            // Letters stand a pitch apart from the text's start; the last one's width is the
            // letter's own, so the text's middle is its start plus half its pitches.
            const double middle =
                caption->x + AStringB::kPitch * double(caption->text.size()) / 2.0;
            EXPECT_NEAR(middle, centre, 1.0);
        }
        game->SetDisabled(true);
        Step(game);
        EXPECT_TRUE(game->pauseCaption->letters.empty()) << "hidden under the dialog";
        EXPECT_TRUE(game->pauseOverlay->visible) << "the board stays darkened";
        game->SetDisabled(false);
        Step(game);
        EXPECT_FALSE(game->pauseCaption->letters.empty()) << "back once the dialog is gone";
        game->Close();
    }
}

TEST_F(KeyboardPlayTest, PPausesWithThePauseDisplayAndOnlyPF1AndCloseActMeanwhile) {
    auto* game = OpenKind(0);
    RunUntilQuiet(game);
    LayFixedBoard(game);
    game->OnPress('P', 0, 0);
    EXPECT_TRUE(game->paused);
    EXPECT_TRUE(game->keyPaused);
    Step(game);
    EXPECT_TRUE(game->shownPause);
    EXPECT_TRUE(game->pauseOverlay->visible);
    EXPECT_FALSE(game->pauseCaption->letters.empty());
    EXPECT_FALSE(game->continueCaption->letters.empty());

    // Dropped: clicks, Space, arrows, Enter, shortcuts, panel buttons.
    const BoardPoint p = game->rules.packing.CellPosition(40);
    game->OnMouseMove(p.x + 16, p.y + 16);
    game->OnPress(OControl::kLeftButton, p.x + 16, p.y + 16);
    game->OnPress(VK_RIGHT, 0, 0);
    game->OnPress(VK_SPACE, 0, 0);
    game->OnPress(platform::VK_RETURN, 0, 0);
    backend->SetKeyDown(platform::VK_CONTROL, true);
    game->OnPress('O', 0, 0);
    backend->SetKeyDown(platform::VK_CONTROL, false);
    game->OnCommand(game->optionsButton, OControl::kEventPressed);
    game->OnCommand(game->optionsButton, OControl::kEventClicked);
    for (int t = 0; t < 5; ++t) Step(game);
    backend->PumpMessages();
    EXPECT_TRUE(game->rules.inputEnabled);
    EXPECT_TRUE(game->rules.BurstQueue.empty());
    EXPECT_FALSE(game->cursor.shown);
    EXPECT_FALSE(backend->FindWindow(game->osWindow)->minimized);
    EXPECT_TRUE(Opened(game).empty());
    EXPECT_EQ(game->optionsButton->transparency, 0);

    // F1 opens the help; the help closing leaves the game paused.
    game->OnPress(platform::VK_F1, 0, 0);
    EXPECT_EQ(Opened(game), std::vector<std::string>{"help"});
    dialogparts::Unpause(game);
    EXPECT_TRUE(game->paused);
    // So does the window's close: the question's no keeps the pause.
    bool allow = true;
    game->QueryClose(allow);
    backend->PumpMessages();
    EXPECT_EQ(Opened(game).back(), "QUIT THE GAME ?");
    dialogparts::Unpause(game);
    EXPECT_TRUE(game->paused);

    // P again continues.
    game->OnPress('P', 0, 0);
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(game->keyPaused);
    Step(game);
    EXPECT_FALSE(game->pauseOverlay->visible);
    EXPECT_TRUE(game->pauseCaption->letters.empty());
}

TEST_F(KeyboardPlayTest, PDoesNotTakeOverTheDialogsPauseAndDialogsStillUnpause) {
    auto* game = OpenKind(0);
    RunUntilQuiet(game);
    // The options button paused the game for its dialog: P neither adds nor lifts a pause.
    game->OnButton(game->optionsButton, OControl::kEventClicked);
    ASSERT_TRUE(game->paused);
    game->OnPress('P', 0, 0);
    EXPECT_FALSE(game->keyPaused);
    dialogparts::Unpause(game);
    EXPECT_FALSE(game->paused) << "without P a dialog's close unpauses as designed";
}

TEST_F(KeyboardPlayTest, ConfirmingQuitFromAPPauseLeavesTheGame) {
    auto* game = OpenKind(0);
    RunUntilQuiet(game);
    game->OnPress('P', 0, 0);
    ASSERT_TRUE(game->keyPaused);
    auto* exitWindow = OpenWindow<OWndExit>(OWndExit::kWidth, OWndExit::kHeight, 0xFFCCCC, game);
    ASSERT_NE(exitWindow, nullptr);
    exitWindow->OnButton(exitWindow->yesButton, OControl::kEventClicked);
    EXPECT_TRUE(game->rules.quitRequested);
    EXPECT_FALSE(game->keyPaused);
    EXPECT_FALSE(game->paused) << "leaving needs the game's tick";
}

}  // namespace
