// The drawing surface: disjoint invalidation, coalescing of reports, display order, clearing
// and presenting, also on a zoomed window.
#include <cmath>
#include <limits>

#include "tests/engine/engine_fixture.h"

namespace {

// Only the added rectangle is cut; existing ones stay as they are, and the part of the added one
// outside them is split into pieces. The "covering" case shows the order of the pieces: top strip
// at full width, then right, then bottom, then left. In "overlapping corner" there is no top piece
// because the added top (5) is below the existing top (0). A zero-width rectangle adds nothing.
TEST(DirtyListTest, InvalidationKeepsTheListDisjoint) {
    struct Case {
        const char* name;
        std::vector<IntRect> existing;
        IntRect added;
        std::vector<IntRect> expected;
    };
    const Case cases[] = {
        {"into an empty list", {}, {0, 0, 10, 10}, {{0, 0, 10, 10}}},
        {"overlapping corner",
         {{0, 0, 10, 10}},
         {5, 5, 15, 15},
         {{0, 0, 10, 10}, {10, 5, 15, 15}, {5, 10, 10, 15}}},
        {"inside an existing one", {{0, 0, 10, 10}}, {2, 2, 8, 8}, {{0, 0, 10, 10}}},
        {"empty rectangle", {{0, 0, 10, 10}}, {5, 5, 5, 9}, {{0, 0, 10, 10}}},
        {"disjoint", {{0, 0, 10, 10}}, {20, 0, 30, 10}, {{0, 0, 10, 10}, {20, 0, 30, 10}}},
        {"covering: four pieces around",
         {{10, 10, 20, 20}},
         {0, 0, 30, 30},
         {{10, 10, 20, 20}, {0, 0, 30, 10}, {20, 10, 30, 30}, {0, 20, 20, 30}, {0, 10, 10, 20}}},
        {"cut by two",
         {{0, 0, 10, 10}, {10, 0, 20, 10}},
         {5, 0, 25, 5},
         {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 25, 5}}},
    };
    for (const Case& c : cases) {
        DirtyList list;
        for (const IntRect& r : c.existing) list.Invalidate(r);
        list.Invalidate(c.added);
        EXPECT_EQ(list.Rects(), c.expected) << c.name;
    }
}

// Rectangles are given as left, top, right, bottom. Nearest rounds halves to the even neighbour,
// so 0.5 gives 0, 10.5 gives 10 and -2.5 gives -2. Trunc cuts toward zero, so -2.9 gives -2.
TEST(RoundingTest, RectanglesOfDoublesBecomeWholePixels) {
    EXPECT_EQ(ToIntRect({0.5, 0.5, 10.5, 10.5}), (IntRect{0, 0, 10, 10}));
    EXPECT_EQ(ToIntRect({0.6, 0.6, 10.6, 10.6}), (IntRect{1, 1, 11, 11}));
    const std::pair<double, int> nearest[] = {{2.5, 2},    {2.51, 3},  {2.6, 3}, {-2.5, -2},
                                              {-2.51, -3}, {-2.6, -3}, {0.0, 0}};
    for (auto [x, n] : nearest) EXPECT_EQ(Nearest(x), n) << x;
    EXPECT_EQ(Trunc(-2.9), -2);
}

// Near the edges of the int range, rounding happens before clamping: 2147483647.5 ties to the even
// 2147483648, which clamps to kMax. Trunc of 2147483646.6 stays at kMax - 1. NaN maps to 0 in both
// functions.
TEST(RoundingTest, ValuesBeyondTheIntegerRangeClampAndNotANumberGivesZero) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        double x;
        int nearest, trunc;
    };
    const Case cases[] = {
        {1e300, kMax, kMax},
        {-1e300, kMin, kMin},
        {inf, kMax, kMax},
        {-inf, kMin, kMin},
        {nan, 0, 0},
        {3e9, kMax, kMax},
        {-3e9, kMin, kMin},
        {2147483646.6, kMax, kMax - 1},
        {2147483647.5, kMax, kMax},
        {-2147483648.5, kMin, kMin},
        {-2147483647.6, kMin, kMin + 1},
        {-2147483649.0, kMin, kMin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Nearest(c.x), c.nearest) << c.x;
        EXPECT_EQ(Trunc(c.x), c.trunc) << c.x;
    }
}

