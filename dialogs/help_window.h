// OWndHelp: the rules of the game in three paragraphs, a tip, the version, and the way to the
// publisher's page.
#pragma once

#include <memory>
#include <string_view>

#include "dialogs/dialog_parts.h"
#include "engine/kill_window_button.h"

class OButton;
class OLongText;
class OText;

class OWndHelp : public OKillWindowButton {
public:
    static constexpr int kWidth = 600, kHeight = 520;
    static constexpr int kOkTag = 14, kPublisherTag = 13;
    // The frame's corner pieces reach this far in from the window's edges.
    static constexpr int kFrameReach = 20;

    explicit OWndHelp(OWindow* parent);
    ~OWndHelp() override;

    bool Start() override;
    bool Stop() override;
    void OnPress(int code, int x, int y) override;
    void OnButton(OGraph* control, int code) override;

    // The window's texts as the player reads them.
    static constexpr std::string_view kTitle = "Bubble Drizzler";
    static const std::string_view kParagraphs[3];
    static const std::string_view kTipLines[2];
    static constexpr std::string_view kVersion = "V2.0";

    // Opens the publisher's page from the next key press.
    dialogparts::DeferredAction deferredAction;
    std::unique_ptr<OLongText> rulesText;
    std::unique_ptr<OLongText> tipText;
    OText* versionLabel = nullptr;
    OButton* okButton = nullptr;
    OButton* publisherButton = nullptr;
};
