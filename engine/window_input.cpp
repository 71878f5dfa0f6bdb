// OWindow's input: positions on zoomed windows, capture and focus, routing to controls,
// and dragging the window by its drag rectangle.
#include <algorithm>
#include <cmath>

#include "controls/control.h"
#include "engine/engine_lock.h"
#include "engine/window.h"
#include "graphics/graph.h"

using namespace platform;

namespace {

bool IsMouseButton(int code) {
    return code == OControl::kLeftButton || code == OControl::kRightButton ||
           code == OControl::kMiddleButton;
}

// A window position relative to a drawable, truncated as the controls expect it.
int RelativeX(const OGraph* g, int x) {
    return Trunc(x - g->windowPos.x);
}
int RelativeY(const OGraph* g, int y) {
    return Trunc(y - g->windowPos.y);
}

}  // namespace

namespace {

// The logical pixel that a zoomed window shows at client pixel `p`. The surface puts logical
// pixel L from client pixel Nearest(L × client / logical) on, so `p` shows the last L that
// starts at or before it: floor((p + ½) × logical / client). Computed on whole numbers, the
// quotient is never closer to the next integer than 1 / (2 × client), so the floor is exact.
int ShownPixel(int p, double logical, int client) {
    if (client <= 0) return 0;
    return Trunc(std::floor((2.0 * p + 1.0) * logical / (2.0 * client)));
}

}  // namespace

int OWindow::LogicalX(int clientX) const {
    return ShownPixel(clientX, logicalWidth, clientWidth);
}

int OWindow::LogicalY(int clientY) const {
    return ShownPixel(clientY, logicalHeight, clientHeight);
}

void OWindow::GetMousePos(int& x, int& y) {
    Backend& backend = Current();
    int sx = 0, sy = 0;
    backend.CursorPos(sx, sy);
    Rect r = osWindow ? backend.WindowRect(osWindow) : Rect{};
    x = LogicalX(sx - r.left);
    y = LogicalY(sy - r.top);
}

void OWindow::SetCaptureGraph(OGraph* graph) {
    if (graph ? captureGraph.Is(graph) : captureGraph.Address() == nullptr) return;
    // The controls' handlers below may release `graph` or close this window.
    const WindowRef self = WindowRef::FromLive(this);
    const GraphRef next = graph;
    if (OControl* previous = AsControl(captureGraph)) {
        previous->OnCaptureChanged(graph);
        if (!self) return;
    }
    captureGraph = next.Get();
    Backend& backend = Current();
    if (captureGraph) {
        if (osWindow) backend.SetCapture(osWindow);
    } else if (osWindow && backend.GetCapture() == osWindow) {
        backend.ReleaseCapture();
    }
    if (OControl* holder = AsControl(captureGraph)) holder->OnCaptureChanged(graph);
}

void OWindow::SetFocusControl(OControl* control) {
    if (control && !control->focusable) return;
    if (control ? focusControl.Is(control) : focusControl.Address() == nullptr) return;
    const WindowRef self = WindowRef::FromLive(this);
    const LiveRef<OControl> next = control;
    if (OControl* previous = focusControl.Get()) {
        previous->OnFocusChanged(control);
        if (!self) return;
    }
    focusControl = next.Get();
    if (OControl* holder = focusControl.Get()) holder->OnFocusChanged(control);
}

void OWindow::FocusNextControl() {
    std::size_t i = 0;
    if (const OControl* focus = focusControl.Get()) {
        // The focus may sit on a control inside another (a check box's state): count from the
        // control the window lists.
        const OGraph* top = focus;
        while (const OGraph* up = top->parent.Get()) top = up;
        auto it = std::find_if(controlList.begin(), controlList.end(),
                               [top](const LiveRef<OControl>& c) { return c.Is(top); });
        if (it != controlList.end()) i = static_cast<std::size_t>(it - controlList.begin()) + 1;
    }
    for (; i < controlList.size(); ++i) {
        OControl* c = controlList[i].Get();
        if (c && c->focusable) {
            SetFocusControl(c);
            return;
        }
    }
    SetFocusControl(nullptr);
}

void OWindow::OnCaptureLost() {
    SetCaptureGraph(nullptr);
}

void OWindow::OnMouseMove(int x, int y) {
    const WindowRef self = WindowRef::FromLive(this);
    if (captureGraph) {
        if (OControl* holder = AsControl(captureGraph)) {
            holder->OnMouseMove(RelativeX(holder, x), RelativeY(holder, y));
        }
        // A holder that let go on this move was left for whatever lies under the pointer now,
        // perhaps another control: that one must hear the same move, or a press before the
        // next move (a window shrunk under a still pointer, a quick hand) reaches no one.
        if (!self || captureGraph) return;
    }
    // Overlapping controls all hear the move until one of them takes the capture; a handler
    // may change the list or close the window, so walk a copy and watch the window.
    const std::vector<LiveRef<OControl>> controls(controlList);
    for (const LiveRef<OControl>& ref : controls) {
        OControl* c = ref.Get();
        if (!c || !c->window.Is(this)) continue;
        const int rx = RelativeX(c, x), ry = RelativeY(c, y);
        if (c->HitTest(rx, ry)) c->OnMouseMove(rx, ry);
        if (!self || captureGraph) return;
    }
}

void OWindow::OnPress(int code, int x, int y) {
    Backend& backend = Current();
    const bool control = backend.IsKeyDown(VK_CONTROL);
    // The clipboard shortcuts go to the capture holder first, else to the focus control.
    auto target = [this]() -> OControl* {
        if (captureGraph) return AsControl(captureGraph);
        return focusControl.Get();
    };
    if ((backend.IsKeyDown(VK_SHIFT) && backend.IsKeyDown(VK_INSERT)) || (control && code == 'V')) {
        if (OControl* t = target()) t->OnPaste();
        return;
    }
    if (control && (backend.IsKeyDown(VK_INSERT) || code == 'C')) {
        if (OControl* t = target()) t->OnCopy();
        return;
    }
    if (control && code == 'X') {
        if (OControl* t = target()) t->OnCut();
        return;
    }
    const bool mouse = IsMouseButton(code);
    if (captureGraph && mouse) {
        if (OControl* holder = AsControl(captureGraph)) {
            holder->OnPress(code, RelativeX(holder, x), RelativeY(holder, y));
        }
        return;
    }
    if (OControl* focus = focusControl.Get(); focus && !mouse) {
        focus->OnPress(code, RelativeX(focus, x), RelativeY(focus, y));
        return;
    }
    if (code == VK_TAB && !focusControl) FocusNextControl();
}

void OWindow::OnRelease(int code, int x, int y) {
    OControl* target = IsMouseButton(code) ? AsControl(captureGraph) : focusControl.Get();
    if (target) target->OnRelease(code, RelativeX(target, x), RelativeY(target, y));
}

void OWindow::OnChar(int ch) {
    if (OControl* focus = focusControl.Get()) focus->OnChar(ch);
}

bool OWindow::DragHitTest(int screenX, int screenY) {
    if (!osWindow || clientWidth <= 0 || clientHeight <= 0) return false;
    Rect r = Current().WindowRect(osWindow);
    const int x = LogicalX(screenX - r.left);
    const int y = LogicalY(screenY - r.top);
    if (!(dragRect.left <= x && x < dragRect.right && dragRect.top <= y && y < dragRect.bottom))
        return false;
    // A press on a control belongs to the control, not to the drag.
    for (const LiveRef<OControl>& ref : controlList) {
        const OControl* c = ref.Get();
        if (c && c->HitTest(RelativeX(c, x), RelativeY(c, y))) return false;
    }
    return true;
}
