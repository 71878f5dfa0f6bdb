// OWndNotice: tells the player of a fault the game cannot put right itself (a save that could
// not be written), in the game's own dialog, with one OK.
#pragma once

#include <memory>
#include <string>

#include "engine/kill_window_button.h"

class AStringB;
class OButton;
class OLongText;

class OWndNotice : public OKillWindowButton {
public:
    static constexpr int kWidth = 340, kHeight = 300;
    static constexpr int kOkTag = 14;

    // `name` is the window's title ("Not saved" gives "Not saved — Bubble Drizzler"),
    // `caption` the ball letters at the top, `text` the paragraph below them.
    OWndNotice(OWindow* parent, const std::string& name, std::string caption, std::string text);
    ~OWndNotice() override;

    bool Start() override;
    bool Stop() override;
    // Enter and Esc answer OK.
    void OnPress(int code, int x, int y) override;
    void OnButton(OGraph* control, int code) override;

    std::string caption;
    std::string text;
    OButton* okButton = nullptr;
    std::unique_ptr<AStringB> captionLetters;
    std::unique_ptr<OLongText> paragraph;
};

// Opens a notice over `over` (a screen or a dialog), pausing it while the notice is open.
// False when no window could be made.
bool OpenNotice(OWindow& over, const std::string& name, const std::string& caption,
                const std::string& text);
