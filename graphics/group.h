// OGroup: a clip whose frames are children shown together; the base of the controls.
#pragma once

#include "graphics/clip.h"

class OGroup : public OClip {
public:
    OGroup() = default;
    ~OGroup() override = default;

    void SetWindow(OWindow* newWindow) override;
    void ZoomChanged() override;
    OGraph* Clone() override;
    void Tick(std::uint32_t now) override;
    std::uint32_t NextChange(std::uint32_t now) const override;
    void Draw(RectD& rect) override;
    void SetVisible(bool show) override;
    // Adds a child; its visibility is left as it is.
    void AddFrame(OGraph* child) override;
};
