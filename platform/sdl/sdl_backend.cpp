// The SDL2 back end: borderless shaped windows, the message queue over SDL's event loop,
// presenting through per-window shadow surfaces, input state, dialogs and the clipboard.
// On X11 a shadow is the X image of its window: a present converts the changed pixels into it
// once, and the UI thread sends them with XPutImage, with no round trip to the server.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_shape.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/desktop_scale.h"
#include "platform/files.h"
#include "platform/key_flags.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/pixel_rows.h"
#include "platform/sdl/texture_present.h"
#include "platform/text_encoding.h"
#include "platform/desktop_portal.h"
#include "platform/window_scale.h"
#include "platform/xsettings.h"

namespace platform {
namespace {

// How long a thread other than the UI thread waits for a call the UI thread must make for it.
// The UI thread serves such calls even while it waits for EngineLock, so only a UI thread that
// is stuck lets this run out.
constexpr auto kUiCallTimeout = std::chrono::milliseconds(1000);

// What a screen that does not say its refresh rate (a virtual one, some drivers) is taken to
// show: drawing faster than the common monitor would only cost processor time.
constexpr int kUnknownRefreshRate = 60;

// The refresh rate of the screen `window` is on; UI thread. SDL answers from what it learnt of
// the screens at start, without asking the display server.
int ScreenRefreshRate(SDL_Window* window) {
    if (!window) return kUnknownRefreshRate;
    const int screen = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode mode{};
    if (screen < 0 || SDL_GetCurrentDisplayMode(screen, &mode) != 0 || mode.refresh_rate <= 0)
        return kUnknownRefreshRate;
    return mode.refresh_rate;
}

// Ending signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) reach the loop through a pipe: the handler
// only writes one byte, which is async-signal-safe, and a watcher thread turns it into a
// message.
int signalPipe[2] = {-1, -1};
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the program does when the display connection is gone; set by SetDisplayLostHandler.
std::atomic<int (*)()> displayLostHandler{nullptr};
// Set once the display connection is gone: nothing may talk to the display any more.
std::atomic<bool> displayLost{false};
// The display connection the windows live on, once the first window tells it (set by the UI
// thread only). Xlib's end of the process after losing it is replaced, so that a loss found
// under the back end's lock can wait for the message loop.
std::atomic<Display*> windowDisplay{nullptr};

// Only the UI thread talks to the display: the frame clock and the signal watcher wake it
// through an event counter of their own, not through SDL's event queue, whose wake-up sends
// an X request from the pushing thread. Debug builds check every X request.
std::thread::id uiThread;
#ifndef NDEBUG
int CheckXRequestThread(Display*) {
    if (std::this_thread::get_id() != uiThread) {
        std::fprintf(stderr, "SDL back end: an X request was made off the UI thread\n");
        std::abort();
    }
    return 0;
}
#endif

extern "C" void OnEndSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
    errno = saved;
}

// The title with every character beyond ASCII as '-': "Options - Bubble Drizzler".
std::string AsciiTitle(const std::string& utf8) {
    std::string ascii;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            ascii += static_cast<char>(byte);
        } else if ((byte & 0xC0) != 0x80) {
            ascii += '-';  // the lead byte of a sequence; its continuation bytes are dropped
        }
    }
    return ascii;
}

// The legacy name of an X window (WM_NAME, of type STRING) is Latin-1: the title's dashes
// become hyphens and what Latin-1 cannot hold is left out, so that a window manager that reads
// only it shows "Options - Bubble Drizzler" rather than UTF-8 bytes read as Latin-1.
std::string LegacyWindowName(const std::string& utf8) {
    std::string text;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // U+2013 and U+2014, the en and em dashes.
        if (utf8.compare(i, 3, "\xE2\x80\x93") == 0 || utf8.compare(i, 3, "\xE2\x80\x94") == 0) {
            text += "-";
            i += 2;
        } else {
            text += utf8[i];
        }
    }
    return Utf8ToLatin1(text);
}

// SDL hands an X window's title to the desktop through Xlib's conversion for the locale: in
// the C locale it refuses anything beyond ASCII, leaves the old name in place and leaks the
// property it half made (a dialog kept the name it was created with instead of "Options —
// Bubble Drizzler", and every such title cost memory); in a UTF-8 locale it stores UTF-8 bytes
// in the Latin-1 WM_NAME. SDL gets the title in ASCII, and both names are then set here
// directly; other video drivers take SDL's way.
void SetDesktopTitle(SDL_Window* sdl, const std::string& utf8) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
        SDL_SetWindowTitle(sdl, utf8.c_str());
        return;
    }
    SDL_SetWindowTitle(sdl, AsciiTitle(utf8).c_str());
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom type = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, xwindow, name, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    const std::string legacy = LegacyWindowName(utf8);
    XChangeProperty(display, xwindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(legacy.data()),
                    static_cast<int>(legacy.size()));
    XFlush(display);
}

// Xlib's end after a lost connection, replaced on the windows' connection: the program ends
// from its message loop instead.
void StayAfterConnectionLost(Display*, void*) {}

