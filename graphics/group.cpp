// OGroup: children drawn in list order, ticked together at the group's rate.
#include "graphics/group.h"

#include <algorithm>

#include "engine/frame_rate.h"
#include "graphics/graph_helpers.h"

// Returns early when the window is unchanged. Otherwise it iterates a copy of the frame list, so a
// child that joins or leaves the frames during its own SetWindow cannot disturb the loop; released
// children give a null Get and are skipped.
void OGroup::SetWindow(OWindow* newWindow) {
    if (newWindow == window) return;
    OGraph::SetWindow(newWindow);
    for (const GraphRef& child : std::vector<GraphRef>(frames)) {
        if (OGraph* c = child.Get()) c->SetWindow(newWindow);
    }
}

// Iterates a copy of the frame list so a child that changes the list during its call cannot
// disturb the loop.
void OGroup::ZoomChanged() {
    for (const GraphRef& child : std::vector<GraphRef>(frames)) {
        if (OGraph* c = child.Get()) c->ZoomChanged();
    }
}

// Children are cloned from the shared root's frames, not from this group's. If the root is not an
// OGroup, the copy is returned with no children and its default rate. Departed children, and
// children whose Clone returns null, are left out.
OGraph* OGroup::Clone() {
    auto* copy = new OGroup;
    copy->ShareFrom(this);
    auto* root = dynamic_cast<OGroup*>(copy->sharedRoot.Get());
    if (!root) return copy;
    copy->framesPerSecond = root->framesPerSecond;
    for (const GraphRef& child : root->frames) {
        if (!IsLive(child)) continue;
        if (OGraph* c = child->Clone()) copy->AddFrame(c);
    }
    return copy;
}

// clipTime is set on every call, but the children tick only when the group's rate says a step is
// due. lastAdvanceTime moves only after the whole list has ticked. If a child releases the group,
// the loop returns at once and no member is touched.
void OGroup::Tick(std::uint32_t now) {
    clipTime = now;
    if (frames.empty()) return;
    if (TickDue(now, lastAdvanceTime, framesPerSecond)) {
        // A child may release itself (and leave the list) while it ticks, or release the
        // group; a new drawable may then take the group's address.
        const GraphRef self = GraphRef::FromLive(this);
        for (const GraphRef& child : std::vector<GraphRef>(frames)) {
            if (OGraph* c = child.Get()) c->Tick(now);
            if (!self) return;
        }
        lastAdvanceTime = now;
    }
    OGraph::Tick(now);
}

std::uint32_t OGroup::NextChange(std::uint32_t now) const {
    if (frames.empty()) return kAtRest;
    std::uint32_t soonest = OGraph::NextChange(now);
    // From here the base answer is above 0 and the group has a rate, so the children's own answers
    // can bring the change forward.
    if (soonest == 0 || framesPerSecond <= 0) return soonest;
    // The children tick only when the group advances.
    std::uint32_t children = kAtRest;
    for (const GraphRef& ref : frames) {
        if (const OGraph* c = ref.Get()) children = std::min(children, c->NextChange(now));
    }
    if (children == kAtRest) return soonest;
    // A child cannot change before the group's next step. For example, a child answering 0 with
    // the next step due in 30 ms gives 30, and the smaller of that and the base answer wins.
    return std::min(soonest, std::max(children, TimeUntilDue(now, lastAdvanceTime, framesPerSecond)));
}

void OGroup::Draw(RectD& rect) {
    if (!window || frames.empty() || HiddenByAncestor(*this)) return;
    OGraph::Draw(rect);
    for (const GraphRef& ref : frames) {
        OGraph* child = ref.Get();
        if (!child || !child->visible) continue;
        // Each child gets its own copy because Draw clips its rectangle in place; sharing one
        // would let one child's clip shrink the area left for the next.
        RectD own = rect;
        child->Draw(own);
    }
}

void OGroup::SetVisible(bool show) {
    if (show == visible) return;
    // When showing, visible turns true before the redraw requests; when hiding, it stays true
    // until all requests are made. Each already visible child announces its rectangle with hiding
    // equal to !show.
    if (show) visible = true;
    for (const GraphRef& ref : std::vector<GraphRef>(frames)) {
        OGraph* child = ref.Get();
        if (!child || !child->visible) continue;
        bool handled = false;
        RequestRedraw(child, &handled, !show, child->OwnRect());
    }
    visible = show;
}

void OGroup::AddFrame(OGraph* child) {
    // A pointer with no live drawable behind it is ignored.
    if (IsLive(child)) AppendFrame(child);
}
