// Loading and releasing the prototype tables.
#include "app/prototypes.h"

#include <array>
#include <cstdio>
#include <string>
#include <tuple>

#include "controls/button.h"
#include "engine/engine_lock.h"
#include "screen/drizzle_ball.h"
#include "graphics/ball_str.h"
#include "graphics/clip.h"
#include "graphics/kill_ball.h"
#include "sound/sound.h"

namespace {

// Loads every entry of a table with LoadOrThrow and makes it a still, hidden, kept template.
template <class C, std::size_t N>
void LoadClipTable(std::array<C*, N>& table, const char* pattern) {
    // Each clip is stored in the table only after LoadOrThrow returns. A throw therefore leaves
    // the entries before i filled for ReleasePrototypeTables and entry i as it was. A rate of 0
    // keeps the template on its first frame.
    for (std::size_t i = 0; i < N; ++i) {
        auto* clip = new C;
        OClip::LoadOrThrow(clip, PrototypeFileName(pattern, int(i)));
        clip->framesPerSecond = 0;
        clip->SetVisible(false);
        clip->SetKeep(true);
        table[i] = clip;
    }
}

// Button tables: a clip that cannot be read gives an empty button, which OButton makes itself.
template <std::size_t N>
void LoadButtonTable(std::array<OButton*, N>& table, const char* pattern, int pressedFrame) {
    // The pressed frame differs per table: LoadPrototypeTables passes 1 for the controls and 4 for
    // the buttons.
    for (std::size_t i = 0; i < N; ++i) {
        auto* button =
            new OButton("", PrototypeFileName(pattern, int(i)), 0, 1, pressedFrame, false);
        button->SetKeep(true);
        table[i] = button;
    }
}

// Entries that were never filled, or are no longer live, are only set to null. Live ones first
// lose the keep flag the loaders gave them and are then handed to OGraph::Release. Every entry
// ends null.
template <class T, std::size_t N>
void ReleaseTable(std::array<T*, N>& table) {
    for (T*& entry : table) {
        if (OGraph::IsLive(entry)) {
            entry->SetKeep(false);
            OGraph::Release(entry);
        }
        entry = nullptr;
    }
}

}  // namespace

std::string PrototypeFileName(const char* pattern, int index) {
    // Names longer than 127 characters are cut short by snprintf. The pattern must take exactly
    // one int.
    char name[128];
    std::snprintf(name, sizeof name, pattern, index);
    return name;
}

void LoadPrototypeTables() {
    EngineLockGuard lock;
    // Releasing first means a second call replaces the tables filled by an earlier one instead of
    // adding to them.
    ReleasePrototypeTables();
    LoadClipTable(AlphabetClips, "clp\\Alphabet\\%d.clp");
    LoadClipTable(GameScreenClips, "clp\\WndTetris\\%d.clp");
    LoadClipTable(DialogClips, "clp\\AllWnd\\%d.clp");
    LoadClipTable(MenuClips, "clp\\MainWnd\\%d.clp");
    LoadClipTable(CommonClips, "clp\\%d.clp");
    LoadButtonTable(ControlPrototypes, "clp\\Controls\\%d.clp", 1);
    LoadButtonTable(ButtonPrototypes, "clp\\Buttons\\%d.clp", 4);
    // Unlike the clip templates, which stay still, the button prototypes animate at 6 frames a
    // second.
    for (OButton* button : ButtonPrototypes) button->framesPerSecond = 6;
    // The fragments are made of the first six balls' files: each file is read and parsed
    // once for both tables, and one that cannot be read still fails the start.
    static_assert(std::tuple_size_v<decltype(FragmentPrototypes)> <=
                  std::tuple_size_v<decltype(BallPrototypes)>);
    // One parsed file per ball. Each ball takes a copy, so the file is still there for the
    // fragment loop, which moves out the first FragmentPrototypes.size() files; the static_assert
    // above guarantees those indices exist.
    std::array<ClipFile, std::tuple_size_v<decltype(BallPrototypes)>> ballFiles;
    for (std::size_t i = 0; i < ballFiles.size(); ++i) {
        const std::string name = PrototypeFileName("clp\\Balls\\ball%d.clp", int(i));
        std::string error, path;
        // A ball file that cannot be read throws, naming the file as the pattern gives it and the
        // path that was tried. The balls before i stay loaded.
        if (!OClip::ReadClipFile(name, ballFiles[i], error, &path)) {
            throw LoadFileError(name, path, error);
        }
        auto* ball = new ADrizzleBall;
        // The colour is the ball's table index, 0 for ball0.clp.
        ball->colour = int(i);
        ball->LoadParsed(ClipFile(ballFiles[i]));
        ball->framesPerSecond = 0;
        ball->SetVelocity(0, 0, 0);
        ball->SetKeep(true);
        BallPrototypes[i] = ball;
    }
    for (std::size_t i = 0; i < FragmentPrototypes.size(); ++i) {
        auto* fragment = new OKillBall(nullptr, int(i), 0, 1);
        // Nothing reads ballFiles[i] after this, so it is moved rather than copied.
        fragment->LoadParsed(std::move(ballFiles[i]));
        fragment->framesPerSecond = 0;
        fragment->SetVelocity(0, 0, 0);
        fragment->SetKeep(true);
        FragmentPrototypes[i] = fragment;
    }
    LoadClipTable(KeyboardClips, "clp\\Keys\\%d.clp");
    LoadWaveImages();
}

void ReleasePrototypeTables() {
    // Released in shutdown order, which differs from load order: dialogs go before the game
    // screen, and buttons before controls.
    EngineLockGuard lock;
    ReleaseTable(AlphabetClips);
    ReleaseTable(DialogClips);
    ReleaseTable(GameScreenClips);
    ReleaseTable(MenuClips);
    ReleaseTable(CommonClips);
    ReleaseTable(ButtonPrototypes);
    ReleaseTable(ControlPrototypes);
    ReleaseTable(BallPrototypes);
    ReleaseTable(FragmentPrototypes);
    ReleaseTable(KeyboardClips);
    ReleaseWaveImages();
}
