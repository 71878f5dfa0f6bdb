// OGraph: positions, layout, redraw requests, sharing and release of drawables.
#include "graphics/graph.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/window.h"

namespace {
// Every drawable that exists, by address; stored references carry an identity as well
// (live_slots), which a new drawable at a reused address does not share.
std::unordered_set<const OGraph*>& LiveGraphs() {
    // A function-local static, so the set exists before any drawable made during static
    // initialisation registers itself.
    static std::unordered_set<const OGraph*> live;
    return live;
}

// Velocity components at or below this size count as standing still.
constexpr double kStill = 0.000001;

// Intersects `r` with `with` on rounded edges and stores whole numbers back.
void IntersectRounded(RectD& r, const RectD& with) {
    // Edges are rounded with Nearest before intersecting, so the result holds whole numbers.
    r.left = std::max(Nearest(r.left), Nearest(with.left));
    r.top = std::max(Nearest(r.top), Nearest(with.top));
    r.right = std::min(Nearest(r.right), Nearest(with.right));
    r.bottom = std::min(Nearest(r.bottom), Nearest(with.bottom));
}
}  // namespace

// Each drawable registers its address and takes an identity slot. The destructor gives both back,
// which lets a stored reference tell a new drawable at a reused address from the old one.
OGraph::OGraph() : liveId(live_slots::graphs.Take()) {
    LiveGraphs().insert(this);
}

OGraph::~OGraph() {
    LiveGraphs().erase(this);
    live_slots::graphs.GiveBack(liveId);
}

LiveId LiveIdOf(const OGraph* p) {
    // Gives an empty LiveId for null or dead pointers.
    return OGraph::IsLive(p) ? p->Id() : LiveId{};
}

bool OGraph::IsLive(const OGraph* p) {
    return p != nullptr && LiveGraphs().count(p) != 0;
}

std::size_t OGraph::LiveCount() {
    return LiveGraphs().size();
}

RectD OGraph::OwnRect() const {
    return {windowPos.x, windowPos.y, windowPos.x + size.x, windowPos.y + size.y};
}

void OGraph::RequestOwnRedraw(bool hiding) {
    bool handled = false;
    RequestRedraw(this, &handled, hiding, OwnRect());
}

// Returns early when the parent is unchanged; two nulls compare by address. A dead newParent
// counts as none. The window position is the relative position plus the parent's window position:
// (5, 5) under a parent at (100, 40) gives (105, 45). Layout may then realign it.
void OGraph::SetParent(OGraph* newParent) {
    if (newParent ? parent.Is(newParent) : parent.Address() == nullptr) return;
    OGraph* old = parent.Get();
    // Clear the link first so that the old parent's RemoveFrame does not come back here.
    parent = nullptr;
    if (old && !old->IsDying()) old->RemoveFrame(this);
    parent = IsLive(newParent) ? newParent : nullptr;
    windowPos = relativePos;
    if (const OGraph* p = parent.Get()) {
        windowPos.x += p->windowPos.x;
        windowPos.y += p->windowPos.y;
        windowPos.z += p->windowPos.z;
    }
    Layout();
}

void OGraph::SetWindow(OWindow* newWindow) {
    // The old window lets go of this drawable unless it is the same window or is closing.
    if (OWindow* old = window.Get(); old && old != newWindow && !old->IsClosing()) {
        old->RemoveGraph(this);
    }
    window = newWindow;
    windowPos = relativePos;
    // The window position is rebuilt by summing relative positions up the parent chain.
    for (const OGraph* p = parent.Get(); p; p = p->parent.Get()) {
        windowPos.x += p->relativePos.x;
        windowPos.y += p->relativePos.y;
        windowPos.z += p->relativePos.z;
    }
    if (window) {
        Layout();
        if (visible) RequestOwnRedraw(false);
    }
}

void OGraph::MoveBy(double dx, double dy, double dz) {
    SetPosition(relativePos.x + dx, relativePos.y + dy, relativePos.z + dz);
}

// Shifts the window position by the change in relative position, so the parent's offset is kept.
bool OGraph::SetPosition(double x, double y, double z) {
    windowPos.x += x - relativePos.x;
    windowPos.y += y - relativePos.y;
    windowPos.z += z - relativePos.z;
    relativePos = {x, y, z};
    Layout();
    return true;
}

bool OGraph::SetSize(double width, double height, double depth) {
    size = {width, height, depth};
    Layout();
    return true;
}

// The deltas are not used; the window position is recomputed from the parent's current one.
// Without a parent, nothing changes.
bool OGraph::ParentMoved(double, double, double) {
    if (const OGraph* p = parent.Get()) {
        windowPos.x = p->windowPos.x + relativePos.x;
        windowPos.y = p->windowPos.y + relativePos.y;
        windowPos.z = p->windowPos.z + relativePos.z;
    }
    return true;
}

bool OGraph::LoadFile(const std::string&) {
    return false;
}

bool OGraph::Load(std::istream&, std::uint32_t) {
    return false;
}

