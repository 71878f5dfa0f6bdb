// The menu: its background and item captions, the choice of a game in both roles, and the
// game screen's opener of it.
#include "dialogs/menu_window.h"

#include <algorithm>

#include "controls/control.h"
#include "dialogs/dialog_parts.h"
#include "engine/engine_lock.h"
#include "engine/program.h"
#include "game/daily.h"
#include "graphics/clip.h"
#include "graphics/prototype_tables.h"
#include "graphics/string_b.h"
#include "graphics/text.h"
#include "persistence/settings.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "screen/game_drizzle.h"
#include "screen/game_window.h"
#include "screen/screen_switch.h"

// With no parent this is the main menu screen rather than a dialog over a game.
OWndMenu::OWndMenu(OWindow* parent) : OKillWindowButton(parent) {
    // The main menu is a screen and carries the game's name alone.
    SetTitle(parent ? DialogTitle("Menu") : std::string(kGameTitle));
}

OWndMenu::~OWndMenu() = default;

bool OWndMenu::Start() {
    EngineLockGuard lock;
    SetDragRect(0, 0, int(logicalWidth), 80);
    OClip* source = CommonClips[kBackgroundClip];
    // Without a live background clip the menu opens without its background.
    if (OGraph::IsLive(source)) {
        if (auto* background = dynamic_cast<OClip*>(source->Clone())) {
            background->SetPosition(0, 0, 10);
            background->framesPerSecond = 0;
            background->SetVisible(true);
            AddGraph(background);
        }
    }
    for (std::size_t i = 0; i < kItems.size(); ++i) {
        captions[i] = std::make_unique<AStringBStop>();
        captions[i]->ShowText(this, -1, kItems[i].captionY, kItems[i].text, 0);
    }
    // No item is lit at opening, and the bar starts hidden until Light places it.
    litItem = -1;
    litBar = nullptr;
    if (OClip* bar = KeyboardClips[kLitBarClip]; OGraph::IsLive(bar)) {
        litBar = dynamic_cast<OClip*>(bar->Clone());
        if (litBar) {
            litBar->framesPerSecond = 0;
            litBar->SetPosition(kLitBarX, kLitBarTop, kLitBarDepth);
            litBar->SetVisible(false);
            AddGraph(litBar);
        }
    }
    closeButton = dialogparts::AddBallButton(*this, kCloseButton, kCloseX, kCloseY, kCloseTag);
    // The daily line exists only on the main menu, and each opening starts with no daily board
    // pending.
    if (!OverGame()) {
        PendingDaily() = false;
        dailyLine = new OText("");
        dailyLine->SetFont(0x6A2A2A, 14, 700, "Arial");
        AddGraph(dailyLine);
        ShowDailyLine();
    }
    frameRate = 50;
    return OKillWindowButton::Start();
}

bool OWndMenu::Stop() {
    EngineLockGuard lock;
    for (auto& caption : captions) caption.reset();
    litBar = nullptr;
    closeButton = nullptr;
    dailyLine = nullptr;
    return OKillWindowButton::Stop();
}

// Returns -1 when no item contains the point; where rectangles overlap, the last matching item
// wins.
int OWndMenu::ItemAt(int x, int y) {
    int found = -1;
    for (std::size_t i = 0; i < kItems.size(); ++i) {
        const Item& item = kItems[i];
        if (x >= item.left && x <= item.right && y >= item.top && y <= item.bottom)
            found = int(i);
    }
    return found;
}

void OWndMenu::Light(int item) {
    if (item == litItem) return;
    // litItem is recorded even when there is no bar, so Up, Down and Enter still work.
    litItem = item;
    if (!OGraph::IsLive(litBar)) return;
    if (item < 0) {
        litBar->SetVisible(false);
        return;
    }
    // Items are 40 pixels apart: item 2 puts the bar at kLitBarTop + 80.
    litBar->SetPosition(kLitBarX, kLitBarTop + 40 * item, kLitBarDepth);
    if (!litBar->visible) litBar->SetVisible(true);
}

void OWndMenu::OnMouseMove(int x, int y) {
    Light(ItemAt(x, y));
    OKillWindowButton::OnMouseMove(x, y);
}

