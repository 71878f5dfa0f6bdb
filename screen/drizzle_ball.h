// ADrizzleBall: one ball of the board as a clip; its update runs the rules' motion and shows
// where the rules put it.
#pragma once

#include <cstdint>

#include "game/board.h"
#include "graphics/clip.h"

class AGameDrizzle;

class ADrizzleBall : public OClip, public DrizzleBall {
public:
    ADrizzleBall() = default;
    ~ADrizzleBall() override = default;

    // The copy carries colour, motion state, visited mark and owner; it starts with tick
    // counter and target cell 0.
    OGraph* Clone() override;
    void Tick(std::uint32_t now) override;
    // Moves the clip to the rules' position and shows the frame and frame rate they ask for.
    void ShowRules();

    AGameDrizzle* owner = nullptr;
};
