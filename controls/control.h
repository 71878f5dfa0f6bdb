// OControl: the base of the controls, a group whose state bits follow the input it receives
// and whose state changes go up as events to a parent control or to the window.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/group.h"
#include "graphics/text.h"

class OControl : public OGroup {
public:
    // `controlState` bits.
    static constexpr std::uint32_t kHovered = 1, kPressedByMouse = 2, kPressedByKey = 4,
                                   kFocused = 8, kHoldsCapture = 16;
    // Event codes for OnEvent and the window's OnCommand.
    static constexpr int kEventEntered = 1, kEventLeft = 2, kEventFocusGained = 4,
                         kEventFocusLost = 8, kEventCaptureGained = 16, kEventCaptureLost = 32,
                         kEventPressed = 64, kEventReleased = 128, kEventEnterPressed = 256,
                         kEventEnterReleased = 512, kEventClicked = 1024;
    // Input codes of OnPress and OnRelease besides the virtual-key codes.
    static constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

    OControl();
    ~OControl() override = default;

    OGraph* Clone() override;
    void SetVisible(bool show) override;
    int FrameRate() const override { return framesPerSecond; }
    bool IsControl() const override { return true; }

    // Positions are relative to the control's own window position.
    virtual bool HitTest(int x, int y) const;
    virtual void SetText(const char* text) { (void)text; }
    virtual void SetLabelFont(const FontDescription& font) { (void)font; }
    virtual std::string GetText() const { return {}; }
    virtual void UpdateState();
    virtual void OnCopy() {}
    virtual void OnCut() {}
    virtual void OnPaste() {}
    virtual void OnCaptureChanged(OGraph* holder);
    virtual void OnMouseMove(int x, int y);
    virtual void OnFocusChanged(OControl* holder);
    virtual void OnPress(int code, int x, int y);
    virtual void OnRelease(int code, int x, int y);
    virtual void OnChar(int ch) { (void)ch; }
    virtual void OnEvent(OControl* control, int code);

    bool Has(std::uint32_t bits) const { return (controlState & bits) != 0; }
    // True for this control and for anything it holds, however deeply.
    bool Contains(const OGraph* g) const;

    std::uint32_t previousState = 0;
    std::uint32_t controlState = 0;
    bool focusable = false;

protected:
    // The common part of the controls' Clone: share `source`'s content, clone its children,
    // take its rate and its focusable flag.
    void CloneContentOf(OControl* source);
};

// The control a graph is, or null for anything else (and for departed graphs).
inline OControl* AsControl(OGraph* g) {
    return g && OGraph::IsLive(g) && g->IsControl() ? static_cast<OControl*>(g) : nullptr;
}
inline OControl* AsControl(const GraphRef& g) {
    OGraph* live = g.Get();
    return live && live->IsControl() ? static_cast<OControl*>(live) : nullptr;
}
