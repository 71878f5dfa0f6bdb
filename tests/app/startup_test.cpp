// Start-up, the screen switch and shutdown on the headless back end: what each screen code
// opens and how, the start-up failures with their messages and exit codes, the settings
// written at the end and not after a failed start.
#include "app/startup.h"

#include <fstream>
#include <sstream>

#include "controls/button.h"
#include "dialogs/intro_window.h"
#include "dialogs/menu_window.h"
#include "dialogs/notice_window.h"
#include "persistence/save_failures.h"
#include "platform/files.h"
#include "screen/game_drizzle.h"
#include "sound/sound.h"
#include "tests/app/program_fixture.h"

namespace {

using StartupTest = ProgramTest;

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ClipErrorMessageTest, ShowsTheFileNameWhole) {
    EXPECT_EQ(ClipErrorMessage("clp\\AllWnd\\3.clp"), "Could not read clip: clp\\AllWnd\\3.clp");
    const std::string longName = "clp\\" + std::string(300, 'x') + "\\0.clp";
    EXPECT_EQ(ClipErrorMessage(longName), "Could not read clip: " + longName);
}

TEST_F(StartupTest, AFailedStartTellsWhichClipAndWritesNoSettings) {
    struct Case {
        const char* missing;  // as it lies on disk
        int exitCode;
        const char* caption;  // of the one message box; null for none
        const char* text;
    };
    const Case cases[] = {
        {"clp/AllWnd/3.clp", 1, "ERROR", "Could not read clip: clp\\AllWnd\\3.clp"},
        {"clp/Intro_dz.clp", 1, "ERROR", "Could not read clip: clp\\Intro_dz.clp"},
        {"clp/Alphabet/0.clp", 1, "ERROR", "Could not read clip: clp\\Alphabet\\0.clp"},
        {"clp/Balls/ball6.clp", 1, "ERROR", "Could not read clip: clp\\Balls\\ball6.clp"},
        // An empty button and a silent effect do not stop the program.
        {"clp/Buttons/7.clp", 0, nullptr, nullptr},
        {"wav/3.wav", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        MakeProgramFolder(c.missing);
        ::testing::internal::CaptureStderr();
        const ProgramEnd end = RunProgram();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(end.exitCode, c.exitCode);
        // Stderr names the file on disk, with the reason.
        if (c.caption) {
            EXPECT_NE(err.find((dir / c.missing).string() + ": does not exist"), std::string::npos)
                << err;
        }
        EXPECT_TRUE(end.clockEnded);
        if (c.caption) {
            ASSERT_EQ(backend->messageBoxes.size(), 1u);
            EXPECT_EQ(backend->messageBoxes[0].first, c.caption);
            EXPECT_EQ(backend->messageBoxes[0].second, c.text);
        } else {
            EXPECT_TRUE(backend->messageBoxes.empty());
        }
        EXPECT_EQ(std::filesystem::exists(dir / "state0.dat"), c.exitCode == 0)
            << "settings are written after a normal end only";
        EXPECT_TRUE(LiveWindows().empty());
        TearDown();
        SetUp();
    }
}

TEST_F(StartupTest, AFailedStartLeavesTheSettingsFileAsItWas) {
    MakeProgramFolder("clp/AllWnd/3.clp");
    gameKind = 1;
    soundOn = false;
    SaveSettings();
    const std::string before = Contents(dir / "state0.dat");
    ASSERT_FALSE(before.empty());
    gameKind = 2;
    soundOn = true;
    EXPECT_EQ(RunProgram().exitCode, 1);
    EXPECT_EQ(Contents(dir / "state0.dat"), before);
}

TEST_F(StartupTest, AMissingButtonClipOrWaveStillStartsTheGame) {
    MakeProgramFolder("clp/Buttons/7.clp");
    std::filesystem::remove(dir / "wav" / "3.wav");
    bool clockEnded = false;
    ASSERT_EQ(StartProgram(clockEnded), 0);
    ASSERT_TRUE(OGraph::IsLive(ButtonPrototypes[7]));
    // An empty button has the plain button's size instead of its picture's.
    EXPECT_EQ(ButtonPrototypes[7]->size.x, 60);
    EXPECT_EQ(ButtonPrototypes[7]->size.y, 30);
    EXPECT_NE(ButtonPrototypes[6]->size.x, 60);
    EXPECT_FALSE(HasWaveImage(3));
    EXPECT_TRUE(HasWaveImage(4));
    EXPECT_TRUE(backend->messageBoxes.empty());
    // The game screen whose Top10 button has no picture still opens.
    Frame(0);
    Click(Screen<OWndIntro>(), 10, 10);
    OWndMenu* menu = Screen<OWndMenu>();
    ASSERT_NE(menu, nullptr);
    Click(menu, 200, 130);
    EXPECT_NE(Screen<AGameDrizzle>(), nullptr);
}

TEST_F(StartupTest, TheSwitchOpensEachScreenOfTheTableAndNothingForOtherCodes) {
    struct Case {
        int code;
        int width, height;  // 0: no screen opens
        int regionLeft;
        int gameKind;  // afterwards
        bool quits;
    };
    const Case cases[] = {
        {2, 400, 271, 0, -1, false}, {4, 800, 600, 16, 0, false}, {5, 800, 600, 16, 1, false},
        {6, 800, 600, 0, 2, false},  {-1, 0, 0, 0, 1, true},      {3, 0, 0, 0, 1, false},
        {7, 0, 0, 0, 1, false},      {0, 0, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("screen code " + std::to_string(c.code));
        OWndMenu* menu = ToMainMenu<OWndMenu>();
        ASSERT_NE(menu, nullptr);
        gameKind = 1;
        screenRequest.nextScreen = c.code;
        HandOverToScreenSwitch(menu);
        Pump();
        EXPECT_EQ(OWindow::IsLive(menu), false) << "the requesting screen closes";
        EXPECT_EQ(backend->QuitPosted(), c.quits);
        EXPECT_EQ(gameKind, c.gameKind);
        if (c.width == 0) {
            EXPECT_TRUE(LiveWindows().empty()) << "nothing opens";
        } else {
            ASSERT_EQ(LiveWindows().size(), 1u);
            OWindow* screen = LiveWindows().front();
            EXPECT_EQ(screen->clientWidth, c.width);
            EXPECT_EQ(screen->clientHeight, c.height);
            EXPECT_EQ(screen->backgroundColour, 0xFFCCCCu);
            EXPECT_EQ(screen->title, "Bubble Drizzler");
            EXPECT_FALSE(screen->quitWindow);
            EXPECT_EQ(screen->parent.Get(), nullptr);
            auto* game = dynamic_cast<AGameDrizzle*>(screen);
            EXPECT_EQ(game ? game->GameKind() : -1, c.gameKind);
            const auto* os = backend->FindWindow(screen->osWindow);
            ASSERT_NE(os, nullptr);
            EXPECT_EQ(os->region.left, c.regionLeft);
            EXPECT_EQ(os->region.right, c.width);
            EXPECT_EQ(os->region.bottom, c.height);
            EXPECT_EQ(os->regionCorner, 30);
        }
        TearDown();
        SetUp();
    }
}

// A game screen is made at the size its remembered zoom gives it, never first at its own
// 800 x 600 and then resized: a compositor keeps the size of a window's first picture (sway
// does) and would undo the zoom. The window after it is made at its own size again.
TEST_F(StartupTest, AGameScreenIsMadeAtItsRememberedZoom) {
    for (const int code : {4, 5, 6}) {
        SCOPED_TRACE("screen code " + std::to_string(code));
        backend->SetScreenSize(1920, 1080);
        OWndMenu* menu = ToMainMenu<OWndMenu>();
        ASSERT_NE(menu, nullptr);
        windowPrefs = WindowPrefs{1200, false, 0, 0};
        screenRequest.nextScreen = code;
        HandOverToScreenSwitch(menu);
        Pump();
        ASSERT_EQ(LiveWindows().size(), 1u);
        OWindow* screen = LiveWindows().front();
        const auto* os = backend->FindWindow(screen->osWindow);
        ASSERT_NE(os, nullptr);
        EXPECT_EQ(os->desc.clientWidth, 1200);
        EXPECT_EQ(os->desc.clientHeight, 900);
        EXPECT_EQ(screen->clientWidth, 1200);
        EXPECT_EQ(screen->logicalWidth, 800);
        EXPECT_EQ(screen->logicalHeight, 600);
        EXPECT_TRUE(screen->IsZoomed());
        EXPECT_EQ(os->region.right, 1200);
        EXPECT_EQ(OWindow::creation.shownWidth, 0);
        EXPECT_EQ(OWindow::creation.shownHeight, 0);
        TearDown();
        SetUp();
    }
}

TEST_F(StartupTest, EscInTheMainMenuEndsWithTheSettingsWrittenAndNoGame) {
    OWndMenu* menu = ToMainMenu<OWndMenu>();
    ASSERT_NE(menu, nullptr);
    soundOn = false;
    Key(menu, platform::VK_ESCAPE);
    ASSERT_TRUE(backend->QuitPosted());
    EXPECT_FALSE(std::filesystem::exists(dir / "state0.dat"));
    ShutDownProgram();
    ASSERT_TRUE(std::filesystem::exists(dir / "state0.dat"));
    EXPECT_FALSE(OGraph::IsLive(CommonClips[10])) << "the prototypes are released";
    gameKind = 2;
    soundOn = true;
    LoadSettings();
    EXPECT_EQ(gameKind, -1);
    EXPECT_FALSE(soundOn);
}

// A save that fails while the game runs is told in a box, once per reason; at the end only
// stderr can tell it, and the exit code says that progress was not kept.
TEST_F(StartupTest, AFailedSaveIsToldOnceAndEndsWithItsOwnExitCode) {
    ResetSaveFailures();
    OWndMenu* menu = ToMainMenu<OWndMenu>();
    ASSERT_NE(menu, nullptr);
    platform::SetWriteFaultForTesting(0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveSettings());
    EXPECT_FALSE(SaveSettings());
    const std::string err = ::testing::internal::GetCapturedStderr();
    platform::SetWriteFaultForTesting(-1);
    EXPECT_EQ(err, "bubble-drizzler: could not save " + (dir / "state0.dat").string() +
                       ": the disk is full\n");
    TellSaveFailures();
    TellSaveFailures();
    EXPECT_TRUE(backend->messageBoxes.empty()) << "told in the game's own notice";
    ASSERT_EQ(Count<OWndNotice>(), 1);
    OWndNotice* notice = nullptr;
    for (OWindow* w : LiveWindows()) {
        if (auto* n = dynamic_cast<OWndNotice*>(w)) notice = n;
    }
    EXPECT_EQ(notice->parent.Get(), menu) << "over the window the player is at";
    EXPECT_EQ(notice->text, "Your game could not be saved: the disk is full.");
    EXPECT_EQ(notice->caption, "NOT SAVED");
    EXPECT_TRUE(menu->paused) << "what is under it waits";
    // Enter answers OK after the buttons' delay, and what was under it goes on.
    Key(notice, platform::VK_RETURN);
    for (int i = 0; i < 40 && OWindow::IsLive(notice); ++i) Frame(20);
    EXPECT_FALSE(OWindow::IsLive(notice));
    EXPECT_FALSE(menu->paused);
    EXPECT_EQ(ExitCodeOfNormalEnd(), kExitNotSaved);
    ResetSaveFailures();
    EXPECT_EQ(ExitCodeOfNormalEnd(), 0);
}

TEST_F(StartupTest, ASettingsFileThatCannotBeWrittenAtTheEndGivesExitCode4) {
    ResetSaveFailures();
    MakeProgramFolder();
    std::filesystem::create_directories(dir / "state0.dat" / "a folder");
    backend->PostMessage(0, platform::WM_ENDSESSION, 0, 0);
    ::testing::internal::CaptureStderr();
    const ProgramEnd end = RunProgram();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(end.exitCode, kExitNotSaved);
    EXPECT_TRUE(end.clockEnded);
    EXPECT_NE(err.find("could not save " + (dir / "state0.dat").string() +
                       ": a folder has the file's name"),
              std::string::npos)
        << err;
    EXPECT_TRUE(backend->messageBoxes.empty()) << "nobody reads a box once the program ends";
    ResetSaveFailures();
}

TEST_F(StartupTest, AnEndRequestDuringTheIntroEndsCleanlyWithTheSettingsWritten) {
    MakeProgramFolder();
    // The desktop's request to end (a signal) is already waiting when the loop begins.
    backend->PostMessage(0, platform::WM_ENDSESSION, 0, 0);
    const ProgramEnd end = RunProgram();
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_TRUE(end.clockEnded);
    EXPECT_TRUE(LiveWindows().empty()) << "no main menu after the end was asked for";
    EXPECT_TRUE(std::filesystem::exists(dir / "state0.dat"));
    EXPECT_TRUE(backend->messageBoxes.empty());
}

}  // namespace
