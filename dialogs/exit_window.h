// OWndExit: asks whether to leave the game, in the two caption lines the game gives.
#pragma once

#include <memory>
#include <string>

#include "dialogs/dialog_parts.h"
#include "engine/kill_window_button.h"

class AStringB;
class OButton;

class OWndExit : public OKillWindowButton {
public:
    static constexpr int kWidth = 340, kHeight = 300;
    static constexpr int kYesTag = 12, kNoTag = 11, kPublisherTag = 13;

    explicit OWndExit(OWindow* parent);
    ~OWndExit() override;

    bool Start() override;
    bool Stop() override;
    void OnPress(int code, int x, int y) override;
    void OnButton(OGraph* control, int code) override;

    // Opens the publisher's page from the next key press.
    dialogparts::DeferredAction deferredAction;
    OButton* yesButton = nullptr;
    OButton* noButton = nullptr;
    OButton* publisherButton = nullptr;
    std::unique_ptr<AStringB> firstCaption;
    std::unique_ptr<AStringB> secondCaption;
    // Set by the opener.
    std::string firstLine;
    std::string secondLine;
};
