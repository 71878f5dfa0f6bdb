// OEdit: typing, deleting, caret placement with scrolling, selection and the clipboard.
#include "controls/edit.h"

#include <algorithm>

#include "engine/window.h"
#include "graphics/bitmap.h"
#include "platform/backend.h"

using namespace platform;

namespace {

constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// The caret's two frames: black, then the same pixels keyed out, so it blinks at its rate.
void AddCaretFrames(OClip* caret, double height) {
    // The caret is 2 pixels wide and as tall as asked, in 24-bit colour.
    auto* on = new OBitmap;
    on->CreateBlank(2, height, 24, kBlack);
    on->colourKey = kWhite;  // any key but black: every pixel shows
    // The off frame is a clone of the on frame with black keyed out, so it draws nothing.
    auto* off = static_cast<OBitmap*>(on->Clone());
    off->colourKey = kBlack;
    // The blink starts on the visible frame.
    caret->currentFrame = 0;
    caret->AddFrame(on);
    caret->AddFrame(off);
}

}  // namespace

// Tab 9 and 150 are refused; 'A' 65 and 233 are accepted.
bool OEdit::IsTextChar(int ch) {
    // Below 32 and 127 are the ASCII controls, 128 to 159 the Latin-1 ones.
    return ch >= 32 && ch <= 255 && ch != 127 && !(ch >= 128 && ch < 160);
}

OEdit::OEdit(const char* label, const std::string& clipFile, int m, int h, int p, bool isFocusable)
    : OButton(label, clipFile, m, h, p, isFocusable) {
    selectionMode = 0;
    if (OText* text = LabelText()) {
        text->alignmentFlags = kAlignTop | kAlignBottom;  // starts at the left edge
        text->SetPosition(0, 0, 0);
    }
    caretPosition = 0;
    caretDirty = true;
    OGroup* group = labelGroup.Get();
    // Without a label group there is no caret, and Caret() returns null.
    if (!group) return;
    auto* caret = new OClip;
    // At 2 frames per second, the two frames give one blink a second.
    caret->framesPerSecond = 2;
    caret->SetVisible(false);
    caret->alignmentFlags = kAlignTop | kAlignBottom;
    // The caret is 2 pixels shorter than the label: a 24-high group gives a 22-high caret.
    caret->SetSize(2, group->size.y - 2, 0);
    caret->SetPosition(0, 0, 0);
    AddCaretFrames(caret, group->size.y - 2);
    // The caret is the group's second child, the index that Caret() reads.
    group->AddFrame(caret);
    // The label group was added before the caret: without this the field would never tick
    // the caret (a clip file at rate 0), and it would not blink.
    framesPerSecond = std::max(framesPerSecond, group->framesPerSecond);
}

void OEdit::Clear() {
    caretPosition = 0;
    caretDirty = true;
    selectionMode = 0;
    OButton::Clear();
}

OGraph* OEdit::Clone() {
    auto* copy = new OEdit(Empty{});
    copy->CloneContentOf(this);
    copy->TakeChildPointers();
    return copy;
}

OClip* OEdit::Caret() const {
    const OGroup* label = labelGroup.Get();
    if (!label || label->frames.size() < 2) return nullptr;
    // The caret is the group's second child, after the text.
    return dynamic_cast<OClip*>(label->frames[1].Get());
}

void OEdit::SetWindow(OWindow* newWindow) {
    OButton::SetWindow(newWindow);
    if (IsDying()) return;
    // The caret is refitted and replaced once a window is set, since the text may only then have
    // its size.
    FitCaret();
    SetCaret(caretPosition);
}

void OEdit::FitCaret() {
    // FitCaret needs all four button children and both label children.
    if (IsDying() || frames.size() < 4 || !IsLive(labelGroup) || labelGroup->frames.size() < 2)
        return;
    OText* text = LabelText();
    OClip* caret = Caret();
    if (!text || !caret) return;
    if (text->size.x < 1 || text->size.y < 1) return;
    // The caret height is the smaller of the text and label heights: text 18 in a 24-high group
    // gives 18.
    const int a = Trunc(std::min(text->size.y, labelGroup->size.y));
    // An unchanged height keeps the existing frames and their blink phase.
    if (a == caret->size.y) return;
    caret->Clear();
    AddCaretFrames(caret, a);
    caret->SetSize(2, a, 0);
}

void OEdit::SetText(const char* text) {
    OButton::SetText(text);
    // Setting text puts the caret at its end; a null text leaves the caret where it was.
    if (text) SetCaret(int(std::string(text).size()));
}

void OEdit::SetLabelFont(const FontDescription& font) {
    OButton::SetLabelFont(font);
    FitCaret();
    SetCaret(caretPosition);
}

