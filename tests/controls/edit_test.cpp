// Edit field: typing, deleting, selection by keys and mouse, clipboard shortcuts, scrolling,
// the caret, and what characters may enter the field.
#include "controls/edit.h"

#include "tests/controls/controls_fixture.h"

using namespace platform;

namespace {

class EditTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // A two-frame 250 x 40 clip for the field's normal and hover looks.
        WriteClip("clp/Controls/edit.clp", {0xE0E0F8, 0xF0F0FF}, 250, 40);
        edit = new OEdit("", "Clp\\Controls\\edit.clp", 0, 1, 1, true);
        edit->SetPosition(50, 50, 0);
        window->AddGraph(edit);
        Click(60, 70);  // pointer over the field: it holds the capture and the focus
        // LabelText is the text part whose selection and character bounds the tests read.
        text = edit->LabelText();
        ASSERT_NE(text, nullptr);
    }
    std::pair<int, int> Selection() const {
        int a = 0, b = 0;
        text->GetSelection(a, b);
        return {a, b};
    }
    // Shift held while the arrow key is pressed `n` times.
    void ShiftArrow(int vk, int n) {
        // Shift stays down across all n arrow keys, as one would hold it.
        KeyDown(VK_SHIFT);
        for (int i = 0; i < n; ++i) Key(vk);
        KeyUp(VK_SHIFT);
    }
    OEdit* edit = nullptr;
    OText* text = nullptr;
};

// Trace: "abc", caret 3; Home, caret 0; Delete removes a, giving "bc"; Backspace at 0 and Delete
// at the end do nothing; Backspace at 2 leaves "b", caret 1.
TEST_F(EditTest, TypingThenHomeAndDelete) {
    ASSERT_EQ(window->focusControl, edit);
    Type("abc");
    EXPECT_EQ(edit->GetText(), "abc");
    EXPECT_EQ(edit->GetCaret(), 3);
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_EQ(edit->GetText(), "bc");
    EXPECT_EQ(edit->GetCaret(), 0);
    Key(VK_BACK);  // nothing before the caret
    Key(VK_END);
    Key(VK_DELETE);  // nothing after it
    EXPECT_EQ(edit->GetText(), "bc");
    EXPECT_EQ(edit->GetCaret(), 2);
    Key(VK_BACK);
    EXPECT_EQ(edit->GetText(), "b");
    EXPECT_EQ(edit->GetCaret(), 1);
}

TEST_F(EditTest, ShiftRightSelectsAndTypingReplacesTheSelection) {
    Type("abcdef");
    Key(VK_HOME);
    Key(VK_RIGHT);
    // From caret 1, three Shift+Right take the caret to 4 and select 1..4, "bcd"; typing x
    // replaces it, giving "axef", caret 2.
    ShiftArrow(VK_RIGHT, 3);
    EXPECT_EQ(edit->GetCaret(), 4);
    EXPECT_EQ(Selection(), std::make_pair(1, 4));
    Type("x");
    EXPECT_EQ(edit->GetText(), "axef");
    EXPECT_EQ(edit->GetCaret(), 2);
    EXPECT_FALSE(edit->HasSelection());
}

TEST_F(EditTest, ArrowWithoutShiftEndsTheSelection) {
    Type("abcdef");
    Key(VK_HOME);
    ShiftArrow(VK_RIGHT, 2);
    ASSERT_TRUE(edit->HasSelection());
    // An arrow without Shift moves on from the caret, 2 to 3, and drops the selection.
    Key(VK_RIGHT);
    EXPECT_FALSE(edit->HasSelection());
    EXPECT_EQ(edit->GetCaret(), 3);
}

TEST_F(EditTest, BackspaceWithASelectionDeletesTheSelection) {
    Type("abcdef");
    Key(VK_HOME);
    Key(VK_RIGHT);
    ShiftArrow(VK_RIGHT, 3);
    // Backspace removes the selected "bcd" and leaves the caret at the selection's start, 1.
    Key(VK_BACK);
    EXPECT_EQ(edit->GetText(), "aef");
    EXPECT_EQ(edit->GetCaret(), 1);
}

TEST_F(EditTest, PasteInTheMiddle) {
    struct Case {
        const char* name;
        int modifier, key;
    };
    for (const Case& c :
         {Case{"Shift+Insert", VK_SHIFT, VK_INSERT}, Case{"Control+V", VK_CONTROL, 'V'}}) {
        SCOPED_TRACE(c.name);
        edit->SetText("ab");
        // After SetText("ab") the caret is at the end, 2; Left puts it at 1, so pasting "12" gives
        // "a12b" with the caret after it, at 3.
        Key(VK_LEFT);
        backend->clipboard = "12";
        KeyDown(c.modifier);
        Key(c.key);
        KeyUp(c.modifier);
        EXPECT_EQ(edit->GetText(), "a12b");
        EXPECT_EQ(edit->GetCaret(), 3);
    }
}

