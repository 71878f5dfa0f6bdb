// Control base and button: event sequences, state clips cut from a clip file, hiding with the
// capture, focus from the mouse, repainting as a whole, clones.
#include "controls/button.h"

#include <functional>

#include "graphics/bitmap.h"
#include "tests/controls/controls_fixture.h"

using namespace platform;

namespace {

// One colour per clip frame, each distinct, so the top-left pixel of a frame or a presented pixel
// over the button tells which frame is showing.
constexpr std::uint32_t kColours[6] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x20F020};

// The colour of each frame of a state clip.
std::vector<std::uint32_t> FrameColours(const OClip* clip) {
    std::vector<std::uint32_t> out;
    // A missing state clip gives an empty list, which a case can expect as {}.
    if (!clip) return out;
    for (const GraphRef& f : clip->frames)
        out.push_back(static_cast<OBitmap*>(f.Get())->GetPixel(0, 0));
    return out;
}

// Buttons are added to the fixture's EventWindow, so every code a button raises lands in
// window->events in order.
class ButtonTest : public ControlsTest {
protected:
    // A button of 60 x 30 frames at (100, 100), added to the window.
    OButton* AddButton(bool focusable, int frames = 6, const char* label = "") {
        // The clip is written with slashes while the button names it with backslashes; the button
        // still finds it, as every test here relies on.
        WriteClip("clp/Buttons/0.clp", {kColours, kColours + frames}, 60, 30);
        // The numbers 0, 1 and 4 are where the normal, hover and pressed runs start among the
        // clip's frames; FrameIndexLimits traces how the runs are cut.
        auto* b = new OButton(label, "clp\\Buttons\\0.clp", 0, 1, 4, focusable);
        b->SetPosition(100, 100, 0);
        window->AddGraph(b);
        // One presented frame, so Screen reads the button's normal look at once.
        Frame();
        return b;
    }
};