void OWndMenu::ShowDailyLine() {
    if (!OGraph::IsLive(dailyLine)) return;
    const DailyDate today = TodayUtc();
    std::string text;
    // While a daily board is pending the line asks for a game; otherwise it reports whether
    // today's board was played.
    if (PendingDaily()) {
        text = "Today's board " + DailyDateText(today) + ": choose a game";
    } else {
        text = std::string("D: today's board, ") +
               (DailyPlayed(today) ? "played today" : "not played yet today");
    }
    dailyLine->SetText(text.c_str());
    // Between the title band and the first game.
    dailyLine->SetPosition((logicalWidth - dailyLine->measuredWidth) * 0.5, kDailyTop, 4);
    Redraw(false);
}

void OWndMenu::ToggleDaily() {
    PendingDaily() = !PendingDaily();
    ShowDailyLine();
}

void OWndMenu::Leave() {
    PendingDaily() = false;
    // Over a game, leaving resumes the game and closes the menu; on the main menu it asks for the
    // end screen and hands the window over.
    if (OverGame()) {
        if (OWindow::IsLive(owner)) owner->EndDialogPause();
        RequestClose();
    } else {
        screenRequest.nextScreen = kScreenEnd;
        gameKind = -1;
        // Once handedOver is set, OnPress and OnButton ignore all further input.
        handedOver = true;
        HandOverToScreenSwitch(this);
    }
}

// Returns true only when the menu closed over a game; on the main menu it returns false after the
// hand-over.
bool OWndMenu::Choose(const Item& item) {
    if (!OverGame()) {
        screenRequest.nextScreen = item.screenCode;
        handedOver = true;
        HandOverToScreenSwitch(this);
        return false;
    }
    OKillWindowButton* game = OWindow::IsLive(owner) ? owner : nullptr;
    // Choosing the game already running just resumes it; choosing another game requests its screen
    // and closes the current one.
    if (item.gameKind != gameKind) {
        screenRequest.nextScreen = item.screenCode;
        if (game) game->closeRequest = true;
    }
    if (game) game->EndDialogPause();
    RequestClose();
    // Posted after the close: the game screen is disabled under the menu and gets no key
    // press until the menu has gone.
    if (item.gameKind != gameKind && game && game->osWindow)
        platform::Current().PostMessage(game->osWindow, platform::WM_KEYDOWN, 0, 0);
    return true;
}

void OWndMenu::OnPress(int code, int x, int y) {
    if (handedOver) return;
    if (deferredAction) {
        // Moved out and cleared before it runs, so the action may set a new deferred action.
        auto action = std::move(deferredAction);
        deferredAction = nullptr;
        action();
    }
    if (code == platform::VK_ESCAPE) {
        Leave();
        return;
    }
    if (code == platform::VK_UP || code == platform::VK_DOWN) {
        const int last = int(kItems.size()) - 1;
        // With nothing lit, Down lights the first item and Up the last; after that, the move stops
        // at either end.
        if (litItem < 0) {
            Light(code == platform::VK_DOWN ? 0 : last);
        } else {
            Light(std::clamp(litItem + (code == platform::VK_DOWN ? 1 : -1), 0, last));
        }
        return;
    }
    // D, or a left click in the daily band, toggles the daily board, but only on the main menu.
    if (!OverGame() && (code == 'D' || (code == OControl::kLeftButton && y >= kDailyTop &&
                                         y <= kDailyBottom))) {
        ToggleDaily();
        return;
    }
    if (code == platform::VK_RETURN && litItem >= 0) {
        Choose(kItems[std::size_t(litItem)]);
        return;
    }
    if (code == OControl::kLeftButton) {
        for (const Item& item : kItems) {
            if (x < item.left || x > item.right || y < item.top || y > item.bottom) continue;
            if (Choose(item)) return;
        }
    }
    OKillWindowButton::OnPress(code, x, y);
}

void OWndMenu::OnButton(OGraph* control, int code) {
    // Only clicks on the close button count, and none after the hand-over.
    if (code != OControl::kEventClicked || !control || control != closeButton || handedOver) return;
    Leave();
}

void InstallMenuDialog(GameDialogs& dialogs) {
    dialogs.menu = [](AGameWindow& game) {
        SetWindowCreation(OWndMenu::kWidth, OWndMenu::kHeight, 0xFFCCCC);
        // A failed Open, such as a clip that cannot be read, is reported in a message box.
        if (!OWindow::Open(new OWndMenu(&game)))
            platform::Current().ShowMessageBox("", "Could not read clip");
    };
}
