// OWindow's drawing surface: change reports, disjoint invalidation, repaint and present.
#include <algorithm>
#include <cmath>

#include "engine/engine_lock.h"
#include "engine/window.h"
#include "graphics/graph.h"
#include "graphics/text.h"

using namespace platform;

bool OWindow::IsZoomed() const {
    return (clientWidth != static_cast<int>(logicalWidth) ||
            clientHeight != static_cast<int>(logicalHeight)) &&
           scaledSurface.Valid();
}

IntRect OWindow::ToSurfaceRect(const IntRect& r) const {
    if (!IsZoomed()) return r;
    return {Nearest(r.left * scaleX), Nearest(r.top * scaleY), Nearest(r.right * scaleX),
            Nearest(r.bottom * scaleY)};
}

RectD OWindow::ClampRect(RectD r) const {
    if (!(r.left >= 0)) r.left = 0;  // also catches not-a-number
    if (!(r.top >= 0)) r.top = 0;
    if (!(r.right <= logicalWidth)) r.right = logicalWidth;  // not-a-number reaches the edge
    if (!(r.bottom <= logicalHeight)) r.bottom = logicalHeight;
    return r;
}

void OWindow::PostGraphNotify(OGraph* top, OGraph* changed, RectD rect, bool hiding) {
    IntRect r = ToIntRect(rect);
    if (IsEmpty(r)) return;
    OGraphNotify n;
    // Both are reporting right now, so both are live.
    n.top = GraphRef::FromLive(top);
    n.order = top ? static_cast<std::uint32_t>(top->orderNumber) : 0;
    n.changed = GraphRef::FromLive(changed);
    n.rect = ToRectD(r);
    n.depth = changed ? changed->windowPos.z : 0;
    n.hiding = hiding;
    pendingNotifications.push_back(n);
}

void OWindow::Invalidate(const RectD& rect) {
    dirty.Invalidate(ToIntRect(rect));
}

void OWindow::ClearRect(IntRect rect) {
    CurrentSurface().Fill(ToSurfaceRect(rect));
}

void OWindow::ShowEntry(const OGraphNotify& n) {
    // A report may outlive its drawable (released later in the same frame); never keep one.
    if (!IsLive(n.changed)) return;
    auto [it, inserted] = displayed.try_emplace(n.changed.Id().serial, n);
    if (inserted) {
        displayList.insert(&it->second);
        displayChanged = true;
    }
}

void OWindow::HideEntry(std::uint64_t changedSerial) {
    auto it = displayed.find(changedSerial);
    if (it == displayed.end()) return;
    Invalidate(it->second.rect);
    displayList.erase(&it->second);
    displayed.erase(it);
    displayChanged = true;
}

std::vector<OGraph*> OWindow::DisplayOrder() const {
    std::vector<OGraph*> order;
    order.reserve(displayList.size());
    for (const OGraphNotify* n : displayList) order.push_back(n->changed.Address());
    return order;
}

void OWindow::Redraw(bool full) {
    EngineLockGuard lock;
    if (IsClosing()) return;
    if (full) Invalidate({0, 0, logicalWidth, logicalHeight});

    // Several reports of one drawable within a frame collapse to at most two: the area it
    // left and the area it shows now.
    coalesced.clear();
    lastIndex.clear();
    const auto& pending = pendingNotifications;
    for (std::size_t i = 0; i < pending.size(); ++i) lastIndex[pending[i].changed.Id().serial] = i;
    for (const OGraphNotify& first : pending) {
        auto it = lastIndex.find(first.changed.Id().serial);
        if (it == lastIndex.end()) continue;  // handled at its first report
        const OGraphNotify& last = pending[it->second];
        lastIndex.erase(it);
        if (first.rect == last.rect && first.hiding == last.hiding) {
            coalesced.push_back(first);
        } else if (first.hiding && !last.hiding) {
            coalesced.push_back(first);
            coalesced.push_back(last);
        } else if (first.hiding && last.hiding) {
            coalesced.push_back(first);
        } else if (!first.hiding && !last.hiding) {
            coalesced.push_back(last);
        } else if (displayed.count(first.changed.Id().serial) != 0) {
            // Changed and then hidden, but drawn in an earlier frame: it must leave the screen.
            coalesced.push_back(last);
        }
        // Shown and hidden again before it was ever drawn: nothing to do.
    }
    pendingNotifications.clear();
    if (coalesced.empty() && dirty.Empty()) return;

    for (const OGraphNotify& n : coalesced) {
        if (n.hiding) {
            HideEntry(n.changed.Id().serial);  // repaints the area it was drawn in, too
        } else {
            ShowEntry(n);
        }
        Invalidate(n.rect);
    }

    if (displayChanged) {
        displayItems.clear();
        for (const OGraphNotify* n : displayList)
            displayItems.push_back({ToIntRect(n->rect), &n->changed});
        displayChanged = false;
    }
    for (const IntRect& d : dirty.Rects()) {
        ClearRect(d);
        for (const DisplayItem& item : displayItems) {
            const IntRect& a = item.rect;
            if (d.top < a.bottom && d.right > a.left && d.bottom > a.top && d.left < a.right) {
                // A drawable nested in another can be deleted while its entry stays.
                OGraph* g = item.graph->Get();
                if (!g) continue;
                RectD clip = ToRectD(d);
                g->Draw(clip);
            }
        }
        // Each drawable draws inside the clip it is given and the rectangles do not overlap,
        // so a rectangle is finished here: it goes on while its pixels are still in the cache
        // (at a large zoom a frame's rectangles together outgrow it).
        Present(d);
    }
    if (osWindow && !dirty.Empty()) Current().PresentEnd(osWindow);
    dirty.Clear();
    coalesced.clear();
}

void OWindow::Present(const IntRect& r) {
    if (!osWindow) return;
    const Surface& s = IsZoomed() ? scaledSurface : logicalSurface;
    Current().Present(osWindow, s.View(), ToSurfaceRect(r));
}

void OWindow::OnSize() {
    if (FitSurfaces()) {
        // Text is set at the size it is shown: it measures again, and flowing text wraps anew.
        for (const GraphRef& ref : std::vector<GraphRef>(graphList))
            if (OGraph* g = ref.Get()) g->ZoomChanged();
        OLongText::ReflowIn(this);
    }
    Redraw(true);
}

bool OWindow::FitSurfaces() {
    Backend& backend = Current();
    int w = 0, h = 0;
    backend.ClientSize(osWindow, w, h);
    Rect outer = backend.WindowRect(osWindow);
    outerWidth = outer.Width();
    outerHeight = outer.Height();
    const double oldX = scaleX, oldY = scaleY;
    const bool wasZoomed = IsZoomed();
    scaleX = logicalWidth > 0 ? w / logicalWidth : 1.0;
    scaleY = logicalHeight > 0 ? h / logicalHeight : 1.0;
    if (w != scaledSurface.width || h != scaledSurface.height) {
        clientWidth = w;
        clientHeight = h;
        // When the new surface cannot be made, the window stays on its logical surface.
        if (!scaledSurface.Create(w, h, backgroundPixel)) scaledSurface.Reset();
    }
    return oldX != scaleX || oldY != scaleY || wasZoomed != IsZoomed();
}
