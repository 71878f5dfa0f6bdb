// The frame clock: per-window tick schedules, true rates, batches of due ticks, the clock's
// wait and its rest, wrap-around and disabled windows.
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

// A drawable that always has work: it counts its ticks and remembers their times.
class TickCounter : public OGraph {
public:
    TickCounter() { SetVelocity(1, 0, 0); }
    void Tick(std::uint32_t now) override {
        times.push_back(now);
        OGraph::Tick(now);
    }
    std::vector<std::uint32_t> times;
};

// Gives a window something that moves at every tick, so that the clock keeps it going.
TickCounter* KeepBusy(OWindow* w) {
    auto* counter = new TickCounter;
    w->AddGraph(counter);
    return counter;
}

// Records, at each of its ticks, how many presents the back end had seen.
class BatchWindow : public OWindow {
public:
    using OWindow::OWindow;
    void TickOnce(std::uint32_t time) override {
        presentsAtTick.push_back(static_cast<platform::HeadlessBackend&>(platform::Current())
                                     .presents.size());
        OWindow::TickOnce(time);
    }
    std::vector<std::size_t> presentsAtTick;
};

// Two seconds of a busy window at `rate` on the clock's own waits, every fourth of them
// overslept by `oversleep` ms: its ticks, the passes and the seconds they took.
struct ClockedRun {
    std::vector<std::uint32_t> ticks;
    int passes = 0;
    double seconds = 0;
    bool rested = false;  // the clock said it would rest: a busy window must never let it
};

class FrameClockTest : public EngineTest {
protected:
    ClockedRun RunBusyWindow(int rate, std::uint32_t oversleep = 0) {
        auto* w = OpenWindow();
        w->frameRate = rate;
        backend->SetTime(50000);
        w->lastTickTime = 50000;
        TickCounter* counter = KeepBusy(w);
        ClockedRun run;
        std::uint32_t now = 50000;
        while (now - 50000 < 2000 && !run.rested) {
            const unsigned wait = FrameClock::Pass();
            run.rested = wait == FrameClock::kRest;
            now += wait + (++run.passes % 4 == 0 ? oversleep : 0);
            backend->SetTime(now);
        }
        run.ticks = counter->times;
        run.seconds = (now - 50000) / 1000.0;
        w->Close();
        return run;
    }
};


TEST_F(FrameClockTest, WithNoRunningWindowTheClockRestsUntilWoken) {
    ASSERT_TRUE(RunningWindows().empty());
    EXPECT_EQ(Frame(), FrameClock::kRest);
}

TEST_F(FrameClockTest, WaitIsUntilTheSoonestTickOfABusyWindow) {
    auto* slow = OpenWindow<CountingWindow>();
    auto* fast = OpenWindow<CountingWindow>();
    KeepBusy(slow);
    KeepBusy(fast);
    slow->frameRate = 25;
    fast->frameRate = 50;
    EXPECT_EQ(Frame(), 20u);  // no time passes inside a headless pass
    fast->frameRate = 100;
    EXPECT_EQ(Frame(), 10u);
}

// The clock sleeps as long as it says, give or take the oversleeping of a loaded machine, and
// every rate gets its ticks: 1000 / 60 ms is not a whole number of milliseconds, and a clock
// that waits 16 ms where a tick is due only after 16.7 finds nothing due and waits again.
TEST_F(FrameClockTest, EveryGameSpeedGetsItsRateFromAClockThatSleepsAsItSays) {
    for (const int rate : {30, 60, 100, 500, 1000}) {
        for (const std::uint32_t oversleep : {0u, 1u, 3u}) {
            const ClockedRun run = RunBusyWindow(rate, oversleep);
            ASSERT_FALSE(run.rested);
            EXPECT_NEAR(run.ticks.size() / run.seconds, rate, rate * 0.03 + 1)
                << rate << " ticks a second, oversleeping " << oversleep << " ms now and then";
            // Tick times never go backwards and are those of the window's own schedule.
            EXPECT_TRUE(std::is_sorted(run.ticks.begin(), run.ticks.end()));
        }
    }
}

// On a 60 Hz screen a faster window is drawn once a refresh, each pass running the ticks
// due since the last: every rate keeps its ticks, no rate draws more pictures than the screen
// shows, and a rate the screen can show still gets a pass a tick.
TEST_F(FrameClockTest, ARateAboveTheScreensIsDrawnOnceARefreshWithAllItsTicks) {
    backend->refreshRate = 60;
    for (const int rate : {30, 60, 100, 500, 1000}) {
        const ClockedRun run = RunBusyWindow(rate);
        ASSERT_FALSE(run.rested);
        EXPECT_NEAR(run.ticks.size() / run.seconds, rate, rate * 0.03 + 1) << rate;
        EXPECT_NEAR(run.passes / run.seconds, std::min(rate, 60), 3) << rate;
    }
}

