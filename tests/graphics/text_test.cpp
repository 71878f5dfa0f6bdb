// OText and OLongText: measuring, selection, character positions, painting, word wrapping.
#include "graphics/text.h"

#include "tests/graphics/graphics_fixture.h"

namespace {

class TextTest : public GraphicsTest {};

// The empty text's width equals that of "W" in Arial 24 at weight 400, and its height is 24.
TEST_F(TextTest, EmptyTextMeasuresLikeWAndDrawsNothing) {
    OWindow* w = OpenWindow(200, 100);
    auto* empty = new OText;
    w->AddGraph(empty);
    const auto font = MakeFont("Arial", 24, 400, 0);
    EXPECT_EQ(empty->measuredWidth, platform::TextWidth(font, "W"));
    EXPECT_EQ(empty->size.y, 24);
    Frame();
    w->Redraw(true);
    // The first 30 pixels of row 10 stay background, so nothing is drawn for the empty text.
    for (int x = 0; x < 30; ++x) EXPECT_EQ(Screen(w, x, 10), 0xCCCCFFu);

    auto* detached = new OText("abc");
    detached->SetSize(7, 8, 0);  // without a window the measured size is the current size
    detached->Measure();
    EXPECT_EQ(detached->measuredWidth, 0);  // auto-size kept the (unmeasured) size
    Release(detached);
}

TEST_F(TextTest, SelectionIsOrderedAndLimited) {
    OText t("abcdef");
    // The ends are put in order: (5, 2) becomes (2, 5). Then (-3, 99) is limited to 0 and the text
    // length, 6.
    t.SetSelection(5, 2);
    int a = 0, b = 0;
    t.GetSelection(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5);
    t.SetSelection(-3, 99);
    t.GetSelection(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 6);
}

TEST_F(TextTest, CharacterBoundsAndIndices) {
    OWindow* w = OpenWindow(300, 100);
    auto* t = new OText("Wide");
    w->AddGraph(t);
    // Neighbouring characters share an edge. An index past the end gives an empty box at
    // measuredWidth, and -1 gives one ending at 0.
    const RectD first = t->CharBounds(0), second = t->CharBounds(1), past = t->CharBounds(9);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.right, second.left);
    EXPECT_EQ(past.left, t->measuredWidth);
    EXPECT_EQ(past.right, t->measuredWidth);
    EXPECT_EQ(t->CharBounds(-1).right, 0);
    // An x inside a character gives that character's index. Any x beyond the text gives the
    // length, 4, and a negative x gives 0.
    EXPECT_EQ(t->CharIndexAt(first.right - 1), 0);
    EXPECT_EQ(t->CharIndexAt(second.left), 1);
    EXPECT_EQ(t->CharIndexAt(t->measuredWidth + 5), 4);
    EXPECT_EQ(t->CharIndexAt(-1), 0);
    // A face name longer than the font can hold is refused with false. An accepted font of size 40
    // sets the text's height to 40.
    EXPECT_FALSE(t->SetFont(0, 20, 400, "A face name far too long"));
    EXPECT_TRUE(t->SetFont(0, 40, 700, "Courier New"));
    EXPECT_EQ(t->size.y, 40);
    // A text may be given its own face again with other colour and size.
    EXPECT_TRUE(t->SetFont(0x3131BA, 24, 400, t->font.face));
    EXPECT_STREQ(t->font.face, "Courier New");
}

