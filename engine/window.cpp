// OWindow: construction, the window procedure, the graph and control lists, closing.
#include "engine/window.h"

#include <algorithm>

#include "controls/control.h"
#include "engine/engine_lock.h"
#include "engine/frame_clock.h"
#include "engine/frame_rate.h"
#include "engine/key_message.h"
#include "graphics/graph.h"
#include "platform/key_flags.h"

using namespace platform;

namespace {
// Set only around the key press being handled, on the user-interface thread.
bool keyWithControl = false;
}  // namespace

bool KeyWentDownWithControl() {
    return keyWithControl;
}

WindowCreation OWindow::creation;

namespace {
// The one window procedure: finds the object under EngineLock, so that a window the clock
// thread is closing cannot vanish between the lookup and the call.
LResult EngineWindowProc(WindowId hwnd, std::uint32_t message, WParam wParam, LParam lParam) {
    Backend& backend = Current();
    EngineLockGuard lock;
    auto* window = static_cast<OWindow*>(backend.GetUserData(hwnd));
    if (!window) return backend.DefWindowProc(hwnd, message, wParam, lParam);
    return window->HandleMessage(hwnd, message, wParam, lParam);
}
}  // namespace

OWindow::OWindow(OWindow* parentWindow) : parent(parentWindow) {
    Backend& backend = Current();
    styleFlags = creation.styleFlags;
    FrameClock::EngineStart();
    // The clock thread may be looking at the window registry and this window's parent.
    EngineLockGuard lock;
    backend.SetWindowProc(&EngineWindowProc);

    backgroundColour = creation.backgroundColour;
    backgroundPixel[0] = static_cast<std::uint8_t>((backgroundColour >> 16) & 0xFF);
    backgroundPixel[1] = static_cast<std::uint8_t>((backgroundColour >> 8) & 0xFF);
    backgroundPixel[2] = static_cast<std::uint8_t>(backgroundColour & 0xFF);

    // Every window is a borderless pop-up here, so its outer size is its client size.
    int screenW = 0, screenH = 0;
    backend.ScreenSize(screenW, screenH);
    int w = creation.clientWidth > 0 ? creation.clientWidth : screenW;
    int h = creation.clientHeight > 0 ? creation.clientHeight : screenH;

    WindowDesc desc;
    OWindow* over = parent.Get();
    // Made at the size it is shown at from the start (a game screen at its zoom, a dialog at
    // its owner's, as Open gives it): a compositor takes a window's size, and places it, by
    // its first picture (sway centres it on the output and keeps that size).
    int shownW = w, shownH = h;
    if (creation.shownWidth > 0 && creation.shownHeight > 0) {
        shownW = creation.shownWidth, shownH = creation.shownHeight;
    } else if (const double zoom = over ? over->ZoomScale() : 1.0; zoom != 1.0) {
        shownW = std::max(1, Nearest(w * zoom)), shownH = std::max(1, Nearest(h * zoom));
    }
    const bool zoomed = shownW != w || shownH != h;
    desc.clientWidth = shownW;
    desc.clientHeight = shownH;
    // A dialog names itself after construction; until then it carries the game's name.
    desc.title = kGameTitle;
    desc.owner = over ? over->osWindow : 0;
    desc.background = backgroundColour;
    osWindow = backend.CreateWindow(desc);
    if (osWindow) {
        backend.ClientSize(osWindow, clientWidth, clientHeight);
        logicalWidth = zoomed ? w : clientWidth;
        logicalHeight = zoomed ? h : clientHeight;
        Rect outer = backend.WindowRect(osWindow);
        outerWidth = outer.Width();
        outerHeight = outer.Height();
        backend.SetUserData(osWindow, this);
        if (over) over->SetDisabled(true);
    }

    creationFailed = false;
    if (!osWindow || !logicalSurface.Create(static_cast<int>(logicalWidth),
                                            static_cast<int>(logicalHeight), backgroundPixel)) {
        creationFailed = true;
        return;
    }
    if (zoomed) FitSurfaces();

    liveId = live_slots::windows.Take();
    LiveWindows().push_back(this);
    Rect area;
    if (over) {
        area = backend.WindowRect(over->osWindow);
    } else {
        area = {0, 0, screenW, screenH};
    }
    MoveTo(area.left + (area.right - area.left - clientWidth) * 0.5,
           area.top + (area.bottom - area.top - clientHeight) * 0.5);
    backend.ShowWindow(osWindow, ShowMode::Show);
}

OWindow::~OWindow() {
    auto& live = LiveWindows();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    live_slots::windows.GiveBack(liveId);
}