// A NaN in any one edge gives the empty rectangle. The other edges are clamped one by one, and no
// width is computed, so a span of 4e9 still converts exactly.
TEST(RoundingTest, RectanglesBeyondTheIntegerRangeClampAndNotANumberCoversNothing) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    const double nan = std::nan("");
    struct Case {
        RectD in;
        IntRect out;
    };
    const Case cases[] = {
        {{nan, 0, 10, 10}, {}},
        {{0, nan, 10, 10}, {}},
        {{0, 0, nan, 10}, {}},
        {{0, 0, 10, nan}, {}},
        {{-1e300, -1e300, 1e300, 1e300}, {kMin, kMin, kMax, kMax}},
        {{5, 5, 1e300, 6}, {5, 5, kMax, 6}},
        // Wider than an int, yet every edge fits one.
        {{-2e9, 0, 2e9, 1}, {-2000000000, 0, 2000000000, 1}},
        {{2e9, -1, 2147483647.0, 1}, {2000000000, -1, kMax, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToIntRect(c.in), c.out)
            << c.in.left << " " << c.in.top << " " << c.in.right << " " << c.in.bottom;
    }
}

// Each test starts with a 200 by 100 window, drained of its opening messages, and with an empty
// list of presents.
class RedrawTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Pixel reads the creation colour with its bytes in the opposite order, so 0xFFCCCC reads
        // back as 0xCCCCFF.
        window = OpenWindow(200, 100, 0xFFCCCC);  // blue 0xFF, green 0xCC, red 0xCC
        ASSERT_NE(window, nullptr);
        backend->PumpMessages();
        // Clearing here means the presents caused by opening the window are not counted by any
        // test.
        backend->presents.clear();
    }
    std::uint32_t Pixel(int x, int y) { return backend->ScreenPixel(window->osWindow, x, y); }
    OWindow* window = nullptr;
};

// The 10 by 10 box at (20, 30) covers columns 20 to 29 and rows 30 to 39. The single present is
// exactly that area, not the whole window.
TEST_F(RedrawTest, BackgroundIsTheCreationColourAndDrawablesAppear) {
    EXPECT_EQ(Pixel(0, 0), 0xCCCCFFu);
    auto* box = new TestBox(0x112233, 10, 10);
    box->SetPosition(20, 30, 0);
    window->AddGraph(box);
    window->Redraw(false);
    EXPECT_EQ(Pixel(20, 30), 0x112233u);
    EXPECT_EQ(Pixel(29, 39), 0x112233u);
    EXPECT_EQ(Pixel(30, 30), 0xCCCCFFu);
    EXPECT_EQ(backend->presents.size(), 1u);
    EXPECT_EQ(backend->presents[0].rect, (IntRect{20, 30, 30, 40}));
}

TEST_F(RedrawTest, MovedThreeTimesInOneFrameRepaintsOldAndNewestAreaOnly) {
    auto* box = new TestBox(0x00FF00, 10, 10);
    window->AddGraph(box);
    window->Redraw(false);
    backend->presents.clear();
    box->SetPosition(50, 0, 0);
    box->SetPosition(100, 0, 0);
    box->SetPosition(150, 50, 0);
    // Each SetPosition reports two rectangles, the old area and the new one, so three moves give 6
    // pending reports. Redraw reduces them to the first old area and the last new one.
    EXPECT_EQ(window->PendingCount(), 6u);
    box->draws = 0;
    window->Redraw(false);
    ASSERT_EQ(backend->presents.size(), 2u);
    EXPECT_EQ(backend->presents[0].rect, (IntRect{0, 0, 10, 10}));
    EXPECT_EQ(backend->presents[1].rect, (IntRect{150, 50, 160, 60}));
    EXPECT_EQ(box->draws, 1);
    EXPECT_EQ(Pixel(5, 5), 0xCCCCFFu);
    EXPECT_EQ(Pixel(155, 55), 0x00FF00u);
    EXPECT_EQ(Pixel(105, 5), 0xCCCCFFu);  // never drawn in between
}