// X calls the UI thread makes while it holds the back end's window lock. A lost connection
// found there cannot be handled on the spot: keeping the games takes that lock, and the clock
// thread may wait for it while it holds the engine's. Such a loss is handled once the lock is
// let go, from the message loop.
std::atomic<int> xCallsUnderLock{0};
class LockedForX {
public:
    explicit LockedForX(std::mutex& mutex) : lock_(mutex) { ++xCallsUnderLock; }
    ~LockedForX() { --xCallsUnderLock; }
    LockedForX(const LockedForX&) = delete;
    LockedForX& operator=(const LockedForX&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
};

// Keeps what the program must keep without the display, and ends it; the UI thread, holding
// no lock of the back end.
[[noreturn]] void EndWithoutDisplay() {
    int exitCode = 0;
    if (int (*handler)() = displayLostHandler.load()) exitCode = handler();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

class SdlBackend final : public Backend {
public:
    SdlBackend() : mainThread_(std::this_thread::get_id()) {
        uiThread = mainThread_;
        const char* driver = SDL_GetCurrentVideoDriver();
        wayland_ = driver && std::strcmp(driver, "wayland") == 0;
        if (wayland_) {
            // The window's picture carries alpha, which the compositor blends: the rounded
            // corners are clear pixels.
            SDL_SetHint(SDL_HINT_VIDEO_EGL_ALLOW_TRANSPARENCY, "1");
            SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        }
        wakeEvent_ = SDL_RegisterEvents(1);
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        RefreshUsableAreas();
        ReadDesktopScale();
        WatchEndSignals();
    }
    ~SdlBackend() override {
        AssertUiThread("~SdlBackend");
        StopWatchingEndSignals();
        // Without the display, destroying its windows would wait on it for ever.
        if (displayLost) return;
        for (auto& [id, w] : windows_) {
            ReleaseShadow(w);
            if (w.sdl) SDL_DestroyWindow(w.sdl);
        }
        if (icon_) SDL_FreeSurface(icon_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (wakeFd_ >= 0) close(wakeFd_);
    }

    std::uint32_t Milliseconds() override { return SDL_GetTicks(); }
    double DesktopScale() override { return desktopScale_; }
    bool DesktopAnimationsOff() override {
        if (animationsOff_) return true;
        // The portal is a bus round trip or more: asked once, on the UI thread, only when
        // the answer is wanted.
        if (OnMainThread() && !portalAsked_) {
            portalAsked_ = true;
            const std::optional<bool> animations =
                ReadPortalBoolean("org.gnome.desktop.interface", "enable-animations", 250);
            if (animations && !*animations) animationsOff_ = true;
        }
        return animationsOff_;
    }
    // Wayland keeps where windows are to the compositor: a place read there means nothing.
    bool PlacesWindows() override { return !wayland_; }
    std::string WindowFailure() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return windowFailure_;
    }
    bool ManualClock() const override { return false; }

    void ScreenSize(int& width, int& height) override {
        if (OnMainThread() && !displayLost) RefreshScreenSize();
        std::lock_guard<std::mutex> lock(mutex_);
        width = screenW_, height = screenH_;
    }
    std::vector<Rect> UsableAreas() override {
        if (OnMainThread() && !displayLost) RefreshUsableAreas();
        std::lock_guard<std::mutex> lock(mutex_);
        return usableAreas_;
    }

    WindowId CreateWindow(const WindowDesc& desc) override;
    void DestroyWindow(WindowId window) override;

    void SetUserData(WindowId window, void* data) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Win* w = Find(window)) w->userData = data;
    }
    void* GetUserData(WindowId window) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Win* w = Find(window);
        return w ? w->userData : nullptr;
    }

    void SetRoundRegion(WindowId window, int width, int height, int corner) override {
        SetRoundRegionFrom(window, 0, width, height, corner);
    }
    void SetRoundRegionFrom(WindowId window, int left, int width, int height, int corner) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Win* w = Find(window);
            if (!w) return;
            w->corner = corner;
            w->regionLeft = left;
            w->regionW = width;
            w->regionH = height;
        }
        OnMain([this, window] { ApplyShape(window); });
    }

    void ShowWindow(WindowId window, ShowMode mode) override {
        OnMain([this, window, mode] {
            SDL_Window* sdl = Sdl(window);
            if (!sdl) return;
            switch (mode) {
                case ShowMode::Show:
                    // A new window, a dialog over a game included, takes the keyboard as it
                    // would under a desktop that activates new windows; without a window
                    // manager nobody else would give it.
                    SDL_ShowWindow(sdl);
                    if (wayland_) {
                        // The bounds go to the compositor with the window's first picture,
                        // now that SDL has made the window a desktop window.
                        int width = 0, height = 0;
                        SDL_GetWindowSize(sdl, &width, &height);
                        if (!(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE))
                            FixSize(sdl, width, height);
                        std::lock_guard<std::mutex> lock(mutex_);
                        if (Win* w = Find(window)) w->offerResize = true;
                    }
                    SDL_RaiseWindow(sdl);
                    SDL_SetWindowInputFocus(sdl);
                    break;
                case ShowMode::Minimize:
                    SDL_MinimizeWindow(sdl);
                    break;
                case ShowMode::Restore:
                    SDL_RestoreWindow(sdl);
                    SDL_RaiseWindow(sdl);
                    SDL_SetWindowInputFocus(sdl);
                    break;
            }
        });
    }

    bool MoveWindow(WindowId window, int x, int y) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Win* w = Find(window);
            if (!w) return false;
            w->x = x, w->y = y;
        }
        OnMain([this, window, x, y] {
            if (SDL_Window* sdl = Sdl(window)) SDL_SetWindowPosition(sdl, x, y);
        });
        return true;
    }

    bool SetClientSize(WindowId window, int width, int height) override {
        if (width <= 0 || height <= 0) return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!Find(window)) return false;
        }
        OnMain([this, window, width, height] {
            SDL_Window* sdl = Sdl(window);
            if (!sdl) return;
            // The compositor takes units, the program gives pixels.
            int unitsW = width, unitsH = height;
            if (wayland_) {
                const double scale = PixelScale(window, sdl);
                unitsW = UnitsFor(width, scale), unitsH = UnitsFor(height, scale);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (Win* w = Find(window)) w->askedW = width, w->askedH = height;
                }
                if (!(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE))
                    FixSize(sdl, unitsW, unitsH);
            }
            SDL_SetWindowSize(sdl, unitsW, unitsH);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (Win* w = Find(window)) {
                    w->regionW = width, w->regionH = height;
                }
            }
            ApplyShape(window);
            SizeChanged(window);
        });
        return true;
    }

    Rect WindowRect(WindowId window) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Win* w = Find(window);
        if (!w) return {};
        return {w->x, w->y, w->x + w->width, w->y + w->height};
    }

    void ClientSize(WindowId window, int& width, int& height) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Win* w = Find(window);
        width = w ? w->width : 0;
        height = w ? w->height : 0;
    }

    int RefreshRate(WindowId window) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Win* w = Find(window);
        return w ? w->refreshRate : kUnknownRefreshRate;
    }

    void EnableWindow(WindowId window, bool enabled) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Win* w = Find(window)) w->enabled = enabled;
    }

    void ActivateWindow(WindowId window) override {
        OnMain([this, window] {
            SDL_Window* sdl = Sdl(window);
            if (!sdl) return;
            // Raising alone leaves the keyboard nowhere once the dialog that had it is gone:
            // the owner gets it back, as an owned window's end gives it on other desktops.
            SDL_RaiseWindow(sdl);
            SDL_SetWindowInputFocus(sdl);
        });
    }

    void SetTitle(WindowId window, const std::string& text) override {
        OnMain([this, window, utf8 = text] {
            if (SDL_Window* sdl = Sdl(window)) SetDesktopTitle(sdl, utf8);
        });
    }

    void Present(WindowId window, const SurfaceView& surface, const Rect& rect) override;
    void PresentEnd(WindowId window) override;
    void ShowPresented() override {
        if (OnMainThread()) Flush();
    }

    void SetWindowProc(WindowProc proc) override { proc_.store(proc); }

    void PostMessage(WindowId window, std::uint32_t message, WParam wParam,
                     LParam lParam) override {
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            queue_.push_back({window, message, wParam, lParam});
        }
        Wake();
    }

    void PostQuit() override { PostMessage(0, WM_QUIT, 0, 0); }

    bool GetMessage(Message& msg) override;
    void DispatchMessage(const Message& msg) override {
        AssertUiThread("DispatchMessage");
        WindowProc proc = proc_.load();
        if (msg.window == 0 || !proc) return;
        if (IsInput(msg.message) && !Enabled(msg.window)) return;
        proc(msg.window, msg.message, msg.wParam, msg.lParam);
    }
    bool ServeUiCalls() override {
        if (!OnMainThread()) return false;
        RunMainCalls();
        return true;
    }

    void CursorPos(int& x, int& y) override {
        // Wayland tells no one where the pointer is on the screen: SDL's answer adds units of
        // the window to the place the program gave it. The last event's pixel is the one.
        if (OnMainThread() && !displayLost && !wayland_) {
            SDL_GetGlobalMouseState(&x, &y);
            cursorX_ = x, cursorY_ = y;
        } else {
            x = cursorX_, y = cursorY_;
        }
    }

    bool IsKeyDown(int virtualKey) override {
        // Without the display only the state last seen is known.
        if (!OnMainThread() || displayLost) {
            return virtualKey >= 0 && virtualKey < static_cast<int>(keyState_.size()) &&
                   keyState_[static_cast<std::size_t>(virtualKey)].load() != 0;
        }
        if (virtualKey == VK_LBUTTON || virtualKey == VK_RBUTTON || virtualKey == VK_MBUTTON) {
            const Uint32 buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
            const Uint32 mask = virtualKey == VK_LBUTTON   ? SDL_BUTTON_LMASK
                                : virtualKey == VK_RBUTTON ? SDL_BUTTON_RMASK
                                                           : SDL_BUTTON_MMASK;
            return (buttons & mask) != 0;
        }
        SDL_Scancode codes[2];
        int n = ScancodesForVirtualKey(virtualKey, codes);
        const Uint8* state = SDL_GetKeyboardState(nullptr);
        for (int i = 0; i < n; ++i) {
            if (codes[i] != SDL_SCANCODE_UNKNOWN && state[codes[i]]) return true;
        }
        return false;
    }

    void SetCapture(WindowId window) override {
        capture_ = window;
        OnMain([] { SDL_CaptureMouse(SDL_TRUE); });
    }
    void ReleaseCapture() override {
        capture_ = 0;
        OnMain([] { SDL_CaptureMouse(SDL_FALSE); });
    }
    WindowId GetCapture() override { return capture_; }

    void ShowMessageBox(const std::string& title, const std::string& text) override {
        // A message box waits for the user: another thread must not wait for it.
        OnMain([title = Latin1ToUtf8(title), text = Latin1ToUtf8(text)] {
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(),
                                     nullptr);
        });
    }
    bool OpenUrl(const std::string& url) override { return SDL_OpenURL(url.c_str()) == 0; }
    std::string GetClipboardText() override {
        return CallOnMain<std::string>(
            [] {
                char* text = SDL_GetClipboardText();
                std::string out = text ? Utf8ToLatin1(text) : std::string();
                SDL_free(text);
                return out;
            },
            std::string(), nullptr);
    }
    void SetClipboardText(const std::string& text) override {
        OnMain([utf8 = Latin1ToUtf8(text)] { SDL_SetClipboardText(utf8.c_str()); });
    }