LiveId LiveIdOf(const OWindow* p) {
    return OWindow::IsLive(p) ? p->Id() : LiveId{};
}

bool OWindow::IsLive(const OWindow* window) {
    if (!window) return false;
    const auto& live = LiveWindows();
    return std::find(live.begin(), live.end(), window) != live.end();
}

std::string DialogTitle(const std::string& name) {
    return name + " \u2014 " + kGameTitle;
}

bool OWindow::Open(OWindow* window) {
    if (!window->creationFailed) {
        // Over a zoomed window a full-size dialog would stand out past its edges; every
        // dialog follows its owner's zoom, a dialog over a dialog included.
        const OWindow* over = window->parent.Get();
        const double scale = over ? over->ZoomScale() : 1.0;
        int width = static_cast<int>(window->logicalWidth);
        int height = static_cast<int>(window->logicalHeight);
        int corner = kCornerSize;
        if (scale != 1.0) {
            width = Nearest(window->logicalWidth * scale);
            height = Nearest(window->logicalHeight * scale);
            corner = Nearest(kCornerSize * scale);
            // Made at that size already, unless the owner's zoom changed meanwhile.
            if ((window->clientWidth != width || window->clientHeight != height) &&
                !window->SetClientSize(width, height)) {
                width = static_cast<int>(window->logicalWidth);
                height = static_cast<int>(window->logicalHeight);
                corner = kCornerSize;
            }
        }
        Current().SetRoundRegion(window->osWindow, width, height, corner);
        window->CenterOnParent(width, height);
    }
    bool started = false;
    if (!window->creationFailed) {
        // A screen builds its drawables in Start while the clock may be ticking other windows.
        EngineLockGuard lock;
        started = window->Start();
    }
    if (!started) {
        window->Close();
        return false;
    }
    return true;
}

bool OWindow::Start() {
    EngineLockGuard lock;
    suspended = false;
    frameRate = std::max(ClampFrameRate(frameRate), 1);
    if (FrameClock::Running()) RunningWindows().insert(this);
    Redraw(false);
    return true;
}

bool OWindow::Stop() {
    EngineLockGuard lock;
    stateFlags |= kClosing;
    suspended = true;
    pendingNotifications.clear();
    std::vector<GraphRef> graphs;
    std::vector<LiveRef<OControl>> controls;
    graphs.swap(graphList);
    controls.swap(controlList);
    // Kept or still shared drawables survive their release; they must not keep pointing at
    // a window that is about to be deleted.
    auto release = [this](const GraphRef& ref) {
        OGraph* g = ref.Get();
        if (!g) return;
        OGraph::Release(g);
        if (IsLive(ref) && g->window.Is(this)) g->SetWindow(nullptr);
    };
    for (const GraphRef& g : graphs) release(g);
    for (const LiveRef<OControl>& c : controls) release(c);
    return true;
}

std::uint32_t OWindow::FramePeriod(std::int32_t rate) const {
    // A rate above the screen's gets its ticks in batches, one picture a screen refresh: what
    // a screen cannot show is not worth drawing.
    const int refresh = osWindow ? Current().RefreshRate(osWindow) : 0;
    return refresh > 0 && refresh < rate ? std::uint32_t(1000 / refresh) : 0;
}

void OWindow::Tick(std::uint32_t time) {
    const std::int32_t rate = std::max(ClampFrameRate(frameRate), 1);
    // A pass that comes early for this window (another window's, or one input woke) leaves
    // its ticks to the pass its own picture is due in, which runs them all.
    if (const std::uint32_t period = FramePeriod(rate);
        period != 0 && drawn && !resting && std::uint32_t(time - lastDrawTime) < period)
        return;
    if (!scheduleRunning || scheduledTick != lastTickTime || rate != scheduleRate) {
        // Ticks go on from the last one carried out (or the one a caller set).
        scheduleStart = lastTickTime;
        scheduleNext = 1;
        scheduleRate = rate;
        scheduleRunning = true;
    }
    // Whole seconds leave the schedule's start, so that its numbers stay small.
    while (scheduleNext > rate) {
        scheduleStart += 1000;
        scheduleNext -= rate;
    }
    const std::uint64_t elapsed = std::uint32_t(time - scheduleStart);
    const std::int64_t due = static_cast<std::int64_t>(elapsed * std::uint64_t(rate) / 1000u);
    if (due < scheduleNext) return;
    std::int64_t first = scheduleNext, count = due - scheduleNext + 1;
    const std::int64_t most = std::max<std::int64_t>(1, std::int64_t(rate) * kMostTicksPerPassMs / 1000);
    if (resting || count > most) {
        // Woken from rest, or stalled: one tick now, and the schedule starts again from it.
        scheduleStart = time;
        first = 0;
        count = 1;
    }
    resting = false;
    scheduleNext = first + count;
    WakeChangedSleepers(time);
    const WindowRef self = WindowRef::FromLive(this);
    for (std::int64_t n = first; n < first + count; ++n) {
        const std::uint32_t t = ScheduleTime(n);
        lastTickTime = scheduledTick = t;
        if (suspended) continue;
        TickOnce(t);
        if (!self) return;
        // A tick that closed the window, or changed its rate, ends the batch; the rest of
        // the due ticks follow in the next pass at the new rate.
        if (IsClosing() || std::max(ClampFrameRate(frameRate), 1) != rate) break;
    }
    if (!suspended) {
        Redraw(false);
        lastDrawTime = time;
        drawn = true;
    }
}

