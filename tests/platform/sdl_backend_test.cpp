// The SDL back end on SDL's dummy video driver: calls from another thread are carried out by
// the UI thread, ending signals arrive as a message, and no display means no back end.
#include "platform/sdl/sdl_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/backend.h"

namespace {

using platform::Message;

// Sets or clears environment variables for one scope and puts the old values back after it.
class ScopedEnv {
public:
    // Saves the current value before changing it, and a null value unsets the variable. The name
    // pointer is kept and not copied, so it must outlive this object; the callers pass string
    // literals.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Restoring in reverse order makes repeated Sets of one name end at the oldest value. For
    // example, if X was unset and then set to "a" and then "b", the saved entries are (X, unset)
    // and (X, "a"). Going backwards, X is first set to "a" and then unset, which is where it
    // began.
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first, it->second->c_str(), 1);
            } else {
                unsetenv(it->first);
            }
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The fixture declares env before backend, so the back end is destroyed first, while
// SDL_VIDEODRIVER still names the dummy driver.
class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.Set("SDL_VIDEODRIVER", "dummy");
        backend = platform::CreateSdlBackend();
        ASSERT_NE(backend, nullptr);
    }
    // Runs the message loop on this (the UI) thread until the quit message.
    std::vector<Message> RunLoop() {
        // Every message is recorded before it is dispatched. The loop ends when GetMessage returns
        // false after PostQuit.
        std::vector<Message> seen;
        Message msg;
        while (backend->GetMessage(msg)) {
            seen.push_back(msg);
            backend->DispatchMessage(msg);
        }
        return seen;
    }
    ScopedEnv env;
    std::unique_ptr<platform::Backend> backend;
};

TEST_F(SdlBackendTest, CallsFromAnotherThreadAreCarriedOutByTheUiThread) {
    platform::WindowId id = 0;
    int screenW = 0, screenH = 0;
    std::string clipboard;
    platform::Rect rect;
    // Every backend call runs on this second thread while the test thread runs RunLoop. The test
    // expects the UI thread to carry out each call. PostQuit comes last, so the loop ends only
    // after all the calls are done, and join can then return.
    std::thread clock([&] {
        platform::WindowDesc desc;
        desc.clientWidth = 120;
        desc.clientHeight = 80;
        id = backend->CreateWindow(desc);
        backend->ScreenSize(screenW, screenH);
        int x, y;
        backend->CursorPos(x, y);
        backend->IsKeyDown(platform::VK_SHIFT);
        backend->IsKeyDown(platform::VK_LBUTTON);
        backend->SetTitle(id, "from the clock");
        backend->MoveWindow(id, 30, 40);
        backend->SetRoundRegion(id, 120, 80, 30);
        backend->ShowWindow(id, platform::ShowMode::Show);
        backend->SetClipboardText("drizzle");
        clipboard = backend->GetClipboardText();
        rect = backend->WindowRect(id);
        backend->DestroyWindow(id);
        backend->PostQuit();
    });
    RunLoop();
    clock.join();
    EXPECT_NE(id, 0u);
    EXPECT_GT(screenW, 0);
    EXPECT_GT(screenH, 0);
    EXPECT_EQ(clipboard, "drizzle");
    // MoveWindow put the client area at 30,40, and its size is 120 by 80. So the right edge is 30
    // + 120 = 150 and the bottom edge is 40 + 80 = 120.
    EXPECT_EQ(rect, (platform::Rect{30, 40, 150, 120}));
    EXPECT_EQ(backend->WindowRect(id), platform::Rect{}) << "the window outlived its destruction";
}

TEST_F(SdlBackendTest, EndingSignalsArriveAsAnEndRequest) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
        // A fresh back end for each: a signal's handler serves once.
        backend.reset();
        backend = platform::CreateSdlBackend();
        ASSERT_NE(backend, nullptr);
        // The raised signal must be turned into a message for the loop, not end the test process.
        std::raise(sig);
        // Should the request never come, the loop still ends.
        std::atomic<bool> done{false};
        // After at most 300 × 10 ms, about 3 s, the guard posts a quit. That lets GetMessage
        // return even if the signal's message never arrives, so the check below fails instead of
        // hanging.
        std::thread guard([&] {
            for (int i = 0; i < 300 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            backend->PostQuit();
        });
        Message msg;
        ASSERT_TRUE(backend->GetMessage(msg));
        done = true;
        guard.join();
        // Window 0 means the end request is addressed to the program, not to any one window.
        EXPECT_EQ(msg.window, 0u);
        EXPECT_EQ(msg.message, platform::WM_ENDSESSION);
    }
}

#ifndef NDEBUG
TEST_F(SdlBackendTest, TheLoopOffTheUiThreadStopsTheProgram) {
    // The "threadsafe" style runs the statement in a freshly started child, so the test's own
    // threads do not disturb the death. The test exists only when NDEBUG is undefined.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([&] {
                Message msg;
                backend->GetMessage(msg);
            });
            other.join();
        },
        "GetMessage called off the UI thread");
}
#endif

TEST(SdlBackendDisplay, WithoutADisplayOnlyANamedDriverIsTaken) {
    struct Case {
        const char* driver;
        bool expectBackend;
    };
    // An empty SDL_VIDEODRIVER is rejected just like an unset one; only the named "dummy" driver
    // gives a back end when there is no display.
    for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"dummy", true}}) {
        SCOPED_TRACE(c.driver ? c.driver : "no driver named");
        ScopedEnv env;
        env.Set("DISPLAY", nullptr);
        env.Set("WAYLAND_DISPLAY", nullptr);
        env.Set("SDL_VIDEODRIVER", c.driver);
        std::string whyNot;
        auto backend = platform::CreateSdlBackend(&whyNot);
        EXPECT_EQ(backend != nullptr, c.expectBackend);
        if (!c.expectBackend) {
            EXPECT_EQ(whyNot, "neither DISPLAY nor WAYLAND_DISPLAY is set");
        }
    }
}

TEST(SdlBackendDisplay, ADisplayThatNeverAnswersIsTriedForAboutTwoSecondsAndNamed) {
    ScopedEnv env;
    // No server listens on this display number.
    env.Set("DISPLAY", ":4093");
    env.Set("WAYLAND_DISPLAY", nullptr);
    // With the driver unset, the back end must try the X display on :4093 instead of falling back
    // to the dummy driver.
    env.Set("SDL_VIDEODRIVER", nullptr);
    std::string whyNot;
    const auto start = std::chrono::steady_clock::now();
    auto backend = platform::CreateSdlBackend(&whyNot);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(backend, nullptr);
    EXPECT_FALSE(whyNot.empty());
    // The wait must last at least 1.5 s, showing the display was tried for a while, and end within
    // 10 s.
    EXPECT_GE(waited, std::chrono::milliseconds(1500));
    EXPECT_LT(waited, std::chrono::seconds(10));
}

}  // namespace
