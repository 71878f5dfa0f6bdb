// The menu in both roles: the click areas with their shared borders, Esc, and over a running
// game the same game resumed or another game switched to, with the first one saved.
#include "dialogs/menu_window.h"

#include "controls/button.h"
#include "dialogs/intro_window.h"
#include "game/saved_game.h"
#include "screen/game_drizzle.h"
#include "tests/app/program_fixture.h"

namespace {

class MenuTest : public ProgramTest {
protected:
    OWndMenu* ToMainMenu() { return ProgramTest::ToMainMenu<OWndMenu>(); }
    // A game screen of `kind` chosen from the main menu, with the menu opened over it as its
    // menu button does.
    OWndMenu* MenuOverGame(int kind) {
        OWndMenu* main = ToMainMenu();
        if (!main) return nullptr;
        Click(main, 200, 140 + 40 * kind);
        game = Screen<AGameDrizzle>();
        if (!game || game->GameKind() != kind) return nullptr;
        InstallMenuDialog(InstalledGameDialogs());
        game->OpenMenu();
        for (OWindow* w : LiveWindows()) {
            auto* menu = dynamic_cast<OWndMenu*>(w);
            if (menu && menu->parent.Get() == game) return menu;
        }
        return nullptr;
    }
    AGameDrizzle* game = nullptr;
};

TEST_F(MenuTest, TheMainMenuOpensTheGameWhoseAreaHoldsTheClickTheLowerOneOnABorder) {
    struct Case {
        int x, y;
        int kind;  // the game opened; -1 none
    };
    const Case cases[] = {
        {200, 120, 0},  {10, 140, 0},   {392, 159, 0},  {200, 160, 1}, {1, 160, 1},
        {392, 180, 1},  {200, 200, 2},  {1, 240, 2},    {392, 240, 2}, {9, 140, -1},
        {200, 119, -1}, {393, 180, -1}, {200, 241, -1}, {0, 200, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        OWndMenu* menu = ToMainMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(gameKind, -1);
        Click(menu, c.x, c.y);
        AGameDrizzle* opened = Screen<AGameDrizzle>();
        if (c.kind < 0) {
            EXPECT_EQ(opened, nullptr);
            EXPECT_EQ(Screen<OWndMenu>(), menu) << "a click outside the items does nothing";
        } else {
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->GameKind(), c.kind);
            EXPECT_EQ(gameKind, c.kind);
            EXPECT_EQ(Count<OWndMenu>(), 0) << "the main menu has closed";
            EXPECT_EQ(Count<AGameDrizzle>(), 1) << "one click opens one screen";
        }
        EXPECT_FALSE(backend->QuitPosted());
        TearDown();
        SetUp();
    }
}

TEST_F(MenuTest, ADoubleClickOpensOneGame) {
    // The second click is queued for the menu before the first has closed it.
    for (const bool overGame : {false, true}) {
        SCOPED_TRACE(overGame ? "over a Squares game" : "main menu");
        OWndMenu* menu = overGame ? MenuOverGame(0) : ToMainMenu();
        ASSERT_NE(menu, nullptr);
        for (int k = 0; k < 2; ++k) {
            backend->PostMessage(menu->osWindow, platform::WM_LBUTTONDOWN, 1,
                                 platform::MakePointParam(200, 220));
            backend->PostMessage(menu->osWindow, platform::WM_LBUTTONUP, 0,
                                 platform::MakePointParam(200, 220));
        }
        Pump();
        // A game screen left from its menu saves and hands over from its tick.
        for (int i = 0; i < 2000 && !Screen<AGameDrizzleBubbles>(); ++i) Frame(25);
        for (int i = 0; i < 20; ++i) Frame(25);
        EXPECT_EQ(Count<AGameDrizzle>(), 1);
        ASSERT_NE(Screen<AGameDrizzle>(), nullptr);
        EXPECT_EQ(Screen<AGameDrizzle>()->GameKind(), 2);
        EXPECT_EQ(Count<OWndMenu>(), 0);
        TearDown();
        SetUp();
    }
}

TEST_F(MenuTest, EscOnTheMainMenuEndsTheProgramWithNoGame) {
    OWndMenu* menu = ToMainMenu();
    ASSERT_NE(menu, nullptr);
    gameKind = 2;
    Key(menu, platform::VK_ESCAPE);
    EXPECT_EQ(LiveWindows().size(), 0u);
    EXPECT_TRUE(backend->QuitPosted());
    EXPECT_EQ(gameKind, -1);
    EXPECT_EQ(screenRequest.nextScreen, kScreenEnd);
}

TEST_F(MenuTest, TheGameScreensMenuButtonOpensAMenuThatGetsTheMouse) {
    OWndMenu* main = ToMainMenu();
    ASSERT_NE(main, nullptr);
    Click(main, 200, 140);
    game = Screen<AGameDrizzle>();
    ASSERT_NE(game, nullptr);
    InstallMenuDialog(InstalledGameDialogs());
    ASSERT_NE(game->menuButton, nullptr);
    const int x = int(game->menuButton->windowPos.x + game->menuButton->size.x / 2);
    const int y = int(game->menuButton->windowPos.y + game->menuButton->size.y / 2);
    // The pointer rests on the button: the button holds the mouse while it is under it.
    backend->PostMessage(game->osWindow, platform::WM_MOUSEMOVE, 0, platform::MakePointParam(x, y));
    Click(game, x, y);
    for (int i = 0; i < 40 && Count<OWndMenu>() == 0; ++i) Frame(25);
    ASSERT_EQ(Count<OWndMenu>(), 1) << "the menu opens half a second after the click";
    EXPECT_TRUE(game->disabled);
    // Otherwise every click on the menu would go to the disabled game screen.
    EXPECT_NE(backend->GetCapture(), game->osWindow);
    EXPECT_EQ(game->captureGraph.Get(), nullptr);
}

TEST_F(MenuTest, EscOverAGameReturnsToIt) {
    OWndMenu* menu = MenuOverGame(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->OverGame());
    EXPECT_TRUE(game->disabled);
    game->paused = true;
    const int next = screenRequest.nextScreen;
    Key(menu, platform::VK_ESCAPE);
    EXPECT_EQ(Count<OWndMenu>(), 0);
    EXPECT_EQ(Screen<AGameDrizzle>(), game);
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(game->disabled);
    EXPECT_FALSE(game->closeRequest);
    EXPECT_EQ(screenRequest.nextScreen, next);
    EXPECT_FALSE(backend->QuitPosted());
}

TEST_F(MenuTest, OverAGameTheSameGameResumesIt) {
    OWndMenu* menu = MenuOverGame(1);
    ASSERT_NE(menu, nullptr);
    game->paused = true;
    Click(menu, 200, 180);
    EXPECT_EQ(Count<OWndMenu>(), 0);
    EXPECT_EQ(Screen<AGameDrizzle>(), game);
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(game->closeRequest);
    for (int i = 0; i < 100; ++i) Frame(25);
    EXPECT_EQ(Screen<AGameDrizzle>(), game) << "the game runs on";
    EXPECT_EQ(Count<AGameDrizzle>(), 1);
}

TEST_F(MenuTest, OverAGameAnotherGameLeavesTheFirstWithASaveAndOpensTheOther) {
    OWndMenu* menu = MenuOverGame(1);
    ASSERT_NE(menu, nullptr);
    // Let the board fill, so that there is a game worth saving.
    for (int i = 0; i < 2000 && !game->rules.inputEnabled; ++i) Frame(25);
    ASSERT_TRUE(game->rules.inputEnabled);
    game->paused = true;
    backend->PostMessage(menu->osWindow, platform::WM_LBUTTONDOWN, 1,
                         platform::MakePointParam(200, 220));
    backend->DispatchMessage([&] {
        platform::Message m;
        backend->GetMessage(m);
        return m;
    }());
    // What the menu itself does with the click.
    EXPECT_EQ(screenRequest.nextScreen, kScreenBubbles);
    EXPECT_TRUE(game->closeRequest);
    EXPECT_FALSE(game->paused);
    Pump();
    EXPECT_EQ(Count<OWndMenu>(), 0);
    EXPECT_FALSE(game->closeRequest) << "the game screen has taken up the request";
    for (int i = 0; i < 2000 && !Screen<AGameDrizzleBubbles>(); ++i) Frame(25);
    AGameDrizzle* bubbles = Screen<AGameDrizzleBubbles>();
    ASSERT_NE(bubbles, nullptr);
    EXPECT_EQ(gameKind, 2);
    EXPECT_EQ(Count<AGameDrizzle>(), 1) << "the Hexagons screen has closed";
    EXPECT_FALSE(backend->QuitPosted());
    EXPECT_TRUE(std::filesystem::exists(dir / "save1.dat"));
}

// The item under the pointer lights up, and Up, Down and Enter drive the same choice.
TEST_F(MenuTest, ThePointersItemLightsUpAndTheKeysChooseIt) {
    OWndMenu* menu = ToMainMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(OGraph::IsLive(menu->litBar));
    EXPECT_FALSE(menu->litBar->visible);
    struct Case {
        int x, y;
        int lit;
    };
    for (const Case& c : {Case{200, 140, 0}, Case{200, 160, 1}, Case{30, 220, 2},
                          Case{200, 60, -1}, Case{5, 140, -1}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        backend->PostMessage(menu->osWindow, platform::WM_MOUSEMOVE, 0,
                             platform::MakePointParam(c.x, c.y));
        Pump();
        EXPECT_EQ(menu->litItem, c.lit);
        EXPECT_EQ(menu->litBar->visible, c.lit >= 0);
        if (c.lit >= 0) {
            EXPECT_EQ(menu->litBar->windowPos.y, OWndMenu::kLitBarTop + 40 * c.lit);
        }
    }
    // With nothing lit Down starts at the top; it stops at the last item; Up goes back.
    Key(menu, platform::VK_DOWN);
    EXPECT_EQ(menu->litItem, 0);
    for (int i = 0; i < 4; ++i) Key(menu, platform::VK_DOWN);
    EXPECT_EQ(menu->litItem, 2);
    Key(menu, platform::VK_UP);
    EXPECT_EQ(menu->litItem, 1);
    EXPECT_TRUE(menu->litBar->visible);
    Key(menu, platform::VK_RETURN);
    AGameDrizzle* opened = Screen<AGameDrizzle>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GameKind(), 1);
    EXPECT_EQ(Count<OWndMenu>(), 0);
}

TEST_F(MenuTest, OverAGameEnterOnTheLitOtherGameSwitchesToIt) {
    OWndMenu* menu = MenuOverGame(0);
    ASSERT_NE(menu, nullptr);
    Key(menu, platform::VK_UP);  // the last item: Bubbles
    Key(menu, platform::VK_RETURN);
    EXPECT_EQ(screenRequest.nextScreen, kScreenBubbles);
    EXPECT_TRUE(game->closeRequest || game->rules.quitRequested);
    EXPECT_EQ(Count<OWndMenu>(), 0);
}

// The close button does what Esc does, half a second after its click: over a game it returns
// to it, as the main menu it ends the program.
TEST_F(MenuTest, TheCloseButtonOverAGameReturnsToIt) {
    OWndMenu* menu = MenuOverGame(0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(OGraph::IsLive(menu->closeButton));
    game->paused = true;
    menu->OnCommand(menu->closeButton, OControl::kEventClicked);
    for (int i = 0; i < 40 && Count<OWndMenu>() != 0; ++i) Frame(25);
    EXPECT_EQ(Count<OWndMenu>(), 0);
    EXPECT_EQ(Screen<AGameDrizzle>(), game);
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(game->closeRequest);
}

TEST_F(MenuTest, TheMainMenusCloseButtonEndsTheProgram) {
    OWndMenu* main = ToMainMenu();
    ASSERT_NE(main, nullptr);
    main->OnCommand(main->closeButton, OControl::kEventClicked);
    for (int i = 0; i < 40 && !backend->QuitPosted(); ++i) Frame(25);
    EXPECT_TRUE(backend->QuitPosted());
    EXPECT_EQ(screenRequest.nextScreen, kScreenEnd);
}

}  // namespace