void OWindow::TickOnce(std::uint32_t time) {
    // A drawable's tick may add or release drawables, or close this window: walk a copy, skip
    // the departed, and stop once the window itself is gone.
    const WindowRef self = WindowRef::FromLive(this);
    std::vector<GraphRef> snapshot = std::move(tickList);
    snapshot.assign(graphList.begin(), graphList.end());
    snapshot.insert(snapshot.end(), controlList.begin(), controlList.end());
    for (const GraphRef& ref : snapshot) {
        OGraph* g = ref.Get();
        if (!g || g->asleep || !g->window.Is(this)) continue;
        g->Tick(time);
        if (!self) return;
        // Its tick may have released it.
        if (ref.IsLive() && g->sleepsAtRest && g->NextChange(time) == OGraph::kAtRest)
            g->asleep = true;
    }
    tickList = std::move(snapshot);
}

void OWindow::WakeChangedSleepers(std::uint32_t now) {
    // Input and calls between passes change drawables without waking them: whatever has
    // work now ticks from this pass on, as it would have had it never slept.
    auto check = [&](const GraphRef& ref) {
        OGraph* g = ref.Get();
        if (g && g->asleep && g->NextChange(now) != OGraph::kAtRest) g->asleep = false;
    };
    for (const GraphRef& ref : graphList) check(ref);
    for (const GraphRef ref : controlList) check(ref);
}

std::uint32_t OWindow::NextChange(std::uint32_t now) {
    std::uint32_t soonest = kNoPass;
    auto ask = [&](const GraphRef& ref) {
        const OGraph* g = ref.Get();
        if (g && g->window.Is(this)) soonest = std::min(soonest, g->NextChange(now));
    };
    for (const GraphRef& ref : graphList) {
        ask(ref);
        if (soonest == 0) return 0;
    }
    for (const GraphRef ref : controlList) {
        ask(ref);
        if (soonest == 0) return 0;
    }
    return soonest;
}

std::uint32_t OWindow::PlanNextPass(std::uint32_t now) {
    const std::uint32_t change = suspended || IsClosing() ? kNoPass : NextChange(now);
    if (change == kNoPass) {
        resting = true;
        return kNoPass;
    }
    resting = false;
    // The first tick of the schedule at or after the change.
    const std::int32_t rate = std::max(ClampFrameRate(frameRate), 1);
    std::uint32_t tick = 0;
    if (scheduleRunning && scheduledTick == lastTickTime && rate == scheduleRate) {
        const std::int32_t untilTick = std::int32_t(ScheduleTime(scheduleNext) - now);
        tick = untilTick > 0 ? std::uint32_t(untilTick) : 0;
    } else {
        const std::int32_t untilTick =
            std::int32_t(lastTickTime + std::uint32_t((1000 + rate - 1) / rate) - now);
        tick = untilTick > 0 ? std::uint32_t(untilTick) : 0;
    }
    if (const std::uint32_t period = FramePeriod(rate); period != 0 && drawn) {
        const std::int32_t untilFrame = std::int32_t(lastDrawTime + period - now);
        if (untilFrame > 0) tick = std::max(tick, std::uint32_t(untilFrame));
    }
    return std::max(tick, change);
}

void OWindow::AddGraph(OGraph* graph) {
    EngineLockGuard lock;
    // A closing window has released its drawables already and takes no more.
    if (!OGraph::IsLive(graph) || IsClosing()) return;
    if (graph->IsControl()) {
        controlList.push_back(LiveRef<OControl>::FromLive(static_cast<OControl*>(graph)));
        graph->orderNumber = 10000 + static_cast<std::int32_t>(controlList.size());
    } else {
        graphList.push_back(GraphRef::FromLive(graph));
        graph->orderNumber = static_cast<std::int32_t>(graphList.size());
    }
    frameRate = ClampFrameRate(std::max(frameRate, graph->FrameRate()));
    graph->Wake();
    graph->SetWindow(this);
}

