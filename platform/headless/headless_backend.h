// The headless back end: no display, a clock the test sets (or the real clock thread), input
// the test injects, and presents, message boxes and URLs recorded for assertions.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"

namespace platform {

class HeadlessBackend final : public Backend {
public:
    struct Window {
        WindowDesc desc;
        void* userData = nullptr;
        int x = 0, y = 0;
        int clientWidth = 0, clientHeight = 0;
        bool shown = false;
        bool minimized = false;
        bool enabled = true;
        bool destroying = false;
        int regionCorner = 0;
        Rect region;
        std::string title;
        // What the window shows: client-size picture, top line first, 3 bytes a pixel (B, G, R).
        std::vector<std::uint8_t> screen;
    };
    struct PresentRecord {
        WindowId window;
        Rect rect;
    };

    // Manual: the test sets the time and steps clock passes itself. Real: the frame clock runs
    // as its thread on a steady millisecond counter, so tests see the real threading.
    enum ClockMode { kManualClock, kRealClock };

    explicit HeadlessBackend(ClockMode mode = kManualClock);

    // Test controls.
    void SetTime(std::uint32_t ms) { now_ = ms; }
    void AdvanceTime(std::uint32_t ms) { now_ += ms; }
    // With false, the engine runs its real clock thread; the test then touches windows only
    // under EngineLock.
    // Switches the clock mode before the engine starts (tests that need the clock thread).
    void SetManualClock(bool manual) { clockMode_ = manual ? kManualClock : kRealClock; }
    void SetScreenSize(int width, int height) { screenW_ = width, screenH_ = height; }
    // The displays' usable areas, primary first; empty (the default) for the whole screen.
    void SetUsableAreas(std::vector<Rect> areas) { usableAreas_ = std::move(areas); }
    // What the desktop's scale is taken to be (1 by default).
    double desktopScale = 1.0;
    double DesktopScale() override { return desktopScale; }
    // False to play a desktop that places windows itself and keeps their places (Wayland).
    bool placesWindows = true;
    // True to play a desktop that asks for animations to be off.
    bool animationsOff = false;
    bool DesktopAnimationsOff() override { return animationsOff; }
    bool PlacesWindows() override { return placesWindows; }
    void SetCursorPos(int x, int y) { cursorX_ = x, cursorY_ = y; }
    void SetKeyDown(int virtualKey, bool down);
    // Resizes the client area as a user would, sending WM_SIZE.
    void ResizeClient(WindowId window, int width, int height);
    // As a desktop that learns of a new size and reports it later: WM_SIZE is posted, so
    // the window hears of it only after whoever resized it has gone on.
    bool postSizeMessages = false;
    // Dispatches queued messages, including the ones handlers post, until none is left.
    // Returns how many were dispatched.
    int PumpMessages();
    bool QuitPosted() const { return quitPosted_; }
    // Sends a message straight to the window procedure, as the OS does for hit tests.
    LResult Send(WindowId window, std::uint32_t message, WParam wParam, LParam lParam);

    const Window* FindWindow(WindowId window) const;
    std::vector<WindowId> Windows() const;
    // A presented pixel as 0xRRGGBB; 0 outside the window.
    std::uint32_t ScreenPixel(WindowId window, int x, int y) const;

    std::vector<PresentRecord> presents;
    // The screen's pictures a second every window reports; 0 (no limit) unless a test sets it.
    int refreshRate = 0;
    std::vector<std::pair<std::string, std::string>> messageBoxes;
    std::vector<std::string> openedUrls;
    std::string clipboard;

    // Backend.
    std::uint32_t Milliseconds() override;
    bool ManualClock() const override { return clockMode_ == kManualClock; }
    void ScreenSize(int& width, int& height) override { width = screenW_, height = screenH_; }
    std::vector<Rect> UsableAreas() override {
        if (usableAreas_.empty()) return Backend::UsableAreas();
        return usableAreas_;
    }
    WindowId CreateWindow(const WindowDesc& desc) override;
    void DestroyWindow(WindowId window) override;
    void SetUserData(WindowId window, void* data) override;
    void* GetUserData(WindowId window) override;
    void SetRoundRegion(WindowId window, int width, int height, int corner) override;
    void SetRoundRegionFrom(WindowId window, int left, int width, int height, int corner) override;
    void ShowWindow(WindowId window, ShowMode mode) override;
    bool MoveWindow(WindowId window, int x, int y) override;
    bool SetClientSize(WindowId window, int width, int height) override;
    Rect WindowRect(WindowId window) override;
    void ClientSize(WindowId window, int& width, int& height) override;
    void EnableWindow(WindowId window, bool enabled) override;
    int RefreshRate(WindowId) override { return refreshRate; }
    void ActivateWindow(WindowId window) override { active_ = window; }
    void SetTitle(WindowId window, const std::string& text) override;
    void Present(WindowId window, const SurfaceView& surface, const Rect& rect) override;
    void SetWindowProc(WindowProc proc) override { proc_.store(proc); }
    void PostMessage(WindowId window, std::uint32_t message, WParam wParam, LParam lParam) override;
    void PostQuit() override;
    bool GetMessage(Message& msg) override;
    void DispatchMessage(const Message& msg) override;
    void CursorPos(int& x, int& y) override { x = cursorX_, y = cursorY_; }
    bool IsKeyDown(int virtualKey) override { return keysDown_.count(virtualKey) != 0; }
    void SetCapture(WindowId window) override { capture_ = window; }
    void ReleaseCapture() override { capture_ = 0; }
    WindowId GetCapture() override { return capture_; }
    void ShowMessageBox(const std::string& title, const std::string& text) override;
    bool OpenUrl(const std::string& url) override;
    std::string GetClipboardText() override { return clipboard; }
    void SetClipboardText(const std::string& text) override { clipboard = text; }

    WindowId ActiveWindow() const { return active_; }

private:
    Window* Find(WindowId window);

    std::atomic<ClockMode> clockMode_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    // Read by the clock thread in real mode: the offset the test set, added to real time.
    std::atomic<std::uint32_t> now_{0};
    // Lookups from the UI thread's dispatch against windows created or destroyed by ticks on
    // the clock thread; never held while the window procedure runs.
    mutable std::mutex windowsMutex_;
    std::vector<Rect> usableAreas_;
    int screenW_ = 1280, screenH_ = 1024;
    int cursorX_ = 0, cursorY_ = 0;
    std::set<int> keysDown_;
    WindowId nextId_ = 1;
    WindowId capture_ = 0;
    WindowId active_ = 0;
    std::map<WindowId, Window> windows_;
    std::atomic<WindowProc> proc_{nullptr};  // set by window constructors on any thread
    std::mutex queueMutex_;
    std::deque<Message> queue_;
    bool quitPosted_ = false;
};

}  // namespace platform