private:
    struct Win {
        SDL_Window* sdl = nullptr;
        bool shaped = false;
        void* userData = nullptr;
        int x = 0, y = 0, width = 0, height = 0;
        int corner = 0, regionLeft = 0, regionW = 0, regionH = 0;
        bool enabled = true;
        bool destroying = false;
        int refreshRate = kUnknownRefreshRate;  // of the screen the window is on
        SDL_Surface* shadow = nullptr;  // what the window shows, kept in the display's format
        std::vector<SDL_Rect> pending;  // shadow rectangles not yet on screen
        // On X11 with a 24-bit true-colour visual: the shadow's pixels as an X image of the
        // window, sent straight to it. Null elsewhere, where SDL's window surface is used.
        Display* xDisplay = nullptr;
        ::Window xWindow = 0;
        XImage* xImage = nullptr;
        GC xGc = nullptr;
        // Where the display server allows, the image's pixels are memory it shares (MIT-SHM).
        XShmSegmentInfo shm{};
        bool shared = false;
        // On Wayland: a renderer and a streaming texture, and the window's shape through its
        // alpha. Null elsewhere.
        std::unique_ptr<TexturePresent> texture;
        // SDL's window surface the shadow was last copied into: a new one holds nothing yet.
        SDL_Surface* lastTarget = nullptr;
        // Shown on Wayland, and to become resizable once its first picture is up (a
        // compositor decides whether a window floats when it first has a picture).
        bool offerResize = false;
        // On Wayland: the pixels the program last asked the window to have, which the
        // compositor's units may not hold exactly (1203 pixels at scale 2).
        int askedW = 0, askedH = 0;
    };

    // Gives the window a shadow of its size filled with `fill` (0x00RRGGBB); UI thread. On an X
    // window whose visual stores pixels as the shadow does (32 bits, blue first) the shadow is
    // the pixels of an X image of the window, in memory shared with the display server where
    // it allows: a flush then sends the server only where to copy from, which is the one copy
    // the pixels make after their conversion. A present may write into the memory while the
    // server still copies from it: the rectangle is sent again at the next flush, so what
    // stays on the screen is the newest picture.
    static void MakeShadow(Win& w, int width, int height, Uint32 fill) {
        ReleaseShadow(w);
        w.width = width, w.height = height;
        XVisualInfo visual{};
        if (XWindowVisual(w, visual) && MakeSharedImage(w, visual)) {
            w.shadow = SDL_CreateRGBSurfaceWithFormatFrom(w.xImage->data, width, height, 32,
                                                          w.xImage->bytes_per_line,
                                                          SDL_PIXELFORMAT_RGB888);
            // Released with the image, which also forgets the window's display: asked again.
            if (!w.shadow) {
                ReleaseShadow(w);
                if (!XWindowVisual(w, visual)) visual = {};
            }
        }
        if (!w.shadow) {
            w.shadow = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
            if (w.shadow && visual.visual) WrapInImage(w, visual);
        }
        // Opaque alpha, which X ignores and the Wayland path's mask multiplies.
        if (w.shadow) SDL_FillRect(w.shadow, nullptr, 0xFF000000u | (fill & 0xFFFFFF));

    }
    static void ReleaseShadow(Win& w) {
        if (w.shared && !displayLost) XShmDetach(w.xDisplay, &w.shm);
        if (w.xImage) {
            w.xImage->data = nullptr;  // the shadow's, not the image's
            XDestroyImage(w.xImage);
        }
        if (w.xGc && !displayLost) XFreeGC(w.xDisplay, w.xGc);
        if (w.shadow) SDL_FreeSurface(w.shadow);  // pixels of its own only without an image
        if (w.shared) shmdt(w.shm.shmaddr);
        w.shadow = nullptr;
        w.xImage = nullptr;
        w.xGc = nullptr;
        w.xDisplay = nullptr;
        w.xWindow = 0;
        w.shm = {};
        w.shared = false;
    }
    // The X window's display and visual, when its pixels are 32 bits, blue first.
    static bool XWindowVisual(Win& w, XVisualInfo& visual) {
        if (!w.sdl) return false;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(w.sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
        Display* display = info.info.x11.display;
        const ::Window window = info.info.x11.window;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.depth != 24 ||
            !attributes.visual || attributes.visual->red_mask != 0xFF0000 ||
            attributes.visual->green_mask != 0xFF00 || attributes.visual->blue_mask != 0xFF)
            return false;
        visual.visual = attributes.visual;
        w.xDisplay = display;
        w.xWindow = window;
        return true;
    }
    static bool TakesImage(const XImage* image) {
        return image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    }
    static void WrapInImage(Win& w, const XVisualInfo& visual) {
        XImage* image = XCreateImage(w.xDisplay, visual.visual, 24, ZPixmap, 0,
                                     static_cast<char*>(w.shadow->pixels), w.shadow->w,
                                     w.shadow->h, 32, w.shadow->pitch);
        if (!image) return;
        if (!TakesImage(image)) {
            image->data = nullptr;
            XDestroyImage(image);
            return;
        }
        w.xImage = image;
        w.xGc = XCreateGC(w.xDisplay, w.xWindow, 0, nullptr);
    }
    static bool MakeSharedImage(Win& w, const XVisualInfo& visual) {
        if (!XShmQueryExtension(w.xDisplay)) return false;
        XImage* image = XShmCreateImage(w.xDisplay, visual.visual, 24, ZPixmap, nullptr, &w.shm,
                                        unsigned(w.width), unsigned(w.height));
        if (!image) return false;
        if (!TakesImage(image)) {
            XDestroyImage(image);
            return false;
        }
        w.shm.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * std::size_t(w.height),
                             IPC_CREAT | 0600);
        void* memory = w.shm.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(w.shm.shmid, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            if (w.shm.shmid >= 0) shmctl(w.shm.shmid, IPC_RMID, nullptr);
            XDestroyImage(image);
            w.shm = {};
            return false;
        }
        w.shm.shmaddr = image->data = static_cast<char*>(memory);
        w.shm.readOnly = False;
        // A server that cannot reach the memory (another machine, another IPC namespace) says
        // so with an error; the round trip makes sure it has attached before the segment is
        // marked to go with its last user.
        attachFailed = false;
        XErrorHandler previous = XSetErrorHandler(&NoteAttachError);
        const bool attached = XShmAttach(w.xDisplay, &w.shm) && (XSync(w.xDisplay, False), true);
        XSetErrorHandler(previous);
        shmctl(w.shm.shmid, IPC_RMID, nullptr);
        if (!attached || attachFailed) {
            image->data = nullptr;
            XDestroyImage(image);
            shmdt(memory);
            w.shm = {};
            return false;
        }
        w.xImage = image;
        w.shared = true;
        w.xGc = XCreateGC(w.xDisplay, w.xWindow, 0, nullptr);
        return true;
    }
    static inline bool attachFailed = false;
    static int NoteAttachError(Display*, XErrorEvent*) {
        attachFailed = true;
        return 0;
    }

    static bool IsInput(std::uint32_t m) {
        return (m >= WM_KEYDOWN && m <= WM_CHAR) || (m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP);
    }
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }
    // SDL's video, window, clipboard, cursor and message-box calls belong to the UI thread. A
    // call from another one is a fault of this back end: debug builds stop at once.
    void AssertUiThread([[maybe_unused]] const char* what) const {
#ifndef NDEBUG
        if (!OnMainThread()) {
            std::fprintf(stderr, "SDL back end: %s called off the UI thread\n", what);
            std::abort();
        }
#endif
    }
    void RefreshScreenSize() {
        AssertUiThread("ScreenSize");
        SDL_Rect r;
        const bool known = SDL_GetDisplayBounds(0, &r) == 0;
        const double scale = DisplayScale(0);
        std::lock_guard<std::mutex> lock(mutex_);
        screenW_ = known ? static_cast<int>(std::lround(r.w * scale)) : 800;
        screenH_ = known ? static_cast<int>(std::lround(r.h * scale)) : 600;
    }
    // Asked of the window system only when wanted (zooming, placing a game window): each
    // display's usable area is a round trip to the display server.
    void RefreshUsableAreas() {
        AssertUiThread("UsableAreas");
        RefreshScreenSize();
        // The desktop's panels are left out where the window system says where they are.
        std::vector<Rect> areas;
        const int displays = SDL_GetNumVideoDisplays();
        for (int i = 0; i < displays; ++i) {
            SDL_Rect u;
            if (SDL_GetDisplayUsableBounds(i, &u) == 0 && u.w > 0 && u.h > 0) {
                const double scale = DisplayScale(i);
                auto px = [scale](int units) { return static_cast<int>(std::lround(units * scale)); };
                areas.push_back({px(u.x), px(u.y), px(u.x + u.w), px(u.y + u.h)});
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (areas.empty()) areas.push_back({0, 0, screenW_, screenH_});
        usableAreas_ = std::move(areas);
    }
    // Read once at start: a window's first size follows it. On X11 the resource database is
    // read over a short connection of its own, before SDL's holds any window.
    void ReadDesktopScale() {
        std::string resources;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "x11") == 0) {
            if (Display* display = XOpenDisplay(nullptr)) {
                if (const char* text = XResourceManagerString(display)) resources = text;
                const std::optional<std::int32_t> animations =
                    XSettingsOf(display, "Gtk/EnableAnimations");
                animationsOff_ = animations && *animations == 0;
                XCloseDisplay(display);
            }
        }
        desktopScale_ = DesktopScaleFrom(std::getenv("GDK_SCALE"), resources);
        // A Wayland output says its scale itself, and every program's windows follow it.
        if (wayland_) desktopScale_ = DisplayScale(0);
    }
    // Pixels a unit of display `index`: above 1 where a Wayland compositor scales the output
    // (SDL gives its bounds in units, its own mode in pixels); 1 on X11, where units are pixels.
    double DisplayScale(int index) const {
        if (!wayland_) return 1.0;
        SDL_DisplayMode native{}, desktop{};
        if (SDL_GetDisplayMode(index, 0, &native) != 0 ||
            SDL_GetDesktopDisplayMode(index, &desktop) != 0 || native.w <= 0 || desktop.w <= 0)
            return 1.0;
        return std::max(1.0, static_cast<double>(native.w) / desktop.w);
    }
    // The pixels `window` is drawn with a unit, now: its output's scale (1 off Wayland).
    double PixelScale(WindowId window, SDL_Window* sdl) {
        if (!wayland_ || !sdl) return 1.0;
        int units = 0, unitsH = 0, pixels = 0, pixelsH = 0;
        SDL_GetWindowSize(sdl, &units, &unitsH);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Win* w = Find(window);
            if (!w || !w->texture || !w->texture->OutputSize(pixels, pixelsH)) return 1.0;
        }
        return units > 0 ? static_cast<double>(pixels) / units : 1.0;
    }
    // A point of `window` in SDL's units (the pointer's, the hit test's) in the window's
    // pixels, which the program's coordinates are.
    void ToPixels(WindowId window, int& x, int& y) {
        if (!wayland_) return;
        SDL_Window* sdl = SDL_GetWindowFromID(window);
        if (!sdl) return;
        int units = 0, unitsH = 0, pixels = 0, pixelsH = 0;
        SDL_GetWindowSize(sdl, &units, &unitsH);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Win* w = Find(window);
            if (!w || !w->texture || !w->texture->OutputSize(pixels, pixelsH)) return;
        }
        x = PixelAt(x, units, pixels);
        y = PixelAt(y, unitsH, pixelsH);
    }
    // The window's size in the pixels the program draws: its units times the output's scale,
    // or the size asked for where that is what the units were made from.
    void DrawnSize(WindowId window, SDL_Window* sdl, int& width, int& height) {
        SDL_GetWindowSize(sdl, &width, &height);
        if (!wayland_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        Win* w = Find(window);
        int pixels = 0, pixelsH = 0;
        if (!w || !w->texture || !w->texture->OutputSize(pixels, pixelsH)) return;
        width = DrawnLength(w->askedW, width, pixels);
        height = DrawnLength(w->askedH, height, pixelsH);
    }
    // An integer the screen's XSETTINGS manager publishes, if one runs and has it.
    static std::optional<std::int32_t> XSettingsOf(Display* display, const char* name) {
        const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
        const Atom managerAtom = XInternAtom(display, selection.c_str(), False);
        const ::Window manager = XGetSelectionOwner(display, managerAtom);
        if (manager == None) return std::nullopt;
        const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        // A manager that goes away meanwhile makes the read fail, not the program.
        XErrorHandler previous = XSetErrorHandler(&IgnoreXError);
        const int status = XGetWindowProperty(display, manager, settings, 0, 1 << 16, False,
                                              settings, &type, &format, &count, &left, &data);
        XSync(display, False);
        XSetErrorHandler(previous);
        std::optional<std::int32_t> value;
        if (status == Success && data && type == settings && format == 8)
            value = XSettingsInteger({data, std::size_t(count)}, name);
        if (data) XFree(data);
        return value;
    }
    static int IgnoreXError(Display*, XErrorEvent*) { return 0; }
    void RecordKeys() {
        const SDL_Keymod mods = SDL_GetModState();
        keyState_[VK_SHIFT] = (mods & KMOD_SHIFT) != 0;
        keyState_[VK_CONTROL] = (mods & KMOD_CTRL) != 0;
        keyState_[VK_MENU] = (mods & KMOD_ALT) != 0;
    }
    void RecordButtons() {
        const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
        keyState_[VK_LBUTTON] = (buttons & SDL_BUTTON_LMASK) != 0;
        keyState_[VK_RBUTTON] = (buttons & SDL_BUTTON_RMASK) != 0;
        keyState_[VK_MBUTTON] = (buttons & SDL_BUTTON_MMASK) != 0;
    }
    void RecordCursor(Uint32 windowId, int x, int y) {
        int gx, gy;
        if (ScreenPoint(windowId, x, y, gx, gy)) cursorX_ = gx, cursorY_ = gy;
    }
    void WatchEndSignals();
    void StopWatchingEndSignals();
    Win* Find(WindowId id) {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }
    SDL_Window* Sdl(WindowId id) {
        std::lock_guard<std::mutex> lock(mutex_);
        Win* w = Find(id);
        return w ? w->sdl : nullptr;
    }
    bool Enabled(WindowId id) {
        std::lock_guard<std::mutex> lock(mutex_);
        Win* w = Find(id);
        return w && w->enabled;
    }
    // Ends the UI thread's wait for events. Once a window exists the UI thread waits on the
    // display connection and the wake counter itself (WaitForEvents); before, in SDL's wait.
    void Wake() {
        // The UI thread looks at its queue before it waits.
        if (displayLost || OnMainThread()) return;
        if (windowDisplay.load() && wakeFd_ >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
            return;
        }
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }
    void WaitForEvents();
    // SDL's video calls belong to the UI thread; calls from the clock thread are queued for it
    // and never waited for.
    void OnMain(std::function<void()> fn) {
        if (displayLost) return;
        if (OnMainThread()) {
            fn();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            mainCalls_.push_back(std::move(fn));
        }
        Wake();
    }

    // A call whose answer another thread needs: queued for the UI thread and waited for at most
    // kUiCallTimeout. On a time-out the caller gets `fallback`; a call that still runs later
    // hands its result to `undo` (when given), so nothing it made is left behind.
    template <class T>
    T CallOnMain(std::function<T()> fn, T fallback, std::function<void(T)> undo) {
        if (OnMainThread()) return fn();
        struct Call {
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false, abandoned = false;
            T result{};
        };
        auto call = std::make_shared<Call>();
        OnMain([call, fn = std::move(fn), undo = std::move(undo)] {
            {
                std::lock_guard<std::mutex> lock(call->mutex);
                if (call->abandoned) return;
            }
            T result = fn();
            {
                std::lock_guard<std::mutex> lock(call->mutex);
                if (!call->abandoned) {
                    call->result = std::move(result);
                    call->finished = true;
                    call->done.notify_all();
                    return;
                }
            }
            if (undo) undo(std::move(result));
        });
        std::unique_lock<std::mutex> lock(call->mutex);
        if (!call->done.wait_for(lock, kUiCallTimeout, [&] { return call->finished; })) {
            call->abandoned = true;
            return fallback;
        }
        return std::move(call->result);
    }

    WindowId CreateWindowNow(const WindowDesc& desc);
    void DestroyWindowNow(WindowId window, bool sendDestroy);
    void ApplyShape(WindowId window);
    void SizeChanged(WindowId window);
    void RunMainCalls();
    void Flush();
    void Translate(const SDL_Event& e);
    void Post(WindowId window, std::uint32_t message, WParam wParam, LParam lParam) {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.push_back({window, message, wParam, lParam});
    }
    bool ScreenPoint(Uint32 windowId, int x, int y, int& gx, int& gy);
    WindowId MouseTarget(Uint32 windowId, int& x, int& y);
    bool StartDrag(WindowId window, int x, int y);
    void DragTo(Uint32 windowId, int x, int y, bool last);
    void ResizeTo(int gx, int gy);

    std::thread::id mainThread_;
    Uint32 wakeEvent_ = 0;
    int wakeFd_ = -1;  // counts wake-ups from other threads (an eventfd)
    // Set by window constructors on any thread, read by the UI thread for every message.
    std::atomic<WindowProc> proc_{nullptr};
    std::mutex mutex_;  // windows_, their shadows and the screen size; never held while
                        // calling the window proc
    std::map<WindowId, Win> windows_;
    int screenW_ = 800, screenH_ = 600;
    std::atomic<double> desktopScale_{1.0};
    std::vector<Rect> usableAreas_{Rect{0, 0, 800, 600}};
    // Input state as the UI thread last saw it, for questions from other threads.
    std::atomic<int> cursorX_{0}, cursorY_{0};
    std::array<std::atomic<std::uint8_t>, 256> keyState_{};
    std::thread signalWatcher_;
    std::mutex queueMutex_;
    std::deque<Message> queue_;
    std::deque<std::function<void()>> mainCalls_;
    // Set from the UI thread and, when a control is hidden during a tick, the clock thread.
    std::atomic<WindowId> capture_{0};
    // Per SDL button: the window its last press went to, until its release comes.
    std::array<Uint32, 8> pressedOn_{};
    SDL_Surface* icon_ = nullptr;
    bool iconTried_ = false;
    bool wayland_ = false;  // SDL's Wayland driver: no positions, the compositor moves and sizes
    std::atomic<bool> animationsOff_{false};  // the desktop's: XSETTINGS at start, the portal
    bool portalAsked_ = false;                 // UI thread
    std::string windowFailure_;  // why the last window could not be made, if it could not
    // Keeps a window at one size: SDL keeps its size between these bounds.
    static void FixSize(SDL_Window* sdl, int width, int height) {
        int maxW = 0, maxH = 0;
        SDL_GetWindowMaximumSize(sdl, &maxW, &maxH);
        // SDL refuses a minimum above the maximum and a maximum below the minimum.
        if (maxW > 0 && (width > maxW || height > maxH)) {
            SDL_SetWindowMaximumSize(sdl, width, height);
            SDL_SetWindowMinimumSize(sdl, width, height);
        } else {
            SDL_SetWindowMinimumSize(sdl, width, height);
            SDL_SetWindowMaximumSize(sdl, width, height);
        }
    }
    static SDL_HitTestResult HitTest(SDL_Window* sdl, const SDL_Point* point, void* data);
    void OfferResize(WindowId window, SDL_Window* sdl);
    // Dragging by the drag area, done here so that it works with or without a window manager.
    // UI thread only.
    WindowId dragWindow_ = 0;
    LResult dragHit_ = HTCAPTION;  // HTCAPTION moves, an edge's code resizes
    int dragOffsetX_ = 0, dragOffsetY_ = 0;
    Rect dragStart_;
};

