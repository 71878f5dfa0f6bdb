// Start-up, the screen switch and shutdown.
#include "app/startup.h"

#include <cstdio>
#include <ctime>

#include "app/prototypes.h"
#include "app/score_windows.h"
#include "base/random.h"
#include "dialogs/game_dialogs.h"
#include "dialogs/intro_window.h"
#include "dialogs/menu_window.h"
#include "dialogs/notice_window.h"
#include "engine/engine_lock.h"
#include "engine/frame_clock.h"
#include "engine/kill_window_button.h"
#include "engine/message_loop.h"
#include "engine/program.h"
#include "graphics/clip_file.h"
#include "persistence/save_failures.h"
#include "persistence/settings.h"
#include "persistence/score_code.h"
#include "persistence/window_prefs.h"
#include "platform/backend.h"
#include "platform/instance.h"
#include "screen/game_drizzle.h"
#include "screen/game_window.h"
#include "screen/screen_switch.h"
#include "sound/sound.h"

namespace {

constexpr const char* kClipError = "Could not read clip";
constexpr std::uint32_t kScreenBackground = 0xFFCCCC;  // 0x00BBGGRR
constexpr std::uint32_t kIntroBackground = 0x52101E;
constexpr int kIntroSize = 400;
constexpr int kGameWidth = 800, kGameHeight = 600;
// The Squares and Hexagons screens leave their leftmost columns out of the window's shape.
constexpr int kGameRegionLeft = 16;

// Every failed start says what went wrong on stderr first: a message box may not be shown
// at all (no display for it, no dialog helper), and a terminal or a log keeps the line.
void ReportStartFailure(const std::string& line) {
    std::fprintf(stderr, "bubble-drizzler: %s\n", line.c_str());
    std::fflush(stderr);
}

// A failed window's line with the desktop's reason, where it gave one.
std::string WithReason(const std::string& line) {
    const std::string why = platform::Current().WindowFailure();
    return why.empty() ? line : line + ": " + why;
}

void ShowClipError(const std::string& title, const std::string& text) {
    platform::Current().ShowMessageBox(title, text);
}

void ReportClipError(const LoadFileError& e) {
    ReportStartFailure("could not read clip " + e.path() + ": " + e.reason());
    ShowClipError("ERROR", ClipErrorMessage(e.fileName()));
}

void CloseAllWindows() {
    EngineLockGuard lock;
    auto& live = LiveWindows();
    while (!live.empty()) {
        OWindow* w = live.back();
        // The program is ending already; no close should ask for that again.
        w->quitWindow = false;
        w->Close();
    }
}

void ReleaseLoaded() {
    ReleasePrototypeTables();
    if (useDirectSound) StopDirectSound();
}

int EndStart(int exitCode, bool& clockEnded) {
    CloseAllWindows();
    ReleaseLoaded();
    clockEnded = FrameClock::WaitForEnd();
    return exitCode;
}

void AttachSound(const OWindow* window) {
    if (useDirectSound) AttachSoundWindow(window);
}

struct ScreenKind {
    int code;
    int width, height;
    int regionLeft;
    int gameKind;  // what `gameKind` becomes
};
constexpr ScreenKind kScreens[] = {
    {kScreenMainMenu, OWndMenu::kWidth, OWndMenu::kHeight, 0, -1},
    {kScreenSquares, kGameWidth, kGameHeight, kGameRegionLeft, 0},
    {kScreenHexagons, kGameWidth, kGameHeight, kGameRegionLeft, 1},
    {kScreenBubbles, kGameWidth, kGameHeight, 0, 2},
};

const ScreenKind* FindScreen(int code) {
    for (const ScreenKind& s : kScreens) {
        if (s.code == code) return &s;
    }
    return nullptr;
}

OWindow* MakeScreen(int code) {
    switch (code) {
        case kScreenMainMenu:
            return new OWndMenu(nullptr);
        case kScreenSquares:
            return new AGameDrizzle(nullptr);
        case kScreenHexagons:
            return new AGameDrizzleHexagons(nullptr);
        default:
            return new AGameDrizzleBubbles(nullptr);
    }
}

// Opens a screen of the table; 0 when it runs, else the exit code.
int OpenScreen(const ScreenKind& kind) {
    EngineLockGuard lock;
    SetWindowCreation(kind.width, kind.height, kScreenBackground);
    if (kind.code != kScreenMainMenu) {
        // A game screen is made at the size its placement gives it (RestorePlacement, below):
        // a compositor keeps the size of a window's first picture.
        platform::Backend& backend = platform::Current();
        const OKillWindowButton::Zoom zoom =
            OKillWindowButton::PlacementFor(windowPrefs, backend.UsableAreas(), backend.DesktopScale())
                .zoom;
        OWindow::creation.shownWidth = zoom.width;
        OWindow::creation.shownHeight = zoom.height;
    }
    OWindow* screen = MakeScreen(kind.code);
    OWindow::creation.shownWidth = OWindow::creation.shownHeight = 0;
    if (screen->creationFailed) {
        screen->Close();
        ReportStartFailure(WithReason("could not create a window for the next screen"));
        return 2;
    }
    AttachSound(screen);
    if (kind.code == kScreenMainMenu) gameKind = -1;
    platform::Current().SetRoundRegionFrom(screen->osWindow, kind.regionLeft, kind.width,
                                           kind.height, OWindow::kCornerSize);
    screen->SetTitle(kProgramTitle);
    screen->quitWindow = false;
    if (kind.code != kScreenMainMenu) {
        gameKind = std::int8_t(kind.gameKind);
        // A game screen opens where the last one was left, at its zoom.
        if (auto* game = dynamic_cast<OKillWindowButton*>(screen)) {
            game->remembersPlacement = true;
            game->RestorePlacement();
        }
    }
    bool started = false;
    try {
        started = screen->Start();
    } catch (const LoadFileError& e) {
        screen->Close();
        ReportClipError(e);
        return 1;
    }
    if (!started) {
        screen->Close();
        ReportStartFailure("could not read clip: the screen could not start");
        ShowClipError("", kClipError);
        return 1;
    }
    return 0;
}

}  // namespace

