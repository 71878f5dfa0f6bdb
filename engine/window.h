// OWindow: an OS window with its drawing surface and the drawables it shows.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/dirty_list.h"
#include "engine/geometry.h"
#include "engine/graph_notify.h"
#include "engine/live_ref.h"
#include "engine/surface.h"
#include "platform/backend.h"

class OGraph;
class OControl;

// The name every window's title carries: a screen's whole title, a dialog's after its own.
inline constexpr const char* kGameTitle = "Bubble Drizzler";
// A dialog's title, "Options — Bubble Drizzler" for "Options" (UTF-8, as every title).
std::string DialogTitle(const std::string& name);

// Process-wide creation parameters: a creator sets them just before constructing a window.
struct WindowCreation {
    int clientWidth = 800;               // 0: the screen width
    int clientHeight = 600;              // 0: the screen height
    std::uint32_t backgroundColour = 0;  // 0x00BBGGRR
    std::uint32_t styleFlags = 4;        // 3 for every window of the game: a borderless pop-up
    // The size the window is shown at from the start, when it is not its own (a game screen
    // at its remembered zoom); 0: its own, or a dialog's owner's zoom.
    int shownWidth = 0, shownHeight = 0;
};

class OWindow {
public:
    static constexpr std::uint32_t kClosing = 2;  // `stateFlags`
    static constexpr int kCornerSize = 30;        // rounded region of every window

    static WindowCreation creation;

    explicit OWindow(OWindow* parent);
    OWindow(const OWindow&) = delete;
    OWindow& operator=(const OWindow&) = delete;

    virtual ~OWindow();
    virtual bool Start();
    virtual bool Stop();
    virtual platform::LResult HandleMessage(platform::WindowId hwnd, std::uint32_t message,
                                            platform::WParam wParam, platform::LParam lParam);
    virtual void QueryClose(bool& allow) { (void)allow; }
    // The program ends without asking anyone (a signal, the end of the desktop session, a lost
    // display): keep what leaving the window the ordinary way would keep. Called under
    // EngineLock on the UI thread, before any window closes; it must not need the display.
    virtual void OnEndSession() {}
    // One clock pass: runs the ticks of the window's rate that are due by `time`, each one
    // whole (TickOnce), then repaints once.
    virtual void Tick(std::uint32_t time);
    // What "no pass needed" is written as in PlanNextPass and NextChange.
    static constexpr std::uint32_t kNoPass = 0xFFFFFFFFu;
    // Milliseconds from `now` until this window needs a clock pass: its next tick that can
    // change something, or kNoPass while nothing on it moves without input. A window found
    // at rest starts its ticks afresh when it is woken, without catching up on the rest.
    virtual std::uint32_t PlanNextPass(std::uint32_t now);
    virtual void OnCaptureLost();
    virtual void OnMouseMove(int x, int y);
    // The pointer left the window's client area.
    virtual void OnMouseLeave() {}
    // The window was disabled (a dialog opened over it) or enabled again.
    virtual void OnDisabledChanged() {}
    virtual void OnPress(int code, int x, int y);
    virtual void OnRelease(int code, int x, int y);
    virtual void OnChar(int ch);
    virtual void OnGraphChanged(OGraph* top, OGraph* changed, bool* handled, bool hiding,
                                RectD rect);
    virtual void OnCommand(OGraph* control, int code);

    // The creation pattern every creator follows after constructing a window: a dialog takes
    // its owner's zoom; the rounded region; centred on the owner (a window without one on the
    // screen); then Start. A window that failed is closed. Returns whether it is running.
    static bool Open(OWindow* window);
    // Whether a window lives at this address now; a stored pointer needs a WindowRef, since
    // a new window may have been built where a closed one was.
    static bool IsLive(const OWindow* window);
    template <class T>
    static bool IsLive(const LiveRef<T>& ref) {
        return ref.IsLive();
    }
    LiveId Id() const { return liveId; }

    void AddGraph(OGraph* graph);
    void RemoveGraph(OGraph* graph);
    void Close();
    void Teardown();
    void RequestClose();
    void SetDisabled(bool disable);
    void SetTitle(const std::string& text);
    void SetDragRect(int left, int top, int right, int bottom);
    bool MoveTo(double x, double y);
    void CenterOnScreen(int offset);
    // Centres a window of `width` x `height` on the parent's window (on the screen without a
    // live parent): a game moved aside, or to another monitor, keeps its dialogs on it.
    void CenterOnParent(int width, int height);
    // How much larger than its logical size the window is shown (1 when not zoomed).
    double ZoomScale() const;
    bool SetClientSize(int width, int height);
    void ShowRestored(bool restore);
    void GetMousePos(int& x, int& y);
    // The logical coordinate shown at a client pixel, at any zoom: exactly the pixel the
    // surface draws there (the identity when the window is not zoomed).
    int LogicalX(int clientX) const;
    int LogicalY(int clientY) const;
    void SetCaptureGraph(OGraph* graph);
    void SetFocusControl(OControl* control);
    void FocusNextControl();

    // Drawing surface and redraw.
    void PostGraphNotify(OGraph* top, OGraph* changed, RectD rect, bool hiding);
    void Invalidate(const RectD& rect);
    void Redraw(bool full);
    void ClearRect(IntRect rect);
    RectD ClampRect(RectD rect) const;
    // The surface drawables draw into: the scaled one while the window is zoomed.
    bool IsZoomed() const;
    Surface& CurrentSurface() { return IsZoomed() ? scaledSurface : logicalSurface; }
    // A logical rectangle in pixels of the current surface.
    IntRect ToSurfaceRect(const IntRect& r) const;