void OWindow::RemoveGraph(OGraph* graph) {
    EngineLockGuard lock;
    // Only a live drawable can be told apart from one that merely had its address.
    const GraphRef ref = graph;
    if (!ref) return;
    const WindowRef self = WindowRef::FromLive(this);
    if (!IsClosing()) {
        if (captureGraph.Is(graph)) SetCaptureGraph(nullptr);
        if (!self) return;
        if (focusControl.Is(graph)) SetFocusControl(nullptr);
        if (!self) return;
        auto removeFrom = [&ref, graph](auto& list) {
            auto it = std::find_if(list.begin(), list.end(),
                                   [&ref](const GraphRef& entry) { return entry == ref; });
            if (it == list.end()) return;
            std::size_t pos = static_cast<std::size_t>(it - list.begin());
            list.erase(it);
            if (IsLive(ref) && !graph->IsDying()) graph->SetWindow(nullptr);
            for (std::size_t i = pos; i < list.size(); ++i) {
                if (IsLive(list[i])) list[i]->orderNumber--;
            }
        };
        removeFrom(graphList);
        removeFrom(controlList);
    }
    // Every queued report of the drawable goes, its area repainted without it: a report left
    // behind would name a drawable that may be deleted before the next repaint.
    const std::uint64_t serial = ref.Id().serial;
    auto& pending = pendingNotifications;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->changed.Id().serial == serial) {
            Invalidate(it->rect);
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    HideEntry(serial);
}

void OWindow::Close() {
    bool endsProgram;
    {
        EngineLockGuard lock;
        // Giving up the capture and focus and releasing the controls sends events, whose
        // handlers may close the window again: the close already under way deletes it once.
        if (closeInProgress) return;
        closeInProgress = true;
        RunningWindows().erase(this);
        SetCaptureGraph(nullptr);
        SetFocusControl(nullptr);
        stateFlags |= kClosing;
        Teardown();
        endsProgram = quitWindow;
        delete this;
    }
    if (endsProgram) FrameClock::EndProgram();
}

void OWindow::Teardown() {
    Backend& backend = Current();
    if (OWindow* p = parent.Get()) {
        parent = nullptr;
        p->SetDisabled(false);
    }
    if (osWindow) backend.SetUserData(osWindow, nullptr);
    SetCaptureGraph(nullptr);
    SetFocusControl(nullptr);
    stateFlags |= kClosing;
    Stop();
    displayed.clear();
    displayList.clear();
    displayItems.clear();
    dirty.Clear();
    if (osWindow) backend.DestroyWindow(osWindow);
    logicalSurface.Reset();
    scaledSurface.Reset();
    osWindow = 0;
    title.clear();
}

void OWindow::RequestClose() {
    if (osWindow) Current().PostMessage(osWindow, WM_CLOSE, 0, 0);
}

void OWindow::SetDisabled(bool disable) {
    // A disabled window gives up the mouse, or a control that held it (the button that opened
    // a dialog) would keep every mouse message from the dialog over it.
    if (disable) SetCaptureGraph(nullptr);
    Backend& backend = Current();
    if (osWindow) backend.EnableWindow(osWindow, !disable);
    disabled = disable;
    if (!disable && osWindow) backend.ActivateWindow(osWindow);
    OnDisabledChanged();
    // The clock ticks only enabled windows: one enabled again may have a change to show.
    if (!disable) FrameClock::Wake();
}

void OWindow::SetTitle(const std::string& text) {
    title = text;
    // The back end forwards the caption to the UI thread and never waits: the caller may be
    // the clock thread holding EngineLock while the UI thread waits for it.
    if (osWindow) Current().SetTitle(osWindow, text);
}

void OWindow::SetDragRect(int left, int top, int right, int bottom) {
    dragRect = {left, top, right, bottom};
}

bool OWindow::MoveTo(double x, double y) {
    if (!osWindow) return false;
    return Current().MoveWindow(osWindow, Trunc(x), Trunc(y));
}

void OWindow::CenterOnScreen(int offset) {
    Backend& backend = Current();
    int sw = 0, sh = 0;
    backend.ScreenSize(sw, sh);
    // The size the desktop window has now: a resize just asked for reaches clientWidth only
    // with its WM_SIZE, which a desktop may deliver after this call.
    int width = clientWidth, height = clientHeight;
    if (osWindow) backend.ClientSize(osWindow, width, height);
    MoveTo((sw - width - offset) / 2, (sh - height) / 2);
}

