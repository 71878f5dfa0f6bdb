// The frame clock: per-window throttling, the clock's rate, wrap-around and disabled windows.
#include <limits>

#include "tests/engine/engine_fixture.h"

namespace {

class CountingWindow : public OWindow {
public:
    using OWindow::OWindow;
    void Tick(std::uint32_t time) override {
        OWindow::Tick(time);
        ++calls;
    }
    int calls = 0;
};

// Closes itself from inside its own tick.
class SelfClosingWindow : public OWindow {
public:
    using OWindow::OWindow;
    void Tick(std::uint32_t time) override {
        ++(*ticks);
        if (*ticks == 1) {
            Close();
            return;
        }
        OWindow::Tick(time);
    }
    int* ticks = nullptr;
};

// Stands for a pass that overruns its frame: its tick takes `work` milliseconds.
class SlowWindow : public OWindow {
public:
    using OWindow::OWindow;
    void Tick(std::uint32_t time) override {
        static_cast<platform::HeadlessBackend&>(platform::Current()).AdvanceTime(work);
        OWindow::Tick(time);
    }
    std::uint32_t work = 0;
};

using FrameClockTest = EngineTest;

TEST_F(FrameClockTest, WithNoRunningWindowTheClockWaitsOneSecond) {
    ASSERT_TRUE(RunningWindows().empty());
    EXPECT_EQ(Frame(), 1000u);
}

TEST_F(FrameClockTest, WaitIsTheFramePeriodOfTheFastestWindow) {
    auto* slow = OpenWindow<CountingWindow>();
    auto* fast = OpenWindow<CountingWindow>();
    slow->frameRate = 25;
    fast->frameRate = 50;
    EXPECT_EQ(Frame(), 20u);  // no time passes inside a headless pass
    fast->frameRate = 100;
    EXPECT_EQ(Frame(), 10u);
}

// However fast a window asks to run, and however long a pass takes, the clock sleeps between
// passes so that the UI thread gets EngineLock.
TEST_F(FrameClockTest, TheClockNeverWaitsLessThanAMillisecond) {
    struct Case {
        int rate;
        std::uint32_t work;
        unsigned wait;
    };
    const Case cases[] = {
        {1000, 0, 1}, {1001, 0, 1}, {1 << 30, 0, 1}, {std::numeric_limits<int>::max(), 0, 1},
        {50, 6, 14},  {50, 30, 1},  // a pass longer than its frame
        {1000, 5, 1},
    };
    auto* w = OpenWindow<SlowWindow>();
    for (const Case& c : cases) {
        w->frameRate = c.rate;
        w->work = c.work;
        EXPECT_EQ(Frame(), c.wait) << "rate " << c.rate << ", " << c.work << " ms of work";
    }
}

TEST_F(FrameClockTest, AWindowsRateStaysWithinWhatTheClockCanHonour) {
    auto* w = OpenWindow();
    auto* control = new TestControl(std::numeric_limits<int>::max());
    w->AddGraph(control);
    EXPECT_EQ(w->frameRate, 1000);

    OWindow::creation.clientWidth = 100;
    auto* unstarted = new OWindow(nullptr);
    unstarted->frameRate = std::numeric_limits<int>::max();
    ASSERT_TRUE(OWindow::Open(unstarted));
    EXPECT_EQ(unstarted->frameRate, 1000);
}

TEST_F(FrameClockTest, WindowAt25FpsIsCarriedOutEverySecondPassOfA50FpsClock) {
    auto* fast = OpenWindow<CountingWindow>();
    auto* slow = OpenWindow<CountingWindow>();
    fast->frameRate = 50;
    slow->frameRate = 25;
    backend->SetTime(1000);
    fast->lastTickTime = slow->lastTickTime = 1000;
    std::vector<std::uint32_t> slowTicks;
    for (int pass = 0; pass < 6; ++pass) {
        Frame(20);
        slowTicks.push_back(slow->lastTickTime);
    }
    EXPECT_EQ(fast->lastTickTime, 1120u);
    EXPECT_EQ(slowTicks, (std::vector<std::uint32_t>{1000, 1040, 1040, 1080, 1080, 1120}));
}

TEST_F(FrameClockTest, ADueWindowIsTickedOncePerPass) {
    auto* w = OpenWindow<CountingWindow>();
    backend->SetTime(5000);
    FrameClock::Pass();
    FrameClock::Pass();  // same time: not due again
    EXPECT_EQ(w->calls, 2);
    EXPECT_EQ(w->lastTickTime, 5000u);
}

TEST_F(FrameClockTest, ThrottlingWorksAcrossTheMillisecondWrap) {
    auto* w = OpenWindow<CountingWindow>();
    w->frameRate = 50;
    w->lastTickTime = 0xFFFFFFF0u;  // 16 ms before the wrap
    backend->SetTime(0x00000002u);  // 18 ms later: not yet due
    FrameClock::Pass();
    EXPECT_EQ(w->lastTickTime, 0xFFFFFFF0u);
    backend->SetTime(0x00000004u);  // 20 ms later: due
    FrameClock::Pass();
    EXPECT_EQ(w->lastTickTime, 4u);
}

TEST_F(FrameClockTest, DisabledWindowIsNotTickedButSetsTheRate) {
    auto* parent = OpenWindow<CountingWindow>();
    parent->frameRate = 100;
    auto* dialog = OpenWindow<CountingWindow>(200, 100, 0, parent);
    dialog->frameRate = 10;
    ASSERT_TRUE(parent->disabled);
    int before = parent->calls;
    EXPECT_EQ(Frame(), 10u);
    EXPECT_EQ(parent->calls, before);
    EXPECT_EQ(dialog->calls, 1);
}

TEST_F(FrameClockTest, NonPositiveRateCountsAsOneFramePerSecond) {
    OWindow::creation.clientWidth = 100;
    OWindow::creation.clientHeight = 100;
    auto* w = new CountingWindow(nullptr);
    w->frameRate = 0;
    ASSERT_TRUE(OWindow::Open(w));
    EXPECT_EQ(w->frameRate, 1);
    EXPECT_EQ(Frame(), 1000u);
}

TEST_F(FrameClockTest, WindowClosingInsideItsOwnTickLeavesTheRunningSet) {
    int ticks = 0;
    auto* w = OpenWindow<SelfClosingWindow>();
    w->ticks = &ticks;
    auto* other = OpenWindow<CountingWindow>();
    Frame();
    EXPECT_EQ(RunningWindows().count(w), 0u);
    EXPECT_FALSE(OWindow::IsLive(w));
    EXPECT_EQ(other->calls, 1);  // the walk goes on past the closed window
    Frame();
    EXPECT_EQ(ticks, 1);
}

TEST_F(FrameClockTest, SuspendedWindowIsThrottledButDoesNoWork) {
    auto* w = OpenWindow<CountingWindow>();
    auto* box = new TestBox(0x00FF00);
    box->SetVelocity(1, 0, 0);
    w->AddGraph(box);
    w->suspended = true;
    Frame();
    EXPECT_NE(w->lastTickTime, 0u);
    EXPECT_EQ(box->relativePos.x, 0);
    w->suspended = false;
    Frame();
    EXPECT_EQ(box->relativePos.x, 1);
}

}  // namespace
