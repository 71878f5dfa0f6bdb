// OWndMenu: the choice of the three games, as the main menu screen (no parent) and as a
// dialog over a running game screen; and the game screen's opener of it.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "engine/kill_window_button.h"

class AStringBStop;
class OButton;
class OClip;
class OText;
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

    // The close button: a small ball button over the title band's right ball.
    static constexpr int kCloseButton = 0, kCloseTag = 21, kCloseX = 342, kCloseY = 37;
    // The lit bar of the item under the pointer or chosen by Up and Down, over the item's well.
    static constexpr int kLitBarClip = 1, kLitBarX = 56, kLitBarTop = 114, kLitBarDepth = 5;

    explicit OWndMenu(OWindow* parent);
    ~OWndMenu() override;

    bool Start() override;
    bool Stop() override;
    void OnMouseMove(int x, int y) override;
    void OnPress(int code, int x, int y) override;
    // The close button: the same as Esc.
    void OnButton(OGraph* control, int code) override;

    // The item whose click area holds (x, y) (the later one on a shared border), or -1.
    static int ItemAt(int x, int y);
    // Lights item `item` (-1 for none).
    void Light(int item);

    // Over a game screen rather than the main menu screen.
    bool OverGame() const { return !!owner; }

    std::array<std::unique_ptr<AStringBStop>, 3> captions;
    // Run once by the next press, before anything else.
    std::function<void()> deferredAction;
    // The main menu has handed itself to the screen switch: presses still queued for it (the
    // second click of a double click) must not hand it over again and open a second screen.
    bool handedOver = false;
    // The lit item, -1 when none.
    int litItem = -1;
    OClip* litBar = nullptr;
    OButton* closeButton = nullptr;
    // The main menu's line of today's board: whether it was played today; D or a click on it
    // makes the next game chosen today's board (and D again takes that back).
    OText* dailyLine = nullptr;
    static constexpr int kDailyTop = 97, kDailyBottom = 116;
    void ToggleDaily();
    void ShowDailyLine();

private:
    // Esc and the close button: back to the game, or as the main menu the end of the program.
    void Leave();
    // The choice of an item; false when the press must go on to the next item (the main menu
    // tests every area a click lies in).
    bool Choose(const Item& item);
};

// Sets the game screen's menu opener: the menu over the game, 400 x 271; when it cannot
// start, the message "Could not read clip".
void InstallMenuDialog(GameDialogs& dialogs);
