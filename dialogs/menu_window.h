// OWndMenu: the choice of the three games, as the main menu screen (no parent) and as a
// dialog over a running game screen; and the game screen's opener of it.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "engine/kill_window_button.h"

class AStringBStop;
struct GameDialogs;

class OWndMenu : public OKillWindowButton {
public:
    static constexpr int kWidth = 400, kHeight = 271;
    static constexpr int kBackgroundClip = 10;  // entry of CommonClips

    struct Item {
        const char* text;
        int captionY;
        int left, top, right, bottom;  // click area, bounds included
        int gameKind;
        int screenCode;
    };
    // Neighbouring areas share a border row; the later item wins there.
    static constexpr std::array<Item, 3> kItems = {{
        {"Squares", 120, 10, 120, 392, 160, 0, 4},
        {"Hexagons", 160, 1, 160, 392, 200, 1, 5},
        {"Bubbles", 200, 1, 200, 392, 240, 2, 6},
    }};

    explicit OWndMenu(OWindow* parent);
    ~OWndMenu() override;

    bool Start() override;
    bool Stop() override;
    void OnPress(int code, int x, int y) override;
    void OnButton(OGraph*, int) override {}

    // Over a game screen rather than the main menu screen.
    bool OverGame() const { return !!owner; }

    std::array<std::unique_ptr<AStringBStop>, 3> captions;
    // Run once by the next press, before anything else.
    std::function<void()> deferredAction;
    // The main menu has handed itself to the screen switch: presses still queued for it (the
    // second click of a double click) must not hand it over again and open a second screen.
    bool handedOver = false;
};

// Sets the game screen's menu opener: the menu over the game, 400 x 271; when it cannot
// start, the message "Could not read clip".
void InstallMenuDialog(GameDialogs& dialogs);
