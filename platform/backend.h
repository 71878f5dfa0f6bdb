// The platform back end: OS windows, the message queue and loop, input state, presenting,
// time, message boxes, URLs and the clipboard. The engine talks to the OS only through this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/messages.h"

namespace platform {

// An OS window as the back end knows it; 0 is no window.
using WindowId = std::uint32_t;

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// A 24-bit surface in memory: bytes blue, green, red; rows stored bottom-up (memory row 0
// is the bottom line of the picture); `stride` bytes from one row to the next.
struct SurfaceView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

struct Message {
    WindowId window = 0;
    std::uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

// The one window procedure: the back end calls it for every message of every window, on the
// UI thread (dispatched, or sent while the back end handles an OS request such as a hit test).
using WindowProc = LResult (*)(WindowId window, std::uint32_t message, WParam wParam,
                               LParam lParam);

struct WindowDesc {
    int clientWidth = 800;
    int clientHeight = 600;
    std::string title;
    WindowId owner = 0;            // the parent a dialog is modal to
    std::uint32_t background = 0;  // 0x00BBGGRR, shown until the first present
};

enum class ShowMode { Show, Minimize, Restore };

class Backend {
public:
    virtual ~Backend() = default;

    // Time: unsigned milliseconds that wrap after about 49.7 days.
    virtual std::uint32_t Milliseconds() = 0;
    // True when a test steps the frame clock by hand instead of a clock thread.
    virtual bool ManualClock() const = 0;

    // Display.
    virtual void ScreenSize(int& width, int& height) = 0;

    // Windows. Creation is borderless at (0, 0) and hidden until shown. Calls that need the
    // OS's UI thread are forwarded to it when made from another thread; they never wait.
    virtual WindowId CreateWindow(const WindowDesc& desc) = 0;
    // Destroys the window: sends WM_DESTROY to the window procedure if the window still has
    // user data, then removes the OS window.
    virtual void DestroyWindow(WindowId window) = 0;
    virtual void SetUserData(WindowId window, void* data) = 0;
    virtual void* GetUserData(WindowId window) = 0;
    virtual void SetRoundRegion(WindowId window, int width, int height, int corner) = 0;
    // The rounded region from column `left` on; back ends that cannot start it there keep
    // the whole width.
    virtual void SetRoundRegionFrom(WindowId window, int left, int width, int height, int corner) {
        (void)left;
        SetRoundRegion(window, width, height, corner);
    }
    virtual void ShowWindow(WindowId window, ShowMode mode) = 0;
    virtual bool MoveWindow(WindowId window, int x, int y) = 0;
    virtual bool SetClientSize(WindowId window, int width, int height) = 0;
    virtual Rect WindowRect(WindowId window) = 0;  // screen coordinates
    virtual void ClientSize(WindowId window, int& width, int& height) = 0;
    virtual void EnableWindow(WindowId window, bool enabled) = 0;
    virtual void ActivateWindow(WindowId window) = 0;
    virtual void SetTitle(WindowId window, const std::string& text) = 0;
    // Copies `rect` of `surface` to the same place of the window's client area; `surface` is
    // the window's current drawing surface and may be larger or smaller than the client area.
    virtual void Present(WindowId window, const SurfaceView& surface, const Rect& rect) = 0;

    // Messages.
    virtual void SetWindowProc(WindowProc proc) = 0;
    // Thread-safe; wakes the message loop.
    virtual void PostMessage(WindowId window, std::uint32_t message, WParam wParam,
                             LParam lParam) = 0;
    // Asks the message loop to end: GetMessage then returns false.
    virtual void PostQuit() = 0;
    // Waits for the next message; false once the quit message arrives.
    virtual bool GetMessage(Message& msg) = 0;
    virtual void DispatchMessage(const Message& msg) = 0;
    // Default processing: WM_CLOSE destroys the window, WM_NCHITTEST answers HTCLIENT,
    // WM_SETTEXT sets the caption; everything else answers 0.
    virtual LResult DefWindowProc(WindowId window, std::uint32_t message, WParam wParam,
                                  LParam lParam);

    // Input state.
    virtual void CursorPos(int& x, int& y) = 0;  // screen coordinates
    virtual bool IsKeyDown(int virtualKey) = 0;  // the state at this moment
    virtual void SetCapture(WindowId window) = 0;
    virtual void ReleaseCapture() = 0;
    virtual WindowId GetCapture() = 0;

    // The desktop.
    virtual void ShowMessageBox(const std::string& title, const std::string& text) = 0;
    virtual bool OpenUrl(const std::string& url) = 0;
    // The clipboard holds 8-bit text (Latin-1); the back end converts to and from UTF-8.
    virtual std::string GetClipboardText() = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
};

// The installed back end; the program installs one at start, tests install the headless one.
Backend& Current();
void Install(std::unique_ptr<Backend> backend);
// Removes and destroys the installed back end.
void Uninstall();
bool IsInstalled();

}  // namespace platform
