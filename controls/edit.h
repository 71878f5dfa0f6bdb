// OEdit: a one-line text field on a button: caret, selection, scrolling and the clipboard.
#pragma once

#include <cstdint>
#include <string>

#include "controls/button.h"

class OEdit : public OButton {
public:
    // `selectionMode` bits.
    static constexpr std::uint32_t kSelectingByMouse = 1, kSelectingByKeys = 2;

    OEdit(const char* label, const std::string& clipFile, int normalFrame, int hoverFrame,
          int pressedFrame, bool focusable);
    ~OEdit() override = default;

    void Clear() override;
    void SetWindow(OWindow* newWindow) override;
    OGraph* Clone() override;
    void SetText(const char* text) override;
    void SetLabelFont(const FontDescription& font) override;
    void UpdateState() override;
    void OnCopy() override;
    void OnCut() override;
    void OnPaste() override;
    void OnMouseMove(int x, int y) override;
    void OnPress(int code, int x, int y) override;
    void OnRelease(int code, int x, int y) override;
    void OnChar(int ch) override;

    // Moves the caret before character `position` (limited to the text), extending or ending
    // the selection from the live key state, and scrolls the text to keep the caret in view.
    void SetCaret(int position);
    int GetCaret() const { return caretPosition; }
    void TrackSelection(int position);
    void ClearSelection();
    bool HasSelection() const;
    void DeleteSelection();
    void DeleteChar(int index);
    // Makes the caret as tall as the text (after a font change or on getting a window).
    void FitCaret();

    // The caret clip: the label group's second child.
    OClip* Caret() const;
    // Whether a character may go into the field: printable Latin-1 only, so that no control
    // character (tab, line feed, ...) ever reaches the name lines stored later.
    static bool IsTextChar(int ch);

    std::int32_t caretPosition = 0;
    bool caretDirty = true;
    std::uint32_t selectionMode = 0;

private:
    explicit OEdit(Empty e) : OButton(e) {}
    // Inserts already filtered text before the caret and moves the caret past it.
    void InsertAtCaret(const std::string& s);
};
