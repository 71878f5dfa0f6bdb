// Start-up, the screen switch and shutdown.
#include "app/startup.h"

#include <ctime>

#include "app/prototypes.h"
#include "app/score_windows.h"
#include "dialogs/game_dialogs.h"
#include "dialogs/intro_window.h"
#include "dialogs/menu_window.h"
#include "engine/engine_lock.h"
#include "engine/frame_clock.h"
#include "engine/kill_window_button.h"
#include "engine/message_loop.h"
#include "engine/program.h"
#include "engine/random.h"
#include "graphics/clip_file.h"
#include "persistence/settings.h"
#include "persistence/window_prefs.h"
#include "platform/backend.h"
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

void ShowClipError(const std::string& title, const std::string& text) {
    platform::Current().ShowMessageBox(title, text);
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
    OWindow* screen = MakeScreen(kind.code);
    if (screen->creationFailed) {
        screen->Close();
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
        ShowClipError("ERROR", ClipErrorMessage(e.fileName()));
        return 1;
    }
    if (!started) {
        screen->Close();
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
    LoadSettings();
    LoadWindowPrefs();
    InstallDialogs();

    SetWindowCreation(kIntroSize, kIntroSize, kIntroBackground);
    auto* intro = new OWndIntro(nullptr);
    if (intro->creationFailed) {
        intro->Close();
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
        ShowClipError("ERROR", ClipErrorMessage(e.fileName()));
        return EndStart(1, clockEnded);
    }
    EngineLockGuard lock;
    requestedScreen = 0;
    nextScreen = kScreenMainMenu;
    closingScreen = nullptr;
    return 0;
}

int SwitchScreens() {
    // A game screen hands itself over from the clock thread.
    EngineLockGuard lock;
    if (closingScreen) {
        OWindow* closing = closingScreen;
        closingScreen = nullptr;
        if (OWindow::IsLive(closing)) {
            if (nextScreen == kScreenEnd) closing->quitWindow = true;
            // A game screen that has saved and left marks itself closing, and the OS window's
            // end leaves the object of a closing window alone: it is closed here instead.
            if (closing->IsClosing()) {
                closing->Close();
            } else {
                closing->RequestClose();
            }
        }
        requestedScreen = nextScreen;
    }
    const ScreenKind* kind = FindScreen(requestedScreen);
    if (!kind) return 0;
    requestedScreen = kScreenNone;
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

ProgramEnd RunProgram() {
    ProgramEnd end;
    if ((end.exitCode = StartProgram(end.clockEnded)) != 0) return end;
    int failure = 0;
    end.clockEnded = RunMessageLoop([&failure] {
        if (failure == 0) failure = SwitchScreens();
    });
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
    end.exitCode = 0;
    return end;
}