// Each case drives the button with OS-level input and compares, in order, the codes the window
// heard from that button only.
TEST_F(ButtonTest, EventSequences) {
    struct Case {
        const char* name;
        bool focusable;
        // The script captures the fixture by reference and only runs inside the loop, after
        // AddButton.
        std::function<void()> script;
        std::vector<int> events;
    };
    const Case cases[] = {
        {"click",
         false,
         [&] {
             Click(110, 110);
             // The move away after the click belongs to the checked sequence, so the codes it
             // raises are expected too.
             Move(10, 10);
         },
         {16, 1, 64, 128, 1024, 2, 32}},
        {"press, move off, release outside",
         false,
         [&] {
             Move(110, 110);
             Down(110, 110);
             Move(10, 10);
             // Released off the button: unlike the click and the release back over the button,
             // this sequence has no 1024, a code also raised by Enter.
             Up(10, 10);
             Move(5, 5);
         },
         {16, 1, 64, 2, 128, 32}},
        {"press, move off and back, release",
         false,
         [&] {
             Move(110, 110);
             Down(110, 110);
             Move(10, 10);
             Move(120, 120);
             Up(120, 120);
         },
         {16, 1, 64, 2, 1, 128, 1024}},
        {"Tab to a focusable button, then Enter",
         true,
         [&] {
             // Tab gives the focus to the focusable button first; without it Enter reaches no
             // button, as the last case shows.
             Key(VK_TAB);
             KeyDown(VK_RETURN);
             KeyUp(VK_RETURN);
         },
         {4, 256, 512, 1024}},
        {"Enter without the focus goes nowhere", false, [&] { Key(VK_RETURN); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OButton* b = AddButton(c.focusable);
        // Codes raised while the button was added and first painted do not count.
        window->events.clear();
        c.script();
        EXPECT_EQ(window->CodesFrom(b), c.events);
        // Capture and focus are cleared before the button leaves the window and is released, so
        // the next case starts with neither pointing at a freed control.
        window->SetCaptureGraph(nullptr);
        window->SetFocusControl(nullptr);
        window->RemoveGraph(b);
        Release(b);
    }
}

TEST_F(ButtonTest, FrameIndexLimits) {
    struct Case {
        int frames, m, h, p;
        std::vector<std::uint32_t> normal, hover, pressed;
    };
    const auto c = kColours;
    // A run lasts up to the next start and the last runs to the clip's end, with starts past the
    // end clamped to the last frame; e.g. 6 frames with 0, 1, 4 give {c0}, {c1 c2 c3}, {c4 c5}; 2
    // frames clamp 4 to 1, so pressed is {c1}; starts 0, 0, 0 give pressed all six; starts 9, 9, 9
    // all become frame 5.
    const Case cases[] = {
        {6, 0, 1, 4, {c[0]}, {c[1], c[2], c[3]}, {c[4], c[5]}},
        {2, 0, 1, 4, {c[0]}, {c[1]}, {c[1]}},
        {1, 0, 1, 4, {c[0]}, {c[0]}, {c[0]}},
        {6, 0, 0, 0, {c[0]}, {c[0]}, {c[0], c[1], c[2], c[3], c[4], c[5]}},
        {6, 9, 9, 9, {c[5]}, {c[5]}, {c[5]}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message()
                     << k.frames << " frames, " << k.m << ", " << k.h << ", " << k.p);
        WriteClip("b.clp", {c, c + k.frames}, 20, 10);
        auto* b = new OButton("", "b.clp", k.m, k.h, k.p, false);
        EXPECT_EQ(FrameColours(b->normalClip.Get()), k.normal);
        EXPECT_EQ(FrameColours(b->hoverClip.Get()), k.hover);
        EXPECT_EQ(FrameColours(b->pressedClip.Get()), k.pressed);
        // Three state clips plus the label group, which is always the fourth frame.
        ASSERT_EQ(b->frames.size(), 4u);
        EXPECT_TRUE(b->normalClip->visible);
        EXPECT_FALSE(b->hoverClip->visible);
        EXPECT_FALSE(b->pressedClip->visible);
        EXPECT_EQ(b->frames[3], b->labelGroup);
        // The button takes the width of the clip's pictures, here 20.
        EXPECT_EQ(b->size.x, 20);
        Release(b);
    }
}

TEST_F(ButtonTest, LookFollowsTheState) {
    OButton* b = AddButton(false);
    // (102, 102) lies inside the button placed at (100, 100).
    EXPECT_EQ(Screen(102, 102), kColours[0]);
    Move(110, 110);
    Frame();
    EXPECT_EQ(Screen(102, 102), kColours[1]);
    Down(110, 110);
    Frame();
    EXPECT_EQ(Screen(102, 102), kColours[4]);
    Move(10, 10);  // pressed but off the button: the hover look is not shown either
    Frame();
    EXPECT_EQ(Screen(102, 102), kColours[0]);
    Up(10, 10);
    Move(5, 5);
    Frame();
    EXPECT_EQ(Screen(102, 102), kColours[0]);
    // The button is its own unit of painting: one displayed entry for all its parts.
    const auto order = window->DisplayOrder();
    // Only the button itself is listed, not its state clips or label.
    EXPECT_EQ(std::count(order.begin(), order.end(), b), 1);
    EXPECT_EQ(order.size(), 1u);
}

TEST_F(ButtonTest, UnreadableClipGivesADefaultButtonWithItsLabel) {
    // No such clip exists, so the button falls back to a plain 60 x 30 look with one-frame state
    // clips but keeps its label.
    auto* b = new OButton("OK", "clp\\missing.clp", 0, 1, 4, false);
    EXPECT_EQ(b->size.x, 60);
    EXPECT_EQ(b->size.y, 30);
    ASSERT_NE(b->normalClip, nullptr);
    EXPECT_EQ(b->normalClip->frameCount, 1);
    EXPECT_EQ(b->pressedClip->frameCount, 1);
    EXPECT_EQ(b->GetText(), "OK");
    b->SetPosition(10, 10, 0);
    window->AddGraph(b);
    Frame();
    // The label is drawn in black somewhere in the middle of the button.
    bool dark = false;
    // The scan covers exactly the 60 x 30 button at (10, 10); any pixel darker than 0x404040
    // counts as label ink.
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 70; ++x) dark = dark || Screen(x, y) < 0x404040;
    EXPECT_TRUE(dark);
    // The label group is inset 3 on each side: 3 + 54 + 3 = 60, the button's width.
    EXPECT_EQ(b->labelGroup->relativePos.x, 3);
    EXPECT_EQ(b->labelGroup->size.x, 54);
}

TEST_F(ButtonTest, HidingAControlThatHoldsTheCaptureReleasesCaptureAndFocus) {
    OButton* b = AddButton(true);
    // A move over a focusable button takes both the window's capture and the focus, as the asserts
    // check.
    Move(110, 110);
    ASSERT_EQ(window->captureGraph, b);
    ASSERT_EQ(window->focusControl, b);
    EXPECT_EQ(backend->GetCapture(), window->osWindow);
    window->events.clear();
    // Hiding gives up the capture in the window and at the OS, and the focus, raising the three
    // codes checked below.
    b->SetVisible(false);
    EXPECT_EQ(window->captureGraph, nullptr);
    EXPECT_EQ(window->focusControl, nullptr);
    EXPECT_EQ(backend->GetCapture(), 0u);
    EXPECT_EQ(window->CodesFrom(b), (std::vector<int>{2, 32, 8}));
    // Hidden, it no longer answers the pointer.
    Move(110, 110);
    EXPECT_EQ(window->captureGraph, nullptr);
}

TEST_F(ButtonTest, HidingAnotherControlLeavesTheFocusWhereItIs) {
    OButton* typed = AddButton(true);
    // The focus is set on this button explicitly, so hiding a different one must not touch it.
    window->SetFocusControl(typed);
    WriteClip("other.clp", {0x00FF00}, 20, 20);
    auto* other = new OButton("", "other.clp", 0, 1, 4, false);
    other->SetPosition(300, 10, 0);
    window->AddGraph(other);
    other->SetVisible(false);
    EXPECT_EQ(window->focusControl, typed);
}

TEST_F(ButtonTest, MouseNeverFocusesAControlThatIsNotFocusable) {
    OButton* b = AddButton(false);
    // A full click still leaves the focus empty for a button made non-focusable.
    Click(110, 110);
    EXPECT_EQ(window->focusControl, nullptr);
    window->SetFocusControl(b);  // refused as well
    EXPECT_EQ(window->focusControl, nullptr);
    EXPECT_FALSE(b->Has(OControl::kFocused));
}

TEST_F(ButtonTest, EventsGoUpToAParentControlNotToTheWindow) {
    WriteClip("b.clp", {0x101010, 0x202020}, 20, 20);
    // Heard records the events it receives instead of passing them on, so the test sees what
    // reaches it.
    struct Heard : OControl {
        std::vector<std::pair<OControl*, int>> got;
        void OnEvent(OControl* c, int code) override { got.emplace_back(c, code); }
    };
    auto* listener = new Heard;
    auto* outer = new OControl;
    auto* inner = new OButton("", "b.clp", 0, 1, 4, false);
    // The chain is button inside plain OControl inside Heard; the events pass through the middle
    // control up to the listener.
    outer->AddFrame(inner);
    listener->AddFrame(outer);
    window->AddGraph(listener);
    // Inside a group that is not a control, a control's events go nowhere.
    auto* plain = new OGroup;
    auto* lone = new OButton("", "b.clp", 0, 1, 4, false);
    plain->AddFrame(lone);
    plain->SetPosition(200, 0, 0);
    window->AddGraph(plain);
    window->events.clear();

    // Calling OnMouseMove directly skips the window's dispatch; the listener gets two codes, both
    // naming the inner button.
    inner->OnMouseMove(5, 5);
    ASSERT_EQ(listener->got.size(), 2u);
    EXPECT_EQ(listener->got[0], std::make_pair(static_cast<OControl*>(inner), 16));
    EXPECT_EQ(listener->got[1], std::make_pair(static_cast<OControl*>(inner), 1));
    // The lone button still takes the capture, but its codes reach neither a control nor the
    // window.
    lone->OnMouseMove(5, 5);
    EXPECT_EQ(window->captureGraph, lone);
    EXPECT_TRUE(window->events.empty());
}

TEST_F(ButtonTest, CloneSharesTheLookAndKeepsItsOwnState) {
    WriteClip("b.clp", {kColours, kColours + 6}, 60, 30);
    auto* proto = new OButton("", "b.clp", 0, 1, 4, true);
    // Keep holds the prototype alive while its clones are released.
    proto->SetKeep(true);
    auto* a = static_cast<OButton*>(proto->Clone());
    auto* b = static_cast<OButton*>(proto->Clone());
    EXPECT_TRUE(a->focusable);
    EXPECT_EQ(FrameColours(a->hoverClip.Get()), FrameColours(proto->hoverClip.Get()));
    ASSERT_NE(a->labelGroup, nullptr);
    EXPECT_EQ(a->labelGroup.Get(), a->frames[3].Get());
    // Each clone has its own state clips with the prototype's frames, so hover on one leaves the
    // other's look alone.
    EXPECT_NE(a->normalClip, proto->normalClip);
    a->SetPosition(0, 0, 0);
    b->SetPosition(100, 0, 0);
    a->SetText("A");
    EXPECT_EQ(a->GetText(), "A");
    EXPECT_EQ(b->GetText(), "");
    window->AddGraph(a);
    window->AddGraph(b);
    // The pointer is over b only, so b shows its hover colour and a its normal one.
    Move(110, 10);
    Frame();
    EXPECT_EQ(Screen(2, 2), kColours[0]);
    EXPECT_EQ(Screen(102, 2), kColours[1]);
    window->RemoveGraph(a);
    window->RemoveGraph(b);
    Release(a);
    Release(b);
    EXPECT_TRUE(IsLive(proto));
    // Releasing both clones drops the prototype's share count back to zero.
    EXPECT_EQ(proto->shareCount, 0);
    proto->SetKeep(false);
    Release(proto);
}

}  // namespace
