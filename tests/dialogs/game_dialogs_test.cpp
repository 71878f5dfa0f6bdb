// The openers: each dialog opens over the game from the game's own buttons, at its size and
// the game's zoom, centred, with the game disabled under it until it closes.
#include "dialogs/game_dialogs.h"

#include "dialogs/exit_window.h"
#include "dialogs/help_window.h"
#include "dialogs/options_window.h"
#include "dialogs/restart_window.h"
#include "tests/dialogs/dialogs_fixture.h"

namespace {

class GameDialogsTest : public DialogsTest {};

template <class Dialog>
bool Is(OWindow* w) {
    return dynamic_cast<Dialog*>(w) != nullptr;
}

TEST_F(GameDialogsTest, OpenersSizeTheirDialogsAndFollowTheGamesZoom) {
    struct Case {
        const char* name;
        OButton* AGameWindow::*button;
        bool (*is)(OWindow*);
        int width, height;
        std::uint32_t colour;  // 0: the colour the last window was made with
    };
    const Case cases[] = {
        {"options", &AGameWindow::optionsButton, Is<OWndOptions>, 351, 530, 0},
        {"help", &AGameWindow::helpButton, Is<OWndHelp>, 600, 520, 0xFFCCCC},
        {"restart", &AGameWindow::newGameButton, Is<OWndRest>, 340, 300, 0xFFCCCC},
        {"quit", &AGameWindow::quitButton, Is<OWndExit>, 340, 300, 0xFFCCCC},
    };
    OpenGame();
    game->rules.score = 10;  // the new-game button asks
    for (int zoom : {800, 640}) {
        if (game->outerWidth != zoom) Click(game, 775, 250);
        ASSERT_EQ(game->outerWidth, zoom);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(zoom));
            OWindow::creation.backgroundColour = 0x123456;
            game->OnButton(game->*c.button, OControl::kEventClicked);
            backend->PumpMessages();
            OWindow* dialog = LiveWindows().back();
            ASSERT_TRUE(c.is(dialog));
            EXPECT_EQ(dialog->parent.Get(), game);
            EXPECT_EQ(dialog->logicalWidth, c.width);
            EXPECT_EQ(dialog->logicalHeight, c.height);
            EXPECT_EQ(dialog->clientWidth, Nearest(c.width * zoom / 800.0));
            EXPECT_EQ(dialog->clientHeight, Nearest(c.height * zoom / 800.0));
            // Made at that size, never shown at its own first: a compositor places a window
            // by the size it first shows.
            const auto* made = backend->FindWindow(dialog->osWindow);
            EXPECT_EQ(made->desc.clientWidth, dialog->clientWidth);
            EXPECT_EQ(made->desc.clientHeight, dialog->clientHeight);
            EXPECT_EQ(dialog->backgroundColour, c.colour ? c.colour : 0x123456u);
            // Centred on the game, which a zoom re-centres with its region's offset.
            const auto g = backend->WindowRect(game->osWindow);
            const auto r = backend->WindowRect(dialog->osWindow);
            EXPECT_EQ(r.left, g.left + (g.Width() - dialog->clientWidth) / 2);
            EXPECT_EQ(r.top, g.top + (g.Height() - dialog->clientHeight) / 2);
            EXPECT_TRUE(game->disabled);
            dialog->Close();
            EXPECT_FALSE(game->disabled);
        }
    }
}

}  // namespace

namespace {

// The ball button that opened a dialog held the mouse capture of the game; the dialog over
// the disabled game must get the mouse all the same.
TEST_F(GameDialogsTest, DialogOpenedByAGameButtonGetsTheMouse) {
    OpenGame();
    OButton* button = game->optionsButton;
    Click(game, button);
    ASSERT_EQ(game->captureGraph.Get(), button) << "the pointer is still over the button";
    WaitForButton(game);
    auto* options = Top<OWndOptions>();
    ASSERT_NE(options, nullptr);
    EXPECT_NE(backend->GetCapture(), game->osWindow);
    EXPECT_EQ(game->captureGraph.Get(), nullptr);
    // The pointer moves on to the dialog and its controls answer.
    Click(options, options->effectsBox);
    EXPECT_FALSE(effectsOn);
}

}  // namespace

namespace {

// A game moved aside (or to another monitor) keeps its dialogs on it, each at the game's zoom
// and named for the desktop; the title says which question the quit window asks.
TEST_F(GameDialogsTest, DialogsOpenCentredOnAMovedGameAtItsZoomWithTheirOwnTitles) {
    struct Case {
        const char* title;
        void (*open)(AGameDrizzle&);
        int width, height;
    };
    const Case cases[] = {
        {"Options \u2014 Bubble Drizzler", [](AGameDrizzle& g) { g.OpenOptions(); }, 351, 530},
        {"Help \u2014 Bubble Drizzler", [](AGameDrizzle& g) { g.OpenHelp(); }, 600, 520},
        {"Restart? \u2014 Bubble Drizzler", [](AGameDrizzle& g) { g.OpenRestartConfirmation(); },
         340, 300},
        {"Quit? \u2014 Bubble Drizzler",
         [](AGameDrizzle& g) { g.OpenQuitConfirmation("QUIT THE", "GAME ?"); }, 340, 300},
        {"New game? \u2014 Bubble Drizzler",
         [](AGameDrizzle& g) { g.OpenQuitConfirmation("START NEW", "GAME ?"); }, 340, 300},
    };
    OpenGame();
    EXPECT_EQ(backend->FindWindow(game->osWindow)->title, "Bubble Drizzler");
    Click(game, 775, 250);  // zoom out to 640
    ASSERT_EQ(game->outerWidth, 640);
    ASSERT_TRUE(game->MoveTo(20, 30));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.open(*game);
        backend->PumpMessages();
        OWindow* dialog = LiveWindows().back();
        ASSERT_NE(dialog, game);
        EXPECT_EQ(backend->FindWindow(dialog->osWindow)->title, c.title);
        EXPECT_EQ(dialog->clientWidth, Nearest(c.width * 0.8));
        EXPECT_EQ(dialog->clientHeight, Nearest(c.height * 0.8));
        const auto r = backend->WindowRect(dialog->osWindow);
        EXPECT_EQ(r.left, 20 + (640 - r.Width()) / 2);
        EXPECT_EQ(r.top, 30 + (480 - r.Height()) / 2);
        dialog->Close();
    }
}

// The small logo stands inside the frame's publisher spot: a click on it opens one page.
TEST_F(GameDialogsTest, OneClickOnTheSmallLogoOpensThePublisherPageOnce) {
    OpenGame();
    OButton* logo = game->logoButtons[1];
    ASSERT_TRUE(OGraph::IsLive(logo));
    Click(game, logo);
    WaitForButton(game);
    EXPECT_EQ(backend->openedUrls, std::vector<std::string>{OKillWindowButton::PublisherUrl()});
    // The large logo, outside the spot, opens it by itself.
    backend->openedUrls.clear();
    Click(game, game->logoButtons[0]);
    WaitForButton(game);
    EXPECT_EQ(backend->openedUrls.size(), 1u);
}

}  // namespace
