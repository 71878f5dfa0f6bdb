// Pieces the dialogs over a game share: ball buttons and pictures cloned from the prototype
// tables, and the game the dialog was opened over.
#pragma once

#include <cstddef>

#include "controls/button.h"
#include "engine/window.h"
#include "graphics/clip.h"
#include "graphics/prototype_tables.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "screen/game_drizzle.h"

namespace dialogparts {

// The dialog text colour (red 49, green 49, blue 186) as a font colour, 0x00BBGGRR.
inline constexpr std::uint32_t kTextColour = 0xBA3131;

// A clone of ball button `entry` at (x, y), visible and added; null without its prototype.
inline OButton* AddBallButton(OWindow& window, std::size_t entry, int x, int y, int tag) {
    OButton* prototype = entry < ButtonPrototypes.size() ? ButtonPrototypes[entry] : nullptr;
    if (!OGraph::IsLive(prototype)) return nullptr;
    auto* button = dynamic_cast<OButton*>(prototype->Clone());
    if (!button) return nullptr;
    button->SetPosition(x, y, button->windowPos.z);
    button->tag = tag;
    button->SetVisible(true);
    window.AddGraph(button);
    return button;
}

// A still copy of `CommonClips` entry `entry`; x = -1 centres it across the window.
inline OClip* AddCommonPicture(OWindow& window, std::size_t entry, int x, int y, int depth) {
    OClip* source = entry < CommonClips.size() ? CommonClips[entry] : nullptr;
    if (!OGraph::IsLive(source)) return nullptr;
    auto* copy = dynamic_cast<OClip*>(source->Clone());
    if (!copy) return nullptr;
    const double left = x >= 0 ? x : (window.logicalWidth - copy->size.x) * 0.5;
    copy->SetPosition(left, y, depth);
    copy->SetVisible(true);
    copy->framesPerSecond = 0;
    window.AddGraph(copy);
    return copy;
}

// The game the dialog was opened over, while it still exists.
inline AGameDrizzle* GameOf(OKillWindowButton* owner) {
    return owner && OWindow::IsLive(owner) ? dynamic_cast<AGameDrizzle*>(owner) : nullptr;
}

// Unpauses the owner as a dialog leaves (a pause the player chose with P stays).
inline void Unpause(OKillWindowButton* owner) {
    if (owner && OWindow::IsLive(owner)) owner->EndDialogPause();
}

// A key that answers like a click on `button`: the button's delayed action, without the burst.
// True when the key was `key` and the button exists.
inline bool AnswerKey(OKillWindowButton& window, int code, int key, OGraph* button) {
    if (code != key || !OGraph::IsLive(button)) return false;
    window.OnCommand(button, OControl::kEventClicked);
    return true;
}

// A routine a window runs at its next key press: what it opens then comes from a fresh
// message, after the control event that asked for it has finished.
struct DeferredAction {
    using Routine = void (*)();
    // Stores the routine and posts the key press (both parameters 0) to the window itself.
    void Defer(OWindow& window, Routine r) {
        routine = r;
        if (window.osWindow)
            platform::Current().PostMessage(window.osWindow, platform::WM_KEYDOWN, 0, 0);
    }
    // Runs the stored routine once, cleared first.
    void RunPending() {
        const Routine r = routine;
        routine = nullptr;
        if (r) r();
    }
    Routine routine = nullptr;
};

}  // namespace dialogparts
