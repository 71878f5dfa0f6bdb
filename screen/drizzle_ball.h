// ADrizzleBall: one ball of the board as a clip; its update runs the rules' motion and shows
// where the rules put it.
#pragma once

#include <cstdint>

#include "game/board.h"
#include "graphics/clip.h"

class AGameDrizzle;

class ADrizzleBall : public OClip, public DrizzleBall {
public:
    // A resting ball's tick does nothing, and the rules say when they set one going.
    ADrizzleBall() { sleepsAtRest = true; }
    ~ADrizzleBall() override = default;

    // The copy carries colour, motion state, visited mark and owner; it starts with tick
    // counter and target cell 0.
    OGraph* Clone() override;
    void Tick(std::uint32_t now) override;
    std::uint32_t NextChange(std::uint32_t now) const override;
    // Moves the clip to the rules' position and shows the frame and frame rate they ask for.
    void ShowRules();

    AGameDrizzle* owner = nullptr;

    // The last appearing frame is also the small ball of the panel's sockets (the miss counter,
    // the speed bar). It is centred in the clip like every appearing frame, so a socket ball's
    // clip stands this far up and left of the 21-pixel square the socket leaves for it.
    static constexpr int kSocketFrame = 6;
    static constexpr int kSocketInset = 5;
};
