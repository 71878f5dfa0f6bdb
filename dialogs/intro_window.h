// OWndIntro: the still picture the program opens with, shown until 3.5 s have passed since its
// first tick or until any key or button is pressed; closing it asks for the main menu.
#pragma once

#include <cstdint>

#include "engine/window.h"

class OWndIntro : public OWindow {
public:
    static constexpr std::uint32_t kShowMs = 3500;
    static constexpr const char* kPictureFile = "clp\\Intro_dz.clp";

    explicit OWndIntro(OWindow* parent) : OWindow(parent) {}

    // Throws LoadFileError when the picture cannot be read.
    bool Start() override;
    bool Stop() override;
    void Tick(std::uint32_t now) override;

protected:
    // The intro ticks all its time on screen: every pass draws from the generator.
    std::uint32_t NextChange(std::uint32_t) override { return 0; }

public:
    void OnPress(int code, int x, int y) override;

    // When the first tick came; meaningful once `timing` is set.
    std::uint32_t startTime = 0;
    // A flag of its own rather than a start time of 0: the clock passes 0 when it wraps.
    bool timing = false;
};
