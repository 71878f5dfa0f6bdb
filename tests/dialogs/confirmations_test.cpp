// The quit and restart confirmations and the help window over a game: what each answer does
// to the game, Enter as yes after the button delay, and the publisher button that keeps its
// window open.
#include <functional>

#include "dialogs/exit_window.h"
#include "dialogs/help_window.h"
#include "dialogs/restart_window.h"
#include "graphics/string_b.h"
#include "screen/game_drizzle.h"
#include "tests/dialogs/dialogs_fixture.h"

namespace {

class ConfirmationsTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        OpenGame();
        game->rules.score = 80;
    }
    // The quit button of the game: the confirmation comes with the next key press.
    OWndExit* OpenQuit() {
        auto* quit = OpenFrom<OWndExit>(&AGameWindow::quitButton);
        EXPECT_NE(quit, nullptr);
        EXPECT_TRUE(game->paused);
        return quit;
    }
};

// Yes leaves the game (it saves itself and hands itself to the screen switch, which ends the
// program); no lets it go on.
TEST_F(ConfirmationsTest, QuitConfirmationAnswers) {
    struct Case {
        const char* name;
        OButton* OWndExit::*button;
        bool quits;
    };
    for (const Case& c :
         {Case{"yes", &OWndExit::yesButton, true}, Case{"no", &OWndExit::noButton, false}}) {
        SCOPED_TRACE(c.name);
        game->Close();
        screenRequest.closingScreen = nullptr;
        OpenGame();
        game->rules.score = 80;
        auto* quit = OpenQuit();
        EXPECT_EQ(quit->firstCaption->text, "QUIT THE");
        EXPECT_EQ(quit->secondCaption->text, "GAME ?");
        Press(quit, quit->*c.button);
        EXPECT_FALSE(OWindow::IsLive(quit));
        EXPECT_EQ(screenRequest.closingScreen == game, c.quits);
        EXPECT_EQ(screenRequest.nextScreen, kScreenEnd);
        EXPECT_FALSE(game->paused);
        EXPECT_EQ(game->rules.score, 80);
    }
}

// A replay chosen in the Top10 waits for the game to be left; no keeps the game, and the
// replay is not watched at some later switch to its screen. Yes leaves, and it is.
TEST_F(ConfirmationsTest, NoToLeavingForgetsTheReplayWaitingToBeWatched) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        PendingWatch() = WatchRequest{};
        auto* quit = OpenQuit();
        Press(quit, yes ? quit->yesButton : quit->noButton);
        EXPECT_EQ(PendingWatch().has_value(), yes);
        PendingWatch().reset();
        game->Close();
        screenRequest.closingScreen = nullptr;
        OpenGame();
        game->rules.score = 80;
    }
}

// Enter starts yes's delayed action as a click does: nothing before the delay has run out.
TEST_F(ConfirmationsTest, EnterInTheQuitConfirmationActsAsYesAfterTheDelay) {
    auto* quit = OpenQuit();
    Key(quit, platform::VK_RETURN);
    Tick(quit);  // the delay starts with the next tick
    Tick(quit, OKillWindowButton::kButtonDelayMs);
    backend->PumpMessages();
    ASSERT_TRUE(OWindow::IsLive(quit)) << "not before the delay";
    EXPECT_FALSE(game->rules.quitRequested);
    EXPECT_EQ(screenRequest.closingScreen, nullptr);
    EXPECT_EQ(quit->yesButton->transparency, 0) << "no burst: the ball stays";
    Tick(quit, 1);
    backend->PumpMessages();
    EXPECT_FALSE(OWindow::IsLive(quit));
    EXPECT_EQ(screenRequest.closingScreen, game) << "the game is left";
    EXPECT_FALSE(game->paused);
}

// No without a skill change waiting only lets the game go on.
TEST_F(ConfirmationsTest, RestartNoWithoutPendingChangeOnlyUnpauses) {
    game->rules.skill = Expert;
    const auto before = game->rules.cells;
    auto* restart = OpenFrom<OWndRest>(&AGameWindow::newGameButton);
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ(restart->firstCaption->text, "START NEW");
    EXPECT_EQ(restart->secondCaption->text, "GAME ?");
    EXPECT_TRUE(game->paused);
    Press(restart, restart->noButton);
    EXPECT_FALSE(OWindow::IsLive(restart));
    EXPECT_FALSE(game->paused);
    EXPECT_EQ(game->rules.skill, Expert);
    EXPECT_EQ(game->rules.score, 80);
    EXPECT_EQ(game->pendingSkillChange, 0);
    EXPECT_EQ(game->rules.cells, before) << "the same board";
}

// The publisher's page opens from a fresh message and the window stays, the game paused.
TEST_F(ConfirmationsTest, PublisherButtonLeavesHelpAndQuitOpen) {
    struct Case {
        const char* name;
        std::function<OKillWindowButton*()> open;
        std::function<OButton*(OKillWindowButton*)> publisher;
    };
    const Case cases[] = {
        {"help", [&] { return OpenFrom<OWndHelp>(&AGameWindow::helpButton); },
         [](OKillWindowButton* w) { return static_cast<OWndHelp*>(w)->publisherButton; }},
        {"quit", [&] { return OpenQuit(); },
         [](OKillWindowButton* w) { return static_cast<OWndExit*>(w)->publisherButton; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend->openedUrls.clear();
        OKillWindowButton* dialog = c.open();
        ASSERT_NE(dialog, nullptr);
        Press(dialog, c.publisher(dialog));
        EXPECT_EQ(backend->openedUrls, std::vector<std::string>{OKillWindowButton::PublisherUrl()});
        EXPECT_TRUE(OWindow::IsLive(dialog));
        EXPECT_TRUE(game->paused);
        dialog->Close();
    }
}

}  // namespace
