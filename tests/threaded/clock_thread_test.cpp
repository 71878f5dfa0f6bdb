// The frame clock as a real thread beside the test's UI thread: EngineLock hand-over, posting
// from ticks, windows closed from ticks, and clips asking for absurd frame rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/engine_lock.h"
#include "engine/frame_clock.h"
#include "engine/window.h"
#include "graphics/clip.h"
#include "graphics/graph.h"
#include "platform/headless/headless_backend.h"
#include "platform/messages.h"
#include "tests/graphics/clip_bytes.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Records which thread ticks it and which handles its key presses.
class ThreadWindow : public OWindow {
public:
    using OWindow::OWindow;
    void Tick(std::uint32_t time) override {
        Enter();
        TickBody(time);
        Leave(this);
    }
    void TickBody(std::uint32_t time) {
        tickThread = std::this_thread::get_id();
        ++passes;
        if (postFromTick) {
            postFromTick = false;
            platform::Current().PostMessage(osWindow, platform::WM_KEYDOWN, 0, 0);
        }
        if (closeFromTick && --closeFromTick == 0) {
            if (OWindow::IsLive(closeAlso)) closeAlso->Close();
            Close();
            return;
        }
        OWindow::Tick(time);
    }
    platform::LResult HandleMessage(platform::WindowId hwnd, std::uint32_t message,
                                    platform::WParam wParam, platform::LParam lParam) override {
        Enter();
        ++messages;
        const platform::LResult result = OWindow::HandleMessage(hwnd, message, wParam, lParam);
        Leave(this);
        return result;
    }
    void OnPress(int code, int x, int y) override {
        pressThread = std::this_thread::get_id();
        ++presses;
        OWindow::OnPress(code, x, y);
    }
    // Message handling and ticks must never overlap: EngineLock keeps them apart.
    void Enter() {
        if (inside.fetch_add(1) != 0) overlapped = true;
    }
    // A window may have closed (and deleted) itself inside; then there is nothing to leave.
    static void Leave(ThreadWindow* w) {
        if (OWindow::IsLive(w)) w->inside.fetch_sub(1);
    }
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> messages{0};

    // Written on the clock thread, read by the test under EngineLock.
    std::thread::id tickThread;
    std::thread::id pressThread;
    std::atomic<int> passes{0};
    int presses = 0;
    bool postFromTick = false;
    int closeFromTick = 0;  // closes itself (and closeAlso) on that many passes from now
    OWindow* closeAlso = nullptr;
};

class ClockThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = std::make_unique<platform::HeadlessBackend>(platform::HeadlessBackend::kRealClock);
        backend = b.get();
        platform::Install(std::move(b));
        OWindow::creation = WindowCreation{};
    }
    void TearDown() override {
        {
            EngineLockGuard lock;
            while (!LiveWindows().empty()) LiveWindows().back()->Close();
        }
        FrameClock::EndProgram();
        FrameClock::WaitForEnd();
        platform::Uninstall();
    }
    template <class W = ThreadWindow>
    W* OpenWindow(OWindow* parent = nullptr) {
        EngineLockGuard lock;
        OWindow::creation = {200, 150, 0xFFCCCC, 3};
        auto* window = new W(parent);
        return OWindow::Open(window) ? window : nullptr;
    }
    // Pumps the UI thread's messages until `done` holds (checked under EngineLock) or `limit`
    // passes; true when it held.
    template <class Done>
    bool PumpUntil(Done done, milliseconds limit = milliseconds(3000)) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            backend->PumpMessages();
            {
                EngineLockGuard lock;
                if (done()) return true;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
        return false;
    }
    platform::HeadlessBackend* backend = nullptr;
};

TEST_F(ClockThreadTest, TheClockThreadTicksAndTheUiThreadHandlesWhatATickPosts) {
    auto* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    {
        EngineLockGuard lock;
        w->postFromTick = true;
    }
    ASSERT_TRUE(PumpUntil([&] { return w->presses > 0; }));
    EngineLockGuard lock;
    EXPECT_NE(w->tickThread, std::thread::id());
    EXPECT_NE(w->tickThread, std::this_thread::get_id());
    EXPECT_EQ(w->pressThread, std::this_thread::get_id());
}

TEST_F(ClockThreadTest, MessagesAndTicksNeverOverlap) {
    auto* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    {
        EngineLockGuard lock;
        w->frameRate = 1000;
        // Something moves, so the clock runs at the window's rate beside the messages.
        auto* mover = new OGraph;
        mover->SetVelocity(1, 0, 0);
        w->AddGraph(mover);
    }
    const auto end = Clock::now() + milliseconds(200);
    int x = 0;
    while (Clock::now() < end) {
        backend->PostMessage(w->osWindow, platform::WM_MOUSEMOVE, 0,
                             platform::MakePointParam(x++ % 200, 10));
        backend->PumpMessages();
    }
    EngineLockGuard lock;
    EXPECT_FALSE(w->overlapped);
    EXPECT_GT(w->messages, 100);
    EXPECT_GT(w->passes, 10);
}