WindowId SdlBackend::CreateWindow(const WindowDesc& desc) {
    if (desc.clientWidth <= 0 || desc.clientHeight <= 0) return 0;
    return CallOnMain<WindowId>([this, desc] { return CreateWindowNow(desc); }, 0,
                                [this](WindowId id) { DestroyWindowNow(id, false); });
}

WindowId SdlBackend::CreateWindowNow(const WindowDesc& desc) {
    AssertUiThread("CreateWindow");
    const std::string& title = desc.title;  // UTF-8, as every title
    // Made with the ASCII form, which no driver's conversion refuses; the title itself follows.
    const std::string ascii = AsciiTitle(title);
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    bool shaped = !wayland_;
    SDL_Window* sdl = nullptr;
    std::unique_ptr<TexturePresent> texture;
    if (wayland_) {
        // SDL's Wayland driver has no shaped windows and no plain framebuffer: the picture goes
        // through a renderer, made for OpenGL from the start so that SDL need not make the
        // window again, and the rounded shape through the window's alpha.
        // Drawn with the output's pixels (SDL's high-DPI windows), so that a scaled output
        // shows the picture sharp rather than enlarged after it was drawn.
        // The size asked for is pixels: in units it is smaller by the scale SDL gives a new
        // window, the largest output's. It must be the size from the start: sway takes a
        // floating window's size from its first picture, and a window resized before it is
        // shown still shows its first picture at the size it was made with.
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
        double scale = 1.0;
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) scale = std::max(scale, DisplayScale(i));
        int units = UnitsFor(desc.clientWidth, scale), unitsH = UnitsFor(desc.clientHeight, scale);
        sdl = SDL_CreateWindow(ascii.c_str(), 0, 0, units, unitsH, flags | SDL_WINDOW_OPENGL);
        if (!sdl) sdl = SDL_CreateWindow(ascii.c_str(), 0, 0, units, unitsH, flags);
        std::string why = sdl ? std::string() : SDL_GetError();
        if (sdl) texture = TexturePresent::Create(sdl, &why);
        if (!texture) {
            if (sdl) SDL_DestroyWindow(sdl);
            std::lock_guard<std::mutex> lock(mutex_);
            windowFailure_ = "no picture can be shown on this Wayland display: " + why;
            return 0;
        }
        SDL_SetWindowHitTest(sdl, &SdlBackend::HitTest, this);
        // A scale of SDL's own choosing after all: the units follow it.
        int pixels = 0, pixelsH = 0;
        SDL_GetWindowSize(sdl, &units, &unitsH);
        if (texture->OutputSize(pixels, pixelsH) && units > 0 &&
            UnitsFor(desc.clientWidth, static_cast<double>(pixels) / units) != units) {
            scale = static_cast<double>(pixels) / units;
            units = UnitsFor(desc.clientWidth, scale), unitsH = UnitsFor(desc.clientHeight, scale);
            SDL_SetWindowSize(sdl, units, unitsH);
        }
        // A window of one size is a window a tiling compositor leaves floating at its size.
        FixSize(sdl, units, unitsH);
    } else {
        sdl =
            SDL_CreateShapedWindow(ascii.c_str(), 0, 0, desc.clientWidth, desc.clientHeight, flags);
        if (!sdl) {
            shaped = false;
            sdl = SDL_CreateWindow(ascii.c_str(), 0, 0, desc.clientWidth, desc.clientHeight, flags);
        }
    }
    if (!sdl) {
        std::lock_guard<std::mutex> lock(mutex_);
        windowFailure_ = SDL_GetError();
        return 0;
    }
    if (!title.empty()) SetDesktopTitle(sdl, title);
    if (!iconTried_) {
        iconTried_ = true;
        std::string path = ResolveFileName(ProgramDirectory(), "icon.bmp");
        icon_ = SDL_LoadBMP(path.c_str());
    }
    if (icon_) SDL_SetWindowIcon(sdl, icon_);
    if (!windowDisplay.load()) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11) {
#ifndef NDEBUG
            XSetAfterFunction(info.info.x11.display, &CheckXRequestThread);
#endif
            XSetIOErrorExitHandler(info.info.x11.display, &StayAfterConnectionLost, nullptr);
            windowDisplay = info.info.x11.display;
        }
    }
    WindowId id = SDL_GetWindowID(sdl);
    SDL_Window* owner = nullptr;
    const int refresh = ScreenRefreshRate(sdl);
    {
        LockedForX lock(mutex_);
        Win& w = windows_[id];
        w.sdl = sdl;
        w.refreshRate = refresh;
        w.shaped = shaped;
        w.texture = std::move(texture);
        w.askedW = desc.clientWidth, w.askedH = desc.clientHeight;
        // The background is 0x00BBGGRR, as the engine's colours are.
        const Uint32 bg = desc.background;
        MakeShadow(w, desc.clientWidth, desc.clientHeight,
                   (bg & 0xFF) << 16 | (bg & 0xFF00) | ((bg >> 16) & 0xFF));
        if (Win* o = Find(desc.owner)) owner = o->sdl;
    }
    if (owner) SDL_SetWindowModalFor(sdl, owner);
    return id;
}

