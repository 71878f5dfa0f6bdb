// OCheckbox: a control showing one of its state controls at a time; a click shows the next.
#pragma once

#include <string>

#include "controls/control.h"

class OCheckbox : public OControl {
public:
    // The states are the two drawables (normally controls) given, kept as the clip's frames;
    // the clip's current frame is the current state. The clip file name is accepted for the
    // callers' sake: the state controls bring their own pictures.
    OCheckbox(OGraph* firstState, OGraph* secondState, bool focusable, const std::string& clipFile);
    ~OCheckbox() override = default;

    void RequestRedraw(OGraph* originator, bool* handled, bool hiding, RectD rect) override;
    bool HitTest(int x, int y) const override;
    void SetText(const char* text) override;
    std::string GetText() const override;
    void OnCaptureChanged(OGraph* holder) override;
    void OnMouseMove(int x, int y) override;
    void OnFocusChanged(OControl* holder) override;
    void OnPress(int code, int x, int y) override;
    void OnRelease(int code, int x, int y) override;
    void OnChar(int ch) override;
    void OnEvent(OControl* control, int code) override;

    void SetState(int index);
    int GetState() const;

private:
    // The current state, or null when there is none.
    OGraph* CurrentState() const;
    // The current state when it is a control.
    OControl* CurrentControl() const { return AsControl(CurrentState()); }
    // A position relative to this check box, made relative to the state `c`.
    int ToStateX(const OGraph* c, int x) const { return Trunc(x + windowPos.x - c->windowPos.x); }
    int ToStateY(const OGraph* c, int y) const { return Trunc(y + windowPos.y - c->windowPos.y); }
};