void OEdit::SetCaret(int position) {
    OText* text = LabelText();
    OClip* caret = Caret();
    if (!text) return;
    auto placeCaret = [caret](double x) {
        if (caret) caret->SetPosition(x, caret->relativePos.y, caret->relativePos.z);
    };
    const int length = int(text->text.size());
    // Empty text puts the caret at 0, with no selection tracking or scrolling.
    if (length == 0) {
        caretPosition = 0;
        placeCaret(0);
        return;
    }
    position = std::clamp(position, 0, length);
    // Selection follows the caret before it moves, so caretPosition still holds the old position
    // as the anchor.
    TrackSelection(position);
    const RectD b = text->CharBounds(position);
    const double tx = text->relativePos.x;
    // The caret's width is taken off the visible width, so a caret at the right edge stays inside
    // the field.
    const double visibleWidth = labelGroup->size.x - (caret ? caret->size.x : 0);
    // Scrolling brings up to three more characters into view beyond the caret.
    double shift = 0;
    // Caret left of the view: the text scrolls right to show up to three characters before it.
    // With tx -50, b.left 40 and c.left 25, the shift is 15, and the caret lands at 5.
    if (tx + b.left < 0) {
        const RectD c = text->CharBounds(position - 3);
        // At position 0, c has no smaller left, so the shift brings the character exactly to the
        // left edge.
        shift = c.left < b.left ? b.left - c.left : -(b.left + tx);
        placeCaret(b.left + tx + shift);
    } else if (tx + b.right < visibleWidth) {
        placeCaret(tx + b.left);
    } else {
        const RectD c = text->CharBounds(position + 3);
        // Caret past the right edge: the text scrolls left by the width of up to three following
        // characters. With tx 0, b.left 52, b.right 60 and c.right 78, it moves left 18, and the
        // caret lands at 34.
        const double left = c.right > b.right ? c.right - b.right : b.right + tx - visibleWidth;
        shift = -left;
        placeCaret(tx + b.left - left);
    }
    if (shift != 0) text->MoveBy(shift, 0, 0);
    caretPosition = position;
    // The dirty flag makes the next UpdateState redraw the caret even if the control state is
    // unchanged.
    caretDirty = true;
}

void OEdit::TrackSelection(int position) {
    OText* text = LabelText();
    if (!text) return;
    Backend& backend = Current();
    // Selection reads the live key state from the backend, not the event that led here.
    const bool shift = backend.IsKeyDown(VK_SHIFT);
    const bool arrow = backend.IsKeyDown(VK_LEFT) || backend.IsKeyDown(VK_RIGHT);
    // A plain arrow key drops any selection.
    if (arrow && !shift) {
        ClearSelection();
        return;
    }
    const bool keyed = arrow && shift;
    const bool mouse = backend.IsKeyDown(VK_LBUTTON);
    if (!keyed && !mouse) {
        // Neither shift-arrows nor a held left button ends tracking but keeps the selection
        // already made.
        selectionMode &= ~(kSelectingByMouse | kSelectingByKeys);
        return;
    }
    // The first tracked move anchors the selection: at the old caret for keys, and at the new
    // position, empty, for the mouse.
    if ((selectionMode & (kSelectingByMouse | kSelectingByKeys)) == 0) {
        if (keyed) {
            text->SetSelection(caretPosition, position);
        } else {
            text->SetSelection(position, position);
        }
        selectionMode = keyed ? kSelectingByKeys : kSelectingByMouse;
        return;
    }
    int lo = 0, hi = 0;
    text->GetSelection(lo, hi);
    // Later moves stretch the selection from the kept end: selection 3 to 7 with a move to 5
    // becomes 5 to 7.
    if (position < hi) {
        text->SetSelection(position, hi);
    } else {
        text->SetSelection(lo, position);
    }
}

void OEdit::ClearSelection() {
    if (OText* text = LabelText()) text->SetSelection(0, 0);
    selectionMode &= ~(kSelectingByMouse | kSelectingByKeys);
}

bool OEdit::HasSelection() const {
    const OText* text = LabelText();
    if (!text) return false;
    int lo = 0, hi = 0;
    text->GetSelection(lo, hi);
    return lo != hi;
}

void OEdit::DeleteSelection() {
    OText* text = LabelText();
    if (!text) return;
    int lo = 0, hi = 0;
    text->GetSelection(lo, hi);
    // The selection is cleared first, or each DeleteChar would see it and recurse into
    // DeleteSelection.
    ClearSelection();
    if (lo < hi && lo >= 0) {
        // Characters are deleted from the end backwards, so the lower indexes stay valid.
        for (int i = hi - 1; i >= lo; --i) DeleteChar(i);
    }
}