void InstallDialogs() {
    GameDialogs& dialogs = InstalledGameDialogs();
    InstallMenuDialog(dialogs);
    InstallOptionsHelpAndConfirmations(dialogs);
    InstallScoreWindows(dialogs);
}

std::string ClipErrorMessage(const std::string& fileName) {
    return std::string(kClipError) + ": " + fileName;
}

int StartProgram(bool& clockEnded) {
    clockEnded = true;
    SeedRandomGenerators(std::uint32_t(std::clock()));
    LoadSettings([] { return !platform::Current().DesktopAnimationsOff(); });
    LoadWindowPrefs();
    // The file's address was checked when it was read.
    SetScoreServerAddress(scoreServerSetting);
    InstallDialogs();
    // A replay watched from the command line leaves the last game played as it was.
    if (PendingWatch()) PendingWatch()->returnGameKind = gameKind;

    SetWindowCreation(kIntroSize, kIntroSize, kIntroBackground);
    auto* intro = new OWndIntro(nullptr);
    if (intro->creationFailed) {
        intro->Close();
        ReportStartFailure(WithReason("could not create the first window"));
        return EndStart(2, clockEnded);
    }
    platform::Current().SetRoundRegion(intro->osWindow, kIntroSize, kIntroSize,
                                       OWindow::kCornerSize);
    intro->SetTitle(kProgramTitle);
    intro->quitWindow = false;
    intro->CenterOnScreen(0);
    try {
        bool started;
        {
            EngineLockGuard lock;
            started = intro->Start();
        }
        if (!started) {
            ReportStartFailure("could not read clip: the intro could not start");
            ShowClipError("", kClipError);
            return EndStart(1, clockEnded);
        }
        // The intro's picture goes on the screen before the game's pictures and sounds load,
        // which takes a while.
        platform::Current().ShowPresented();
        if (useDirectSound) StartDirectSound();
        AttachSound(intro);
        // Under EngineLock: the intro must not see the tables half filled.
        LoadPrototypeTables();
    } catch (const LoadFileError& e) {
        ReportClipError(e);
        return EndStart(1, clockEnded);
    }
    EngineLockGuard lock;
    screenRequest = ScreenRequest{};
    return 0;
}