void OWindow::CenterOnParent(int width, int height) {
    Backend& backend = Current();
    const OWindow* over = parent.Get();
    Rect area;
    if (over && over->osWindow) {
        area = backend.WindowRect(over->osWindow);
    } else {
        int sw = 0, sh = 0;
        backend.ScreenSize(sw, sh);
        area = {0, 0, sw, sh};
    }
    MoveTo(area.left + (area.Width() - width) / 2, area.top + (area.Height() - height) / 2);
}

double OWindow::ZoomScale() const {
    // The size the desktop window has: the owner's WM_SIZE of a zoom just asked for may still
    // be on its way.
    int width = clientWidth, height = clientHeight;
    if (osWindow) Current().ClientSize(osWindow, width, height);
    (void)height;
    if (logicalWidth <= 0 || width <= 0) return 1.0;
    return width / logicalWidth;
}

bool OWindow::SetClientSize(int width, int height) {
    if (!osWindow) return false;
    return Current().SetClientSize(osWindow, width, height);
}

void OWindow::ShowRestored(bool restore) {
    if (osWindow) Current().ShowWindow(osWindow, restore ? ShowMode::Restore : ShowMode::Minimize);
}

void OWindow::OnGraphChanged(OGraph* top, OGraph* changed, bool* handled, bool hiding, RectD rect) {
    PostGraphNotify(top, changed, rect, hiding);
    if (handled) *handled = true;
}

void OWindow::OnCommand(OGraph* control, int code) {
    if (OWindow* p = parent.Get()) p->OnCommand(control, code & 0xFFFF);
}

LResult OWindow::HandleMessage(WindowId hwnd, std::uint32_t message, WParam wParam, LParam lParam) {
    Backend& backend = Current();
    auto logicalX = [&](LParam l) { return LogicalX(PointParamX(l)); };
    auto logicalY = [&](LParam l) { return LogicalY(PointParamY(l)); };
    switch (message) {
        case WM_DESTROY:
            SetCaptureGraph(nullptr);
            SetFocusControl(nullptr);
            if (OWindow* p = parent.Get()) p->SetDisabled(false);
            if (IsClosing()) break;
            // The OS window went away without Close (for example a close request that was
            // allowed): the object follows it.
            parent = nullptr;
            backend.SetUserData(hwnd, nullptr);
            Close();
            return 0;
        case WM_CLOSE:
            if (!IsClosing()) {
                bool allow = true;
                QueryClose(allow);
                if (!allow) return 0;
            }
            // Default processing destroys the window, which may delete this object.
            return backend.DefWindowProc(hwnd, message, wParam, lParam);
        case WM_SIZE:
            if (wParam == SIZE_RESTORED) OnSize();
            break;
        case WM_PAINT:
            Redraw(true);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_NCHITTEST:
            if (DragHitTest(PointParamX(lParam), PointParamY(lParam))) return HTCAPTION;
            break;
        case WM_MOUSEMOVE:
            OnMouseMove(logicalX(lParam), logicalY(lParam));
            break;
        case WM_LBUTTONDOWN:
            OnPress(1, logicalX(lParam), logicalY(lParam));
            break;
        case WM_RBUTTONDOWN:
            OnPress(2, logicalX(lParam), logicalY(lParam));
            break;
        case WM_MBUTTONDOWN:
            OnPress(4, logicalX(lParam), logicalY(lParam));
            break;
        case WM_LBUTTONUP:
            OnRelease(1, logicalX(lParam), logicalY(lParam));
            break;
        case WM_RBUTTONUP:
            OnRelease(2, logicalX(lParam), logicalY(lParam));
            break;
        case WM_MBUTTONUP:
            OnRelease(4, logicalX(lParam), logicalY(lParam));
            break;
        case WM_KEYDOWN:
        case WM_KEYUP: {
            int x = 0, y = 0;
            GetMousePos(x, y);
            if (message == WM_KEYDOWN) {
                const bool outer = keyWithControl;
                keyWithControl = (lParam & kKeyWithControl) != 0;
                OnPress(static_cast<int>(wParam), x, y);
                keyWithControl = outer;
            } else {
                OnRelease(static_cast<int>(wParam), x, y);
            }
            break;
        }
        case WM_CHAR:
            // The whole code: cut to its low byte, a character beyond the 8-bit text would
            // arrive as another one (U+0141 as 'A'); the controls refuse what they cannot hold.
            if (wParam <= 0x10FFFF) OnChar(static_cast<int>(wParam));
            break;
        case WM_CAPTURECHANGED:
            OnCaptureLost();
            break;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            break;
        default:
            break;
    }
    return backend.DefWindowProc(hwnd, message, wParam, lParam);
}
