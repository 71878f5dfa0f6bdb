// Test scaffolding for the letter captions and the sprite effects: a letter template of 38
// distinctly coloured frames and fragment templates of any length, installed in the tables.
#pragma once

#include <sstream>
#include <string>

#include "base/random.h"
#include "graphics/ball_str.h"
#include "graphics/kill_ball.h"
#include "graphics/prototype_tables.h"
#include "persistence/settings.h"
#include "tests/graphics/graphics_fixture.h"

// The colour of frame i of the test templates.
inline std::uint32_t FrameColour(int i) {
    return 0x203040u + std::uint32_t(i) * 0x040102u;
}

// A clip of `n` frames of w x h, frame i filled with FrameColour(i), no frame commands.
inline std::vector<std::uint8_t> ColouredFrames(int n, int w, int h, float fps) {
    ClipBytes b;
    b.fps = fps;
    for (int i = 0; i < n; ++i) {
        b.AddPicture(w, h, 0xFFFFFF, FrameColour(i));
        b.AddFrame(std::int16_t(i), {});
    }
    return b.Bytes();
}

// Loads clip bytes into a clip of the given class and makes it a template as start-up does.
template <class C>
C* LoadTemplate(C* clip, const std::vector<std::uint8_t>& bytes, bool hidden) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(clip->Load(in, std::uint32_t(bytes.size()))) << clip->loadError;
    clip->framesPerSecond = 0;
    if (hidden) clip->SetVisible(false);
    clip->SetVelocity(0, 0, 0);
    clip->SetKeep(true);
    return clip;
}

inline void ReleaseTemplate(OClip* clip) {
    if (!OGraph::IsLive(clip)) return;
    clip->SetKeep(false);
    OGraph::Release(clip);
}

class EffectsTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        effectsOn = true;
        fragmentUpdates = 0;
        SeedRandomGenerators(12345);
        backend->SetTime(1000);
    }
    void TearDown() override {
        // Windows first: their drawables are clones that share the templates.
        while (!LiveWindows().empty()) LiveWindows().back()->Close();
        for (auto& letters : AlphabetClips) ReleaseTemplate(letters), letters = nullptr;
        for (auto& fragment : FragmentPrototypes) ReleaseTemplate(fragment), fragment = nullptr;
        effectsOn = true;
        GraphicsTest::TearDown();
    }
    // The caption alphabet: 38 frames of 25 x 30, hidden and kept.
    void InstallLetters() {
        AlphabetClips[0] = LoadTemplate(new ABallStr, ColouredFrames(38, 25, 30, 10), true);
    }
    // Fragment templates of `frames` frames of 8 x 8 for every colour.
    void InstallFragments(int frames = 10) {
        for (int colour = 0; colour < OKillBall::kColours; ++colour) {
            FragmentPrototypes[colour] = LoadTemplate(new OKillBall(nullptr, colour, 0, 1),
                                                      ColouredFrames(frames, 8, 8, 20), false);
        }
    }
    // The drawables of `w` of class T, in the order they were added.
    template <class T>
    static std::vector<T*> GraphsOf(OWindow* w) {
        std::vector<T*> out;
        for (const GraphRef& g : w->graphList) {
            if (auto* t = dynamic_cast<T*>(g.Get())) out.push_back(t);
        }
        return out;
    }
};