TEST_F(TextTest, SelectionPaintsItsBackgroundOverTheSelectedCharactersOnly) {
    OWindow* w = OpenWindow(300, 60);
    auto* t = new OText("abcdef");
    t->SetPosition(10, 10, 0);
    w->AddGraph(t);
    // The end is exclusive, so the selection covers characters 2 and 3, spanning from
    // CharBounds(2).left to CharBounds(3).right.
    t->SetSelection(2, 4);
    Frame();
    const RectD c = t->CharBounds(2), d = t->CharBounds(3);
    int selected = 0, outside = 0, ink = 0;
    for (int x = 10; x < 10 + int(t->measuredWidth); ++x) {
        for (int y = 10; y < 10 + int(t->measuredHeight); ++y) {
            const std::uint32_t p = Screen(w, x, y);
            const bool inSelection = x >= 10 + c.left && x < 10 + d.right;
            // 0x555555 is the selection background. It must appear over the selection and nowhere
            // else in the text's box.
            if (p == 0x555555) (inSelection ? selected : outside)++;
            if (!inSelection && p != 0xCCCCFF) ink++;
        }
    }
    EXPECT_GT(selected, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(ink, 20);  // the unselected characters are drawn in the font colour
}

TEST_F(TextTest, ZoomedWindowPaintsTheTextScaled) {
    OWindow* w = OpenWindow(200, 100);
    auto* t = new OText("MMMM");
    t->SetPosition(10, 10, 0);
    w->AddGraph(t);
    Frame();
    // Ink: pixels of the text's box (scaled by `s`) that are not the background.
    auto ink = [&](int s, int& rightmost) {
        int n = 0;
        for (int x = 10 * s; x < (10 + int(t->measuredWidth)) * s; ++x) {
            for (int y = 10 * s; y < (10 + int(t->measuredHeight)) * s; ++y) {
                if (Screen(w, x, y) != 0xCCCCFF) {
                    ++n;
                    rightmost = std::max(rightmost, x);
                }
            }
        }
        return n;
    };
    int logicalRight = 0, zoomedRight = 0;
    const int logicalInk = ink(1, logicalRight);
    // The window keeps its 200×100 layout while its client area doubles, so the sampled box is
    // scaled by 2.
    backend->ResizeClient(w->osWindow, 400, 200);
    const int zoomedInk = ink(2, zoomedRight);
    EXPECT_GT(logicalInk, 100);
    // Area grows by about 4, so the test asks for more than 3 times the ink. The rightmost ink
    // must lie near twice its logical place, within 6 pixels.
    EXPECT_GT(zoomedInk, 3 * logicalInk);
    EXPECT_GT(zoomedRight, 2 * logicalRight - 6);
}

class LongTextTest : public GraphicsTest {};

TEST_F(LongTextTest, WrapsWordsAndAlignsLines) {
    OWindow* w = OpenWindow(400, 300);
    const auto font = MakeFont("Arial", 18, 0, 0);
    // The width and line height of one word with its trailing space, the unit these layouts are
    // checked against.
    const int word = platform::TextWidth(font, "ab ");
    const int h = platform::TextHeight(font, "ab ");
    {
        OLongText layout(w);
        // A right margin of word + 3 fits one word per line.
        layout.SetMargins(0, word + 3);  // room for one word only
        layout.AddText("ab cd");
        ASSERT_EQ(layout.texts.size(), 2u);
        EXPECT_EQ(layout.texts[0]->GetText(), "ab ");
        EXPECT_EQ(layout.texts[0]->relativePos.x, 0);
        EXPECT_EQ(layout.texts[0]->relativePos.y, 0);
        // A word keeps a trailing space, and the last word gets one added.
        EXPECT_EQ(layout.texts[1]->GetText(), "cd ");
        EXPECT_EQ(layout.texts[1]->relativePos.x, 0);
        EXPECT_EQ(layout.texts[1]->relativePos.y, h);
        EXPECT_EQ(layout.x, 0);
        // After AddText, x and y hold the start of the next line: x is 0 and y is two lines down.
        EXPECT_EQ(layout.y, 2 * h);
    }
    {
        OLongText layout(w);
        layout.alignment = OLongText::kAlignCentre;
        layout.SetMargins(0, word + 3);
        layout.AddText("ab ab");
        // The free room is (word + 3) − word = 3, and centring gives 3 / 2 = 1 with integer
        // division.
        EXPECT_EQ(layout.texts[0]->relativePos.x, 1);  // (3 free) / 2
        EXPECT_EQ(layout.texts[1]->relativePos.x, 1);
    }
    {
        OLongText layout(w);
        layout.alignment = 2;  // right
        layout.SetMargins(10, 300);
        layout.AddText("ab");
        layout.AddText("ab");  // a second paragraph starts a new line
        ASSERT_EQ(layout.texts.size(), 2u);
        // Right alignment puts the word's end at the right margin, 300, so it starts at 300 −
        // word.
        EXPECT_EQ(layout.texts[0]->relativePos.x, 300 - word);
        EXPECT_EQ(layout.texts[1]->relativePos.y, h);
    }
    const auto before = OGraph::LiveCount();
    {
        OLongText layout(w);
        layout.SetMargins(0, 50);
        layout.AddText("averyveryverylongword x");
        ASSERT_EQ(layout.texts.size(), 2u);
        // The long word ends the empty line first, then stands alone one line lower.
        EXPECT_EQ(layout.texts[0]->relativePos.y, h);
        EXPECT_EQ(layout.texts[1]->relativePos.y, 2 * h);
        EXPECT_EQ(OGraph::LiveCount(), before + 2);
    }
    // Leaving the scope destroys the layout, which releases both words it made.
    EXPECT_EQ(OGraph::LiveCount(), before);  // the layout releases its words
}

}  // namespace