    bool IsClosing() const { return (stateFlags & kClosing) != 0; }
    const std::vector<IntRect>& DirtyRects() const { return dirty.Rects(); }
    std::size_t PendingCount() const { return pendingNotifications.size(); }
    std::size_t DisplayedCount() const { return displayed.size(); }
    // The drawables the next repaint would draw, back to front.
    std::vector<OGraph*> DisplayOrder() const;

    std::uint32_t lastTickTime = 0;
    // The most ticks one pass runs to catch up: a window further behind than this (a machine
    // that stalled) starts its ticks afresh instead.
    static constexpr int kMostTicksPerPassMs = 100;
    std::string title;
    IntRect dragRect;
    double scaleX = 1.0, scaleY = 1.0;
    int outerWidth = 0, outerHeight = 0;
    int clientWidth = 0, clientHeight = 0;
    double logicalWidth = 0, logicalHeight = 0;
    WindowRef parent;
    std::uint32_t styleFlags = 0;
    std::uint32_t stateFlags = 0;
    std::vector<GraphRef> graphList;
    // Only drawables whose IsControl() is true, and those are OControl objects.
    std::vector<LiveRef<OControl>> controlList;
    // The list a tick walks, kept between ticks so that a tick at the game's rate allocates
    // nothing; a tick inside a tick takes a list of its own.
    std::vector<GraphRef> tickList;
    LiveRef<OControl> focusControl;
    GraphRef captureGraph;
    bool disabled = false;
    bool creationFailed = true;
    bool quitWindow = false;
    Surface logicalSurface;
    Surface scaledSurface;
    std::uint8_t backgroundPixel[4] = {0, 0, 0, 0};  // blue, green, red, 0
    std::uint32_t backgroundColour = 0;              // 0x00BBGGRR
    platform::WindowId osWindow = 0;
    int frameRate = 50;
    bool suspended = true;

protected:
    // One whole tick at `time`: every drawable's tick, in list order. Windows with logic of
    // their own run it here, before the drawables it moves.
    virtual void TickOnce(std::uint32_t time);
    // How soon (ms from `now`) a tick can change what the window shows or holds without
    // input: 0 at its next tick, kNoPass never. The base asks its drawables.
    virtual std::uint32_t NextChange(std::uint32_t now);
    // Milliseconds between pictures for a window of `rate` ticks a second: a screen refresh
    // when the rate is above the screen's, else 0 (a picture every tick).
    std::uint32_t FramePeriod(std::int32_t rate) const;
    // At the start of a pass: wakes the sleeping drawables that have work again.
    void WakeChangedSleepers(std::uint32_t now);
    void OnSize();
    // The surfaces after the OS window's size: the zoomed one made or dropped, the scales set.
    // True when the scale changed.
    bool FitSurfaces();
    bool DragHitTest(int screenX, int screenY);

private:
    // Display order: larger depth first, then smaller order number, then identity.
    struct DisplayLess {
        bool operator()(const OGraphNotify* a, const OGraphNotify* b) const {
            if (a->depth != b->depth) return a->depth > b->depth;
            if (a->order != b->order) return a->order < b->order;
            return a->changed.Id().serial < b->changed.Id().serial;
        }
    };
    void ShowEntry(const OGraphNotify& n);
    void HideEntry(std::uint64_t changedSerial);
    void Present(const IntRect& r);

    DirtyList dirty;
    std::vector<OGraphNotify> pendingNotifications;
    // The displayed set, keyed by the changed drawable's serial (an address may be reused by
    // the time a departed drawable's entry goes), with its entries also kept in display order
    // so that a repaint needs no sort.
    std::map<std::uint64_t, OGraphNotify> displayed;
    std::set<const OGraphNotify*, DisplayLess> displayList;
    // The display list flattened for the overlap scans of a repaint; rebuilt after changes.
    struct DisplayItem {
        IntRect rect;
        const GraphRef* graph;  // the entry's, in `displayed`: rebuilt whenever that changes
    };
    std::vector<DisplayItem> displayItems;
    bool displayChanged = true;
    // Scratch space for coalescing, reused every frame.
    std::vector<OGraphNotify> coalesced;
    std::unordered_map<std::uint64_t, std::size_t> lastIndex;
    LiveId liveId;
    bool closeInProgress = false;

    // The tick schedule: tick n falls at scheduleStart + ceil(n * 1000 / scheduleRate) ms, so
    // a rate that does not divide a second still gets its ticks on average. It runs on from
    // the last tick while lastTickTime is the one it wrote and the rate stays.
    std::uint32_t scheduleStart = 0;
    std::int64_t scheduleNext = 0;  // index of the next tick
    std::int32_t scheduleRate = 0;
    std::uint32_t scheduledTick = 0;  // lastTickTime as the schedule left it
    bool scheduleRunning = false;
    bool resting = false;  // found at rest: the next tick starts the schedule afresh
    // The pass time of the last picture drawn, which paces the next at the screen's rate.
    std::uint32_t lastDrawTime = 0;
    bool drawn = false;
    std::uint32_t ScheduleTime(std::int64_t n) const {
        return scheduleStart + static_cast<std::uint32_t>((n * 1000 + scheduleRate - 1) / scheduleRate);
    }
};
