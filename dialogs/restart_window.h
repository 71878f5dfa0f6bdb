// OWndRest: asks whether to start a new game, and answers a skill change the options window
// left pending.
#pragma once

#include <memory>

#include "engine/kill_window_button.h"

class AStringB;
class OButton;

class OWndRest : public OKillWindowButton {
public:
    static constexpr int kWidth = 340, kHeight = 300;
    static constexpr int kYesTag = 12, kNoTag = 11;

    explicit OWndRest(OWindow* parent);
    ~OWndRest() override;

    bool Start() override;
    bool Stop() override;
    // Esc answers no.
    void OnPress(int code, int x, int y) override;
    void OnButton(OGraph* control, int code) override;

    OButton* yesButton = nullptr;
    OButton* noButton = nullptr;
    std::unique_ptr<AStringB> firstCaption;
    std::unique_ptr<AStringB> secondCaption;
};
