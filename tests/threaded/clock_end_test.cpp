// Tests of the clock thread's start and end with real threads: a prompt stop, one clock
// after a restart, the loop's end stopping the clock, and a request of the desktop to end.
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "engine/message_loop.h"
#include "engine/program.h"
#include "tests/engine/engine_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Records which threads tick it, on every pass (before the window's own throttling).
class ThreadRecordingWindow : public OWindow {
public:
    using OWindow::OWindow;
    void Tick(std::uint32_t time) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
            ++passes;
        }
        OWindow::Tick(time);
    }
    std::set<std::thread::id> Threads() {
        std::lock_guard<std::mutex> lock(mutex);
        return threads;
    }
    int Passes() {
        std::lock_guard<std::mutex> lock(mutex);
        return passes;
    }
    void Forget() {
        std::lock_guard<std::mutex> lock(mutex);
        threads.clear();
        passes = 0;
    }

private:
    std::mutex mutex;
    std::set<std::thread::id> threads;
    int passes = 0;
};

class ClockEndTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FrameClock::WaitForEnd();  // a manual clock left over from an earlier test
        backend->SetManualClock(false);
    }
    void TearDown() override {
        FrameClock::WaitForEnd();
        EngineTest::TearDown();
    }
    static long Milliseconds(Clock::time_point since) {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
    }
    static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    ThreadRecordingWindow* OpenTicking() {
        EngineLockGuard lock;
        auto* w = OpenWindow<ThreadRecordingWindow>();
        if (w) w->frameRate = 100;
        return w;
    }
};

TEST_F(ClockEndTest, EndWhileTheCallerHoldsTheLockIsPrompt) {
    ASSERT_NE(OpenTicking(), nullptr);
    auto start = Clock::now();
    {
        EngineLockGuard lock;
        Sleep(50);  // the clock is now waiting for the lock to begin its next pass
        FrameClock::EndProgram();
        start = Clock::now();
        FrameClock::WaitForEnd();
    }
    EXPECT_LT(Milliseconds(start), 500);
}

TEST_F(ClockEndTest, StartingAgainAfterAnEndLeavesOneClockTicking) {
    auto* w = OpenTicking();
    ASSERT_NE(w, nullptr);
    Sleep(50);
    ASSERT_FALSE(w->Threads().empty());
    {
        // As a screen built under the lock right after an end would start the engine.
        EngineLockGuard lock;
        Sleep(30);
        FrameClock::EndProgram();
        FrameClock::EngineStart();
        w->Forget();
    }
    Sleep(300);
    EXPECT_EQ(w->Threads().size(), 1u);
    EXPECT_TRUE(FrameClock::Running());
}

TEST_F(ClockEndTest, LoopEndedWithoutTheQuitWindowStillEndsTheClock) {
    auto* w = OpenTicking();
    ASSERT_NE(w, nullptr);
    Sleep(50);
    backend->PostQuit();
    EXPECT_TRUE(RunMessageLoop());
    EXPECT_FALSE(FrameClock::Running());
    int passes;
    {
        EngineLockGuard lock;
        passes = w->Passes();
    }
    Sleep(100);
    EXPECT_EQ(w->Passes(), passes) << "a clock still ticks after the loop returned";
}

// Stops record into a list the test keeps, since the windows are deleted when they close.
class StopRecordingWindow : public OWindow {
public:
    using OWindow::OWindow;
    bool Stop() override {
        stops->push_back(this);
        return OWindow::Stop();
    }
    std::vector<OWindow*>* stops = nullptr;
};

using MessageLoopTest = EngineTest;

TEST_F(MessageLoopTest, DesktopEndRequestClosesEveryWindowWithoutAsking) {
    for (const bool withQuitWindow : {true, false}) {
        SCOPED_TRACE(withQuitWindow ? "with a quit window" : "without a quit window");
        std::vector<OWindow*> stops;
        OWindow::creation.clientWidth = 400;
        OWindow::creation.clientHeight = 300;
        auto* main = new StopRecordingWindow(nullptr);
        main->stops = &stops;
        ASSERT_TRUE(withQuitWindow ? OpenQuitWindow(main) : OWindow::Open(main));
        auto* dialog = new StopRecordingWindow(main);
        dialog->stops = &stops;
        ASSERT_TRUE(OWindow::Open(dialog));
        backend->PumpMessages();

        backend->PostMessage(0, platform::WM_ENDSESSION, 0, 0);
        EXPECT_TRUE(RunMessageLoop());
        EXPECT_TRUE(LiveWindows().empty());
        EXPECT_EQ(stops, (std::vector<OWindow*>{dialog, main}));
        EXPECT_TRUE(backend->QuitPosted());
        EXPECT_FALSE(FrameClock::Running());
    }
}

}  // namespace
