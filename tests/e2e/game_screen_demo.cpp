// A small program on the real back end that opens one game screen in a real window, as the
// screen switch will: `game_screen_demo squares|hexagons|bubbles <data folder> [speed 0-4]`. The data
// folder holds the clips and sounds (or links to them) and receives the save. Esc asks the
// screen to be left for another one, as the menu does; once the game has saved itself the
// window closes and the program ends. When the board first waits for a click, the window
// position of a ball in a group and its cell index are printed for the checks that drive it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/prototypes.h"
#include "app/startup.h"
#include "base/random.h"
#include "engine/engine_lock.h"
#include "engine/program.h"
#include "screen/game_drizzle.h"
#include "graphics/clip_file.h"
#include "persistence/data_path.h"
#include "persistence/settings.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/sdl/sdl_backend.h"
#include "screen/screen_switch.h"

namespace {

// Any screen but "quit the program": leaving then saves instead of asking.
constexpr int kAnotherScreen = 0;

template <class Game>
class DemoScreen : public Game {
public:
    using Game::Game;
    bool Start() override {
        this->SetTitle("Game screen demo");
        return Game::Start();
    }
    void Tick(std::uint32_t time) override {
        Game::Tick(time);
        if (!reported && this->rules.inputEnabled) {
            reported = true;
            ReportGroup();
        }
    }
    void OnPress(int code, int x, int y) override {
        if (code == platform::VK_ESCAPE) {
            // What a screen that wants to take over does; a dialog would clear the pause.
            screenRequest.nextScreen = kAnotherScreen;
            this->paused = false;
            this->closeRequest = true;
            this->PostSelfKeyPress();
        }
        Game::OnPress(code, x, y);
    }
    // The lowest cell of a group, so that the check can point at it.
    void ReportGroup() {
        const DrizzleRules& rules = this->rules;
        for (int i = kCellCount - 1; i >= 0; --i) {
            const DrizzleBall* ball = rules.cells[std::size_t(i)];
            if (!ball) continue;
            const BoardPoint p = rules.packing.CellPosition(i);
            this->rules.PointerMoved(int(p.x) + 16, int(p.y) + 16);
            const std::size_t size = rules.HoverGroup.size();
            this->rules.PointerMoved(-1, -1);
            if (size >= 2) {
                std::printf("group %d %d cells %zu score %d\n", int(p.x) + 16, int(p.y) + 16, size,
                            rules.score);
                // The same ball by its cell index, for the check that plays by keyboard.
                std::printf("cell %d\n", i);
                std::fflush(stdout);
                return;
            }
        }
    }
    bool reported = false;
};

OWindow* MakeScreen(const std::string& packing) {
    if (packing == "squares") return new DemoScreen<AGameDrizzle>(nullptr);
    if (packing == "hexagons") return new DemoScreen<AGameDrizzleHexagons>(nullptr);
    if (packing == "bubbles") return new DemoScreen<AGameDrizzleBubbles>(nullptr);
    return nullptr;
}

int KindOf(const std::string& packing) {
    return packing == "hexagons" ? 1 : packing == "bubbles" ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: game_screen_demo squares|hexagons|bubbles <data folder>\n");
        return 2;
    }
    const std::string packing = argv[1];
    std::string dir = argv[2];
    if (dir.back() != '/') dir += '/';
    if (!StartDesktop("game_screen_demo")) return 2;
    platform::InstallAudio(platform::MakeSdlAudio());
    OverrideDataDirectories(DataDirectories{dir, dir});
    if (::chdir(dir.c_str()) != 0) std::perror("game_screen_demo: chdir");
    SeedRandomGenerators(11);
    // Every dialog the real program opens over a game.
    InstallDialogs();
    effectsOn = true;
    soundOn = true;
    autoSave = true;
    gameKind = std::int8_t(KindOf(packing));

    SetWindowCreation(800, 600, 0xFFCCCC);
    OWindow* screen = MakeScreen(packing);
    if (!screen) {
        std::fprintf(stderr, "game_screen_demo: unknown packing %s\n", packing.c_str());
        return 2;
    }
    try {
        LoadPrototypeTables();
    } catch (const LoadFileError& e) {
        std::fprintf(stderr, "game_screen_demo: could not read clip: %s\n", e.fileName().c_str());
        screen->Close();
        return 1;
    }
    if (!OpenQuitWindow(screen)) return 2;
    if (argc > 3) {
        EngineLockGuard lock;
        if (auto* game = dynamic_cast<AGameDrizzle*>(screen)) game->rules.speed = std::atoi(argv[3]);
    }
    // The screen switch's part: close the screen that has handed itself over. A game left
    // during its first fill hands itself over from the clock thread, hence the lock.
    RunMessageLoop([] {
        EngineLockGuard lock;
        if (screenRequest.closingScreen && OWindow::IsLive(screenRequest.closingScreen)) {
            OWindow* done = screenRequest.closingScreen;
            screenRequest.closingScreen = nullptr;
            auto* game = dynamic_cast<AGameDrizzle*>(done);
            if (game) std::printf("left with score %d\n", game->rules.score);
            std::fflush(stdout);
            done->Close();
        }
    });
    ReleasePrototypeTables();
    platform::UninstallAudio();
    std::puts("game_screen_demo: closed");
    return 0;
}
