// OGroup: children drawn in list order, ticked together at the group's rate.
#include "graphics/group.h"

#include <algorithm>

void OGroup::SetWindow(OWindow* newWindow) {
    if (newWindow == window) return;
    OGraph::SetWindow(newWindow);
    for (const GraphRef& child : std::vector<GraphRef>(frames)) {
        if (OGraph* c = child.Get()) c->SetWindow(newWindow);
    }
}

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

void OGroup::Tick(std::uint32_t now) {
    clipTime = now;
    if (frames.empty()) return;
    if ((now - lastAdvanceTime) * std::uint32_t(framesPerSecond) >= 1000u) {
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

void OGroup::Draw(RectD& rect) {
    if (!window || frames.empty() || HiddenByAncestor()) return;
    OGraph::Draw(rect);
    for (const GraphRef& ref : frames) {
        OGraph* child = ref.Get();
        if (!child || !child->visible) continue;
        RectD own = rect;
        child->Draw(own);
    }
}

void OGroup::SetVisible(bool show) {
    if (show == visible) return;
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
    if (!IsLive(child)) return;
    size.x = std::max(size.x, child->relativePos.x + child->size.x);
    size.y = std::max(size.y, child->relativePos.y + child->size.y);
    size.z = std::max(size.z, child->relativePos.z + child->size.z);
    frames.push_back(GraphRef::FromLive(child));
    if (auto* clip = dynamic_cast<OClip*>(child)) {
        framesPerSecond = std::max(framesPerSecond, clip->framesPerSecond);
    }
    child->SetParent(this);
    if (OWindow* w = window.Get()) child->SetWindow(w);
    // Counted from the list: a child that releases itself on arrival has already left it.
    frameCount = std::int32_t(frames.size());
}
