// The menu: its background and item captions, the choice of a game in both roles, and the
// game screen's opener of it.
#include "dialogs/menu_window.h"

#include "controls/control.h"
#include "engine/engine_lock.h"
#include "engine/program.h"
#include "graphics/clip.h"
#include "graphics/prototype_tables.h"
#include "graphics/string_b.h"
#include "persistence/settings.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "screen/game_window.h"
#include "screen/screen_switch.h"

OWndMenu::OWndMenu(OWindow* parent) : OKillWindowButton(parent) {
    // The main menu is a screen and carries the game's name alone.
    SetTitle(parent ? DialogTitle("Menu") : std::string(kGameTitle));
}

OWndMenu::~OWndMenu() = default;

bool OWndMenu::Start() {
    EngineLockGuard lock;
    SetDragRect(0, 0, int(logicalWidth), 80);
    OClip* source = CommonClips[kBackgroundClip];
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
    frameRate = 50;
    return OKillWindowButton::Start();
}

bool OWndMenu::Stop() {
    EngineLockGuard lock;
    for (auto& caption : captions) caption.reset();
    return OKillWindowButton::Stop();
}

void OWndMenu::OnPress(int code, int x, int y) {
    if (handedOver) return;
    if (deferredAction) {
        auto action = std::move(deferredAction);
        deferredAction = nullptr;
        action();
    }
    OKillWindowButton* game = OverGame() && OWindow::IsLive(owner) ? owner : nullptr;
    if (code == platform::VK_ESCAPE) {
        if (OverGame()) {
            if (game) game->paused = false;
            RequestClose();
        } else {
            nextScreen = kScreenEnd;
            gameKind = -1;
            handedOver = true;
            HandOverToScreenSwitch(this);
        }
        return;
    }
    if (code == OControl::kLeftButton) {
        for (const Item& item : kItems) {
            if (x < item.left || x > item.right || y < item.top || y > item.bottom) continue;
            if (!OverGame()) {
                nextScreen = item.screenCode;
                handedOver = true;
                HandOverToScreenSwitch(this);
                continue;
            }
            if (item.gameKind != gameKind) {
                nextScreen = item.screenCode;
                if (game) game->closeRequest = true;
            }
            if (game) game->paused = false;
            RequestClose();
            // Posted after the close: the game screen is disabled under the menu and gets no
            // key press until the menu has gone.
            if (item.gameKind != gameKind && game && game->osWindow)
                platform::Current().PostMessage(game->osWindow, platform::WM_KEYDOWN, 0, 0);
            return;
        }
    }
    OKillWindowButton::OnPress(code, x, y);
}

void InstallMenuDialog(GameDialogs& dialogs) {
    dialogs.menu = [](AGameWindow& game) {
        SetWindowCreation(OWndMenu::kWidth, OWndMenu::kHeight, 0xFFCCCC);
        if (!OWindow::Open(new OWndMenu(&game)))
            platform::Current().ShowMessageBox("", "Could not read clip");
    };
}
