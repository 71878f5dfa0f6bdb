// OKillBall: one explosion fragment, SpawnBurst that scatters them, and the per-pass count of
// fragment updates that keeps a busy screen from making more.
#pragma once

#include <cstdint>

#include "graphics/clip.h"
#include "graphics/prototype_tables.h"

class OKillBall : public OClip {
public:
    static constexpr std::uint32_t kStepMs = 50;  // one frame back every 50 ms
    static constexpr std::uint32_t kLifeMs = 1000;
    static constexpr int kFramesPerSecond = 10;
    static constexpr int kColours = 6;

    OKillBall(OWindow* ownerWindow, int colourIndex, int start, int frameParam)
        : owner(ownerWindow), colour(colourIndex), startValue(start), frameParameter(frameParam) {}
    ~OKillBall() override = default;

    OGraph* Clone() override;
    void Tick(std::uint32_t now) override;
    // A fragment flies, shrinks and goes at its ticks until it is gone.
    std::uint32_t NextChange(std::uint32_t) const override {
        return frames.empty() || stopped || !window ? kAtRest : 0;
    }

    WindowRef owner;
    std::int32_t colour = 0;  // 0 to 5
    std::int32_t startValue = 0;
    std::uint32_t firstUpdateTime = 0;  // 0 until the first update
    std::int32_t frameParameter = 0;    // half the start frame
};

// Fragment updates since the counter was last set to 0. The game tick resets it just before
// the window's sprite pass, so during the game logic it holds the number of fragments updated
// in the last pass.
extern std::int32_t fragmentUpdates;
// No burst starts while this many fragments or more were updated in the last pass.
inline constexpr std::int32_t kFragmentLimit = 15;

// Explosion fragments for one ball at (x, y), added to `window`: `count` of them (at most 8),
// or 4 to 6 at random when `count` is 0, each starting on a frame at most `startFrame` and
// lower than the one before. Nothing when effects are off or the screen is already busy.
void SpawnBurst(OWindow* window, double x, double y, int startFrame, int colour, int count);
