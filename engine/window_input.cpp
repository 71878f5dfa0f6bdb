// OWindow's input: positions on zoomed windows, capture and focus, routing to controls,
// and dragging the window by its drag rectangle.
#include "engine/engine_lock.h"
#include "engine/window.h"
#include "graphics/graph.h"

using namespace platform;

void OWindow::GetMousePos(int& x, int& y) {
    Backend& backend = Current();
    int sx = 0, sy = 0;
    backend.CursorPos(sx, sy);
    Rect r = osWindow ? backend.WindowRect(osWindow) : Rect{};
    double cx = sx - r.left, cy = sy - r.top;
    x = clientWidth > 0 ? Trunc(cx * logicalWidth / clientWidth) : 0;
    y = clientHeight > 0 ? Trunc(cy * logicalHeight / clientHeight) : 0;
}

void OWindow::SetCaptureGraph(OGraph* graph) {
    if (graph == captureGraph) return;
    captureGraph = graph;
    Backend& backend = Current();
    if (graph) {
        if (osWindow) backend.SetCapture(osWindow);
    } else if (osWindow && backend.GetCapture() == osWindow) {
        backend.ReleaseCapture();
    }
}

void OWindow::SetFocusControl(OGraph* control) {
    if (control == focusControl) return;
    focusControl = control;
}

void OWindow::OnCaptureLost() {
    SetCaptureGraph(nullptr);
}
void OWindow::OnMouseMove(int, int) {}
void OWindow::OnPress(int, int, int) {}
void OWindow::OnRelease(int, int, int) {}
void OWindow::OnChar(int) {}

bool OWindow::DragHitTest(int screenX, int screenY) {
    if (!osWindow || clientWidth <= 0 || clientHeight <= 0) return false;
    Rect r = Current().WindowRect(osWindow);
    int x = Trunc(logicalWidth / clientWidth * (screenX - r.left));
    int y = Trunc(logicalHeight / clientHeight * (screenY - r.top));
    return dragRect.left <= x && x < dragRect.right && dragRect.top <= y && y < dragRect.bottom;
}
