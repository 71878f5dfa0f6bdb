// The quit confirmation: two caption lines, yes, no and the publisher button; Enter means yes.
#include "dialogs/exit_window.h"

#include "controls/button.h"
#include "dialogs/dialog_parts.h"
#include "engine/engine_lock.h"
#include "graphics/string_b.h"
#include "platform/messages.h"
#include "screen/game_drizzle.h"

using namespace dialogparts;

namespace {
constexpr int kYesButton = 8, kNoButton = 9, kPublisherButton = 3;
constexpr int kCaptionDrop = 165, kCaptionDepth = 11;
}  // namespace

OWndExit::OWndExit(OWindow* parentWindow) : OKillWindowButton(parentWindow) {}

OWndExit::~OWndExit() = default;

bool OWndExit::Start() {
    EngineLockGuard lock;
    // The same window asks before quitting and before a new game.
    SetTitle(DialogTitle(firstLine == "START NEW" ? "New game?" : "Quit?"));
    SetDragRect(0, 0, static_cast<int>(logicalWidth), 80);
    firstCaption = std::make_unique<AStringB>();
    firstCaption->ShowText(this, -1, 70, firstLine, kCaptionDrop, kCaptionDepth);
    secondCaption = std::make_unique<AStringB>();
    secondCaption->ShowText(this, -1, 140, secondLine, kCaptionDrop, kCaptionDepth);
    yesButton = AddBallButton(*this, kYesButton, 30, 196, kYesTag);
    noButton = AddBallButton(*this, kNoButton, 214, 196, kNoTag);
    publisherButton = AddBallButton(*this, kPublisherButton, 126, 196, kPublisherTag);
    frameRate = 50;
    return OKillWindowButton::Start();
}

bool OWndExit::Stop() {
    EngineLockGuard lock;
    firstCaption.reset();
    secondCaption.reset();
    deferredAction.routine = nullptr;
    return OKillWindowButton::Stop();
}

void OWndExit::OnPress(int code, int x, int y) {
    deferredAction.RunPending();
    // Enter answers yes, with the same delay as a click but without the burst.
    AnswerKey(*this, code, platform::VK_RETURN, yesButton);
    AnswerKey(*this, code, platform::VK_ESCAPE, noButton);
    OKillWindowButton::OnPress(code, x, y);
}

void OWndExit::OnButton(OGraph* control, int code) {
    if (code != OControl::kEventClicked || !control) return;
    if (control == yesButton) {
        if (AGameDrizzle* game = GameOf(owner)) {
            game->rules.quitRequested = true;
            // Leaving needs the game's tick, which a pause the player chose would hold.
            game->keyPaused = false;
        }
        Unpause(owner);
        RequestClose();
    } else if (control == noButton) {
        // The game stays: a replay chosen in the Top10 to be watched once it was left is not
        // watched later, at some other switch to its screen.
        PendingWatch().reset();
        Unpause(owner);
        RequestClose();
    } else if (control == publisherButton) {
        deferredAction.Defer(*this, &OKillWindowButton::OpenPublisherPage);
    }
}