void SdlBackend::DestroyWindow(WindowId window) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Win* w = Find(window);
        if (!w || w->destroying) return;
        w->destroying = true;  // presents stop at once, whichever thread asked
    }
    // WM_DESTROY, like every message, goes to the window procedure on the UI thread.
    OnMain([this, window] { DestroyWindowNow(window, true); });
}

void SdlBackend::DestroyWindowNow(WindowId window, bool sendDestroy) {
    AssertUiThread("DestroyWindow");
    void* userData = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Win* w = Find(window);
        if (!w) return;
        userData = w->userData;
    }
    WindowProc proc = proc_.load();
    if (sendDestroy && userData && proc) proc(window, WM_DESTROY, 0, 0);
    if (capture_ == window) ReleaseCapture();
    if (dragWindow_ == window) dragWindow_ = 0;
    SDL_Window* sdl = nullptr;
    {
        LockedForX lock(mutex_);
        Win* w = Find(window);
        if (!w) return;
        sdl = w->sdl;
        ReleaseShadow(*w);
        windows_.erase(window);
    }
    if (sdl) SDL_DestroyWindow(sdl);
}

void SdlBackend::ApplyShape(WindowId window) {
    AssertUiThread("SetRoundRegion");
    SDL_Window* sdl;
    int left, width, height, corner;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Win* w = Find(window);
        if (!w || w->regionW <= 0 || w->regionH <= 0) return;
        if (w->texture) {
            w->texture->SetShape(w->regionLeft, w->regionW, w->regionH, w->corner);
            if (w->shadow) w->pending.push_back({0, 0, 0, 0});  // shown again with its shape
            return;
        }
        if (!w->shaped) return;
        sdl = w->sdl;
        left = w->regionLeft, width = w->regionW, height = w->regionH, corner = w->corner;
    }
    // The mask of a rounded rectangle from column `left` on whose corners are ellipse
    // quarters of corner x corner.
    SDL_Surface* mask = MakeRoundedMask(left, width, height, corner);
    if (!mask) return;
    SDL_WindowShapeMode mode;
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    int x, y;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_SetWindowShape(sdl, mask, &mode);
    // The first shape places the window where it was created; keep it where it is now.
    SDL_SetWindowPosition(sdl, x, y);
    SDL_FreeSurface(mask);
}

