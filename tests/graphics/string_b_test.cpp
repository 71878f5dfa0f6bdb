// Letter-sprite captions: glyph frames, centring and the "?" shift, the pitch over spaces, the
// drop-in with effects on and the letters in place with effects off, replacing and clearing,
// and the still captions' transparency.
#include "graphics/string_b.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/graphics/effects_fixture.h"

namespace {

// The caption's letters that still exist, in order.
std::vector<ABallStr*> Letters(const AStringB& caption) {
    std::vector<ABallStr*> out;
    for (const LiveRef<ABallStr>& letter : caption.letters) {
        // Get yields null for a letter that has already been deleted, for example by its window
        // closing, so such letters are left out.
        if (ABallStr* live = letter.Get()) out.push_back(live);
    }
    return out;
}

class CaptionTest : public EffectsTest {
protected:
    // The base setup runs first so the effects state exists before the alphabet templates are
    // installed.
    void SetUp() override {
        EffectsTest::SetUp();
        InstallLetters();
    }
    // Runs passes of 20 ms for `ms` milliseconds.
    void Run(std::uint32_t ms) {
        // Steps of 20 ms round up: Run(30) runs two passes, 40 ms.
        for (std::uint32_t t = 0; t < ms; t += 20) Frame(20);
    }
};

TEST(CaptionFrames, EveryCharacterMapsToItsGlyph) {
    struct Case {
        char ch;
        int frame;
    };
    // Digits map to 0–9 and letters to 10–35 in either case. '-' maps to 36 and '?' to 37. A space
    // maps to -1, and any other character, including bytes above 127, maps to -2.
    const Case cases[] = {{'0', 0},  {'7', 7},  {'9', 9},  {'A', 10}, {'K', 20},
                          {'Z', 35}, {'a', 10}, {'k', 20}, {'z', 35}, {'-', 36},
                          {'?', 37}, {' ', -1}, {'#', -2}, {'.', -2}, {'\xE9', -2}};
    for (const Case& c : cases) {
        EXPECT_EQ(AStringB::FrameOf(c.ch), c.frame) << "character " << int(c.ch);
    }
}

TEST_F(CaptionTest, CentredExampleWithMinusDigitAndQuestionMark) {
    effectsOn = false;
    OWindow* w = OpenWindow(800, 600);
    // An x of -1 centres the text: 4 characters at a 25-pixel pitch make 100 pixels, and (800 −
    // 100) / 2 = 350. With effects off, the 400 has no visible effect.
    AStringB caption(w, -1, 100, "A-1?", 400, -2);
    ASSERT_EQ(caption.letters.size(), 4u);
    EXPECT_EQ(caption.x, 350);
    // The first three letters sit at the 25-pixel pitch. '?' stands at 410, 15 pixels left of its
    // 425 slot.
    const int expectX[] = {350, 375, 400, 410};
    const int expectFrame[] = {10, 36, 1, 37};
    for (int i = 0; i < 4; ++i) {
        ABallStr* letter = caption.letters[std::size_t(i)].Get();
        EXPECT_EQ(letter->relativePos.x, expectX[i]) << "letter " << i;
        EXPECT_EQ(letter->relativePos.y, 100);
        EXPECT_EQ(letter->relativePos.z, -2);
        EXPECT_EQ(letter->currentFrame, expectFrame[i]) << "letter " << i;
        EXPECT_EQ(ShownFrame(letter), expectFrame[i]);
        // A rate of 0 means a letter keeps its glyph frame and never animates.
        EXPECT_EQ(letter->framesPerSecond, 0);
        EXPECT_TRUE(letter->visible);
        EXPECT_EQ(letter->window, w);
    }
    // What the player sees: the glyph colours at the letters' places.
    Frame();
    EXPECT_EQ(Screen(w, 355, 110), FrameColour(10));
    EXPECT_EQ(Screen(w, 380, 110), FrameColour(36));
    // (434, 110) lies inside the shifted '?'.
    EXPECT_EQ(Screen(w, 434, 110), FrameColour(37));
}

TEST_F(CaptionTest, SpacesMakeNoLetterButKeepThePitch) {
    effectsOn = false;
    OWindow* w = OpenWindow(800, 600);
    // Spaces at indices 1, 2 and 4 make no letter but use slots. A, B and C fall in slots 0, 3 and
    // 5: 20, 20+75 and 20+125.
    AStringB caption(w, 20, 40, "A  B C", 0, 0);
    ASSERT_EQ(caption.letters.size(), 3u);
    EXPECT_EQ(caption.letters[0]->relativePos.x, 20);
    EXPECT_EQ(caption.letters[1]->relativePos.x, 20 + 3 * 25);
    EXPECT_EQ(caption.letters[2]->relativePos.x, 20 + 5 * 25);
    // Centring counts the spaces too.
    caption.ShowText(w, -1, 40, "A  B C", 0, 0);
    // Six characters including the spaces give 150 pixels, so the first letter lands at (800 −
    // 150) / 2 = 325.
    EXPECT_EQ(caption.letters[0]->relativePos.x, (800 - 6 * 25) / 2);
}

TEST_F(CaptionTest, UnknownCharacterShowsTheTemplatesFrame) {
    effectsOn = false;
    // '#' maps to -2, and then a letter keeps the frame its template, AlphabetClips[0], is
    // showing.
    AlphabetClips[0]->Show(5, true);
    OWindow* w = OpenWindow(800, 600);
    AStringB caption(w, 0, 0, "#", 0, 0);
    ASSERT_EQ(caption.letters.size(), 1u);
    EXPECT_EQ(caption.letters[0]->currentFrame, 5);
    EXPECT_EQ(ShownFrame(caption.letters[0].Get()), 5);
}

TEST_F(CaptionTest, MinusOneYPutsTheTextAThirdOfTheWayDown) {
    effectsOn = false;
    OWindow* w = OpenWindow(400, 271);
    AStringB caption(w, 10, -1, "AB", 0, 0);
    ASSERT_EQ(caption.letters.size(), 2u);
    // A y of -1 gives (271 − 30) / 3 = 80 with integer division.
    EXPECT_EQ(caption.y, (271 - 30) / 3);
    EXPECT_EQ(caption.letters[1]->relativePos.y, (271 - 30) / 3);
}

TEST_F(CaptionTest, WithEffectsOffLettersStandStillInPlace) {
    effectsOn = false;
    OWindow* w = OpenWindow(800, 600);
    // The drop height of 300 is ignored with effects off. Letters start and stay at y 200 in the
    // still state.
    AStringB caption(w, 100, 200, "HELLO", 300, 0);
    Run(2000);
    for (std::size_t i = 0; i < caption.letters.size(); ++i) {
        EXPECT_EQ(caption.letters[i]->relativePos.x, 100 + 25.0 * double(i));
        EXPECT_EQ(caption.letters[i]->relativePos.y, 200);
        EXPECT_EQ(caption.letters[i]->fallState, ABallStr::kStill);
    }
}

TEST_F(CaptionTest, WithEffectsOnLettersDropInOneByOneAndComeToRest) {
    OWindow* w = OpenWindow(800, 600);
    AStringB caption(w, 100, 200, "DROP IN", 300, 0);
    ASSERT_EQ(caption.letters.size(), 6u);
    for (ABallStr* letter : Letters(caption)) {
        // Each letter waits 300 above its floor, at 200 − 300 = −100. It has a whole start
        // velocity of 4–6 and a random wait under 500 ms.
        EXPECT_EQ(letter->relativePos.y, 200 - 300);
        EXPECT_EQ(letter->fallState, ABallStr::kWaiting);
        EXPECT_GE(letter->startVelocity, 4);
        EXPECT_LE(letter->startVelocity, 6);
        EXPECT_EQ(letter->startVelocity, std::floor(letter->startVelocity));
        EXPECT_LT(letter->wait, 500u);
        EXPECT_EQ(letter->floor, 200);
    }
    // Random delays: the letters do not all wait the same time.
    bool differ = false;
    for (ABallStr* letter : Letters(caption)) differ |= letter->wait != caption.letters[0]->wait;
    EXPECT_TRUE(differ);
    // Each letter starts falling once its own delay is over (counted from its first update
    // at 1020 ms), not before, and not much later.
    for (std::uint32_t t = 0; t < 600; t += 20) {
        Frame(20);
        // A letter may move only after more than wait + 20 ms and must have moved after more than
        // wait + 60. This allows for the 20 ms passes.
        const std::uint32_t waited = backend->Milliseconds() - 1020;
        for (ABallStr* letter : Letters(caption)) {
            const bool moved = letter->relativePos.y != 200 - 300;
            if (moved) {
                EXPECT_GT(waited, letter->wait + 20);
            }
            if (waited > letter->wait + 60) {
                EXPECT_TRUE(moved) << "waited " << waited;
            }
        }
    }
    Run(6000);
    // Index 4, the space slot, is skipped, so the fifth letter stands at 100 + 5 × 25 = 225.
    const int expectX[] = {100, 125, 150, 175, 225, 250};
    for (std::size_t i = 0; i < caption.letters.size(); ++i) {
        EXPECT_EQ(caption.letters[i]->relativePos.x, expectX[i]);
        EXPECT_EQ(caption.letters[i]->relativePos.y, 200);
        EXPECT_EQ(caption.letters[i]->fallState, ABallStr::kStill);
    }
}

TEST_F(CaptionTest, ShowTextTwiceReplacesTheLetters) {
    effectsOn = false;
    OWindow* w = OpenWindow(800, 600);
    // Taken before the first text is made, so the letters of both texts must be gone for the count
    // to match at the end.
    const std::size_t liveBefore = OGraph::LiveCount();
    AStringB caption(w, 0, 0, "OLD", 0, 0);
    caption.ShowText(w, 50, 60, "NEW?", 0, 0);
    EXPECT_EQ(caption.text, "NEW?");
    ASSERT_EQ(caption.letters.size(), 4u);
    // The window shows the new letters only.
    EXPECT_EQ(GraphsOf<ABallStr>(w), Letters(caption));
    EXPECT_EQ(caption.letters[0]->relativePos.x, 50);
    caption.ClearText();
    EXPECT_TRUE(caption.text.empty());
    EXPECT_TRUE(caption.letters.empty());
    EXPECT_TRUE(GraphsOf<ABallStr>(w).empty());
    // Every letter of both texts (and its frames) is gone.
    EXPECT_EQ(OGraph::LiveCount(), liveBefore);
}

TEST_F(CaptionTest, WithoutAWindowTheTextStaysEmpty) {
    // With no window no letters are made, and the text is not stored either.
    AStringB caption(nullptr, 0, 0, "ABC", 0, 0);
    EXPECT_TRUE(caption.letters.empty());
    EXPECT_TRUE(caption.text.empty());
}

TEST_F(CaptionTest, LettersReleasedWithTheirWindowAreSkipped) {
    effectsOn = false;
    OWindow* w = OpenWindow(800, 600);
    // Held by pointer so the caption can be destroyed after its window has deleted the letters.
    auto caption = std::make_unique<AStringB>(w, 0, 0, "GONE", 0, 0);
    const std::size_t liveBefore = OGraph::LiveCount();
    w->Close();
    EXPECT_LT(OGraph::LiveCount(), liveBefore);
    caption.reset();  // must not touch the deleted letters
    SUCCEED();
}

TEST_F(CaptionTest, StillCaptionTransparencyHidesAndNewTextIsOpaque) {
    OWindow* w = OpenWindow(800, 600);
    // A still caption takes no drop height. Its letters stand in place even with effects on.
    AStringBStop caption(w, 100, 100, "PAUSE", -12);
    ASSERT_EQ(caption.letters.size(), 5u);
    // Still letters: in place even with effects on, and they never move.
    Run(1000);
    for (std::size_t i = 0; i < caption.letters.size(); ++i) {
        EXPECT_EQ(caption.letters[i]->relativePos.x, 100 + 25.0 * double(i));
        EXPECT_EQ(caption.letters[i]->relativePos.y, 100);
        EXPECT_EQ(caption.letters[i]->relativePos.z, -12);
    }
    // 'P' maps to frame 10 + 15 = 25.
    EXPECT_EQ(Screen(w, 105, 110), FrameColour(25));  // "P"

    // A transparency of 255 reaches every letter on the next frame, hiding them all.
    caption.SetTransparency(255);
    EXPECT_EQ(caption.GetTransparency(), 255);
    Frame();
    for (ABallStr* letter : Letters(caption)) EXPECT_EQ(letter->transparency, 255);
    EXPECT_EQ(Screen(w, 105, 110), 0xCCCCFFu) << "the letters are hidden";

    // The new letters start at transparency 0 while the caption still reports 255, so new text is
    // not given the stored value. 'G' is frame 16.
    caption.ShowText(w, 100, 100, "GO", -12);
    Frame();
    EXPECT_EQ(caption.GetTransparency(), 255);
    for (ABallStr* letter : Letters(caption)) EXPECT_EQ(letter->transparency, 0);
    EXPECT_EQ(Screen(w, 105, 110), FrameColour(16));  // "G"
}

}  // namespace