TEST_F(ClockThreadTest, WindowsClosedFromTicksLeaveWhileTheOthersGoOnTicking) {
    auto* survivor = OpenWindow();
    auto* other = OpenWindow();
    auto* closer = OpenWindow();
    ASSERT_TRUE(survivor && other && closer);
    {
        EngineLockGuard lock;
        closer->closeAlso = other;
        closer->closeFromTick = 3;
    }
    ASSERT_TRUE(PumpUntil([&] { return !OWindow::IsLive(closer); }));
    int before;
    {
        EngineLockGuard lock;
        EXPECT_FALSE(OWindow::IsLive(other));
        EXPECT_EQ(RunningWindows().size(), 1u);
        EXPECT_EQ(RunningWindows().count(survivor), 1u);
        before = survivor->passes;
    }
    EXPECT_TRUE(PumpUntil([&] { return survivor->passes > before + 2; }));
}

TEST_F(ClockThreadTest, ARequestedCloseFromATickIsCarriedOutOnTheUiThread) {
    class Requester : public ThreadWindow {
    public:
        using ThreadWindow::ThreadWindow;
        void Tick(std::uint32_t time) override {
            if (++passes == 2) RequestClose();
            OWindow::Tick(time);
        }
    };
    auto* w = OpenWindow<Requester>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !OWindow::IsLive(w); }));
}

// A clip whose file asks for a billion frames a second must not turn the clock into a busy
// loop that keeps EngineLock from the UI thread.
TEST_F(ClockThreadTest, ABillionFramesPerSecondClipLeavesTheUiThreadTheLock) {
    ClipBytes bytes;
    bytes.fps = 1e9f;
    for (int i = 0; i < 2; ++i) {
        bytes.AddPicture(8, 8, 0xFFFFFF, 0x102030u * std::uint32_t(i + 1));
        bytes.AddFrame(std::int16_t(i), {});
    }
    const std::vector<std::uint8_t> file = bytes.Bytes();
    auto* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    {
        EngineLockGuard lock;
        std::istringstream in(std::string(file.begin(), file.end()));
        auto* clip = new OClip;
        ASSERT_TRUE(clip->Load(in, std::uint32_t(file.size())));
        w->AddGraph(clip);
    }
    std::this_thread::sleep_for(milliseconds(20));  // the clock picks up the new rate

    const int passesBefore = w->passes;
    const auto start = Clock::now();
    std::vector<double> waits;  // milliseconds the UI thread waited for EngineLock
    for (int i = 0; i < 200; ++i) {
        const auto asked = Clock::now();
        {
            EngineLockGuard lock;
            waits.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double passesPerSecond = (w->passes - passesBefore) / seconds;
    std::sort(waits.begin(), waits.end());

    // Nearly every time within a few milliseconds; a loaded machine may preempt the UI thread
    // now and then, which the worst case allows for.
    EXPECT_LT(waits[waits.size() * 9 / 10], 5.0) << "90th percentile of the waits for EngineLock";
    EXPECT_LT(waits.back(), 200.0) << "the longest wait for EngineLock";
    // At most one pass per millisecond, with room for a late timer.
    EXPECT_LE(passesPerSecond, 1100.0) << "the clock is spinning";
    EXPECT_GT(w->passes - passesBefore, 0);
}

// A window with nothing moving costs no passes: the clock thread sleeps until input comes,
// then ticks the window, and sleeps again once it is still.
TEST_F(ClockThreadTest, TheClockSleepsWhileNothingMovesAndWakesForInput) {
    auto* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    {
        EngineLockGuard lock;
        w->frameRate = 1000;
    }
    // Settled once no pass has come for half a second (a loaded machine may run the passes
    // that opening the window asked for late).
    int settled = -1, quiet = 0;
    for (int tries = 0; tries < 100 && quiet < 5; ++tries) {
        quiet = settled == w->passes.load() ? quiet + 1 : 0;
        settled = w->passes.load();
        std::this_thread::sleep_for(milliseconds(100));
    }
    const int atRest = w->passes.load();
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(w->passes.load(), atRest) << "passes while nothing moved";

    backend->PostMessage(w->osWindow, platform::WM_MOUSEMOVE, 0, platform::MakePointParam(5, 5));
    backend->PumpMessages();
    const auto end = Clock::now() + milliseconds(3000);
    while (w->passes.load() == atRest && Clock::now() < end)
        std::this_thread::sleep_for(milliseconds(1));
    EXPECT_GT(w->passes.load(), atRest) << "no pass after input";
}

}  // namespace