void SdlBackend::SizeChanged(WindowId window) {
    AssertUiThread("SetClientSize");
    int w = 0, h = 0;
    SDL_Window* sdl = Sdl(window);
    if (!sdl) return;
    DrawnSize(window, sdl, w, h);
    {
        LockedForX lock(mutex_);
        Win* win = Find(window);
        if (!win || (win->width == w && win->height == h)) return;
        MakeShadow(*win, w, h, 0);
        win->pending.clear();
    }
    Post(window, WM_SIZE, SIZE_RESTORED, MakeSizeParam(w, h));
}

void SdlBackend::Present(WindowId window, const SurfaceView& surface, const Rect& rect) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Win* w = Find(window);
        if (!w || !w->shadow || w->destroying) return;
        int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
        int right = std::min({rect.right, surface.width, w->shadow->w});
        int bottom = std::min({rect.bottom, surface.height, w->shadow->h});
        if (left >= right || top >= bottom) return;
        // Bottom-up rows: start at the memory row of the top line and walk with a negative pitch.
        const std::uint8_t* src =
            surface.pixels +
            static_cast<std::ptrdiff_t>(surface.height - 1 - top) * surface.stride + left * 3;
        auto* dst = static_cast<std::uint8_t*>(w->shadow->pixels) +
                    static_cast<std::ptrdiff_t>(top) * w->shadow->pitch + left * 4;
        // The one conversion on the way to the screen: blue, green, red bytes to 32-bit pixels
        // (0x00RRGGBB), a row at a time.
        const int width = right - left;
        for (int y = top; y < bottom; ++y) {
            BgrToXrgbRow(src, reinterpret_cast<Uint32*>(dst), width);
            src -= surface.stride;
            dst += w->shadow->pitch;
        }
        w->pending.push_back({left, top, right - left, bottom - top});
    }
}

void SdlBackend::PresentEnd(WindowId window) {
    // One wake-up a picture: a UI thread woken at its first rectangle would put part of it on
    // the screen, and flush again for the rest.
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Win* w = Find(window);
        wake = w && !w->pending.empty();
    }
    if (wake && !OnMainThread()) Wake();
}

void SdlBackend::Flush() {
    AssertUiThread("Present");
    if (displayLost) return;
    Display* flushX = nullptr;
    std::vector<std::pair<WindowId, SDL_Window*>> shown;
    {
        LockedForX lock(mutex_);
        for (auto& [id, w] : windows_) {
            if (w.pending.empty() || !w.shadow || w.destroying) continue;
            if (w.xImage) {
                // Queued, not waited for: the server takes the pixels with the request.
                for (const SDL_Rect& r : w.pending) {
                    if (w.shared)
                        XShmPutImage(w.xDisplay, w.xWindow, w.xGc, w.xImage, r.x, r.y, r.x, r.y,
                                     unsigned(r.w), unsigned(r.h), False);
                    else
                        XPutImage(w.xDisplay, w.xWindow, w.xGc, w.xImage, r.x, r.y, r.x, r.y,
                                  unsigned(r.w), unsigned(r.h));
                }
                flushX = w.xDisplay;
                w.pending.clear();
                continue;
            }
            if (w.texture) {
                w.texture->Show(w.shadow, w.pending);
                w.pending.clear();
                if (w.offerResize) shown.emplace_back(id, w.sdl);
                w.offerResize = false;
                continue;
            }
            SDL_Surface* target = SDL_GetWindowSurface(w.sdl);
            if (target && target != w.lastTarget) {
                // A new window surface (the first, or one after a resize) holds no picture yet.
                w.lastTarget = target;
                w.pending.assign(1, SDL_Rect{0, 0, w.shadow->w, w.shadow->h});
            }
            if (target) {
                for (SDL_Rect r : w.pending) {
                    SDL_Rect d = r;
                    SDL_BlitSurface(w.shadow, &r, target, &d);
                }
                SDL_UpdateWindowSurfaceRects(w.sdl, w.pending.data(),
                                             static_cast<int>(w.pending.size()));
            }
            w.pending.clear();
        }
        if (flushX) XFlush(flushX);
    }
    // Asked of the windows with no lock of the back end held.
    for (const auto& [id, sdl] : shown) OfferResize(id, sdl);
}

void SdlBackend::RunMainCalls() {
    for (;;) {
        // Without a display the forwarded calls cannot be made; their callers stop waiting on
        // their own.
        if (displayLost) {
            std::lock_guard<std::mutex> lock(queueMutex_);
            mainCalls_.clear();
            return;
        }
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            if (mainCalls_.empty()) return;
            fn = std::move(mainCalls_.front());
            mainCalls_.pop_front();
        }
        fn();
    }
}

bool SdlBackend::GetMessage(Message& msg) {
    AssertUiThread("GetMessage");
    for (;;) {
        if (displayLost) EndWithoutDisplay();
        SDL_Event e;
        while (SDL_PollEvent(&e)) Translate(e);
        RunMainCalls();
        Flush();
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            if (!queue_.empty()) {
                msg = queue_.front();
                queue_.pop_front();
                return msg.message != WM_QUIT;
            }
        }
        WaitForEvents();
    }
}

void SdlBackend::WaitForEvents() {
    Display* display = windowDisplay.load();
    if (!display || wakeFd_ < 0) {
        SDL_Event e;
        if (SDL_WaitEvent(&e)) Translate(e);
        return;
    }
    if (displayLost) return;
    // A call made since the last pump may have queued events, with SDL (a window event) or in
    // Xlib (read from the connection, which then no longer shows them): the wait starts only
    // when nothing is queued anywhere.
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
    if (XEventsQueued(display, QueuedAlready) > 0) return;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
}

bool SdlBackend::ScreenPoint(Uint32 windowId, int x, int y, int& gx, int& gy) {
    // From the event's own window-relative position: the desktop's global pointer query can
    // lag behind the events (synthetic input under Xvfb leaves it stale until a click).
    std::lock_guard<std::mutex> lock(mutex_);
    Win* w = Find(windowId);
    if (!w) return false;
    gx = w->x + x;
    gy = w->y + y;
    return true;
}

WindowId SdlBackend::MouseTarget(Uint32 windowId, int& x, int& y) {
    // While a window holds the capture it gets every mouse message, at its own coordinates.
    const WindowId captured = capture_;
    WindowId target = captured ? captured : windowId;
    if (target != windowId) {
        int gx, gy;
        if (!ScreenPoint(windowId, x, y, gx, gy)) SDL_GetGlobalMouseState(&gx, &gy);
        Rect r = WindowRect(target);
        x = gx - r.left;
        y = gy - r.top;
    }
    return target;
}

bool SdlBackend::StartDrag(WindowId window, int x, int y) {
    WindowProc proc = proc_.load();
    // On Wayland the compositor moves and sizes windows, through the hit test.
    if (wayland_ || !proc || !Enabled(window)) return false;
    Rect r = WindowRect(window);
    const LResult hit = proc(window, WM_NCHITTEST, 0, MakePointParam(r.left + x, r.top + y));
    if (hit != HTCAPTION && (hit < HTLEFT || hit > HTBOTTOMRIGHT)) return false;
    dragWindow_ = window;
    dragHit_ = hit;
    dragOffsetX_ = x;
    dragOffsetY_ = y;
    dragStart_ = r;
    SDL_CaptureMouse(SDL_TRUE);
    return true;
}