// A pass that comes before a paced window's next picture (woken for another window, or by
// input) leaves its ticks to that picture's pass, which runs every one of them.
TEST_F(FrameClockTest, AnEarlyPassLeavesAPacedWindowsTicksToItsPicture) {
    backend->refreshRate = 60;
    auto* w = OpenWindow();
    w->frameRate = 1000;
    backend->SetTime(50000);
    w->lastTickTime = 50000;
    TickCounter* counter = KeepBusy(w);
    Frame(16);
    ASSERT_EQ(counter->times.size(), 16u);
    Frame(5);
    EXPECT_EQ(counter->times.size(), 16u);
    Frame(11);
    ASSERT_EQ(counter->times.size(), 32u);
    for (std::size_t i = 0; i < counter->times.size(); ++i)
        EXPECT_EQ(counter->times[i], 50001u + i);
}

// A pass that comes three periods after the last tick runs the three due ticks in order, at
// their own times, and presents once, after all of them.
TEST_F(FrameClockTest, ALatePassRunsTheDueTicksWholeAndDrawsOnce) {
    auto* w = OpenWindow<BatchWindow>();
    w->frameRate = 100;
    auto* box = new TestBox(0x0000FF);
    box->SetVelocity(1, 0, 0);
    box->SetVisible(true);
    w->AddGraph(box);
    TickCounter* counter = KeepBusy(w);
    backend->SetTime(1000);
    w->lastTickTime = 1000;
    Frame(10);
    w->presentsAtTick.clear();
    counter->times.clear();
    const std::size_t presentsBefore = backend->presents.size();
    const double xBefore = box->relativePos.x;
    Frame(30);
    EXPECT_EQ(counter->times, (std::vector<std::uint32_t>{1020, 1030, 1040}));
    EXPECT_EQ(box->relativePos.x, xBefore + 3);
    EXPECT_EQ(w->presentsAtTick, std::vector<std::size_t>(3, presentsBefore));
    EXPECT_GT(backend->presents.size(), presentsBefore);
    EXPECT_EQ(w->lastTickTime, 1040u);
}

