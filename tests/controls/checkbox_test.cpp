// Check box: a click advances the state after the window has seen the old one; delegation to
// the current state control.
#include "controls/checkbox.h"

#include "controls/button.h"
#include "tests/controls/controls_fixture.h"

namespace {

// Off and on states each get a normal and a hover colour, all distinct, so a presented pixel names
// state and look.
constexpr std::uint32_t kOff = 0x3060A0, kOffHover = 0x4070B0, kOn = 0x30A060, kOnHover = 0x40B070;

class CheckboxTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        WriteClip("clp/Controls/0.clp", {kOff, kOffHover}, 24, 24);
        WriteClip("clp/Controls/1.clp", {kOn, kOnHover}, 24, 24);
        // Both states start their hover and pressed runs at frame 1, so a pressed state shows its
        // hover colour.
        off = new OButton("", "clp\\Controls\\0.clp", 0, 1, 1, false);
        on = new OButton("", "clp\\Controls\\1.clp", 0, 1, 1, false);
        box = new OCheckbox(off, on, false, "CLP\\def_cbox.clp");
        box->SetPosition(100, 100, 0);
        window->AddGraph(box);
        Frame();
    }
    OButton* off = nullptr;
    OButton* on = nullptr;
    OCheckbox* box = nullptr;
};

TEST_F(CheckboxTest, ClickShowsTheNextStateAfterTheWindowReadTheOldOne) {
    box->SetState(1);
    Frame();
    EXPECT_EQ(Screen(102, 102), kOn);
    std::vector<int> statesSeenOnClick;
    // The handler records the state at the moment the click reaches the window, before the check
    // box advances it.
    window->onCommand = [&](OGraph* c, int code) {
        if (c == box && code == OControl::kEventClicked)
            statesSeenOnClick.push_back(box->GetState());
    };
    Click(110, 110);
    // The window saw state 1 while the box ends at 0: the state advances only after the click
    // event is handled.
    EXPECT_EQ(statesSeenOnClick, std::vector<int>{1});
    EXPECT_EQ(box->GetState(), 0);
    EXPECT_FALSE(on->visible);
    EXPECT_TRUE(off->visible);
    // The new state took over the capture; the next move shows its hover look.
    EXPECT_EQ(window->captureGraph, off);
    Move(111, 111);
    Frame();
    EXPECT_EQ(Screen(102, 102), kOffHover);

    Click(111, 111);
    // A second click goes back from 0 to 1; the window again saw the old state.
    EXPECT_EQ(statesSeenOnClick, (std::vector<int>{1, 0}));
    EXPECT_EQ(box->GetState(), 1);
    // Every event names the check box, never its state controls.
    for (const auto& [source, code] : window->events) EXPECT_EQ(source, box) << code;
}

TEST_F(CheckboxTest, EventsOfAClick) {
    Click(110, 110);
    // Entering, pressing and clicking; the old state gives up the capture, the new one takes it.
    EXPECT_EQ(window->CodesFrom(box), (std::vector<int>{16, 1, 64, 128, 1024, 2, 32, 16}));
}

TEST_F(CheckboxTest, PressMovedOffDoesNotFlip) {
    // Pressed, moved off and released outside: no click, so the state stays 0.
    Move(110, 110);
    Down(110, 110);
    Move(10, 10);
    Up(10, 10);
    EXPECT_EQ(box->GetState(), 0);
}

TEST_F(CheckboxTest, SetStateLimitsTheIndex) {
    struct Case {
        int index, state;
    };
    // Out-of-range indices 2 and -1 both give state 0, not the nearest valid one; the repeated 1
    // after 2 shows a valid index works again.
    for (const Case& c : {Case{1, 1}, Case{2, 0}, Case{1, 1}, Case{-1, 0}, Case{0, 0}}) {
        box->SetState(c.index);
        EXPECT_EQ(box->GetState(), c.state) << c.index;
        EXPECT_EQ(off->visible, c.state == 0);
        EXPECT_EQ(on->visible, c.state == 1);
    }
}

TEST_F(CheckboxTest, DelegatesToTheCurrentState) {
    // SetText sets the label of both states, so the text stays the same whichever one shows.
    box->SetText("Sound");
    EXPECT_EQ(off->GetText(), "Sound");
    EXPECT_EQ(on->GetText(), "Sound");
    EXPECT_EQ(box->GetText(), "Sound");
    // Hit testing is the current state's 24 x 24 area: (5, 5) is inside, (30, 5) is not, and a
    // hidden box hits nothing.
    EXPECT_TRUE(box->HitTest(5, 5));
    EXPECT_FALSE(box->HitTest(30, 5));
    box->SetVisible(false);
    EXPECT_FALSE(box->HitTest(5, 5));
}

TEST_F(CheckboxTest, WithoutBothStatesItHasNone) {
    auto* lone = new OButton("", "clp\\Controls\\0.clp", 0, 1, 1, false);
    // With no on state the box takes no frames and ends up not focusable, even with true passed.
    auto* empty = new OCheckbox(lone, nullptr, true, "CLP\\def_cbox.clp");
    EXPECT_TRUE(empty->frames.empty());
    EXPECT_FALSE(empty->focusable);
    EXPECT_FALSE(empty->HitTest(1, 1));
    empty->SetState(1);
    EXPECT_EQ(empty->GetState(), 0);
    Release(empty);
    // lone is not among empty's frames, so the test releases it itself.
    Release(lone);
}

}  // namespace