TEST_F(EditTest, ShiftInsertWithTheButtonPastesInsteadOfClicking) {
    edit->SetText("ab");
    backend->clipboard = "Z";
    // Shift and Insert are already down when the button goes down, so the press pastes at the
    // caret instead of placing it.
    backend->SetKeyDown(VK_SHIFT, true);
    backend->SetKeyDown(VK_INSERT, true);
    window->events.clear();
    Down(200, 70);  // a click here would move the caret
    backend->SetKeyDown(VK_INSERT, false);
    backend->SetKeyDown(VK_SHIFT, false);
    Up(200, 70);
    EXPECT_EQ(edit->GetText(), "abZ");
    EXPECT_EQ(window->CodesFrom(edit), std::vector<int>{});  // no press, no release, no click
}

TEST_F(EditTest, ControlCharactersNeverEnterTheField) {
    // Tab, newline, return, delete, ESC and C1 codes 0x85 and 0x9f are dropped; a typed backspace
    // character deletes nothing; 0xe9 and 0xfc are kept.
    Type("a\tb\nc\rd\x7f\x85\x1b\b\xe9");
    EXPECT_EQ(edit->GetText(), "abcd\xe9");
    edit->SetText("");
    backend->clipboard = "x\ty\r\nz\x9f\xfc";
    KeyDown(VK_CONTROL);
    Key('V');
    KeyUp(VK_CONTROL);
    EXPECT_EQ(edit->GetText(), "xyz\xfc");
    EXPECT_EQ(edit->GetCaret(), 4);
}

TEST_F(EditTest, CopyAndCut) {
    Type("abcd");
    Key(VK_HOME);
    Key(VK_RIGHT);
    ShiftArrow(VK_RIGHT, 2);
    // Ctrl+C and Ctrl+Insert both copy "bc" and leave the text; Ctrl+X copies and removes it,
    // giving "ad", caret 1.
    KeyDown(VK_CONTROL);
    Key('C');
    KeyUp(VK_CONTROL);
    EXPECT_EQ(backend->clipboard, "bc");
    EXPECT_EQ(edit->GetText(), "abcd");
    backend->clipboard.clear();
    KeyDown(VK_CONTROL);
    Key(VK_INSERT);
    KeyUp(VK_CONTROL);
    EXPECT_EQ(backend->clipboard, "bc");
    backend->clipboard.clear();
    KeyDown(VK_CONTROL);
    Key('X');
    KeyUp(VK_CONTROL);
    EXPECT_EQ(backend->clipboard, "bc");
    EXPECT_EQ(edit->GetText(), "ad");
    EXPECT_EQ(edit->GetCaret(), 1);
    // Nothing selected: copying leaves the clipboard alone.
    backend->clipboard = "kept";
    KeyDown(VK_CONTROL);
    Key('C');
    KeyUp(VK_CONTROL);
    EXPECT_EQ(backend->clipboard, "kept");
}

TEST_F(EditTest, MouseSelection) {
    Type("abcdef");
    // Window x of the middle of character i.
    auto at = [&](int i) {
        const RectD b = text->CharBounds(i);
        // The middle of the character in window coordinates, truncated to a whole pixel.
        return Trunc(text->windowPos.x + (b.left + b.right) / 2);
    };
    const int y = 70;
    Move(at(1), y);
    // Pressing over character 1 puts the caret at 1; dragging to character 4 and releasing selects
    // 1..4.
    Down(at(1), y);
    EXPECT_EQ(edit->GetCaret(), 1);
    Move(at(4), y);
    Up(at(4), y);
    EXPECT_EQ(edit->GetCaret(), 4);
    EXPECT_EQ(Selection(), std::make_pair(1, 4));
    // After the release, moving the pointer no longer selects.
    Move(at(5), y);
    EXPECT_EQ(Selection(), std::make_pair(1, 4));
    // A new click starts over.
    Click(at(2), y);
    EXPECT_FALSE(edit->HasSelection());
    EXPECT_EQ(edit->GetCaret(), 2);
}

