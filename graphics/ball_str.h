// ABallStr: a sprite that drops from above and bounces to rest (score digits, caption letters).
#pragma once

#include <cstdint>

#include "graphics/clip.h"

class ABallStr : public OClip {
public:
    // `fallState` values.
    static constexpr std::uint8_t kStill = 0, kWaiting = 1, kFalling = 2, kStartFalling = 3;
    static constexpr double kGravity = 9.81;     // pixels per tick added per second of fall
    static constexpr double kLongestFall = 2.0;  // seconds of fall counted at most
    static constexpr int kBounceSound = 9;

    ABallStr() = default;
    ~ABallStr() override = default;

    OGraph* Clone() override;
    void Tick(std::uint32_t now) override;
    std::uint32_t NextChange(std::uint32_t now) const override;

    // Starts a drop from where the sprite stands down to `floorY`: at once, or after `waitMs`.
    void Drop(double startSpeed, std::int32_t floorY, std::uint32_t waitMs, bool waitFirst);

    // The first bounce of the sprite's life plays the bounce sound and clears this.
    bool firstBounce = true;
    std::uint8_t fallState = kStill;
    std::int32_t floor = 0;       // rest y position
    double startVelocity = 0;     // vertical speed at the start of the current fall
    std::uint32_t wait = 0;       // ms to wait before falling
    std::uint32_t startTime = 0;  // start of the current fall or wait, ms
};