int SwitchScreens() {
    // A game screen hands itself over from the clock thread.
    EngineLockGuard lock;
    ScreenChange change = TakeScreenChange();
    if (OWindow* closing = change.closing; closing && OWindow::IsLive(closing)) {
        if (change.open == kScreenEnd) closing->quitWindow = true;
        // A game screen that has saved and left marks itself closing, and the OS window's end
        // leaves the object of a closing window alone: it is closed here instead.
        if (closing->IsClosing()) {
            closing->Close();
        } else {
            closing->RequestClose();
        }
    }
    // The intro hands over to the menu; a replay to watch from the command line goes first.
    if (change.open == kScreenMainMenu && PendingWatch() && !change.closing)
        change.open = ScreenOfPacking(PendingWatch()->replay.packing);
    const ScreenKind* kind = FindScreen(change.open);
    if (!kind) return 0;
    // A request that comes in while the program ends (a signal during the intro) opens nothing.
    if (!FrameClock::Running()) return 0;
    const int failure = OpenScreen(*kind);
    if (failure) FrameClock::EndProgram();
    return failure;
}

void ShutDownProgram() {
    CloseAllWindows();
    SaveSettings();
    SaveWindowPrefs();
    ReleaseLoaded();
}

void TellSaveFailures() {
    // Once the program is ending there is nobody to read a notice, and a question would hold
    // the end up (at the end of a session, for ever): stderr and the exit code tell it then.
    if (!FrameClock::Running() || !HasUntoldSaveFailures()) return;
    EngineLockGuard lock;
    // Over the newest window the player can see; between two screens there is none for a
    // moment, and the notice waits for the next one.
    OWindow* over = nullptr;
    for (OWindow* w : LiveWindows()) {
        if (w->osWindow && !w->creationFailed && !w->IsClosing() && !w->quitWindow) over = w;
    }
    if (!over) return;
    for (const platform::WriteFailure why : TakeUntoldSaveFailures()) {
        OpenNotice(*over, kSaveFailureTitle, "NOT SAVED", SaveFailureMessage(why));
    }
}

int ExitCodeOfNormalEnd() {
    return AnySaveFailed() ? kExitNotSaved : 0;
}

namespace {
// A save may fail on the clock thread; the loop wakes to tell it (a message for no window is
// not dispatched, only followed by the loop's own work).
void WakeToTellSaveFailures() {
    platform::Current().PostMessage(0, platform::WM_TIMER, 0, 0);
}
}  // namespace

ProgramEnd RunProgram() {
    ProgramEnd end;
    if ((end.exitCode = StartProgram(end.clockEnded)) != 0) return end;
    int failure = 0;
    SetSaveFailureListener(&WakeToTellSaveFailures);
    end.clockEnded = RunMessageLoop([&failure] {
        TellSaveFailures();
        if (failure == 0) failure = SwitchScreens();
    });
    SetSaveFailureListener(nullptr);
    // The clock's thread may still use everything; the process ends as it is.
    if (!end.clockEnded) {
        end.exitCode = failure;
        return end;
    }
    if (failure) {
        CloseAllWindows();
        ReleaseLoaded();
        end.exitCode = failure;
        return end;
    }
    ShutDownProgram();
    end.exitCode = ExitCodeOfNormalEnd();
    return end;
}

int ShowRunningCopy(const std::string& folder) {
    if (platform::AskRunningCopyToShow(folder)) {
        std::fprintf(stderr, "bubble-drizzler: already running on %s; its window is in front\n",
                     folder.c_str());
        return 0;
    }
    const std::string text = std::string(kProgramTitle) + " is already running on the data folder " +
                             folder + ", and its window could not be brought to the front.";
    std::fprintf(stderr, "bubble-drizzler: %s\n", text.c_str());
    if (StartDesktop("bubble-drizzler")) {
        platform::LeaveEndSignalsToTheSystem();
        platform::Current().ShowMessageBox(kProgramTitle, text);
        EndDesktop(true, kExitAnotherCopy);
    }
    return kExitAnotherCopy;
}

namespace {
int KeepWithoutDisplay() {
    SetSaveFailureListener(nullptr);
    EngineLockGuard lock;
    KeepWindowsForEnd();
    SaveSettings();
    return ExitCodeOfNormalEnd();
}
}  // namespace

void KeepGamesWhenTheDisplayIsLost() {
    WhenDisplayLost(&KeepWithoutDisplay);
}
