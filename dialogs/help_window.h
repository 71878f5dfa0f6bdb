// OWndHelp: the rules of the game in three paragraphs, a tip, the version, and the way to the
// publisher's page.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "dialogs/dialog_parts.h"
#include "engine/kill_window_button.h"

class OButton;
class OLongText;
class OText;

class OWndHelp : public OKillWindowButton {
public:
    static constexpr int kWidth = 600, kHeight = 520;
    static constexpr int kOkTag = 14, kPublisherTag = 13, kPageTag = 15;
    // The page button, bottom left; the keys' rows of the second page.
    static constexpr int kPageButtonX = 48, kPageButtonY = 432;
    static constexpr int kKeysTop = 112, kKeysPitch = 22, kKeyColumn = 44, kActionColumn = 196;
    // The frame's corner pieces reach this far in from the window's edges.
    static constexpr int kFrameReach = 20;

    explicit OWndHelp(OWindow* parent);
    ~OWndHelp() override;

    bool Start() override;
    bool Stop() override;
    void OnPress(int code, int x, int y) override;
    void OnButton(OGraph* control, int code) override;

    // 0 the rules, 1 the keys.
    void ShowPage(int page);
    int page = 0;

    struct KeyRow {
        std::string_view keys, action;
    };
    static const KeyRow kKeyRows[13];
    static constexpr std::string_view kKeysTitle = "Keys";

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
    OButton* pageButton = nullptr;
    // The second page: its title and the two columns of its rows.
    std::unique_ptr<OLongText> keysTitle;
    std::vector<OText*> keyTexts;
};
