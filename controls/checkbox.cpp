// OCheckbox: delegation to the current state control and advancing the state on a click.
#include "controls/checkbox.h"

#include "engine/window.h"

OCheckbox::OCheckbox(OGraph* firstState, OGraph* secondState, bool isFocusable,
                     const std::string&) {
    // When either state is not live, the check box is left with no frames, and SetState and the
    // forwarding methods fall back to plain control behaviour.
    if (!IsLive(firstState) || !IsLive(secondState)) return;
    size = {0, 0, 0};
    currentFrame = 0;
    // The first state starts as the current one, at frame 0.
    firstState->SetVisible(true);
    secondState->SetVisible(false);
    AddFrame(firstState);
    AddFrame(secondState);
    focusable = isFocusable;
}

OGraph* OCheckbox::CurrentState() const {
    // A current index outside the frames yields null rather than a stale state.
    if (!ValidIndex(currentFrame) || std::size_t(currentFrame) >= frames.size()) return nullptr;
    return frames[std::size_t(currentFrame)].Get();
}

int OCheckbox::GetState() const {
    // An out-of-range current index reads as state 0.
    return currentFrame >= 0 && currentFrame < frameCount ? currentFrame : 0;
}

void OCheckbox::SetState(int index) {
    if (frames.empty()) return;
    // Hiding a state that holds the capture, and handing on the focus, run handlers, which may
    // release this check box or close the window.
    const GraphRef self = GraphRef::FromLive(this);
    OGraph* old = CurrentState();
    const OControl* oldControl = AsControl(old);
    // The old state's bits, or the check box's own when the state is not a control, decide whether
    // focus and capture move to the new state.
    const std::uint32_t oldBits = oldControl ? oldControl->controlState : controlState;
    if (old) {
        old->SetVisible(false);
        if (!self) return;
    }
    // Indexes out of range wrap to 0: with two states, a click on state 1 asks for 2 and gets 0.
    currentFrame = index >= 0 && index < frameCount ? index : 0;
    OGraph* now = CurrentState();
    if (now) {
        now->SetVisible(true);
        if (!self) return;
    }
    const LiveRef<OControl> nowControl = AsControl(now);
    // When the new state is not a control, the check box itself takes the focus or capture.
    auto target = [&]() -> OControl* { return nowControl ? nowControl.Get() : this; };
    if (OWindow* w = window.Get(); w && (oldBits & kFocused)) {
        w->SetFocusControl(target());
        if (!self) return;
    }
    // The capture moves after the focus, and only when the old state held it.
    if (OWindow* w = window.Get(); w && (oldBits & kHoldsCapture)) w->SetCaptureGraph(target());
}

void OCheckbox::RequestRedraw(OGraph*, bool* handled, bool hiding, RectD rect) {
    // The check box repaints as a unit, whichever state asked.
    if (!visible) return;
    // The check box stands in as originator, whichever state asked.
    OGraph::RequestRedraw(this, handled, hiding, rect);
}

bool OCheckbox::HitTest(int x, int y) const {
    OGraph* state = CurrentState();
    if (!visible || !state) return false;
    // The point is translated into the state's own coordinates before its HitTest.
    if (const OControl* c = AsControl(state)) return c->HitTest(ToStateX(c, x), ToStateY(c, y));
    return OControl::HitTest(x, y);
}

void OCheckbox::SetText(const char* text) {
    // The text goes to every state so each one shows the same label; the loop runs over a copy
    // because the handlers it triggers may change the frames.
    for (const GraphRef& f : std::vector<GraphRef>(frames)) {
        if (OControl* c = AsControl(f)) c->SetText(text);
    }
}

std::string OCheckbox::GetText() const {
    const OControl* c = CurrentControl();
    return c ? c->GetText() : std::string();
}

void OCheckbox::OnCaptureChanged(OGraph* holder) {
    // The capture given to the check box is passed on to its current state, so that state follows
    // the mouse.
    if (OWindow* w = window.Get(); w && holder == this) {
        if (OControl* c = CurrentControl()) {
            const GraphRef self = GraphRef::FromLive(this);
            w->SetCaptureGraph(c);
            if (!self) return;
        }
    }
    OControl::OnCaptureChanged(holder);
}

void OCheckbox::OnFocusChanged(OControl* holder) {
    OControl* c = CurrentControl();
    // A focusable state takes the focus in place of the check box, which then keeps no kFocused
    // bit of its own.
    if (OWindow* w = window.Get(); w && holder == this && c && c->focusable) {
        w->SetFocusControl(c);
        return;
    }
    OControl::OnFocusChanged(holder);
}

void OCheckbox::OnMouseMove(int x, int y) {
    if (OControl* c = CurrentControl()) {
        // Mouse positions are translated into the state's coordinates; the press and release
        // forwarding below do the same.
        c->OnMouseMove(ToStateX(c, x), ToStateY(c, y));
    } else {
        OControl::OnMouseMove(x, y);
    }
}

void OCheckbox::OnPress(int code, int x, int y) {
    if (OControl* c = CurrentControl()) {
        c->OnPress(code, ToStateX(c, x), ToStateY(c, y));
    } else {
        OControl::OnPress(code, x, y);
    }
}

void OCheckbox::OnRelease(int code, int x, int y) {
    if (OControl* c = CurrentControl()) {
        c->OnRelease(code, ToStateX(c, x), ToStateY(c, y));
    } else {
        OControl::OnRelease(code, x, y);
    }
}

void OCheckbox::OnChar(int ch) {
    if (OControl* c = CurrentControl()) {
        c->OnChar(ch);
    } else {
        OControl::OnChar(ch);
    }
}

void OCheckbox::OnEvent(OControl* control, int code) {
    // The window hears of the click before the state moves on, so it reads the old state. Its
    // handler may release this check box or the reporting state.
    const GraphRef self = GraphRef::FromLive(this);
    // The reporter is held as a GraphRef because the handler may release it.
    const GraphRef from = control;
    // The window sees the check box, not the inner state, as the control that sent the event.
    OControl::OnEvent(this, code);
    if (!self) return;
    if (const OControl* reporter = AsControl(from)) {
        // Copying the reporter's bits into both fields leaves the check box with no change of its
        // own to report again.
        controlState = previousState = reporter->controlState;
    }
    // Only a click moves the state on, after the window has heard of it.
    if (code == kEventClicked) SetState(GetState() + 1);
}