// Showing and hiding before any frame cancel out, so nothing is displayed and nothing is
// presented.
TEST_F(RedrawTest, ShownAndHiddenInOneFrameCausesNoRepaint) {
    auto* box = new TestBox(0x00FF00, 10, 10);
    window->AddGraph(box);  // shows
    box->SetVisible(false);
    window->Redraw(false);
    EXPECT_TRUE(backend->presents.empty());
    EXPECT_EQ(window->DisplayedCount(), 0u);
}

// The box was already on screen, so hiding it must still clear its area, even though its own
// redraw request came first in the same frame.
TEST_F(RedrawTest, ChangedAndHiddenInOneFrameAfterItWasDrawnLeavesTheScreen) {
    auto* box = new TestBox(0x00FF00, 10, 10);
    box->SetPosition(20, 20, 0);
    window->AddGraph(box);
    window->Redraw(false);
    ASSERT_EQ(Pixel(25, 25), 0x00FF00u);
    backend->presents.clear();
    box->RequestOwnRedraw(false);  // new content in place, as a frame or transparency change
    box->SetVisible(false);
    window->Redraw(false);
    EXPECT_EQ(window->DisplayedCount(), 0u);
    ASSERT_EQ(backend->presents.size(), 1u);
    EXPECT_EQ(backend->presents[0].rect, (IntRect{20, 20, 30, 30}));
    EXPECT_EQ(Pixel(25, 25), 0xCCCCFFu);
}

// A hide followed by a show in the same frame leaves one present and one draw, not zero and not
// two.
TEST_F(RedrawTest, HiddenAndShownAgainRepaintsItsArea) {
    auto* box = new TestBox(0x00FF00, 10, 10);
    window->AddGraph(box);
    window->Redraw(false);
    backend->presents.clear();
    box->SetVisible(false);
    box->SetVisible(true);
    box->draws = 0;
    window->Redraw(false);
    EXPECT_EQ(backend->presents.size(), 1u);
    EXPECT_EQ(box->draws, 1);
    EXPECT_EQ(window->DisplayedCount(), 1u);
}

// Higher depth is painted first: 5, then 0, then -100. The depth-0 items were added as control,
// nearB, nearA but are drawn as nearB, nearA, control, so the order of adding does not settle
// ties.
TEST_F(RedrawTest, PaintsBackToFrontByDepthThenOrderNumber) {
    auto* far = new TestBox(0x0000FF, 40, 40);
    far->SetPosition(0, 0, 5);
    auto* nearA = new TestBox(0xFF0000, 40, 40);
    auto* nearB = new TestBox(0x00FF00, 40, 40);
    auto* control = new TestControl();
    control->size = {40, 40, 0};
    control->SetPosition(0, 0, 0);  // same depth as the near boxes: drawn after them
    auto* front = new TestBox(0xFFFFFF, 40, 40);
    front->SetPosition(0, 0, -100);
    // Added in an order that differs from the painting order.
    window->AddGraph(front);
    window->AddGraph(control);
    window->AddGraph(nearB);
    window->AddGraph(nearA);
    window->AddGraph(far);
    TestBox::drawOrder().clear();
    window->Redraw(false);
    std::vector<const OGraph*> expected = {far, nearB, nearA, control, front};
    EXPECT_EQ(TestBox::drawOrder(), expected);
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
}

// Going from 800x600 to 640x480 gives a scale of 0.8. The logical box from 100 to 200 is therefore
// cleared, drawn and presented at client 80 to 160. Pixel 160 keeps the black background.
TEST_F(RedrawTest, ZoomedWindowClearsAndPresentsScaledRectangles) {
    OWindow* big = OpenWindow(800, 600, 0x000000);
    backend->ResizeClient(big->osWindow, 640, 480);
    ASSERT_TRUE(big->IsZoomed());
    EXPECT_DOUBLE_EQ(big->scaleX, 0.8);
    auto* box = new TestBox(0xABCDEF, 100, 100);
    box->SetPosition(100, 100, 0);
    big->AddGraph(box);
    backend->presents.clear();
    big->Redraw(false);
    ASSERT_EQ(backend->presents.size(), 1u);
    EXPECT_EQ(backend->presents[0].rect, (IntRect{80, 80, 160, 160}));
    EXPECT_EQ(backend->ScreenPixel(big->osWindow, 80, 80), 0xABCDEFu);
    EXPECT_EQ(backend->ScreenPixel(big->osWindow, 159, 159), 0xABCDEFu);
    EXPECT_EQ(backend->ScreenPixel(big->osWindow, 160, 160), 0u);
    // Back at the logical size the logical surface is current again.
    backend->ResizeClient(big->osWindow, 800, 600);
    EXPECT_FALSE(big->IsZoomed());
    EXPECT_EQ(backend->ScreenPixel(big->osWindow, 100, 100), 0xABCDEFu);
}

