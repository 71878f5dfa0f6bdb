// A small program on the real back end showing the sprite effects from the generated assets:
// a caption that drops in one second after the start and bounces to rest, and explosion
// fragments bursting under it several times a second. Esc or a click ends it; so does the
// 20-second limit.
#include <algorithm>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "app/prototypes.h"
#include "base/random.h"
#include "engine/program.h"
#include "engine/window.h"
#include "graphics/kill_ball.h"
#include "graphics/string_b.h"
#include "persistence/data_path.h"
#include "persistence/settings.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "sound/sound.h"

namespace {

constexpr std::uint32_t kCaptionAfterMs = 1000;
constexpr std::uint32_t kBurstEveryMs = 150;
// A safety net only (the check ends the demo with Esc): long enough for a sanitizer build on a
// loaded machine to take all its screenshots, which took more than 20 s.
constexpr std::uint32_t kLifeMs = 60000;

class EffectsWindow : public OWindow {
public:
    using OWindow::OWindow;

    bool Start() override {
        SetTitle("Effects demo");
        return OWindow::Start();
    }
    bool Stop() override {
        caption.ClearText();
        return OWindow::Stop();
    }
    void Tick(std::uint32_t time) override {
        if (startTime == 0) startTime = time;
        const std::uint32_t age = time - startTime;
        if (!captionShown && age >= kCaptionAfterMs) {
            captionShown = true;
            caption.ShowText(this, -1, 90, "DROP IN", 200, -2);
            // The check's shots before this line are surely from before the caption.
            std::printf("caption shown\n");
            std::fflush(stdout);
        }
        if (time - lastBurst >= kBurstEveryMs) {
            lastBurst = time;
            // Game bursts (4 to 6 fragments) at three places, a button burst (8) in the middle.
            const int k = bursts++;
            SpawnBurst(this, 90 + 10 * (k % 3), 210, 6, k % 6, 0);
            SpawnBurst(this, 310 - 10 * (k % 3), 210, 6, (k + 2) % 6, 0);
            SpawnBurst(this, 200, 230, 6, (k + 4) % 6, 8);
        }
        if (age > kLifeMs) RequestClose();
        // As the game tick does before the sprite pass.
        fragmentUpdates = 0;
        OWindow::Tick(time);
    }
    void OnPress(int code, int, int) override {
        if (code == 1 || code == platform::VK_ESCAPE) RequestClose();
    }

protected:
    // Its own timed work (the caption, the bursts, the end) keeps the clock coming.
    std::uint32_t NextChange(std::uint32_t now) override {
        const std::uint32_t sinceBurst = now - lastBurst;
        const std::uint32_t nextBurst = sinceBurst >= kBurstEveryMs ? 0 : kBurstEveryMs - sinceBurst;
        return std::min(nextBurst, OWindow::NextChange(now));
    }

public:

    AStringB caption;
    bool captionShown = false;
    std::uint32_t startTime = 0, lastBurst = 0;
    int bursts = 0;
};

}  // namespace

int main() {
    if (!StartDesktop("effects_demo")) return 2;
    platform::InstallAudio(platform::MakeSdlAudio());
    // The generated assets: clips from the program directory, waves from the working one.
    const std::string programDir = std::string(BDZ_PROGRAM_DIR) + "/";
    OverrideDataDirectories(DataDirectories{programDir, programDir});
    if (::chdir(BDZ_PROGRAM_DIR) != 0) std::perror("effects_demo: chdir");
    SeedRandomGenerators(7);
    effectsOn = true;
    soundOn = true;

    SetWindowCreation(400, 300, 0xFFCCCC);
    auto* w = new EffectsWindow(nullptr);
    try {
        LoadPrototypeTables();
    } catch (const LoadFileError& e) {
        std::fprintf(stderr, "effects_demo: could not read clip: %s\n", e.fileName().c_str());
        w->Close();
        return 1;
    }
    if (!OpenQuitWindow(w)) return 2;
    RunMessageLoop();
    ReleasePrototypeTables();
    platform::UninstallAudio();
    std::puts("effects_demo: closed");
    return 0;
}
