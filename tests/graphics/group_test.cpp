// OGroup: children shown together, drawn in order, ticked at the group's rate.
#include "graphics/group.h"

#include "tests/graphics/graphics_fixture.h"

namespace {

// Adds nothing to GraphicsTest. The tests below call the window, frame, screen-reading and release
// helpers unqualified, so those helpers come from that base or its header.
class GroupTest : public GraphicsTest {};

// Builds a blank 24-bit w×h bitmap filled with `colour`, with 0xFFFFFF as its colour key, placed
// at (x, y, 0). It stays unowned until a container or window takes it.
OBitmap* Solid(std::uint32_t colour, double w, double h, double x, double y) {
    auto* b = new OBitmap;
    b->CreateBlank(w, h, 24, colour);
    b->colourKey = 0xFFFFFF;
    b->SetPosition(x, y, 0);
    return b;
}

TEST_F(GroupTest, ChildGrowsTheGroup) {
    auto* group = new OGroup;
    // A 20×20 child at (30, 10) gives a group size of 30+20 = 50 by 10+20 = 30, so the size runs
    // from the group's origin to the child's far corner.
    group->AddFrame(Solid(1, 20, 20, 30, 10));
    EXPECT_EQ(group->size.x, 50);
    EXPECT_EQ(group->size.y, 30);
    EXPECT_EQ(group->frameCount, 1);
    Release(group);
}

TEST_F(GroupTest, OnlyVisibleChildrenDrawAndReportWhenTheGroupHides) {
    OWindow* w = OpenWindow(100, 100);
    auto* group = new OGroup;
    OBitmap* back = Solid(0xFF0000, 40, 40, 0, 0);
    OBitmap* front = Solid(0x00FF00, 20, 20, 10, 10);
    OBitmap* hidden = Solid(0x0000FF, 10, 10, 60, 60);
    hidden->SetVisible(false);
    group->AddFrame(back);
    group->AddFrame(front);
    group->AddFrame(hidden);
    // Child places are relative to the group. With the group at (10, 10), back covers 10–50 on
    // screen, front covers 20–40 and hidden covers 70–80.
    group->SetPosition(10, 10, 0);
    w->AddGraph(group);
    Frame();
    // (12, 12) is inside back only, so it shows red.
    EXPECT_EQ(Screen(w, 12, 12), 0xFF0000u);
    // (25, 25) is covered by front as well. This check only asks that it is not yet the window
    // background, 0xCCCCFF.
    EXPECT_NE(Screen(w, 25, 25), 0xCCCCFFu);
    // (75, 75) falls inside the hidden child's 70–80 square on screen.
    EXPECT_EQ(Screen(w, 75, 75), 0u);  // never drawn, never presented
    // Drawn as a whole, later children paint over earlier ones.
    RectD all = group->OwnRect();
    group->Draw(all);
    // The surface is 24-bit, so row 25 at byte offset 3 × 25 is screen column 25, where front has
    // painted over back.
    const std::uint8_t* p = w->CurrentSurface().Line(25) + 3 * 25;
    EXPECT_EQ(ReadPixel24(p), 0x00FF00u);
    group->SetVisible(false);
    EXPECT_EQ(w->PendingCount(), 2u);  // the two visible children, not the hidden one
    Frame();
    // After hiding, the next frame repaints both children's areas with the window background.
    EXPECT_EQ(Screen(w, 12, 12), 0xCCCCFFu);
    EXPECT_EQ(Screen(w, 25, 25), 0xCCCCFFu);
}

TEST_F(GroupTest, TicksChildrenAtTheFastestChildRate) {
    OWindow* w = OpenWindow();
    auto* group = new OGroup;
    auto* clip = LoadClip(Frames(2, 12));
    // Frames(2, 12) gives a two-frame clip at 12 per second, and the group takes that rate for its
    // own.
    group->AddFrame(clip);
    EXPECT_EQ(group->framesPerSecond, 12);
    w->AddGraph(group);
    std::vector<std::uint32_t> tickedAt;
    std::uint32_t last = clip->clipTime;
    // Over 25 frames of 20 ms (500 ms), each gap between changes of the clip's clipTime is
    // recorded. The first tick due at or after 84 ms lands on the fifth 20 ms frame, so each gap
    // is 100 ms.
    for (int i = 0; i < 25; ++i) {
        Frame(20);
        if (clip->clipTime != last) tickedAt.push_back(clip->clipTime - last);
        last = clip->clipTime;
    }
    // 12 × 84 ≥ 1000: with 20 ms frames the children are ticked every 100 ms.
    ASSERT_FALSE(tickedAt.empty());
    for (auto gap : tickedAt) EXPECT_EQ(gap, 100u);
}

TEST_F(GroupTest, EmptyGroupIgnoresItsVelocityAndClonesCopyChildren) {
    OWindow* w = OpenWindow();
    auto* empty = new OGroup;
    // A velocity of 3 on x, which a group with no children must not apply.
    empty->SetVelocity(3, 0, 0);
    w->AddGraph(empty);
    Frame();
    Frame();
    EXPECT_EQ(empty->relativePos.x, 0);

    auto* group = new OGroup;
    group->AddFrame(Solid(0x123456, 5, 5, 1, 2));
    // The clone must copy its child, keep the child's offset (y = 2) and share the child bitmap's
    // pixel store rather than duplicating it.
    auto* clone = static_cast<OGroup*>(group->Clone());
    ASSERT_EQ(clone->frameCount, 1);
    EXPECT_EQ(clone->frames[0]->relativePos.y, 2);
    EXPECT_EQ(static_cast<OBitmap*>(clone->frames[0].Get())->store,
              static_cast<OBitmap*>(group->frames[0].Get())->store);
    Release(clone);
    Release(group);
}

TEST_F(GroupTest, HidingAGroupHidesTheFramesOfClipsInsideIt) {
    OWindow* w = OpenWindow(60, 60);
    auto* group = new OGroup;
    // A one-frame clip with a rate of 0, which therefore never advances by itself.
    auto* clip = LoadClip(Frames(1, 0));
    group->AddFrame(clip);
    w->AddGraph(group);
    Frame();
    EXPECT_EQ(Screen(w, 5, 5), 0x000010u);
    group->SetVisible(false);
    // Redraw(true) repaints at once without a frame, so (5, 5) must show the background.
    w->Redraw(true);
    EXPECT_EQ(Screen(w, 5, 5), 0xCCCCFFu);
}

TEST_F(GroupTest, AChildThatReleasesItselfOnArrivalLeavesTheCountsTrue) {
    // A one-shot clip whose first frame carries the release command goes as soon as it gets
    // a window; the container it was being added to must not count it.
    OWindow* w = OpenWindow();
    auto* group = new OGroup;
    auto* clip = new OClip;
    w->AddGraph(group);
    w->AddGraph(clip);
    // The group is used through its OClip base, so a group and a plain clip face the same check.
    // Both are already in the window, so the one-shot clip gets a window the moment it is added.
    for (OClip* container : {static_cast<OClip*>(group), clip}) {
        container->AddFrame(Solid(0xFF0000, 10, 10, 0, 0));
        auto* once = LoadClip(Frames(1, 10, {{2}}));
        container->AddFrame(once);
        EXPECT_FALSE(IsLive(once));
        // Only the solid bitmap is counted, in frameCount and in the frames list alike.
        EXPECT_EQ(container->frameCount, 1);
        EXPECT_EQ(container->frames.size(), 1u);
    }
}

}  // namespace