// Where the window is taken hold of, asked of the window as a drag by hand asks it. SDL calls
// this on the UI thread while it reads the compositor's pointer events.
SDL_HitTestResult SdlBackend::HitTest(SDL_Window* sdl, const SDL_Point* point, void* data) {
    auto* self = static_cast<SdlBackend*>(data);
    const WindowId window = SDL_GetWindowID(sdl);
    WindowProc proc = self->proc_.load();
    if (!proc || !self->Enabled(window) || self->capture_) return SDL_HITTEST_NORMAL;
    const Rect r = self->WindowRect(window);
    int x = point->x, y = point->y;
    self->ToPixels(window, x, y);
    switch (proc(window, WM_NCHITTEST, 0, MakePointParam(r.left + x, r.top + y))) {
        case HTCAPTION:
            return SDL_HITTEST_DRAGGABLE;
        case HTLEFT:
            return SDL_HITTEST_RESIZE_LEFT;
        case HTRIGHT:
            return SDL_HITTEST_RESIZE_RIGHT;
        case HTTOP:
            return SDL_HITTEST_RESIZE_TOP;
        case HTBOTTOM:
            return SDL_HITTEST_RESIZE_BOTTOM;
        case HTTOPLEFT:
            return SDL_HITTEST_RESIZE_TOPLEFT;
        case HTTOPRIGHT:
            return SDL_HITTEST_RESIZE_TOPRIGHT;
        case HTBOTTOMLEFT:
            return SDL_HITTEST_RESIZE_BOTTOMLEFT;
        case HTBOTTOMRIGHT:
            return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
        default:
            return SDL_HITTEST_NORMAL;
    }
}

// A window that answers its corner as an edge to size by (the game's) becomes resizable for
// the compositor, once it is shown: a window resizable when it appears is tiled by a tiling
// compositor, which would take its size and aspect from it.
void SdlBackend::OfferResize(WindowId window, SDL_Window* sdl) {
    WindowProc proc = proc_.load();
    if (!proc) return;
    const Rect r = WindowRect(window);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    if (proc(window, WM_NCHITTEST, 0, MakePointParam(r.right - 1, r.bottom - 1)) != HTBOTTOMRIGHT)
        return;
    SDL_SetWindowResizable(sdl, SDL_TRUE);
    // Any size from the smallest the game takes: the game answers each with its 4 : 3.
    SDL_SetWindowMinimumSize(sdl, 1, 1);
    SDL_SetWindowMaximumSize(sdl, 16384, 16384);  // SDL takes no "none"
}

void SdlBackend::DragTo(Uint32 windowId, int x, int y, bool last) {
    int gx, gy;
    // Motion measured against a window that is moving can be a step off; the release places
    // the window from the pointer itself, which the desktop brings up to date on a button.
    if (last || !ScreenPoint(windowId, x, y, gx, gy)) SDL_GetGlobalMouseState(&gx, &gy);
    if (dragHit_ == HTCAPTION) {
        MoveWindow(dragWindow_, gx - dragOffsetX_, gy - dragOffsetY_);
        return;
    }
    ResizeTo(gx, gy);
}

// Resizing by an edge, done here as the dragging is: the pointer's size goes to the window,
// which answers the size it takes (WM_SIZING); the edges opposite the pointer stay put.
void SdlBackend::ResizeTo(int gx, int gy) {
    const Rect& s = dragStart_;
    const bool left = dragHit_ == HTLEFT || dragHit_ == HTTOPLEFT || dragHit_ == HTBOTTOMLEFT;
    const bool right = dragHit_ == HTRIGHT || dragHit_ == HTTOPRIGHT || dragHit_ == HTBOTTOMRIGHT;
    const bool top = dragHit_ == HTTOP || dragHit_ == HTTOPLEFT || dragHit_ == HTTOPRIGHT;
    const bool bottom = dragHit_ == HTBOTTOM || dragHit_ == HTBOTTOMLEFT || dragHit_ == HTBOTTOMRIGHT;
    // Where the pointer took hold, relative to the edge it moves.
    const int px = gx - (s.left + dragOffsetX_), py = gy - (s.top + dragOffsetY_);
    int width = s.Width() + (right ? px : left ? -px : 0);
    int height = s.Height() + (bottom ? py : top ? -py : 0);
    width = std::max(width, 1), height = std::max(height, 1);
    WindowProc proc = proc_.load();
    if (!proc) return;
    const LResult answer = proc(dragWindow_, WM_SIZING, WParam(dragHit_), MakeSizeParam(width, height));
    if (answer != 0) width = SizeParamWidth(answer), height = SizeParamHeight(answer);
    const int x = left ? s.right - width : s.left;
    const int y = top ? s.bottom - height : s.top;
    int nowW = 0, nowH = 0;
    ClientSize(dragWindow_, nowW, nowH);
    if (nowW == width && nowH == height) return;
    SDL_Window* sdl = Sdl(dragWindow_);
    if (!sdl) return;
    SDL_SetWindowSize(sdl, width, height);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Win* w = Find(dragWindow_)) w->regionW = width, w->regionH = height, w->x = x, w->y = y;
    }
    // A shaped window's new size takes a new shape, which SDL gives it off the screen: the
    // window is put back where the edges opposite the pointer keep it.
    ApplyShape(dragWindow_);
    SDL_SetWindowPosition(sdl, x, y);
    SizeChanged(dragWindow_);
}

void SdlBackend::Translate(const SDL_Event& e) {
    AssertUiThread("the event translation");
    auto buttons = [](Uint32 state) {
        WParam w = 0;
        if (state & SDL_BUTTON_LMASK) w |= 1;
        if (state & SDL_BUTTON_RMASK) w |= 2;
        if (state & SDL_BUTTON_MMASK) w |= 0x10;
        if (SDL_GetModState() & KMOD_SHIFT) w |= 4;
        if (SDL_GetModState() & KMOD_CTRL) w |= 8;
        return w;
    };
    // Someone at the game: the next sound should not wait for a resting audio device.
    if (e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_KEYDOWN ||
        e.type == SDL_MOUSEWHEEL)
        WarmAudio();
    switch (e.type) {
        case SDL_MOUSEMOTION: {
            int x = e.motion.x, y = e.motion.y;
            ToPixels(e.motion.windowID, x, y);
            RecordCursor(e.motion.windowID, x, y);
            if (dragWindow_) {
                DragTo(e.motion.windowID, x, y, false);
                return;
            }
            WindowId target = MouseTarget(e.motion.windowID, x, y);
            Post(target, WM_MOUSEMOVE, buttons(e.motion.state), MakePointParam(x, y));
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            int x = e.button.x, y = e.button.y;
            ToPixels(e.button.windowID, x, y);
            RecordCursor(e.button.windowID, x, y);
            RecordButtons();
            if (!down && dragWindow_ && e.button.button == SDL_BUTTON_LEFT) {
                DragTo(e.button.windowID, x, y, true);
                dragWindow_ = 0;
                SDL_CaptureMouse(capture_ ? SDL_TRUE : SDL_FALSE);
                return;
            }
            if (down && e.button.button == SDL_BUTTON_LEFT && !capture_ &&
                StartDrag(e.button.windowID, x, y)) {
                return;
            }
            WindowId target = MouseTarget(e.button.windowID, x, y);
            std::uint32_t msg, pressMsg;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT:
                    msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                    pressMsg = WM_LBUTTONDOWN;
                    break;
                case SDL_BUTTON_RIGHT:
                    msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                    pressMsg = WM_RBUTTONDOWN;
                    break;
                case SDL_BUTTON_MIDDLE:
                    msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                    pressMsg = WM_MBUTTONDOWN;
                    break;
                default:
                    return;
            }
            Uint32& pressedOn = pressedOn_[e.button.button];
            const WParam held = buttons(SDL_GetMouseState(nullptr, nullptr));
            if (down) {
                pressedOn = e.button.windowID;
            } else {
                // A window that closes on a press never gets the release, so SDL keeps the
                // button down and swallows the next press; that press's release is the first
                // sign of it, and the press is given back before it.
                if (pressedOn && pressedOn != e.button.windowID && !SDL_GetWindowFromID(pressedOn))
                    Post(target, pressMsg, held | buttons(SDL_BUTTON(e.button.button)),
                         MakePointParam(x, y));
                pressedOn = 0;
            }
            Post(target, msg, held, MakePointParam(x, y));
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int vk = VirtualKeyFromSdl(e.key.keysym.sym);
            bool down = e.type == SDL_KEYDOWN;
            if (vk > 0 && vk < static_cast<int>(keyState_.size()))
                keyState_[static_cast<std::size_t>(vk)] = down;
            RecordKeys();  // Shift and Control stay down while the other one of the pair is
            if (!vk) return;
            const LParam control = (e.key.keysym.mod & KMOD_CTRL) != 0 ? kKeyWithControl : 0;
            Post(e.key.windowID, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WParam>(vk), 1 | control);
            // Keys that type a control character, as the desktop's translation of keys does.
            if (down && (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)) {
                Post(e.key.windowID, WM_CHAR, static_cast<WParam>(vk), 1);
            }
            return;
        }
        case SDL_TEXTINPUT: {
            for (unsigned char c : Utf8ToLatin1(e.text.text)) Post(e.text.windowID, WM_CHAR, c, 1);
            return;
        }
        case SDL_WINDOWEVENT: {
            WindowId id = e.window.windowID;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    Post(id, WM_CLOSE, 0, 0);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    SizeChanged(id);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    Post(id, WM_SIZE, SIZE_MINIMIZED, 0);
                    break;
                case SDL_WINDOWEVENT_RESTORED: {
                    int w = 0, h = 0;
                    ClientSize(id, w, h);
                    Post(id, WM_SIZE, SIZE_RESTORED, MakeSizeParam(w, h));
                    break;
                }
                case SDL_WINDOWEVENT_EXPOSED:
                    Post(id, WM_PAINT, 0, 0);
                    break;
                case SDL_WINDOWEVENT_MOVED: {
                    // It may have moved to another screen.
                    const int refresh = ScreenRefreshRate(SDL_GetWindowFromID(id));
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (Win* w = Find(id)) {
                        w->x = e.window.data1, w->y = e.window.data2;
                        w->refreshRate = refresh;
                    }
                    break;
                }
                case SDL_WINDOWEVENT_LEAVE:
                    Post(id, WM_MOUSELEAVE, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    Post(id, WM_SETFOCUS, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    Post(id, WM_KILLFOCUS, 0, 0);
                    break;
                default:
                    break;
            }
            return;
        }
        case SDL_DISPLAYEVENT:
            RefreshScreenSize();
            return;
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            // The desktop asks the program to end: as an ending signal does.
            Post(0, WM_ENDSESSION, 0, 0);
            return;
        default:
            return;  // the wake-up event only ends the wait
    }
}

