// The whole program on the headless back end: a fresh program folder of its own (the
// generated assets linked in, less any file a test leaves out), start-up, and a message pump
// that runs the screen switch after every message as the real loop does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/prototypes.h"
#include "app/startup.h"
#include "engine/engine_lock.h"
#include "engine/frame_clock.h"
#include "engine/ui_tasks.h"
#include "engine/window.h"
#include "graphics/graph.h"
#include "persistence/data_path.h"
#include "persistence/settings.h"
#include "platform/audio.h"
#include "platform/headless/headless_backend.h"
#include "platform/messages.h"
#include "screen/game_window.h"
#include "screen/screen_switch.h"
#include "persistence/window_prefs.h"
#include "tests/scratch_folder.h"

class ProgramTest : public ::testing::Test {
protected:
    static inline const std::filesystem::path kAssets = BDZ_PROGRAM_DIR;

    void SetUp() override {
        auto b = std::make_unique<platform::HeadlessBackend>();
        backend = b.get();
        platform::Install(std::move(b));
        platform::InstallAudio(std::make_unique<platform::HeadlessAudio>());
        // The clock passes 0 only when it wraps; a run starts somewhere else.
        backend->SetTime(1000);
        previousDir = std::filesystem::current_path();
        gameKind = -1;
        // The game's own size, remembered: these tests are not about the first start's size.
        windowPrefs = WindowPrefs{800, false, 0, 0};
        useDirectSound = false;
        liveBefore = OGraph::LiveCount();
    }
    void TearDown() override {
        {
            EngineLockGuard lock;
            while (!LiveWindows().empty()) {
                LiveWindows().back()->quitWindow = false;
                LiveWindows().back()->Close();
            }
        }
        ReleasePrototypeTables();
        InstalledGameDialogs() = GameDialogs{};
        screenRequest.closingScreen = nullptr;
        FrameClock::WaitForEnd();
        std::filesystem::current_path(previousDir);
        OverrideDataDirectories(std::nullopt);
        platform::UninstallAudio();
        platform::Uninstall();
        EXPECT_EQ(OGraph::LiveCount(), liveBefore) << "everything loaded is released";
        folder.reset();
    }

    // A program folder with every generated clip and wave but `missing` (a path below it,
    // with slashes), no record files, and the working directory there too.
    void MakeProgramFolder(const std::string& missing = "") {
        namespace fs = std::filesystem;
        folder.emplace("program");
        dir = folder->Path();
        for (const char* top : {"clp", "wav"}) {
            for (const auto& e : fs::recursive_directory_iterator(kAssets / top)) {
                const fs::path rel = fs::relative(e.path(), kAssets);
                if (e.is_directory()) {
                    fs::create_directories(dir / rel);
                } else if (rel.generic_string() != missing) {
                    fs::create_directories((dir / rel).parent_path());
                    fs::create_symlink(e.path(), dir / rel);
                }
            }
        }
        const std::string slash = folder->Slash();
        OverrideDataDirectories(DataDirectories{slash, slash});
        fs::current_path(dir);
        // The game's own size, remembered: these tests play at 800 x 600; the first start's
        // size has tests of its own.
        std::ofstream(dir / kWindowPrefsFileName) << "zoom=800\n";
    }

    // Start-up in a fresh program folder; the loop is then ready to run.
    void StartInFolder() {
        MakeProgramFolder();
        bool clockEnded = false;
        ASSERT_EQ(StartProgram(clockEnded), 0);
    }

    // From start-up to the main menu, the intro closed by a click on its first tick.
    template <class Menu>
    Menu* ToMainMenu() {
        StartInFolder();
        Frame(0);
        for (OWindow* w : LiveWindows()) {
            if (w->title == kProgramTitle) Click(w, 10, 10);
            break;
        }
        return Screen<Menu>();
    }

    // Dispatches every queued message, each followed by the switching step; returns the
    // exit code the switch asked for, or 0.
    int Pump() {
        platform::Message msg;
        int failure = 0;
        while (backend->GetMessage(msg)) {
            if (msg.window == 0 && msg.message == platform::WM_APP_TASKS) {
                RunUiTasks();
                continue;
            }
            backend->DispatchMessage(msg);
            if (failure == 0) failure = SwitchScreens();
        }
        return failure;
    }
    // One frame clock pass `ms` after the last, then the messages it caused.
    void Frame(std::uint32_t ms = 20) {
        backend->AdvanceTime(ms);
        FrameClock::Pass();
        Pump();
    }

    // The one live window of type W without a parent (a screen), or null.
    template <class W>
    W* Screen() const {
        for (OWindow* w : LiveWindows()) {
            auto* s = dynamic_cast<W*>(w);
            if (s && !s->parent.Get() && !w->IsClosing()) return s;
        }
        return nullptr;
    }
    template <class W>
    int Count() const {
        int n = 0;
        for (OWindow* w : LiveWindows()) n += dynamic_cast<W*>(w) != nullptr;
        return n;
    }

    void Click(const OWindow* w, int x, int y) {
        backend->PostMessage(w->osWindow, platform::WM_LBUTTONDOWN, 1,
                             platform::MakePointParam(x, y));
        backend->PostMessage(w->osWindow, platform::WM_LBUTTONUP, 0,
                             platform::MakePointParam(x, y));
        Pump();
    }
    void Key(const OWindow* w, int vk) {
        backend->PostMessage(w->osWindow, platform::WM_KEYDOWN, platform::WParam(vk), 1);
        backend->PostMessage(w->osWindow, platform::WM_KEYUP, platform::WParam(vk), 1);
        Pump();
    }

    platform::HeadlessBackend* backend = nullptr;
    std::optional<ScratchFolder> folder;
    std::filesystem::path dir, previousDir;
    std::size_t liveBefore = 0;
};
