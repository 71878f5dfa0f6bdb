// OControl: state bits from mouse, keyboard, focus and capture, and the events they give.
#include "controls/control.h"

#include "engine/window.h"

OControl::OControl() {
    // In front of the plain graphs at depth 0 of its parent.
    relativePos.z = windowPos.z = -1;
}

void OControl::CloneContentOf(OControl* source) {
    ShareFrom(source);
    auto* root = dynamic_cast<OGroup*>(sharedRoot);
    if (!root) return;
    framesPerSecond = root->framesPerSecond;
    for (OGraph* child : root->frames) {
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
    for (const OGraph* p = g; IsLive(p); p = p->parent) {
        if (p == this) return true;
    }
    return false;
}

void OControl::SetVisible(bool show) {
    const bool hiding = visible && !show;
    OGroup::SetVisible(show);
    if (!hiding || !window || !OWindow::IsLive(window)) return;
    // Only what this control (or a control inside it) holds: hiding one control must not take
    // the keyboard away from another, such as an edit field being typed into.
    if (Contains(window->captureGraph)) window->SetCaptureGraph(nullptr);
    if (window && Contains(window->focusControl)) window->SetFocusControl(nullptr);
}

bool OControl::HitTest(int x, int y) const {
    return visible && x >= 0 && x < size.x && y >= 0 && y < size.y;
}

void OControl::UpdateState() {
    // A control being released reports nothing: a handler must not get a pointer that is
    // about to be deleted.
    if (window && controlState != previousState && !IsDying()) {
        window->Redraw(false);
        const std::uint32_t now = controlState;
        const std::uint32_t changed = now ^ previousState;
        // A handler may change the state again (a check box hides the state that clicked):
        // the nested update must report only what changed since this one, not repeat it.
        previousState = now;
        auto emit = [this](int code) {
            OnEvent(this, code);
            return IsLive(this);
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
    if (IsLive(parent)) {
        // A control inside a group that is not a control reports nothing.
        if (parent->IsControl()) static_cast<OControl*>(parent)->OnEvent(control, code);
    } else if (window) {
        window->OnCommand(control, code);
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

void OControl::OnMouseMove(int x, int y) {
    if (HitTest(x, y)) {
        if (!Has(kHovered | kPressedByMouse) && window) window->SetCaptureGraph(this);
        if (window && !Has(kFocused) && focusable) window->SetFocusControl(this);
        controlState |= kHovered;
    } else {
        controlState &= ~kHovered;
        // A pressed control keeps the capture until the release.
        if (!Has(kPressedByMouse) && window) window->SetCaptureGraph(nullptr);
    }
    UpdateState();
}

void OControl::OnPress(int code, int, int) {
    if (code == kLeftButton) {
        controlState |= kPressedByMouse;
        if (window) {
            if (focusable) window->SetFocusControl(this);
            window->SetCaptureGraph(this);
        }
    } else if (code == platform::VK_TAB) {
        if (window) window->FocusNextControl();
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
