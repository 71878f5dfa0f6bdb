// OControl: state bits from mouse, keyboard, focus and capture, and the events they give.
#include "controls/control.h"

#include "engine/window.h"

OControl::OControl() {
    // In front of the plain graphs at depth 0 of its parent.
    relativePos.z = windowPos.z = -1;
}

void OControl::CloneContentOf(OControl* source) {
    ShareFrom(source);
    auto* root = dynamic_cast<OGroup*>(sharedRoot.Get());
    if (!root) return;
    framesPerSecond = root->framesPerSecond;
    for (const GraphRef& child : root->frames) {
        if (!IsLive(child)) continue;
        if (OGraph* c = child->Clone()) AddFrame(c);
    }
    focusable = source->focusable;
}

OGraph* OControl::Clone() {
    auto* copy = new OControl;
    copy->CloneContentOf(this);
    return copy;
}

bool OControl::Contains(const OGraph* g) const {
    for (const OGraph* p = IsLive(g) ? g : nullptr; p; p = p->parent.Get()) {
        if (p == this) return true;
    }
    return false;
}

void OControl::SetVisible(bool show) {
    const bool hiding = visible && !show;
    OGroup::SetVisible(show);
    if (!hiding) return;
    // Only what this control (or a control inside it) holds: hiding one control must not take
    // the keyboard away from another, such as an edit field being typed into. Giving up the
    // capture runs handlers, which may release this control or close the window.
    const GraphRef self = GraphRef::FromLive(this);
    if (OWindow* w = window.Get(); w && Contains(w->captureGraph.Get())) {
        w->SetCaptureGraph(nullptr);
        if (!self) return;
    }
    if (OWindow* w = window.Get(); w && Contains(w->focusControl.Get())) {
        w->SetFocusControl(nullptr);
    }
}

bool OControl::HitTest(int x, int y) const {
    return visible && x >= 0 && x < size.x && y >= 0 && y < size.y;
}

void OControl::UpdateState() {
    // A control being released reports nothing: a handler must not get a pointer that is
    // about to be deleted.
    OWindow* w = window.Get();
    if (w && controlState != previousState && !IsDying()) {
        w->Redraw(false);
        const std::uint32_t now = controlState;
        const std::uint32_t changed = now ^ previousState;
        // A handler may change the state again (a check box hides the state that clicked):
        // the nested update must report only what changed since this one, not repeat it.
        previousState = now;
        // A handler may release this control; a new one may then take its address.
        const GraphRef self = GraphRef::FromLive(this);
        auto emit = [this, &self](int code) {
            OnEvent(this, code);
            return self.IsLive();
        };
        if (changed & kHovered) {
            if (!emit((now & kHovered) ? kEventEntered : kEventLeft)) return;
        }
        if (changed & kPressedByMouse) {
            if (now & kPressedByMouse) {
                if (!emit(kEventPressed)) return;
            } else {
                if (!emit(kEventReleased)) return;
                if ((now & kHovered) && !emit(kEventClicked)) return;
            }
        }
        if (changed & kPressedByKey) {
            if (now & kPressedByKey) {
                if (!emit(kEventEnterPressed)) return;
            } else {
                if (!emit(kEventEnterReleased)) return;
                if ((now & kFocused) && !emit(kEventClicked)) return;
            }
        }
        if (changed & kFocused) {
            if (!emit((now & kFocused) ? kEventFocusGained : kEventFocusLost)) return;
        }
        if (changed & kHoldsCapture) {
            if (!emit((now & kHoldsCapture) ? kEventCaptureGained : kEventCaptureLost)) return;
        }
    }
    previousState = controlState;
}

void OControl::OnEvent(OControl* control, int code) {
    if (OGraph* p = parent.Get()) {
        // A control inside a group that is not a control reports nothing.
        if (p->IsControl()) static_cast<OControl*>(p)->OnEvent(control, code);
    } else if (OWindow* w = window.Get()) {
        w->OnCommand(control, code);
    }
}

void OControl::OnCaptureChanged(OGraph* holder) {
    if (holder == this) {
        controlState |= kHoldsCapture;
    } else {
        controlState &= ~(kHovered | kPressedByMouse | kPressedByKey | kHoldsCapture);
    }
    UpdateState();
}

void OControl::OnFocusChanged(OControl* holder) {
    if (holder == this) {
        controlState |= kFocused;
    } else {
        controlState &= ~(kFocused | kPressedByKey);
    }
    UpdateState();
}

// Capture and focus changes call back into this control and on to the window's handlers,
// which may release this control or close its window: every step after one re-checks `self`.
void OControl::OnMouseMove(int x, int y) {
    const GraphRef self = GraphRef::FromLive(this);
    if (HitTest(x, y)) {
        if (OWindow* w = window.Get(); w && !Has(kHovered | kPressedByMouse)) {
            w->SetCaptureGraph(this);
            if (!self) return;
        }
        if (OWindow* w = window.Get(); w && !Has(kFocused) && focusable) {
            w->SetFocusControl(this);
            if (!self) return;
        }
        controlState |= kHovered;
    } else {
        controlState &= ~kHovered;
        // A pressed control keeps the capture until the release.
        if (OWindow* w = window.Get(); w && !Has(kPressedByMouse)) {
            w->SetCaptureGraph(nullptr);
            if (!self) return;
        }
    }
    UpdateState();
}

void OControl::OnPress(int code, int, int) {
    const GraphRef self = GraphRef::FromLive(this);
    if (code == kLeftButton) {
        controlState |= kPressedByMouse;
        if (OWindow* w = window.Get(); w && focusable) {
            w->SetFocusControl(this);
            if (!self) return;
        }
        if (OWindow* w = window.Get()) {
            w->SetCaptureGraph(this);
            if (!self) return;
        }
    } else if (code == platform::VK_TAB) {
        if (OWindow* w = window.Get()) {
            w->FocusNextControl();
            if (!self) return;
        }
    } else if (code == platform::VK_RETURN) {
        controlState |= kPressedByKey;
    }
    UpdateState();
}

void OControl::OnRelease(int code, int, int) {
    if (code == kLeftButton) {
        controlState &= ~kPressedByMouse;
    } else if (code == platform::VK_RETURN) {
        controlState &= ~kPressedByKey;
    }
    UpdateState();
}