void OEdit::DeleteChar(int index) {
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    OText* text = LabelText();
    if (!text) return;
    std::string s = text->text;
    if (index < 0 || index >= int(s.size())) return;
    s.erase(std::size_t(index), 1);
    // Only a character before the caret pulls it back: backspace at 5 deletes 4 and leaves the
    // caret at 4, while Delete at the caret leaves it in place.
    if (index < caretPosition) --caretPosition;
    text->SetText(s.c_str());
    SetCaret(caretPosition);
}

void OEdit::InsertAtCaret(const std::string& s) {
    OText* text = LabelText();
    if (!text || s.empty()) return;
    std::string t = text->text;
    // The insertion point is clamped in case the text changed under a stale caret.
    const int at = std::clamp(caretPosition, 0, int(t.size()));
    t.insert(std::size_t(at), s);
    text->SetText(t.c_str());
    SetCaret(at + int(s.size()));
}

void OEdit::OnChar(int ch) {
    if (!IsTextChar(ch)) return;
    // Typing replaces any selection.
    DeleteSelection();
    InsertAtCaret(std::string(1, char(ch)));
    caretDirty = true;
    UpdateState();
}

void OEdit::OnCopy() {
    const OText* text = LabelText();
    if (!text) return;
    int lo = 0, hi = 0;
    text->GetSelection(lo, hi);
    if (lo == hi || lo < 0) return;
    // A new text keeps the old selection, which may now start at or past its end.
    const int n = std::min(hi - lo, int(text->text.size()) - lo);
    if (!window || n <= 0) return;
    Current().SetClipboardText(text->text.substr(std::size_t(lo), std::size_t(n)));
}

void OEdit::OnCut() {
    // Cut copies before deleting, since deleting clears the selection.
    OnCopy();
    DeleteSelection();
}

void OEdit::OnPaste() {
    DeleteSelection();
    std::string pasted = Current().GetClipboardText();
    // Line breaks, tabs and other controls are dropped rather than stored in the name.
    pasted.erase(std::remove_if(pasted.begin(), pasted.end(),
                                [](char c) { return !IsTextChar(static_cast<unsigned char>(c)); }),
                 pasted.end());
    InsertAtCaret(pasted);
}

void OEdit::OnMouseMove(int x, int y) {
    // Only while a mouse selection is in progress does moving drag the caret; x is converted from
    // this control's coordinates to the text's.
    if (selectionMode & kSelectingByMouse) {
        if (const OText* text = LabelText()) {
            SetCaret(text->CharIndexAt(x + windowPos.x - text->windowPos.x));
        }
    }
    OControl::OnMouseMove(x, y);
}

void OEdit::OnPress(int code, int x, int y) {
    switch (code) {
        case kLeftButton:
            // A click clears the selection and places the caret; if the backend reports the left
            // button held, TrackSelection then starts a mouse selection there.
            ClearSelection();
            if (const OText* text = LabelText()) {
                SetCaret(text->CharIndexAt(x + windowPos.x - text->windowPos.x));
            }
            break;
        case VK_BACK:
            // Backspace at position 0 asks for index -1, which DeleteChar ignores.
            DeleteChar(caretPosition - 1);
            break;
        case VK_END:
            if (const OText* text = LabelText()) SetCaret(int(text->text.size()));
            break;
        case VK_HOME:
            SetCaret(0);
            break;
        case VK_LEFT:
            SetCaret(caretPosition - 1);
            break;
        case VK_RIGHT:
            SetCaret(caretPosition + 1);
            break;
        case VK_DELETE:
            DeleteChar(caretPosition);
            break;
        default:
            break;
    }
    // The base press still runs for every code, updating the pressed, focus and capture bits.
    OControl::OnPress(code, x, y);
}

void OEdit::OnRelease(int code, int x, int y) {
    // Releasing the left button ends selection tracking, keeping the selection made.
    if (code == kLeftButton) selectionMode &= ~(kSelectingByMouse | kSelectingByKeys);
    OControl::OnRelease(code, x, y);
}

void OEdit::UpdateState() {
    // A dirty caret forces an update even when the state bits are unchanged.
    if (!caretDirty && (controlState == previousState || !window)) return;
    caretDirty = false;
    if (OClip* caret = Caret()) {
        if (Has(kFocused)) {
            // Show restarts the blink on the visible frame when the field has focus.
            caret->Show(0, true);
            caret->SetVisible(true);
        } else {
            caret->SetVisible(false);
        }
    }
    // OButton::UpdateState still returns early when only the caret changed.
    OButton::UpdateState();
}
