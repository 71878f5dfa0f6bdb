// The drawable model: release and sharing, layout, redraw clipping, velocity and parents.
#include "graphics/clip.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/same_storage.h"

namespace {

// A drawable with content that clones share, as pictures and clips do.
class SharedBox : public TestBox {
public:
    OGraph* Clone() override {
        auto* c = new SharedBox();
        c->ShareFrom(this);
        return c;
    }
    void Clear() override {
        // A clone gives up its share when its content goes.
        if (IsLive(sharedRoot)) {
            sharedRoot->shareCount--;
            OGraph* root = sharedRoot.Get();
            sharedRoot = nullptr;
            if (IsDying()) Release(root);
        }
    }
};

using GraphTest = EngineTest;

TEST_F(GraphTest, ReleasingAClonesOfAKeptTemplateKeepsTheTemplate) {
    auto* tmpl = new SharedBox();
    tmpl->SetKeep(true);
    OGraph* clone = tmpl->Clone();
    EXPECT_EQ(tmpl->shareCount, 1);
    EXPECT_EQ(clone->sharedRoot, tmpl);
    OGraph::Release(clone);
    EXPECT_FALSE(OGraph::IsLive(clone));
    EXPECT_TRUE(OGraph::IsLive(tmpl));
    EXPECT_EQ(tmpl->shareCount, 0);
    tmpl->SetKeep(false);
    OGraph::Release(tmpl);
    EXPECT_FALSE(OGraph::IsLive(tmpl));
}

TEST_F(GraphTest, TheLastCloneOfANonKeptTemplateTakesTheTemplateWithIt) {
    auto* tmpl = new SharedBox();
    OGraph* a = tmpl->Clone();
    OGraph* b = a->Clone();  // clones of clones share the same root
    EXPECT_EQ(b->sharedRoot, tmpl);
    EXPECT_EQ(tmpl->shareCount, 2);
    OGraph::Release(tmpl);  // still shared: survives
    EXPECT_TRUE(OGraph::IsLive(tmpl));
    OGraph::Release(a);
    EXPECT_TRUE(OGraph::IsLive(tmpl));
    OGraph::Release(b);
    EXPECT_FALSE(OGraph::IsLive(tmpl));
}

TEST_F(GraphTest, ShareFromCopiesPlacementFromTheRootAndCommandsFromTheSource) {
    auto* tmpl = new SharedBox();
    tmpl->SetPosition(3, 4, 5);
    tmpl->SetSize(30, 40, 0);
    tmpl->transparency = 120;
    auto* mid = static_cast<SharedBox*>(tmpl->Clone());
    mid->commandList = {1, 2};
    mid->alignmentFlags = 4;
    auto* c = new SharedBox();
    ASSERT_TRUE(c->ShareFrom(mid));
    EXPECT_EQ(c->relativePos, (Vec3{3, 4, 5}));
    EXPECT_EQ(c->size, (Vec3{30, 40, 0}));
    EXPECT_EQ(c->transparency, 120);
    EXPECT_EQ(c->commandList, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(c->alignmentFlags, 4);
    // A drawable that others share cannot become a clone.
    EXPECT_FALSE(tmpl->ShareFrom(c));
    EXPECT_FALSE(c->ShareFrom(nullptr));
    for (OGraph* g :
         {static_cast<OGraph*>(c), static_cast<OGraph*>(mid), static_cast<OGraph*>(tmpl)}) {
        OGraph::Release(g);
    }
    EXPECT_FALSE(OGraph::IsLive(tmpl));
}

TEST_F(GraphTest, AlignmentPlacesADrawableInItsContainer) {
    struct Case {
        std::uint8_t flags;
        Vec3 expected;
    };
    const Case cases[] = {
        {1, {0, 7, 0}},  {2, {60, 7, 0}},  {3, {30, 7, 0}},   {4, {5, 0, 0}},
        {8, {5, 30, 0}}, {12, {5, 15, 0}}, {15, {30, 15, 0}},
    };
    for (const Case& c : cases) {
        auto* parent = new OGraph();
        parent->SetSize(100, 50, 0);
        auto* child = new OGraph();
        child->SetSize(40, 20, 0);
        child->SetPosition(5, 7, 0);
        child->alignmentFlags = c.flags;
        child->SetParent(parent);
        EXPECT_EQ(child->relativePos, c.expected) << int(c.flags);
        child->SetPosition(5, 7, 0);  // alignment wins again
        EXPECT_EQ(child->relativePos, c.expected) << int(c.flags);
        OGraph::Release(child);
        OGraph::Release(parent);
    }
}

TEST_F(GraphTest, AlignmentWithoutAContainerOnlyAppliesLeftAndTop) {
    auto* g = new OGraph();
    g->SetSize(40, 20, 0);
    g->SetPosition(5, 7, 0);
    g->alignmentFlags = 15;
    g->Layout();
    EXPECT_EQ(g->relativePos, (Vec3{0, 0, 0}));
    OGraph::Release(g);
}

TEST_F(GraphTest, WindowPositionFollowsTheParent) {
    auto* parent = new OGraph();
    parent->SetPosition(100, 200, 1);
    auto* child = new OGraph();
    child->SetPosition(10, 20, 2);
    child->SetParent(parent);
    EXPECT_EQ(child->windowPos, (Vec3{110, 220, 3}));
    parent->SetPosition(50, 50, 0);
    child->ParentMoved(-50, -150, -1);
    EXPECT_EQ(child->windowPos, (Vec3{60, 70, 2}));
    // A parent pointer that is no longer live attaches to nothing.
    auto* orphan = new OGraph();
    auto* gone = new OGraph();
    OGraph::Release(gone);
    orphan->SetPosition(10, 20, 0);
    orphan->SetParent(gone);
    EXPECT_EQ(orphan->parent, nullptr);
    EXPECT_EQ(orphan->windowPos, (Vec3{10, 20, 0}));
    for (OGraph* g : {child, parent, orphan}) OGraph::Release(g);
}

TEST_F(GraphTest, RedrawRequestsAreClippedToTheDrawableItsAncestorsAndTheWindow) {
    OWindow* w = OpenWindow(200, 100);
    auto* parent = new OGraph();
    parent->SetSize(50, 50, 0);
    parent->SetPosition(10, 10, 0);
    w->AddGraph(parent);
    auto* child = new OGraph();
    child->SetSize(100, 100, 0);
    child->SetParent(parent);
    child->SetPosition(20, 20, 0);
    w->Redraw(false);
    backend->presents.clear();

    bool handled = false;
    child->RequestRedraw(child, &handled, false, {0.4, 0.4, 500, 500});
    EXPECT_TRUE(handled);
    w->Redraw(false);
    ASSERT_EQ(backend->presents.size(), 1u);
    EXPECT_EQ(backend->presents[0].rect, (IntRect{30, 30, 60, 60}));

    // Entirely outside the parent: nothing happens, handled stays as it was.
    handled = false;
    child->RequestRedraw(child, &handled, false, {70, 70, 90, 90});
    EXPECT_FALSE(handled);
    EXPECT_EQ(w->PendingCount(), 0u);
    child->SetParent(nullptr);
    OGraph::Release(child);
}

TEST_F(GraphTest, RedrawRequestWithoutParentOrWindowIsHandled) {
    OGraph g;
    g.SetSize(10, 10, 0);
    bool handled = false;
    g.RequestRedraw(&g, &handled, false, {0, 0, 5, 5});
    EXPECT_TRUE(handled);
    handled = false;
    g.RequestRedraw(nullptr, &handled, false, {0, 0, 5, 5});  // no originator
    EXPECT_FALSE(handled);
}

TEST_F(GraphTest, VelocityMovesOnEveryTickAndTinyVelocitiesAreStill) {
    const std::pair<double, double> cases[] = {{0.0000005, 0}, {0.000001, 0}, {0.5, 1.5}, {-2, -6}};
    for (auto [v, after3] : cases) {
        OGraph g;
        g.SetVelocity(v, 0, 0);
        for (std::uint32_t t = 1; t <= 3; ++t) g.Tick(t * 20);
        EXPECT_DOUBLE_EQ(g.relativePos.x, after3) << v;
        EXPECT_EQ(g.lastTickTime, 60u);
    }
}

// A kept frame outlives a clip that was emptied and then released; its parent link must not
// lead it into whatever drawable is built at the clip's address next.
TEST_F(GraphTest, AParentLinkDoesNotFollowItsAddressToANewDrawable) {
    auto* old = new SameStorage<OClip>;
    auto* kept = new OGraph;
    kept->SetKeep(true);
    kept->SetSize(10, 10, 0);
    old->AddFrame(kept);
    kept->SetPosition(5, 5, 0);
    old->Clear();  // a kept frame survives, still naming its parent
    OGraph::Release(old);

    auto* impostor = new SameStorage<OClip>;
    ASSERT_EQ(static_cast<const void*>(impostor), static_cast<const void*>(old));
    EXPECT_TRUE(OGraph::IsLive(old));  // the address alone cannot tell them apart
    impostor->SetPosition(100, 100, 0);
    impostor->SetVisible(false);

    kept->ParentMoved(0, 0, 0);
    EXPECT_EQ(kept->windowPos.x, 5);
    EXPECT_EQ(kept->windowPos.y, 5);
    bool handled = false;
    kept->RequestRedraw(kept, &handled, false, kept->OwnRect());
    EXPECT_TRUE(handled);  // nobody above it: reported as handled, not passed to the impostor

    kept->SetKeep(false);
    OGraph::Release(kept);
    EXPECT_TRUE(impostor->frames.empty());
    OGraph::Release(impostor);
}

}  // namespace
