// OButton: state clips from one clip file, the label, and repainting the button as a whole.
#include "controls/button.h"

#include <algorithm>

#include "engine/window.h"

namespace {

// A clip of clones of `source`'s frames [first, end), or of frame `first` alone when
// first >= end. Null when nothing could be cloned.
OClip* CutClip(OClip* source, int first, int end) {
    // The new clip is released again below if no frame could be cloned, so the caller never
    // receives an empty clip.
    auto* clip = new OClip;
    // Even an empty or reversed range yields one frame: first 2 and end 2 give last 3, so frame 2
    // alone; first 0 and end 2 give frames 0 and 1.
    const int last = std::max(first + 1, end);
    // Stopping at frameCount means a range that runs past the source just ends early instead of
    // indexing past its frames.
    for (int i = first; i < last && i < source->frameCount; ++i) {
        OGraph* frame = source->frames[std::size_t(i)].Get();
        if (!frame) continue;
        if (OGraph* copy = frame->Clone()) clip->AddFrame(copy);
    }
    // The clip is empty when the range starts past the source's frames or when every frame is null
    // or fails to clone.
    if (clip->frames.empty()) {
        OGraph::Release(clip);
        return nullptr;
    }
    clip->framesPerSecond = source->framesPerSecond;
    return clip;
}

}  // namespace

OButton::OButton(const char* label, const std::string& clipFile, int m, int h, int p,
                 bool isFocusable) {
    focusable = isFocusable;
    size = {0, 0, 0};

    auto* loaded = new OClip;
    // A file that fails to load or has no frames is replaced by one empty clip as its only frame,
    // so the cuts below still have a frame to clone.
    if (!loaded->LoadFile(clipFile) || loaded->frames.empty()) {
        loaded->Clear();
        loaded->AddFrame(new OClip);
    }
    framesPerSecond = loaded->framesPerSecond;

    const int n = loaded->frameCount;
    // The indexes are clamped from the last one back: with 4 frames and 0, 1, 2 the clips are
    // normal [0,1), hover [1,2) and pressed [2,4); with 1 frame, all three become 0 and each clip
    // holds frame 0 alone.
    if (n < 3 || p >= n) p = n - 1;
    if (n < 2 || h >= n) h = n - 1;
    if (n < 1 || m >= n) m = n - 1;

    OClip* normal = CutClip(loaded, m, h);
    OClip* hover = CutClip(loaded, h, p);
    OClip* pressed = CutClip(loaded, p, n);
    normalClip = normal;
    hoverClip = hover;
    pressedClip = pressed;
    // The order normal, hover, pressed, then the label group, is the child order that
    // TakeChildPointers reads back by index in clones.
    for (OClip* clip : {normal, hover, pressed}) {
        if (!clip) continue;
        // Only the normal clip starts visible; UpdateState swaps visibility later.
        clip->SetVisible(clip == normal);
        AddFrame(clip);
    }
    // The button's clips hold clones; the frames themselves live on as their shared roots.
    Release(loaded);

    auto* group = new OGroup;
    labelGroup = group;
    group->alignmentFlags = kAlignLeft | kAlignRight | kAlignTop | kAlignBottom;
    group->SetVisible(true);
    auto* text = new OText(label);
    text->autoSize = true;
    text->alignmentFlags = kAlignLeft | kAlignRight | kAlignTop | kAlignBottom;
    text->font.height = 20;
    text->font.weight = 400;
    group->AddFrame(text);
    AddFrame(group);

    // When the clips give the button no area, it falls back to 60 by 30.
    if (!(size.x > 0) || !(size.y > 0)) SetSize(60, 30, 0);
    // The label is inset by 6 in each dimension, with depth kept at zero or above: a 60 by 30
    // button gets a 54 by 24 label group.
    if (labelGroup) labelGroup->SetSize(size.x - 6, size.y - 6, size.z > 6 ? size.z - 6 : 0);
    UpdateState();
}

void OButton::Clear() {
    // The cached pointers are dropped before the base class clears the children they point into.
    normalClip = hoverClip = pressedClip = nullptr;
    labelGroup = nullptr;
    OControl::Clear();
}

void OButton::TakeChildPointers() {
    auto child = [this](std::size_t i) -> OGraph* {
        return i < frames.size() ? frames[i].Get() : nullptr;
    };
    // A child of the wrong type, or a missing index, leaves its pointer null.
    normalClip = dynamic_cast<OClip*>(child(0));
    hoverClip = dynamic_cast<OClip*>(child(1));
    pressedClip = dynamic_cast<OClip*>(child(2));
    labelGroup = dynamic_cast<OGroup*>(child(3));
}

OGraph* OButton::Clone() {
    // The Empty constructor skips loading a clip file; the content comes from CloneContentOf.
    auto* copy = new OButton(Empty{});
    copy->CloneContentOf(this);
    copy->TakeChildPointers();
    return copy;
}

void OButton::RequestRedraw(OGraph*, bool* handled, bool, RectD) {
    if (!visible) return;
    // The button's own area is reported first as hiding, then again as showing when any child is
    // still visible, so the whole button repaints even if only one clip changed.
    OGraph::RequestRedraw(this, handled, true, OwnRect());
    const bool anyShown = std::any_of(frames.begin(), frames.end(),
                                      [](const GraphRef& f) { return IsLive(f) && f->visible; });
    if (anyShown) OGraph::RequestRedraw(this, handled, false, OwnRect());
}

OText* OButton::LabelText() const {
    const OGroup* label = labelGroup.Get();
    if (!label || label->frames.empty()) return nullptr;
    // The text is the group's first child because the constructor adds it before anything else.
    return dynamic_cast<OText*>(label->frames.front().Get());
}

void OButton::SetText(const char* text) {
    if (OText* t = LabelText()) t->SetText(text);
}

void OButton::SetLabelFont(const FontDescription& font) {
    if (OText* t = LabelText()) t->SetFontDescription(font);
}

std::string OButton::GetText() const {
    const OText* t = LabelText();
    return t ? t->GetText() : std::string();
}

void OButton::UpdateState() {
    // Without a window, or with no change since the last update, there is nothing to repaint or
    // report.
    if (controlState == previousState || !window) return;
    LiveRef<OClip> chosen = normalClip;
    // Pressed needs the mouse press to stay over the button, or Enter held; a mouse press dragged
    // off the button with no focus falls through to the normal clip.
    if ((Has(kPressedByMouse) && Has(kHovered)) || Has(kPressedByKey)) {
        chosen = pressedClip;
    } else if ((Has(kHovered) && !Has(kPressedByMouse)) || Has(kFocused)) {
        chosen = hoverClip;
    }
    if (chosen && chosen->frameCount > 0) {
        // Showing a frame runs its commands, which may release the clip.
        chosen->Show(0, true);
        // The other clips are hidden only after Show, and through LiveRef checks, because Show may
        // have released any of them.
        for (const LiveRef<OClip>& clip : {normalClip, hoverClip, pressedClip}) {
            if (!(clip == chosen) && clip) clip->SetVisible(false);
        }
        if (chosen) chosen->SetVisible(true);
    }
    bool handled = false;
    // The whole button is redrawn whichever clip changed.
    RequestRedraw(this, &handled, false, OwnRect());
    // The base class reports the state changes as events and records previousState.
    OControl::UpdateState();
}