// The surface holds 3 bytes per pixel with blue first: byte 0 is 0xFF and byte 2 is 0xCC. Clipping
// {-10,-10,5,5} to the surface leaves 5 by 5 = 25 pixels. The count checks byte 0 only.
TEST_F(RedrawTest, ClearRectFillsOnlyTheInsidePart) {
    Surface& s = window->CurrentSurface();
    std::fill(s.pixels.begin(), s.pixels.end(), 0);
    window->ClearRect({-10, -10, 5, 5});
    window->ClearRect({500, 500, 600, 600});  // entirely outside: nothing
    int filled = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) filled += s.Line(y)[x * 3] != 0;
    EXPECT_EQ(filled, 25);
    EXPECT_EQ(s.Line(4)[4 * 3], 0xFF);
    EXPECT_EQ(s.Line(0)[0 * 3 + 2], 0xCC);
}

// Out-of-range edges clamp to the surface (-5 becomes 0, 500 becomes 200 or 100). A NaN top
// becomes 0.
TEST_F(RedrawTest, ClampRectKeepsRectanglesOnTheSurface) {
    RectD r = window->ClampRect({-5, std::nan(""), 500, 500});
    EXPECT_EQ(r, (RectD{0, 0, 200, 100}));
    // An edge that is not a number reaches as far as the surface goes.
    EXPECT_EQ(window->ClampRect({1, 2, std::nan(""), std::nan("")}), (RectD{1, 2, 200, 100}));
    // Not a number anywhere: nothing is painted wrongly and nothing fails.
    window->Invalidate({std::nan(""), 0, 10, 10});
    // These invalidations must be absorbed without failing. The test passes if Redraw simply
    // returns.
    window->Invalidate({0, 0, std::nan(""), 1e300});
    window->Redraw(false);
}

// b at depth 1 overlaps a from column 5. a's pending old and new areas are still repainted after
// Release, but a itself is not drawn. Its old spot at (2, 2) and its new spot at (32, 2) both show
// the background, and b's pixels remain.
TEST_F(RedrawTest, RemovedDrawableLeavesItsAreaRepaintedAndIsNeverDrawnAgain) {
    auto* a = new TestBox(0xFF0000, 10, 10);
    auto* b = new TestBox(0x00FF00, 10, 10);
    b->SetPosition(5, 0, 1);
    window->AddGraph(a);
    window->AddGraph(b);
    window->Redraw(false);
    a->SetPosition(30, 0, 0);  // pending reports for a
    OGraph::Release(a);        // released before the frame is drawn
    TestBox::drawOrder().clear();
    window->Redraw(false);
    EXPECT_EQ(TestBox::drawOrder(), (std::vector<const OGraph*>{b}));
    EXPECT_EQ(Pixel(2, 2), 0xCCCCFFu);
    EXPECT_EQ(Pixel(7, 2), 0x00FF00u);
    EXPECT_EQ(Pixel(32, 2), 0xCCCCFFu);
}

// A full redraw presents the whole 200 by 100 surface as one rectangle, even with nothing
// invalidated.
TEST_F(RedrawTest, FullRedrawRepaintsEverything) {
    backend->presents.clear();
    window->Redraw(true);
    ASSERT_EQ(backend->presents.size(), 1u);
    EXPECT_EQ(backend->presents[0].rect, (IntRect{0, 0, 200, 100}));
}

}  // namespace
