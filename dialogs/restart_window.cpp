// The restart confirmation: "START NEW" / "GAME ?", yes for a new game, no to keep playing.
#include "dialogs/restart_window.h"

#include "controls/button.h"
#include "dialogs/dialog_parts.h"
#include "engine/engine_lock.h"
#include "graphics/string_b.h"

using namespace dialogparts;

namespace {
constexpr int kYesButton = 8, kNoButton = 9;
constexpr int kCaptionDrop = 165, kCaptionDepth = 11;
}  // namespace

// The title is built from "Restart?" by the shared dialog title helper.
OWndRest::OWndRest(OWindow* parentWindow) : OKillWindowButton(parentWindow) {
    SetTitle(DialogTitle("Restart?"));
}

OWndRest::~OWndRest() = default;

bool OWndRest::Start() {
    EngineLockGuard lock;
    SetDragRect(0, 0, static_cast<int>(logicalWidth), 80);
    firstCaption = std::make_unique<AStringB>();
    // Both caption lines are centred (x -1), at y 70 and 140.
    firstCaption->ShowText(this, -1, 70, "START NEW", kCaptionDrop, kCaptionDepth);
    secondCaption = std::make_unique<AStringB>();
    secondCaption->ShowText(this, -1, 140, "GAME ?", kCaptionDrop, kCaptionDepth);
    yesButton = AddBallButton(*this, kYesButton, 64, 200, kYesTag);
    noButton = AddBallButton(*this, kNoButton, 205, 200, kNoTag);
    frameRate = 50;
    return OKillWindowButton::Start();
}

bool OWndRest::Stop() {
    EngineLockGuard lock;
    firstCaption.reset();
    secondCaption.reset();
    return OKillWindowButton::Stop();
}

// Enter answers yes and Esc answers no, and the press still goes on to the base class.
void OWndRest::OnPress(int code, int x, int y) {
    AnswerKey(*this, code, platform::VK_RETURN, yesButton);
    AnswerKey(*this, code, platform::VK_ESCAPE, noButton);
    OKillWindowButton::OnPress(code, x, y);
}

void OWndRest::OnButton(OGraph* control, int code) {
    if (code != OControl::kEventClicked || !control) return;
    // Clicks on any other control are ignored and leave the window open.
    if (control != yesButton && control != noButton) return;
    // Yes always starts a new game. No gives back the skill stored in pendingSkillChange minus
    // one, which is the skill from before the options window changed it.
    if (owner && OWindow::IsLive(owner)) {
        if (control == yesButton) {
            owner->NewGame();
            // Answered: a pending change left set would ask again at every key press.
            owner->pendingSkillChange = 0;
        } else if (owner->pendingSkillChange != 0) {
            // The skill chosen in the options window is taken back.
            if (AGameDrizzle* game = GameOf(owner))
                game->rules.skill = owner->pendingSkillChange - 1;
            owner->pendingSkillChange = 0;
        }
    }
    // The window closes even when its owner is no longer live.
    Unpause(owner);
    RequestClose();
}