TEST_F(EditTest, ScrollsToKeepTheCaretInViewAndBackOnHome) {
    OClip* caret = edit->Caret();
    ASSERT_NE(caret, nullptr);
    // The caret's left edge must stay between 0 and the label group's width less the caret's own
    // width.
    const double visible = edit->labelGroup->size.x - caret->size.x;
    // Forty Ws overflow the 250-wide field, so the text scrolls left to a negative position.
    Type(std::string(40, 'W'));
    EXPECT_LT(text->relativePos.x, 0);
    EXPECT_GE(caret->relativePos.x, 0);
    EXPECT_LE(caret->relativePos.x, visible);
    // The caret stands after the last character.
    EXPECT_DOUBLE_EQ(caret->relativePos.x, text->relativePos.x + text->CharBounds(40).left);
    // Each Left keeps the caret in view, scrolling back as it passes the left edge.
    for (int i = 0; i < 40; ++i) {
        Key(VK_LEFT);
        ASSERT_GE(caret->relativePos.x, 0) << "after " << i + 1;
        ASSERT_LE(caret->relativePos.x, visible) << "after " << i + 1;
    }
    Key(VK_END);
    ASSERT_LT(text->relativePos.x, 0);
    Key(VK_HOME);
    // Home scrolls the text fully back and puts the caret at 0.
    EXPECT_EQ(text->relativePos.x, 0);
    EXPECT_EQ(caret->relativePos.x, 0);
}

TEST_F(EditTest, CaretShowsOnlyInTheFocusedFieldAndBlinks) {
    OClip* caret = edit->Caret();
    ASSERT_NE(caret, nullptr);
    Type("ab");
    Frame();
    EXPECT_TRUE(caret->visible);
    // The caret is as tall as the smaller of the text and the label group.
    EXPECT_EQ(caret->size.y, Trunc(std::min(text->size.y, edit->labelGroup->size.y)));
    // The caret is black in its first frame, right of the text.
    const int cx = Trunc(caret->windowPos.x), cy = Trunc(caret->windowPos.y + caret->size.y / 2);
    EXPECT_EQ(Screen(cx, cy), 0x000000u);
    bool seenOff = false, seenOn = false;
    // Ten frames of 100 each show both caret frames; frame 1 counts as the dark frame being off.
    for (int i = 0; i < 10; ++i) {
        Frame(100);
        (caret->currentFrame == 1 ? seenOff : seenOn) = true;
    }
    EXPECT_TRUE(seenOff && seenOn);
    Key(VK_TAB);  // the only focusable control: the focus goes to none
    EXPECT_EQ(window->focusControl, nullptr);
    EXPECT_FALSE(caret->visible);
    Frame();
    // Without the focus the hidden caret no longer paints black there.
    EXPECT_NE(Screen(cx, cy), 0x000000u);
}

TEST_F(EditTest, TypedTextIsDrawn) {
    auto darkPixels = [&] {
        int n = 0;
        // The scan covers the inside of the 250 x 40 field at (50, 50); typing must add more than
        // 20 dark pixels.
        for (int y = 55; y < 85; ++y)
            for (int x = 55; x < 290; ++x) n += Screen(x, y) < 0x606060 ? 1 : 0;
        return n;
    };
    Frame();
    const int before = darkPixels();
    Type("Hello");
    Frame();
    EXPECT_GT(darkPixels(), before + 20);
}

TEST_F(EditTest, CloneOfATemplateIsAWorkingField) {
    auto* proto = new OEdit("", "Clp\\Controls\\edit.clp", 0, 1, 1, true);
    proto->SetKeep(true);
    auto* copy = static_cast<OEdit*>(proto->Clone());
    ASSERT_NE(copy->Caret(), nullptr);
    // The clone has a caret of its own, so only the focused field shows one.
    EXPECT_NE(copy->Caret(), proto->Caret());
    EXPECT_TRUE(copy->focusable);
    copy->SetPosition(50, 150, 0);
    window->AddGraph(copy);
    Move(60, 170);  // the first move only takes the capture away from the other field
    Click(60, 170);
    ASSERT_EQ(window->focusControl, copy);
    Type("hi");
    EXPECT_EQ(copy->GetText(), "hi");
    EXPECT_EQ(copy->GetCaret(), 2);
    // Typing into the clone leaves the prototype and the first field empty.
    EXPECT_EQ(proto->GetText(), "");
    EXPECT_EQ(edit->GetText(), "");
    EXPECT_FALSE(edit->Caret()->visible);
    EXPECT_TRUE(copy->Caret()->visible);
    window->RemoveGraph(copy);
    Release(copy);
    proto->SetKeep(false);
    Release(proto);
}

TEST_F(EditTest, CopyAfterTheTextShrankUnderItsSelectionStaysInsideTheText) {
    // A new text keeps the old selection range, which may now reach past its end.
    struct Case {
        const char* before;
        int lo, hi;
        const char* after;
        const char* copied;  // the clipboard afterwards; "kept" when nothing was copied
    } cases[] = {
        {"Hello", 1, 5, "Hi", "i"},
        {"abc", 1, 3, "a", "kept"},
        {"abcdef", 4, 6, "ab", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        edit->SetText(c.before);
        text->SetSelection(c.lo, c.hi);
        edit->SetText(c.after);
        backend->clipboard = "kept";
        KeyDown(VK_CONTROL);
        Key('C');
        KeyUp(VK_CONTROL);
        EXPECT_EQ(backend->clipboard, c.copied);
    }
}

}  // namespace
