// The platform back end: OS windows, the message queue and loop, input state, presenting,
// time, message boxes, URLs and the clipboard. The engine talks to the OS only through this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    std::string title;             // UTF-8
    WindowId owner = 0;            // the parent a dialog is modal to
    std::uint32_t background = 0;  // 0x00BBGGRR, shown until the first present
};

enum class ShowMode { Show, Minimize, Restore };

// Threads: the UI thread is the one that installed the back end and runs the message loop.
// Every call may be made on it. The frame clock thread may make the calls marked "any
// thread"; each says what happens there. The real back end makes every OS call on the UI
// thread and, in debug builds, stops the program with a message if one comes from elsewhere.
class Backend {
public:
    virtual ~Backend() = default;

    // Time: unsigned milliseconds that wrap after about 49.7 days. Any thread.
    virtual std::uint32_t Milliseconds() = 0;
    // True when a test steps the frame clock by hand instead of a clock thread. Any thread.
    virtual bool ManualClock() const = 0;

    // Display. Any thread: elsewhere the size the UI thread last saw.
    virtual void ScreenSize(int& width, int& height) = 0;
    // What each display offers windows (its bounds less the desktop's panels), the primary
    // display first; never empty. Any thread: elsewhere the areas the UI thread last saw.
    virtual std::vector<Rect> UsableAreas() {
        int width = 0, height = 0;
        ScreenSize(width, height);
        return {Rect{0, 0, width, height}};
    }

    // How much larger than its design the desktop wants a window shown (GDK_SCALE, Xft.dpi);
    // 1 where it says nothing. Any thread.
    virtual double DesktopScale() { return 1.0; }
    // Whether windows go where the program puts them and say where they are. Wayland's
    // compositors place windows themselves and tell no one: a place read there is no place.
    // Any thread.
    virtual bool PlacesWindows() { return true; }
    // Whether the desktop asks programs to leave animations out: XSETTINGS
    // Gtk/EnableAnimations 0 on X11, or org.gnome.desktop.interface enable-animations false
    // from the settings portal on the session bus (either one is enough). The portal is asked
    // at the first call on the UI thread, which waits for it at most 250 ms: call this only
    // when the answer matters. Any thread: elsewhere what is known so far.
    virtual bool DesktopAnimationsOff() { return false; }
    // Why the last CreateWindow that gave 0 could not make a window, or empty. Any thread.
    virtual std::string WindowFailure() { return {}; }

    // Windows. Creation is borderless at (0, 0) and hidden until shown.
    // Any thread: elsewhere the UI thread creates the window while the caller waits at most
    // one second; 0 when it could not (a window it makes later is destroyed at once).
    virtual WindowId CreateWindow(const WindowDesc& desc) = 0;
    // Destroys the window: sends WM_DESTROY to the window procedure if the window still has
    // user data, then removes the OS window. Any thread: presents stop at once; the rest,
    // WM_DESTROY included, happens on the UI thread, and the caller does not wait for it.
    virtual void DestroyWindow(WindowId window) = 0;
    // Any thread.
    virtual void SetUserData(WindowId window, void* data) = 0;
    virtual void* GetUserData(WindowId window) = 0;
    // Any thread; elsewhere forwarded to the UI thread, and the caller does not wait. MoveWindow
    // and SetClientSize answer whether the window exists.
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
    // Any thread: the back end's own record of the window.
    virtual Rect WindowRect(WindowId window) = 0;  // screen coordinates
    virtual void ClientSize(WindowId window, int& width, int& height) = 0;
    virtual void EnableWindow(WindowId window, bool enabled) = 0;
    // Any thread: how many pictures a second the screen the window is on shows, or 0 for no
    // limit. A window's clock draws it no more often than that.
    virtual int RefreshRate(WindowId) { return 0; }
    // Any thread; elsewhere forwarded to the UI thread, and the caller does not wait.
    // Raises the window and gives it the keyboard.
    virtual void ActivateWindow(WindowId window) = 0;
    // Titles are UTF-8.
    virtual void SetTitle(WindowId window, const std::string& text) = 0;
    // Puts what was presented so far on the screen at once (UI thread); the message loop does
    // it by itself, this is for a picture wanted before the loop runs.
    virtual void ShowPresented() {}
    // Copies `rect` of `surface` to the same place of the window's client area; `surface` is
    // the window's current drawing surface and may be larger or smaller than the client area.
    // Any thread: the pixels are copied at once, the UI thread puts them on screen once the
    // picture is whole (PresentEnd).
    virtual void Present(WindowId window, const SurfaceView& surface, const Rect& rect) = 0;
    // Any thread: the rectangles presented since the last call make one picture, which the UI
    // thread may now put on the screen in one go.
    virtual void PresentEnd(WindowId) {}

    // Messages.
    // Any thread; takes effect for the next message.
    virtual void SetWindowProc(WindowProc proc) = 0;
    // Any thread; wakes the message loop.
    virtual void PostMessage(WindowId window, std::uint32_t message, WParam wParam,
                             LParam lParam) = 0;
    // Asks the message loop to end: GetMessage then returns false. Any thread.
    virtual void PostQuit() = 0;
    // Waits for the next message; false once the quit message arrives. UI thread only. A
    // request of the desktop to end the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SDL's quit
    // event) arrives as WM_ENDSESSION for window 0.
    virtual bool GetMessage(Message& msg) = 0;
    // UI thread only.
    virtual void DispatchMessage(const Message& msg) = 0;
    // Runs the calls that other threads forwarded to the UI thread and returns true; on any
    // other thread it does nothing and returns false. The engine calls it while the UI thread
    // waits for EngineLock, so a clock pass waiting for the UI thread is served, not timed out.
    virtual bool ServeUiCalls() { return false; }
    // Default processing: WM_CLOSE destroys the window, WM_NCHITTEST answers HTCLIENT,
    // WM_SETTEXT sets the caption; everything else answers 0.
    virtual LResult DefWindowProc(WindowId window, std::uint32_t message, WParam wParam,
                                  LParam lParam);

    // Input state. Any thread: elsewhere the state as of the last input the UI thread handled.
    virtual void CursorPos(int& x, int& y) = 0;  // screen coordinates
    virtual bool IsKeyDown(int virtualKey) = 0;  // the state at this moment
    // Any thread; the OS capture itself is taken and released on the UI thread.
    virtual void SetCapture(WindowId window) = 0;
    virtual void ReleaseCapture() = 0;
    virtual WindowId GetCapture() = 0;

    // The desktop.
    // Any thread; shown by the UI thread, and a caller on another thread does not wait.
    virtual void ShowMessageBox(const std::string& title, const std::string& text) = 0;
    // Any thread.
    virtual bool OpenUrl(const std::string& url) = 0;
    // The clipboard holds 8-bit text (Latin-1); the back end converts to and from UTF-8.
    // Any thread: elsewhere the UI thread reads it while the caller waits at most one second
    // (empty text when it could not), and writing is forwarded without waiting.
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
