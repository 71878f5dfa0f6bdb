// The intro: how long it stays (from its first tick, not from its creation), the press that
// closes it at once, the generator draw it discards on every tick, and the main menu after it.
#include "dialogs/intro_window.h"

#include "base/random.h"
#include "dialogs/menu_window.h"
#include "tests/app/program_fixture.h"

namespace {

using IntroTest = ProgramTest;

// Checks the intro's look first: a 400 by 400 window whose rounded region has corners of 30, and a
// close that does not quit the program.
TEST_F(IntroTest, ClosesAtTheFirstTickThreeAndAHalfSecondsAfterItsFirstTick) {
    StartInFolder();
    OWndIntro* intro = Screen<OWndIntro>();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->title, "Bubble Drizzler");
    EXPECT_EQ(intro->backgroundColour, 0x52101Eu);
    EXPECT_EQ(intro->clientWidth, 400);
    EXPECT_EQ(intro->clientHeight, 400);
    EXPECT_FALSE(intro->quitWindow);
    const auto* os = backend->FindWindow(intro->osWindow);
    ASSERT_NE(os, nullptr);
    EXPECT_EQ(os->regionCorner, 30);
    EXPECT_EQ(os->region.left, 0);
    EXPECT_EQ(os->region.right, 400);

    // Time passes before the first tick (the prototypes load): it does not count.
    backend->AdvanceTime(5000);
    // This first tick starts the intro's clock, so the 5000 ms advanced before it are not counted.
    Frame(0);
    // Six frames of 500 ms bring the time to 3000 ms, and the intro must still be open after each
    // of them.
    for (int elapsed = 500; elapsed < 3500; elapsed += 500) {
        Frame(500);
        ASSERT_NE(Screen<OWndIntro>(), nullptr) << elapsed << " ms after the first tick";
    }
    // 3000 + 499 = 3499 ms, one short of the limit.
    Frame(499);
    ASSERT_NE(Screen<OWndIntro>(), nullptr) << "3499 ms";
    EXPECT_EQ(Count<OWndMenu>(), 0);
    // The last millisecond reaches 3500 ms exactly, where the intro closes and the main menu takes
    // its place.
    Frame(1);
    EXPECT_EQ(Screen<OWndIntro>(), nullptr) << "3500 ms";
    OWndMenu* menu = Screen<OWndMenu>();
    ASSERT_NE(menu, nullptr) << "the main menu follows the intro";
    EXPECT_FALSE(menu->OverGame());
    EXPECT_FALSE(backend->QuitPosted());
}

TEST_F(IntroTest, AnyPressOnTheFirstTickClosesIt) {
    struct Case {
        const char* what;
        std::uint32_t message;
        platform::WParam wParam;
    };
    const Case cases[] = {
        {"left button", platform::WM_LBUTTONDOWN, 1},
        {"right button", platform::WM_RBUTTONDOWN, 2},
        {"space", platform::WM_KEYDOWN, platform::VK_SPACE},
        {"Esc", platform::WM_KEYDOWN, platform::VK_ESCAPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts a fresh program; the TearDown and SetUp at the end of the loop reset
        // the fixture for the next case.
        StartInFolder();
        Frame(0);
        OWndIntro* intro = Screen<OWndIntro>();
        ASSERT_NE(intro, nullptr);
        // The press lands at the centre of the 400 by 400 window.
        backend->PostMessage(intro->osWindow, c.message, c.wParam,
                             platform::MakePointParam(200, 200));
        Pump();
        EXPECT_EQ(Count<OWndIntro>(), 0);
        EXPECT_NE(Screen<OWndMenu>(), nullptr);
        EXPECT_FALSE(backend->QuitPosted()) << "a press on the intro never ends the program";
        TearDown();
        SetUp();
    }
}

TEST_F(IntroTest, EveryTickDiscardsOneDrawOfTheFifteenBitGenerator) {
    StartInFolder();
    SeedRandomGenerators(77);
    // After seeding, `expected` is a copy of the 15-bit generator, and it is stepped once for each
    // of the five frames below.
    RandomGenerator expected = Random15();
    const RandomGenerator untouched = Random31();
    for (int i = 0; i < 5; ++i) {
        Frame(50);
        expected.Next();
    }
    ASSERT_NE(Screen<OWndIntro>(), nullptr);
    // If each tick drew exactly once, the live generator and the copy now give the same next
    // value.
    EXPECT_EQ(Random15().Next(), expected.Next());
    RandomGenerator other = untouched;
    EXPECT_EQ(Random31().Next(), other.Next()) << "the 31-bit generator is left alone";
}

}  // namespace
