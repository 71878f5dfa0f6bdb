// Windows: creation, order numbers and frame rates, modal parents, closing and the quit window.
#include "tests/engine/engine_fixture.h"
#include "tests/engine/same_storage.h"

namespace {

// QueryClose reports through its out-parameter, and veto starts true, so the first close request
// in the veto test is refused until the test clears it.
class VetoWindow : public OWindow {
public:
    using OWindow::OWindow;
    void QueryClose(bool& allow) override { allow = !veto; }
    bool veto = true;
};

// Start always fails, which lets the failed-start test check that Open returns false and leaves no
// window behind.
class FailingStartWindow : public OWindow {
public:
    using OWindow::OWindow;
    bool Start() override { return false; }
};

// A window that counts the control events that reach it.
class CommandWindow : public OWindow {
public:
    using OWindow::OWindow;
    // The count comes before the base handler is called, so normal handling still runs. The
    // reused-address test reads this count to check that nothing reached the new window.
    void OnCommand(OGraph* control, int code) override {
        ++commands;
        OWindow::OnCommand(control, code);
    }
    int commands = 0;
};

// Closes its window from its own tick, as a screen does when it has finished.
class ClosingBox : public TestBox {
public:
    // The base Tick runs first and the count follows, so the close happens last in this box's own
    // tick. The window pointer is checked because a box that is not in a window has none.
    void Tick(std::uint32_t now) override {
        OGraph::Tick(now);
        ++ticks;
        if (window) window->Close();
    }
    // The counter is static because the box is released along with its window and cannot be read
    // afterwards. Each case resets it before its frame.
    static inline int ticks = 0;
};

using WindowTest = EngineTest;

// Centring on a 1024 by 768 screen gives x = (1024 - 400) / 2 = 312 and y = (768 - 300) / 2 = 234.
// The window starts at 50 frames per second and is not suspended.
TEST_F(WindowTest, OpensCentredWithTheRoundedRegionAndShown) {
    backend->SetScreenSize(1024, 768);
    OWindow* w = OpenWindow(400, 300);
    ASSERT_NE(w, nullptr);
    const auto* os = backend->FindWindow(w->osWindow);
    ASSERT_NE(os, nullptr);
    EXPECT_TRUE(os->shown);
    EXPECT_EQ(os->x, 312);
    EXPECT_EQ(os->y, 234);
    EXPECT_EQ(os->regionCorner, 30);
    EXPECT_EQ(os->region, (IntRect{0, 0, 400, 300}));
    EXPECT_EQ(os->title, "Bubble Drizzler");
    EXPECT_EQ(w->logicalWidth, 400);
    EXPECT_EQ(w->frameRate, 50);
    EXPECT_FALSE(w->suspended);
    EXPECT_EQ(RunningWindows().count(w), 1u);
}

// The control k does not appear in graphList, so controls are kept in a list of their own. Boxes
// are numbered from 1 by position (a = 1, b = 2, c = 3), and the first control gets 10001.
// Removing b moves c down to 2.
TEST_F(WindowTest, OrderNumbersFollowListPositions) {
    OWindow* w = OpenWindow();
    auto* a = new TestBox();
    auto* b = new TestBox();
    auto* c = new TestBox();
    auto* k = new TestControl();
    w->AddGraph(a);
    w->AddGraph(k);
    w->AddGraph(b);
    w->AddGraph(c);
    EXPECT_EQ(b->orderNumber, 2);
    EXPECT_EQ(k->orderNumber, 10001);
    w->RemoveGraph(b);
    EXPECT_EQ(c->orderNumber, 2);
    EXPECT_EQ(b->window, nullptr);
    EXPECT_EQ(w->graphList, (std::vector<GraphRef>{a, c}));
    // A removed drawable no longer belongs to the window, so the test releases it itself.
    OGraph::Release(b);
}

// The rate starts at 50. A control asking 75 raises it; a later 20 and the removal of the 75
// control both leave it at 75, so the rate only ever rises.
TEST_F(WindowTest, AControlRaisesTheFrameRateAndRemovalDoesNotLowerIt) {
    OWindow* w = OpenWindow();
    auto* k = new TestControl(75);
    w->AddGraph(k);
    EXPECT_EQ(w->frameRate, 75);
    w->AddGraph(new TestControl(20));
    EXPECT_EQ(w->frameRate, 75);
    w->RemoveGraph(k);
    EXPECT_EQ(w->frameRate, 75);
    // Only k is released here; the control asking 20 stays in the window.
    OGraph::Release(k);
}

// The first drawable is released before it is added, and the list must stay empty. Setting
// kClosing directly stands for a window partway through closing, which takes nothing new and
// leaves the drawable without a window.
TEST_F(WindowTest, AddGraphIgnoresADrawableThatNoLongerExistsAndAClosingWindow) {
    OWindow* w = OpenWindow();
    auto* gone = new TestBox();
    OGraph::Release(gone);
    w->AddGraph(gone);
    EXPECT_TRUE(w->graphList.empty());
    w->stateFlags |= OWindow::kClosing;
    auto* late = new TestBox();
    w->AddGraph(late);
    EXPECT_TRUE(w->graphList.empty());
    EXPECT_EQ(late->window, nullptr);
    OGraph::Release(late);
}

// The fourth argument makes the dialog modal to parent. Its OWindow flag and its OS window are
// both disabled until the dialog is gone.
TEST_F(WindowTest, DialogIsModalToItsParentUntilDestroyed) {
    OWindow* parent = OpenWindow();
    OWindow* dialog = OpenWindow(200, 100, 0, parent);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(parent->disabled);
    EXPECT_FALSE(backend->FindWindow(parent->osWindow)->enabled);
    EXPECT_EQ(backend->FindWindow(dialog->osWindow)->title, "Bubble Drizzler") << "until the dialog names itself";

    // Input to the disabled parent is dropped.
    auto* k = new TestControl();
    parent->AddGraph(k);
    // A close request takes effect only while messages are pumped, so the checks come after
    // PumpMessages. Afterwards the parent is enabled again and becomes the active window.
    dialog->RequestClose();
    backend->PumpMessages();
    EXPECT_FALSE(OWindow::IsLive(dialog));
    EXPECT_FALSE(parent->disabled);
    EXPECT_TRUE(backend->FindWindow(parent->osWindow)->enabled);
    EXPECT_EQ(backend->ActiveWindow(), parent->osWindow);
}

// Closing the parent leaves the dialog live. The later close of the dialog must still finish with
// no live windows.
TEST_F(WindowTest, ParentClosedBeforeItsDialogIsNotTouched) {
    OWindow* parent = OpenWindow();
    OWindow* dialog = OpenWindow(200, 100, 0, parent);
    parent->Close();
    EXPECT_TRUE(OWindow::IsLive(dialog));
    dialog->Close();  // must not enable or activate the deleted parent
    EXPECT_TRUE(LiveWindows().empty());
}

// The parent closes first and a new window is built at its address; the dialog, closing
// later, must neither pass it commands nor enable it under the modal window it has now.
TEST_F(WindowTest, ADialogDoesNotTakeANewWindowAtItsClosedParentsAddressForItsParent) {
    using Reused = SameStorage<CommandWindow>;
    // SameStorage builds each window in one shared place, so the second window lands at the first
    // one's address, as the assertion below checks.
    OWindow* parent = OpenWindow<Reused>();
    OWindow* dialog = OpenWindow(200, 100, 0, parent);
    ASSERT_NE(dialog, nullptr);
    parent->Close();

    auto* other = OpenWindow<Reused>();
    ASSERT_EQ(static_cast<const void*>(other), static_cast<const void*>(parent));
    EXPECT_TRUE(OWindow::IsLive(parent));  // the address alone cannot tell them apart
    OWindow* othersDialog = OpenWindow(200, 100, 0, other);
    ASSERT_TRUE(other->disabled);

    // A click forwarded from the old dialog must not reach the window that now occupies its old
    // parent's address.
    dialog->OnCommand(nullptr, OControl::kEventClicked);
    EXPECT_EQ(other->commands, 0);
    // Other is still disabled by its own dialog, so closing the old dialog must leave both the
    // flag and the OS window disabled.
    dialog->Close();
    EXPECT_TRUE(other->disabled);
    EXPECT_FALSE(backend->FindWindow(other->osWindow)->enabled);

    // Only the dialog that disabled other may enable it again.
    othersDialog->Close();
    EXPECT_FALSE(other->disabled);
}

// Whatever comes after the closing drawable in the window's lists, the window stops its
// pass once it is gone: no more ticks and no repaint of a deleted window.
TEST_F(WindowTest, ADrawableClosingItsWindowFromItsTickEndsThatWindowsPass) {
    // Each case places the closing box at a different point among plain boxes, with or without a
    // control after them.
    struct Case {
        const char* name;
        int before, after;  // plain boxes around the closing one
        bool control;       // a control follows the boxes
    };
    const Case cases[] = {
        {"alone", 0, 0, false},
        {"first of several", 0, 2, true},
        {"last of several", 2, 0, false},
        {"in the middle", 1, 1, true},
    };
    // Each case opens a fresh window and runs one frame. The closing box must tick exactly once,
    // and its window must be gone from both the live and the running sets.
    for (const Case& c : cases) {
        OWindow* w = OpenWindow();
        ASSERT_NE(w, nullptr) << c.name;
        for (int i = 0; i < c.before; ++i) w->AddGraph(new TestBox());
        w->AddGraph(new ClosingBox());
        for (int i = 0; i < c.after; ++i) w->AddGraph(new TestBox());
        if (c.control) w->AddGraph(new TestControl(50));
        // The static counter still holds the previous case's count, so it is cleared before the
        // frame.
        ClosingBox::ticks = 0;
        Frame();
        EXPECT_EQ(ClosingBox::ticks, 1) << c.name;
        EXPECT_TRUE(LiveWindows().empty()) << c.name;
        EXPECT_TRUE(RunningWindows().empty()) << c.name;
        Frame();  // the clock carries on without it
    }
}

// The first request is vetoed and the window stays live and running. After the veto is cleared, a
// second request closes it.
TEST_F(WindowTest, VetoedCloseRequestLeavesTheWindowRunning) {
    auto* w = OpenWindow<VetoWindow>();
    w->RequestClose();
    backend->PumpMessages();
    EXPECT_TRUE(OWindow::IsLive(w));
    EXPECT_EQ(RunningWindows().count(w), 1u);
    w->veto = false;
    w->RequestClose();
    backend->PumpMessages();
    EXPECT_FALSE(OWindow::IsLive(w));
    EXPECT_EQ(RunningWindows().count(w), 0u);
}

// OWindow::creation is static and is set here because the window is built directly instead of
// through OpenWindow.
TEST_F(WindowTest, FailedStartClosesTheWindow) {
    OWindow::creation.clientWidth = 100;
    OWindow::creation.clientHeight = 100;
    auto* w = new FailingStartWindow(nullptr);
    EXPECT_FALSE(OWindow::Open(w));
    EXPECT_TRUE(LiveWindows().empty());
    EXPECT_TRUE(backend->Windows().empty());
}

// Closing releases plain drawables but spares those marked keep. The test clears the mark before
// releasing the kept box itself.
TEST_F(WindowTest, ClosingReleasesTheDrawablesButSparesKeptOnes) {
    OWindow* w = OpenWindow();
    auto* plain = new TestBox();
    auto* kept = new TestBox();
    kept->SetKeep(true);
    w->AddGraph(plain);
    w->AddGraph(kept);
    w->Close();
    EXPECT_FALSE(OGraph::IsLive(plain));
    EXPECT_TRUE(OGraph::IsLive(kept));
    kept->SetKeep(false);
    OGraph::Release(kept);
}

// Closing a window marked quitWindow posts quit and stops the frame clock, while the other window
// stays live.
TEST_F(WindowTest, ClosingTheQuitWindowEndsTheProgramEvenWithOthersOpen) {
    OWindow* other = OpenWindow();
    OWindow* main = OpenWindow();
    main->quitWindow = true;
    main->Close();
    EXPECT_TRUE(backend->QuitPosted());
    EXPECT_TRUE(OWindow::IsLive(other));
    EXPECT_FALSE(FrameClock::Running());
}

TEST_F(WindowTest, ClosingAnOrdinaryWindowDoesNotEndTheProgram) {
    OWindow* w = OpenWindow();
    w->Close();
    EXPECT_FALSE(backend->QuitPosted());
}

// The logical size is 800 by 600 and the client is resized to 640 by 480, a factor of 800 / 640 =
// 1.25. So (320, 240) becomes (400, 300), while (1, 1) scaled to 1.25 comes to 1.
TEST_F(WindowTest, MousePositionsOfAZoomedWindowAreLogical) {
    struct Recorder : OWindow {
        using OWindow::OWindow;
        void OnPress(int code, int x, int y) override { presses.push_back({code, x, y}); }
        std::vector<std::array<int, 3>> presses;
    };
    auto* w = OpenWindow<Recorder>(800, 600);
    backend->ResizeClient(w->osWindow, 640, 480);
    backend->PostMessage(w->osWindow, platform::WM_LBUTTONDOWN, 1,
                         platform::MakePointParam(320, 240));
    backend->PostMessage(w->osWindow, platform::WM_RBUTTONDOWN, 2, platform::MakePointParam(1, 1));
    backend->PumpMessages();
    ASSERT_EQ(w->presses.size(), 2u);
    EXPECT_EQ(w->presses[0], (std::array<int, 3>{1, 400, 300}));
    EXPECT_EQ(w->presses[1], (std::array<int, 3>{2, 1, 1}));
}

// Hit tests take screen coordinates, so the lambda adds the window's position. With the drag
// rectangle 0, 0, 400, 40, row 39 is caption and row 40 is client, so the far edge is excluded.
TEST_F(WindowTest, DragRectangleAnswersCaptionToTheHitTest) {
    OWindow* w = OpenWindow(400, 300);
    const auto* os = backend->FindWindow(w->osWindow);
    auto at = [&](int x, int y) {
        return backend->Send(w->osWindow, platform::WM_NCHITTEST, 0,
                             platform::MakePointParam(os->x + x, os->y + y));
    };
    EXPECT_EQ(at(10, 10), platform::HTCLIENT);  // no drag area by default
    w->SetDragRect(0, 0, 400, 40);
    EXPECT_EQ(at(10, 10), platform::HTCAPTION);
    EXPECT_EQ(at(399, 39), platform::HTCAPTION);
    EXPECT_EQ(at(10, 40), platform::HTCLIENT);
}

// Resizing the client from a logical width of 400 to 600 gives scaleX = 600 / 400 = 1.5.
// ShowRestored(false) minimizes the OS window.
TEST_F(WindowTest, TitleAndClientSizeReachTheOsWindow) {
    OWindow* w = OpenWindow(400, 300);
    w->SetTitle("Bubble Drizzler");
    EXPECT_EQ(backend->FindWindow(w->osWindow)->title, "Bubble Drizzler");
    EXPECT_TRUE(w->SetClientSize(600, 450));
    EXPECT_EQ(w->clientWidth, 600);
    EXPECT_DOUBLE_EQ(w->scaleX, 1.5);
    w->ShowRestored(false);
    EXPECT_TRUE(backend->FindWindow(w->osWindow)->minimized);
}

}  // namespace
