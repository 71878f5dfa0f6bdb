// Test scaffolding for the dialogs over a game: the headless back end, the generated pictures
// and sounds, a Squares game waiting for a click, the openers installed, and input the way
// the OS delivers it to whichever window is asked.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/prototypes.h"
#include "base/random.h"
#include "controls/button.h"
#include "controls/checkbox.h"
#include "dialogs/game_dialogs.h"
#include "engine/frame_clock.h"
#include "engine/program.h"
#include "persistence/data_path.h"
#include "persistence/settings.h"
#include "platform/audio.h"
#include "platform/headless/headless_backend.h"
#include "platform/messages.h"
#include "screen/game_drizzle.h"
#include "screen/screen_switch.h"
#include "sound/sound.h"
#include "persistence/window_prefs.h"
#include "tests/scratch_folder.h"

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = std::make_unique<platform::HeadlessBackend>();
        backend = b.get();
        platform::Install(std::move(b));
        backend->SetScreenSize(1280, 1024);
        // The game's own size, remembered: these tests are not about the first start's size.
        windowPrefs = WindowPrefs{800, false, 0, 0};
        InstallAudio(true);
        // The program folder: the generated pictures and sounds; the settings file and the
        // saves are written beside them.
        const std::filesystem::path programDir = BDZ_PROGRAM_DIR;
        for (const char* data : {"clp", "wav"})
            std::filesystem::create_directory_symlink(programDir / data, folder.Path() / data);
        OverrideDataDirectories(DataDirectories{folder.Slash(), folder.Slash()});
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        soundOn = true;
        autoSave = true;
        effectsOn = true;
        useDirectSound = false;
        directSoundUnavailable = false;
        gameKind = 0;
        screenRequest.nextScreen = kScreenNone;
        screenRequest.closingScreen = nullptr;
        SeedRandomGenerators(7);
        LoadPrototypeTables();
        InstallOptionsHelpAndConfirmations(InstalledGameDialogs());
        backend->SetTime(now);
    }
    void TearDown() override {
        while (!LiveWindows().empty()) LiveWindows().back()->Close();
        InstalledGameDialogs() = GameDialogs{};
        StopDirectSound();
        ReleasePrototypeTables();
        std::filesystem::current_path(previousDir);
        OverrideDataDirectories(std::nullopt);
        screenRequest.closingScreen = nullptr;
        platform::UninstallAudio();
        platform::Uninstall();
    }

    // A fresh audio output, on which a device can be opened or not.
    void InstallAudio(bool device) {
        auto a = std::make_unique<platform::HeadlessAudio>();
        a->SetDeviceAvailable(device);
        audio = a.get();
        platform::InstallAudio(std::move(a));
    }
    // A Squares game at `skill`, its board filled and waiting for a click.
    AGameDrizzle* OpenGame(int skill = Novice) {
        SetWindowCreation(800, 600, 0xFFCCCC);
        auto* g = new AGameDrizzle(nullptr);
        g->rules.skill = skill;
        EXPECT_TRUE(OWindow::Open(g));
        for (int t = 0; t < 5000 && !g->rules.inputEnabled; ++t) Tick(g, 1000);
        EXPECT_TRUE(g->rules.inputEnabled);
        game = g;
        return g;
    }
    // A game button's action, as its click ends: the dialog opens from the posted key press.
    template <class Dialog>
    Dialog* OpenFrom(OButton* AGameWindow::*button) {
        game->OnButton(game->*button, OControl::kEventClicked);
        backend->PumpMessages();
        return Top<Dialog>();
    }
    // The newest live window, when it is a Dialog.
    template <class Dialog>
    static Dialog* Top() {
        return LiveWindows().empty() ? nullptr : dynamic_cast<Dialog*>(LiveWindows().back());
    }

    // Advances the time by `ms` and ticks `w` (a dialog ticks the game under it).
    void Tick(OWindow* w, std::uint32_t ms = 20) {
        now += ms;
        backend->SetTime(now);
        if (OWindow::IsLive(w)) w->Tick(now);
    }
    // Ticks `w` until a clicked ball button has acted, then delivers what that posted.
    void WaitForButton(OWindow* w) {
        Tick(w);
        Tick(w, OKillWindowButton::kButtonDelayMs + 1);
        backend->PumpMessages();
    }

    // Input as the OS delivers it; positions are logical positions of `w`, delivered as the
    // client positions they are on a zoomed window.
    static int ClientX(const OWindow* w, int x) {
        return int(std::ceil(x * w->clientWidth / w->logicalWidth));
    }
    static int ClientY(const OWindow* w, int y) {
        return int(std::ceil(y * w->clientHeight / w->logicalHeight));
    }
    static platform::LParam At(const OWindow* w, int x, int y) {
        return platform::MakePointParam(ClientX(w, x), ClientY(w, y));
    }
    void Send(OWindow* w, std::uint32_t message, platform::WParam wp, platform::LParam lp) {
        backend->PostMessage(w->osWindow, message, wp, lp);
        backend->PumpMessages();
    }
    void Point(OWindow* w, int x, int y) {
        const auto r = backend->WindowRect(w->osWindow);
        backend->SetCursorPos(r.left + ClientX(w, x), r.top + ClientY(w, y));
    }
    // The pointer jumps there; a control that held the capture lets it go at the first
    // move, and the control under the pointer takes it at the next, as with a real mouse.
    void Move(OWindow* w, int x, int y) {
        Point(w, x, y);
        for (int i = 0; i < 2; ++i) Send(w, platform::WM_MOUSEMOVE, 0, At(w, x, y));
    }
    void Click(OWindow* w, int x, int y) {
        Move(w, x, y);
        backend->SetKeyDown(platform::VK_LBUTTON, true);
        Send(w, platform::WM_LBUTTONDOWN, 1, At(w, x, y));
        // The press may have closed the window.
        backend->SetKeyDown(platform::VK_LBUTTON, false);
        if (OWindow::IsLive(w)) Send(w, platform::WM_LBUTTONUP, 0, At(w, x, y));
    }
    // Clicks the middle of a control.
    void Click(OWindow* w, const OGraph* control) {
        ASSERT_TRUE(OGraph::IsLive(control));
        Click(w, int(control->windowPos.x + control->size.x / 2),
              int(control->windowPos.y + control->size.y / 2));
    }
    // Clicks a ball button and waits for its action.
    void Press(OWindow* w, const OGraph* button) {
        Click(w, button);
        WaitForButton(w);
    }
    void Key(OWindow* w, int vk) {
        backend->SetKeyDown(vk, true);
        Send(w, platform::WM_KEYDOWN, platform::WParam(vk), 1);
        backend->SetKeyDown(vk, false);
        if (OWindow::IsLive(w)) Send(w, platform::WM_KEYUP, platform::WParam(vk), 1);
    }

    platform::HeadlessBackend* backend = nullptr;
    platform::HeadlessAudio* audio = nullptr;
    ScratchFolder folder{"dialogs"};
    std::filesystem::path previousDir;
    AGameDrizzle* game = nullptr;
    std::uint32_t now = 1000;
};