// Moves by one velocity step per tick, whatever time has passed.
void OGraph::Tick(std::uint32_t now) {
    if (std::fabs(velocity.x) > kStill || std::fabs(velocity.y) > kStill ||
        std::fabs(velocity.z) > kStill) {
        MoveBy(velocity.x, velocity.y, velocity.z);
    }
    lastTickTime = now;
}

std::uint32_t OGraph::NextChange(std::uint32_t) const {
    const bool moving = std::fabs(velocity.x) > kStill || std::fabs(velocity.y) > kStill ||
                        std::fabs(velocity.z) > kStill;
    return moving ? 0 : kAtRest;
}

void OGraph::Draw(RectD& rect) {
    IntersectRounded(rect, OwnRect());
}

// Layout does nothing without alignment flags, while a layout is already running (SetPosition
// calls back into Layout), or while dying. The container is the parent's size, else the window's
// logical size. Left or top alone places at 0, right or bottom at the far edge, and both centre:
// width 640 and size 100 give 270. Without a container, only left and top apply.
void OGraph::Layout() {
    if (alignmentFlags == 0 || (state & (kLayoutInProgress | kDying)) != 0) return;
    state |= kLayoutInProgress;
    double x = relativePos.x, y = relativePos.y;
    bool haveContainer = true;
    double w = 0, h = 0;
    if (const OGraph* p = parent.Get()) {
        w = p->size.x;
        h = p->size.y;
    } else if (const OWindow* win = window.Get()) {
        w = win->logicalWidth;
        h = win->logicalHeight;
    } else {
        haveContainer = false;
    }
    if (alignmentFlags & kAlignLeft) x = 0;
    if (haveContainer) {
        if (alignmentFlags & kAlignRight) x = w - size.x;
        if ((alignmentFlags & (kAlignLeft | kAlignRight)) == (kAlignLeft | kAlignRight)) {
            x = (w - size.x) * 0.5;
        }
    }
    if (alignmentFlags & kAlignTop) y = 0;
    if (haveContainer) {
        if (alignmentFlags & kAlignBottom) y = h - size.y;
        if ((alignmentFlags & (kAlignTop | kAlignBottom)) == (kAlignTop | kAlignBottom)) {
            y = (h - size.y) * 0.5;
        }
    }
    if (x != relativePos.x || y != relativePos.y) SetPosition(x, y, relativePos.z);
    state &= ~kLayoutInProgress;
}

// The area is narrowed to this drawable, each ancestor and the window. An empty result stops the
// request. Otherwise it goes to the parent, so a clip can intercept it, or to the window. With
// neither, it is only marked handled.
void OGraph::RequestRedraw(OGraph* originator, bool* handled, bool hiding, RectD rect) {
    if (!originator) return;
    IntersectRounded(rect, OwnRect());
    OGraph* up = parent.Get();
    for (const OGraph* p = up; p; p = p->parent.Get()) IntersectRounded(rect, p->OwnRect());
    OWindow* win = window.Get();
    if (win) rect = win->ClampRect(rect);
    if (rect.Empty()) return;
    if (up) {
        up->RequestRedraw(originator, handled, hiding, rect);
    } else if (win) {
        win->OnGraphChanged(this, originator, handled, hiding, rect);
    } else if (handled) {
        *handled = true;
    }
}

void OGraph::Release(OGraph* g) {
    if (!IsLive(g)) return;
    // Only unkept, unshared drawables are deleted. kDying is set first, so Layout and callbacks
    // skip it. It is hidden while still attached, so its area is repainted, then detached, cleared
    // (a clip releases its frames), and removed from its window. Its share on the root is then
    // dropped and the root released, which deletes the root when nothing else holds it.
    if (!g->keepFlag && g->shareCount < 1) {
        g->state |= kDying;
        g->SetVisible(false);
        if (OGraph* p = g->parent.Get(); p && !p->IsDying()) p->RemoveFrame(g);
        g->Clear();
        if (g->window) g->SetWindow(nullptr);
        if (OGraph* root = g->sharedRoot.Get()) {
            root->shareCount--;
            g->sharedRoot = nullptr;
            Release(root);
        }
        delete g;
    } else if (const OGraph* p = g->parent.Get(); p && p->IsDying()) {
        g->SetVisible(false);
        g->parent = nullptr;
    }
}

// Clears first, then refuses a null source or a drawable that others already share from. A clone
// of a clone links to the original root. Position, size, visibility and transparency come from the
// root, while commands and alignment come from `src`.
bool OGraph::ShareFrom(OGraph* src) {
    Clear();
    if (!src || shareCount > 0) return false;
    OGraph* root = src->sharedRoot.Get();
    if (!root) root = src;
    sharedRoot = root;
    root->shareCount++;
    SetPosition(root->relativePos.x, root->relativePos.y, root->relativePos.z);
    SetSize(root->size.x, root->size.y, root->size.z);
    SetVisible(root->visible);
    transparency = root->transparency;
    commandList = src->commandList;
    alignmentFlags = src->alignmentFlags;
    return true;
}
