// OButton: a push button of three state clips cut from one clip file, with a centred label.
#pragma once

#include <string>

#include "controls/control.h"

class OButton : public OControl {
public:
    // Cuts the clip file's frames into normal [normal, hover), hover [hover, pressed) and
    // pressed [pressed, end) clips; indexes past the frames are limited to the last frame.
    OButton(const char* label, const std::string& clipFile, int normalFrame, int hoverFrame,
            int pressedFrame, bool focusable);
    ~OButton() override = default;

    void Clear() override;
    OGraph* Clone() override;
    // Reports the button's whole area whatever part of it changed, so it repaints as a unit.
    void RequestRedraw(OGraph* originator, bool* handled, bool hiding, RectD rect) override;
    void SetText(const char* text) override;
    void SetLabelFont(const FontDescription& font) override;
    std::string GetText() const override;
    void UpdateState() override;

    // The label's text drawable, or null.
    OText* LabelText() const;

    LiveRef<OClip> normalClip;
    LiveRef<OClip> hoverClip;
    LiveRef<OClip> pressedClip;
    LiveRef<OGroup> labelGroup;

protected:
    struct Empty {};
    // A button with no content, for clones to fill.
    explicit OButton(Empty) {}
    // The clone's part after the content is shared: the four child pointers.
    void TakeChildPointers();
};