// A machine that stalled for longer than a tenth of a second does not make the game race to
// catch up: one tick, and the schedule starts again from it.
TEST_F(FrameClockTest, AStalledWindowStartsAfreshInsteadOfCatchingUp) {
    auto* w = OpenWindow();
    w->frameRate = 100;
    TickCounter* counter = KeepBusy(w);
    backend->SetTime(1000);
    w->lastTickTime = 1000;
    Frame(10);
    counter->times.clear();
    EXPECT_EQ(Frame(500), 10u);
    EXPECT_EQ(counter->times, (std::vector<std::uint32_t>{1510}));
    Frame(10);
    EXPECT_EQ(counter->times, (std::vector<std::uint32_t>{1510, 1520}));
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
    KeepBusy(w);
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

// The clock neither ticks a disabled window nor wakes for it: the dialog over it does both
// when it is a game dialog (it ticks the window beneath).
TEST_F(FrameClockTest, DisabledWindowIsNeitherTickedNorWaitedFor) {
    auto* parent = OpenWindow<CountingWindow>();
    parent->frameRate = 100;
    KeepBusy(parent);
    auto* dialog = OpenWindow<CountingWindow>(200, 100, 0, parent);
    dialog->frameRate = 10;
    KeepBusy(dialog);
    ASSERT_TRUE(parent->disabled);
    int before = parent->calls;
    EXPECT_EQ(Frame(), 80u);  // the dialog's first tick, a period after time 0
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
    KeepBusy(w);
    EXPECT_EQ(Frame(), 980u);  // its first tick, a second after time 0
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

namespace {

using QuietClockTest = EngineTest;

// A window whose drawables all stand still asks for no pass: the clock sleeps until woken.
TEST_F(QuietClockTest, AStillWindowSchedulesNoPass) {
    auto* w = OpenWindow<CountingWindow>();
    auto* box = new TestBox(0x00FF00);
    box->SetVisible(true);
    w->AddGraph(box);
    EXPECT_EQ(Frame(), FrameClock::kRest);
    EXPECT_EQ(Frame(1000), FrameClock::kRest);
    EXPECT_EQ(w->PlanNextPass(backend->Milliseconds()), OWindow::kNoPass);
}

// A moving drawable keeps the clock going at the window's rate until it stops; a window woken
// from rest does not catch up on the time it rested.
TEST_F(QuietClockTest, AMovingDrawableKeepsTheClockGoingUntilItStops) {
    auto* w = OpenWindow<CountingWindow>();
    w->frameRate = 50;
    auto* box = new TestBox(0x00FF00);
    box->SetVisible(true);
    w->AddGraph(box);
    EXPECT_EQ(Frame(), FrameClock::kRest);
    box->SetVelocity(2, 0, 0);  // as a click handler would
    const int before = w->calls;
    EXPECT_EQ(Frame(5000), 20u);
    EXPECT_EQ(box->relativePos.x, 2);  // one tick, not 250
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Frame(20), 20u);
    EXPECT_EQ(box->relativePos.x, 12);
    box->SetVelocity(0, 0, 0);
    EXPECT_EQ(Frame(20), FrameClock::kRest);
    EXPECT_EQ(w->calls, before + 7);
}

// A drawable whose tick does nothing at rest: it counts the ticks it is given.
class Sleeper : public OGraph {
public:
    Sleeper() { sleepsAtRest = true; }
    void Tick(std::uint32_t now) override {
        ++ticks;
        OGraph::Tick(now);
    }
    int ticks = 0;
};

// Always busy; at its tick number `at` it sets `target` going, waking it or not.
class Starter : public OGraph {
public:
    void Tick(std::uint32_t now) override {
        if (++ticks == at) {
            target->SetVelocity(1, 0, 0);
            if (wake) target->Wake();
        }
        OGraph::Tick(now);
    }
    std::uint32_t NextChange(std::uint32_t) const override { return 0; }
    Sleeper* target = nullptr;
    int at = 0;
    bool wake = false;
    int ticks = 0;
};

// A resting sleeper costs no tick while the window runs on; set going between passes (a
// click) it ticks from the next pass's first tick, and it sleeps again once it stops.
TEST_F(QuietClockTest, ASleepingDrawableIsTickedOnlyWhileItHasWork) {
    auto* w = OpenWindow<CountingWindow>();
    w->frameRate = 100;
    KeepBusy(w);
    auto* sleeper = new Sleeper;
    w->AddGraph(sleeper);
    Frame(10);
    EXPECT_EQ(sleeper->ticks, 1);  // a new drawable ticks once, then finds itself at rest
    for (int i = 0; i < 5; ++i) Frame(30);
    EXPECT_EQ(sleeper->ticks, 1);
    sleeper->SetVelocity(1, 0, 0);  // as a click handler would, without waking it
    Frame(30);
    EXPECT_EQ(sleeper->ticks, 4);  // the pass's three due ticks
    EXPECT_EQ(sleeper->relativePos.x, 3);
    sleeper->SetVelocity(0, 0, 0);
    Frame(30);
    EXPECT_EQ(sleeper->ticks, 5);
    Frame(30);
    EXPECT_EQ(sleeper->ticks, 5);
}

// Set going during a pass by another drawable's tick, a sleeper ticks on in that pass only
// when it is woken; unwoken, it loses the rest of the pass (which is why the game's rules
// wake the balls they set going).
TEST_F(QuietClockTest, ASleeperSetGoingInsideAPassTicksThenOnlyWhenWoken) {
    for (const bool wake : {true, false}) {
        auto* w = OpenWindow<CountingWindow>();
        w->frameRate = 100;
        w->lastTickTime = backend->Milliseconds();  // no catching up from the first case
        auto* starter = new Starter;
        auto* sleeper = new Sleeper;
        starter->target = sleeper;
        starter->at = 3;
        starter->wake = wake;
        w->AddGraph(starter);  // ticks before the sleeper
        w->AddGraph(sleeper);
        Frame(10);
        ASSERT_EQ(sleeper->ticks, 1);
        Frame(50);  // ticks 2 to 6: the starter sets it going at the second of them
        EXPECT_EQ(sleeper->relativePos.x, wake ? 4 : 0) << "woken: " << wake;
        Frame(10);
        EXPECT_EQ(sleeper->relativePos.x, wake ? 5 : 1) << "woken: " << wake;
        w->Close();
    }
}

// A suspended or closing window has nothing to tick.
TEST_F(QuietClockTest, ASuspendedWindowRests) {
    auto* w = OpenWindow();
    KeepBusy(w);
    EXPECT_EQ(Frame(), 20u);
    w->suspended = true;
    EXPECT_EQ(Frame(), FrameClock::kRest);
}

}  // namespace
