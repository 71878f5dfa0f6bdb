// The "is a tick due" throttle and the three things it paces: a window's tick, a clip's frame
// advance and a group's tick of its children, across the wrap, long pauses and absurd rates.
#include <limits>

#include "engine/frame_rate.h"
#include "graphics/group.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

struct DueCase {
    std::uint32_t now, last;
    std::int64_t rate;
    bool due;
};

TEST(TickDue, OnePeriodOfTheRateMustHavePassed) {
    constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
    const DueCase cases[] = {
        {20, 0, 50, true},
        {19, 0, 50, false},
        {0x00000004u, 0xFFFFFFF0u, 50, true},   // 20 ms across the wrap
        {0x00000002u, 0xFFFFFFF0u, 50, false},  // 18 ms across the wrap
        {4294968, 0, 1000, true},               // a 72-minute pause: 32 bits would wrap to 704
        {4, 0, std::int64_t(1) << 30, true},    // 32 bits would wrap to 0
        {1, 0, kIntMax, true},
        {0, 0, kIntMax, false},  // the same millisecond is never due twice
        {1000000, 0, 0, false},  // a still clip never advances by itself
        {1000000, 0, -7, false},
    };
    for (const DueCase& c : cases) {
        EXPECT_EQ(TickDue(c.now, c.last, c.rate), c.due)
            << "now " << c.now << " last " << c.last << " rate " << c.rate;
    }
}

TEST(TickDue, RatesAreKeptWithinWhatTheClockCanHonour) {
    EXPECT_EQ(ClampFrameRate(-1), 0);
    EXPECT_EQ(ClampFrameRate(0), 0);
    EXPECT_EQ(ClampFrameRate(50), 50);
    EXPECT_EQ(ClampFrameRate(kMaxFramesPerSecond + 1), kMaxFramesPerSecond);
    EXPECT_EQ(ClampFrameRate(std::numeric_limits<std::int64_t>::max()), kMaxFramesPerSecond);
}

// Each user of the throttle, set to `rate` with its last tick at `last`, ticked at `now`;
// reports whether the tick was carried out.
struct Paced {
    const char* what;
    bool (*tick)(OWindow*, std::uint32_t last, std::uint32_t now, int rate);
};

bool WindowTicks(OWindow* w, std::uint32_t last, std::uint32_t now, int rate) {
    auto* box = new TestBox;
    w->AddGraph(box);
    w->frameRate = rate;
    w->lastTickTime = last;
    w->Tick(now);
    const bool ticked = box->lastTickTime == now;
    OGraph::Release(box);
    return ticked;
}

bool ClipAdvances(OWindow* w, std::uint32_t last, std::uint32_t now, int rate) {
    auto* clip = new OClip;
    for (int i = 0; i < 2; ++i) {
        auto* frame = new OBitmap;
        frame->CreateBlank(4, 4, 24, 0x10u * std::uint32_t(i + 1));
        clip->AddFrame(frame);
    }
    w->AddGraph(clip);
    clip->framesPerSecond = rate;
    clip->lastAdvanceTime = last;
    clip->Tick(now);
    const bool advanced = ShownFrame(clip) == 1;
    OGraph::Release(clip);
    return advanced;
}

bool GroupTicksChildren(OWindow* w, std::uint32_t last, std::uint32_t now, int rate) {
    auto* group = new OGroup;
    auto* child = new TestBox;
    group->AddFrame(child);
    w->AddGraph(group);
    group->framesPerSecond = rate;
    group->lastAdvanceTime = last;
    group->Tick(now);
    const bool ticked = child->lastTickTime == now;
    OGraph::Release(group);
    return ticked;
}

using ThrottleTest = GraphicsTest;

TEST_F(ThrottleTest, WindowsClipsAndGroupsSurviveLongPausesAndAbsurdRates) {
    const Paced users[] = {{"window tick", WindowTicks},
                           {"clip advance", ClipAdvances},
                           {"group tick", GroupTicksChildren}};
    struct Case {
        std::uint32_t last, now;
        int rate;
        bool due;
    };
    const Case cases[] = {
        {1000, 1020, 50, true},
        {1000, 1019, 50, false},
        {1000, 1000 + 4294968, 1000, true},  // a window left disabled for 72 minutes
        {1000, 1004, 1 << 30, true},
        {1000, 1000, std::numeric_limits<int>::max(), false},
    };
    auto* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    for (const Paced& user : users) {
        for (const Case& c : cases) {
            EXPECT_EQ(user.tick(w, c.last, c.now, c.rate), c.due)
                << user.what << ": " << c.now - c.last << " ms at " << c.rate << " per second";
        }
    }
}

}  // namespace