void SdlBackend::WatchEndSignals() {
    if (pipe2(signalPipe, O_CLOEXEC) != 0) return;
    signalWatcher_ = std::thread([this] {
        for (;;) {
            char byte = 0;
            const ssize_t n = read(signalPipe[0], &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n != 1 || byte == 0) return;  // the back end is going away
            PostMessage(0, WM_ENDSESSION, 0, 0);
        }
    });
    struct sigaction action {};
    action.sa_handler = &OnEndSignal;
    sigemptyset(&action.sa_mask);
    // A second signal while the first is handled ends the program the hard way, as a user who
    // presses Ctrl+C twice expects.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int sig : kEndSignals) sigaction(sig, &action, nullptr);
}

void SdlBackend::StopWatchingEndSignals() {
    if (!signalWatcher_.joinable()) return;
    for (const int sig : kEndSignals) std::signal(sig, SIG_DFL);
    const char byte = 0;
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
    signalWatcher_.join();
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

// X reports errors asynchronously. A request that meets a window the program has just
// destroyed (its last moments race with the desktop's own events) fails with BadWindow, and
// Xlib's default answer to any error is to end the process. Such errors are harmless here:
// report them and go on.
int ReportXError(Display*, XErrorEvent* e) {
    std::fprintf(stderr, "X error %d on request %d (ignored)\n", e->error_code, e->request_code);
    return 0;
}

// The connection to the X server is gone (the server ended, or the session with it). Xlib calls
// this from whichever call found out, and ends the process with exit() if it returns: static
// objects would then be destroyed under the frame clock's thread, which kept the process
// alive, spinning, instead. Found by the UI thread with no lock of the back end held, the
// program keeps what it must here and ends. Found under that lock (presenting, making a
// window's image), the call returns: Xlib's calls on the connection fail quietly from then on,
// and the message loop ends the program as soon as the lock is let go. Xlib's own waits for an
// event would spin on the dead connection, so nothing else waits for the message loop.
int OnXConnectionLost(Display* display) {
    if (displayLost.exchange(true)) {
        if (display == windowDisplay.load()) return 0;
        // Another connection after the windows' one: the program is already ending.
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::_Exit(0);
    }
    static const char kLine[] = "bubble-drizzler: the display connection was lost\n";
    [[maybe_unused]] ssize_t n = write(2, kLine, sizeof kLine - 1);
    if (display == windowDisplay.load() && xCallsUnderLock.load() > 0) return 0;
    EndWithoutDisplay();
}

}  // namespace

void SetDisplayLostHandler(int (*handler)()) {
    displayLostHandler = handler;
}

std::unique_ptr<Backend> CreateSdlBackend(std::string* whyNot) {
    // SDL's own words ("x11 not available") do not say which display was tried.
    auto NameTheDisplay = [](const std::string& failure) {
        std::string named;
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(variable);
            if (!value || !*value) continue;
            if (!named.empty()) named += ", ";
            named += std::string(variable) + "=" + value;
        }
        if (named.empty()) return failure;
        return "the display " + named + " could not be opened: " + failure;
    };
    auto refuse = [whyNot](std::string why) -> std::unique_ptr<Backend> {
        if (whyNot) *whyNot = std::move(why);
        return nullptr;
    };
    // Installed before SDL's video starts, so SDL's own handler passes errors on to it.
    XSetErrorHandler(&ReportXError);
    XSetIOErrorHandler(&OnXConnectionLost);
    // A write to a display connection that broke must fail, not end the process: the program
    // keeps its games when it finds the connection gone.
    std::signal(SIGPIPE, SIG_IGN);
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window surface must be the plain X framebuffer: an accelerated one makes SDL recreate
    // the OS window on first use, which drops its rounded shape. Dirty rectangles are small,
    // so the unaccelerated path is also the cheaper one.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The back end handles the ending signals itself: SDL's own handlers only make an SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Closing a window is the game's to answer (a game asks before it quits); SDL's quit event
    // is kept for the desktop asking the program to end.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Desktops group a window with its launcher by the window's class (X11 WM_CLASS, Wayland
    // app id), which must be the desktop entry's name. SDL 2 takes it from the environment
    // only, when video starts; a class the user set there is kept.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", BDZ_APP_ID, 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", BDZ_APP_ID, 0);
    // Without a display SDL may settle for a driver that shows nothing, and the program would
    // run unseen. Such a driver is taken only when it was asked for by name; without one, a
    // desktop display must be named, which also spares the user the display libraries' own
    // complaints about a display that is not there.
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    const bool asked = set("SDL_VIDEODRIVER");
    if (!asked && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return refuse("neither DISPLAY nor WAYLAND_DISPLAY is set");
    // Only the kind of display that is named is tried: a Wayland probe without a compositor
    // only complains, and its failure would hide why the X display did not open.
    // With both named (a Wayland desktop with XWayland) X11 comes first, whatever SDL's own
    // order: there the game places its windows and remembers its place, and its pictures
    // cost the least (the README's figures); Wayland if the X server does not answer.
    if (!asked) {
        if (!set("WAYLAND_DISPLAY"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        else if (!set("DISPLAY"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        else
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    }
    constexpr int kAttempts = 8;
    constexpr Uint32 kPauseMs = 250;
    for (int attempt = 1;; ++attempt) {
        std::string failure;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            failure = SDL_GetError();
        } else {
            // SDL falls back to a driver that shows nothing when the display does not answer.
            const char* driver = SDL_GetCurrentVideoDriver();
            const bool desktop = driver && (std::strcmp(driver, "x11") == 0 ||
                                            std::strcmp(driver, "wayland") == 0);
            if (desktop || asked) break;
            failure = std::string("the display did not answer; only the video driver '") +
                      (driver ? driver : "") + "' would start";
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        }
        // A driver asked for by name either works or does not; only a display may come.
        if (asked || attempt == kAttempts) return refuse(NameTheDisplay(failure));
        SDL_Delay(kPauseMs);
    }
    SDL_StartTextInput();
    return std::make_unique<SdlBackend>();
}

}  // namespace platform
