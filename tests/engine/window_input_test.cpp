// Window input: positions on zoomed windows, routing through capture and focus, clipboard
// shortcuts with the live key state, Tab cycling, and the drag area.
#include <string>
#include <vector>

#include "controls/control.h"
#include "tests/engine/engine_fixture.h"

using namespace platform;

namespace {

// A control that writes down what the window tells it. With `grabs`, it also behaves as a
// control does (takes the capture on entering, changes its state).
class Probe : public OControl {
public:
    Probe(std::string probeName, double x, double y, double w, double h, bool canFocus = false,
          bool grabs = true)
        : name(std::move(probeName)), takesInput(grabs) {
        size = {w, h, 0};
        SetPosition(x, y, -1);
        focusable = canFocus;
    }
    void OnMouseMove(int x, int y) override {
        Log("move " + Pos(x, y));
        if (takesInput) OControl::OnMouseMove(x, y);
    }
    void OnPress(int code, int x, int y) override {
        Log("press " + std::to_string(code) + " " + Pos(x, y));
        if (takesInput) OControl::OnPress(code, x, y);
    }
    void OnRelease(int code, int x, int y) override {
        Log("release " + std::to_string(code) + " " + Pos(x, y));
        if (takesInput) OControl::OnRelease(code, x, y);
    }
    void OnChar(int ch) override { Log("char " + std::to_string(ch)); }
    void OnCopy() override { Log("copy"); }
    void OnCut() override { Log("cut"); }
    void OnPaste() override { Log("paste"); }
    void OnCaptureChanged(OGraph* holder) override {
        Log("capture " + NameOf(holder));
        OControl::OnCaptureChanged(holder);
    }
    void OnFocusChanged(OControl* holder) override {
        Log("focus " + NameOf(holder));
        OControl::OnFocusChanged(holder);
    }

    static std::vector<std::string>& Journal() {
        static std::vector<std::string> journal;
        return journal;
    }
    std::string name;
    bool takesInput;

private:
    void Log(const std::string& what) { Journal().push_back(name + ": " + what); }
    static std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    static std::string NameOf(const OGraph* g) {
        if (!g) return "none";
        const auto* p = dynamic_cast<const Probe*>(g);
        return p ? p->name : "other";
    }
};

// A window that notes the positions its base input operations receive.
class InputWindow : public OWindow {
public:
    using OWindow::OWindow;
    void OnMouseMove(int x, int y) override {
        seen.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        OWindow::OnMouseMove(x, y);
    }
    void OnPress(int code, int x, int y) override {
        seen.push_back("press " + std::to_string(code) + " " + std::to_string(x) + "," +
                       std::to_string(y));
        OWindow::OnPress(code, x, y);
    }
    std::vector<std::string> seen;
};

class WindowInputTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Probe::Journal().clear();
        window = OpenWindow<InputWindow>(400, 300);
        ASSERT_NE(window, nullptr);
    }
    Probe* Add(Probe* p) {
        window->AddGraph(p);
        return p;
    }
    void Send(std::uint32_t message, WParam w, LParam l) {
        backend->PostMessage(window->osWindow, message, w, l);
        backend->PumpMessages();
    }
    void Move(int x, int y) { Send(WM_MOUSEMOVE, 0, MakePointParam(x, y)); }
    void Down(int x, int y) { Send(WM_LBUTTONDOWN, 1, MakePointParam(x, y)); }
    void Up(int x, int y) { Send(WM_LBUTTONUP, 0, MakePointParam(x, y)); }
    void Key(std::uint32_t message, int vk) { Send(message, WParam(vk), 1); }
    // The answer to a hit test at a client position.
    LResult HitTestAt(int x, int y) {
        const Rect r = backend->WindowRect(window->osWindow);
        return backend->Send(window->osWindow, WM_NCHITTEST, 0,
                             MakePointParam(r.left + x, r.top + y));
    }
    std::vector<std::string> TakeJournal() {
        std::vector<std::string> j;
        j.swap(Probe::Journal());
        return j;
    }
    InputWindow* window = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(WindowInputTest, ZoomedWindowReportsLogicalPositions) {
    window->Close();
    window = OpenWindow<InputWindow>(800, 600);
    backend->ResizeClient(window->osWindow, 640, 480);
    ASSERT_EQ(window->clientWidth, 640);
    Send(WM_LBUTTONDOWN, 1, MakePointParam(320, 240));
    Send(WM_MOUSEMOVE, 0, MakePointParam(100, 50));
    const Rect r = backend->WindowRect(window->osWindow);
    backend->SetCursorPos(r.left + 639, r.top + 1);
    Key(WM_KEYDOWN, VK_SPACE);
    // Client row 50 shows logical row 63 (62 is drawn nowhere at 480 rows), column 639 the
    // last logical column.
    EXPECT_EQ(window->seen, (Lines{"press 1 400,300", "move 125,63", "press 32 799,1"}));
    int x = 0, y = 0;
    window->GetMousePos(x, y);
    EXPECT_EQ(x, 799);
    EXPECT_EQ(y, 1);
    // The drag area is logical too: (0, 0)-(800, 40) ends at client y 32.
    window->SetDragRect(0, 0, 800, 40);
    EXPECT_EQ(HitTestAt(320, 31), HTCAPTION);
    EXPECT_EQ(HitTestAt(320, 32), HTCLIENT);
}

// At every size, the zoom steps and the sizes between them that a resize gives, a client
// pixel reports the logical pixel the surface draws there, so a click lands on what is under
// the pointer: the positions rise in order to the last, and
// the pixels where the window fills logical pixel L (ToSurfaceRect) all report L. (Under the
// design's truncation client row 50 of a 480-row window reported row 62, which is drawn
// nowhere at that size.)
TEST_F(WindowInputTest, EverySizeMapsEachClientPixelToTheLogicalPixelDrawnThere) {
    window->Close();
    window = OpenWindow<InputWindow>(800, 600);
    backend->SetScreenSize(3840, 2160);
    for (const int width : {512, 516, 640, 700, 800, 804, 1000, 1012, 1200, 1444, 1600, 2016, 2880}) {
        SCOPED_TRACE(width);
        const int height = width * 3 / 4;
        backend->ResizeClient(window->osWindow, width, height);
        ASSERT_EQ(window->clientWidth, width);
        ASSERT_EQ(window->IsZoomed(), width != 800);
        for (int L = 0; L < 800; ++L) {
            const Rect shown = window->ToSurfaceRect({L, L * 3 / 4, L + 1, L * 3 / 4 + 1});
            for (int p = shown.left; p < shown.right; ++p) ASSERT_EQ(window->LogicalX(p), L) << p;
            for (int p = shown.top; p < shown.bottom; ++p)
                ASSERT_EQ(window->LogicalY(p), L * 3 / 4) << p;
        }
        int previous = -1;
        for (int p = 0; p < width; ++p) {
            const int L = window->LogicalX(p);
            // Enlarged, every logical pixel shows; reduced, some share a client pixel with
            // their neighbour and the one drawn last is the one reported.
            if (width >= 800) {
                ASSERT_TRUE(L == previous || L == previous + 1) << p;
            } else {
                ASSERT_TRUE(L == previous + 1 || L == previous + 2) << p;
            }
            const Rect shown = window->ToSurfaceRect({L, 0, L + 1, 1});
            ASSERT_TRUE(shown.left <= p && p < shown.right) << "pixel " << p << " shows " << L;
            previous = L;
        }
        EXPECT_EQ(previous, 799);
        // Messages, the pointer and the drag area go the same way.
        window->seen.clear();
        const int px = width * 2 / 3 + 1, py = height / 3 + 1;
        Send(WM_LBUTTONDOWN, 1, MakePointParam(px, py));
        const Rect r = backend->WindowRect(window->osWindow);
        backend->SetCursorPos(r.left + px, r.top + py);
        int x = 0, y = 0;
        window->GetMousePos(x, y);
        EXPECT_EQ(x, window->LogicalX(px));
        EXPECT_EQ(y, window->LogicalY(py));
        EXPECT_EQ(window->seen, (Lines{"press 1 " + std::to_string(x) + "," + std::to_string(y)}));
        window->SetDragRect(0, 0, 800, 40);
        const int dragEnd = window->ToSurfaceRect({0, 40, 1, 41}).top;
        EXPECT_EQ(HitTestAt(width / 2, dragEnd - 1), HTCAPTION);
        EXPECT_EQ(HitTestAt(width / 2, dragEnd), HTCLIENT);
    }
}

TEST_F(WindowInputTest, OverlappingControlsHearTheMoveUntilOneTakesTheCapture) {
    struct Case {
        const char* name;
        bool firstGrabs;
        Lines heard;
    };
    const Case cases[] = {
        {"the first takes the capture", true, {"a: move 5,5", "a: capture a"}},
        {"the first only listens", false, {"a: move 5,5", "b: move 5,5", "b: capture b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* a = Add(new Probe("a", 10, 10, 50, 50, false, c.firstGrabs));
        auto* b = Add(new Probe("b", 10, 10, 50, 50));
        TakeJournal();
        Move(15, 15);
        EXPECT_EQ(TakeJournal(), c.heard);
        window->SetCaptureGraph(nullptr);
        for (Probe* p : {a, b}) {
            window->RemoveGraph(p);
            Release(p);
        }
    }
}

TEST_F(WindowInputTest, CaptureHolderGetsMovesAndReleasesOutsideTheWindow) {
    auto* p = Add(new Probe("p", 100, 100, 50, 50));
    Move(110, 110);
    Down(110, 110);
    EXPECT_EQ(backend->GetCapture(), window->osWindow);
    TakeJournal();
    Move(-30, 500);
    Up(-30, 500);
    EXPECT_EQ(TakeJournal(), (Lines{"p: move -130,400", "p: release 1 -130,400"}));
    // Released outside: the capture goes with the next move, and the OS capture with it.
    EXPECT_EQ(window->captureGraph, p);
    Move(-31, 500);
    EXPECT_EQ(window->captureGraph, nullptr);
    EXPECT_EQ(backend->GetCapture(), 0u);
    EXPECT_EQ(TakeJournal(), (Lines{"p: move -131,400", "p: capture none"}));
    // Without a capture a press goes nowhere.
    Down(300, 10);
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(WindowInputTest, AMoveStraightFromOneControlIntoAnotherReachesBoth) {
    // A window that shrinks under a still pointer, or a quick hand, brings the next move from
    // one control straight into another; a press right after it belongs to the second.
    Add(new Probe("a", 10, 10, 50, 50));
    auto* b = Add(new Probe("b", 200, 10, 50, 50));
    Move(20, 20);
    TakeJournal();
    Move(210, 20);
    EXPECT_EQ(TakeJournal(), (Lines{"a: move 200,10", "a: capture none", "b: move 10,10",
                                    "b: capture b"}));
    EXPECT_EQ(window->captureGraph, b);
    Down(210, 20);
    EXPECT_EQ(TakeJournal(), (Lines{"b: press 1 10,10"}));
    // A pressed holder keeps the capture: the move stays its own.
    Move(20, 20);
    EXPECT_EQ(TakeJournal(), (Lines{"b: move -180,10"}));
}

TEST_F(WindowInputTest, CaptureAndFocusChangesTellOldAndNewHolder) {
    auto* a = Add(new Probe("a", 0, 0, 10, 10, true));
    auto* b = Add(new Probe("b", 20, 0, 10, 10, true));
    auto* n = Add(new Probe("n", 40, 0, 10, 10, false));
    window->SetCaptureGraph(a);
    window->SetCaptureGraph(a);
    window->SetCaptureGraph(b);
    window->SetFocusControl(a);
    window->SetFocusControl(b);
    window->SetFocusControl(n);  // refused: b keeps the focus
    EXPECT_EQ(TakeJournal(), (Lines{"a: capture a", "a: capture b", "b: capture b", "a: focus a",
                                    "a: focus b", "b: focus b"}));
    EXPECT_EQ(window->focusControl, b);
    // The system takes the capture away.
    Send(WM_CAPTURECHANGED, 0, 0);
    EXPECT_EQ(window->captureGraph, nullptr);
    EXPECT_EQ(TakeJournal(), Lines{"b: capture none"});
    // Removing the holder clears both.
    window->SetCaptureGraph(b);
    window->RemoveGraph(b);
    EXPECT_EQ(window->captureGraph, nullptr);
    EXPECT_EQ(window->focusControl, nullptr);
    Release(b);
}

TEST_F(WindowInputTest, ClipboardShortcutsUseTheLiveKeyState) {
    struct Case {
        const char* name;
        std::vector<int> held;
        int code;
        bool withCapture;
        Lines heard;
    };
    const Case cases[] = {
        {"Control+C copies from the capture holder", {VK_CONTROL}, 'C', true, {"c: copy"}},
        {"Control+C without a capture copies from the focus",
         {VK_CONTROL},
         'C',
         false,
         {"f: copy"}},
        {"Control+Insert copies", {VK_CONTROL, VK_INSERT}, VK_INSERT, false, {"f: copy"}},
        {"Control+X cuts", {VK_CONTROL}, 'X', false, {"f: cut"}},
        {"Control+V pastes", {VK_CONTROL}, 'V', true, {"c: paste"}},
        {"Shift+Insert pastes", {VK_SHIFT, VK_INSERT}, VK_INSERT, false, {"f: paste"}},
        {"Shift+Insert held while clicking pastes", {VK_SHIFT, VK_INSERT}, 1, true, {"c: paste"}},
        {"C alone is a key for the focus", {}, 'C', true, {"f: press 67 0,0"}},
        {"Insert alone is a key for the focus", {VK_INSERT}, VK_INSERT, false, {"f: press 45 0,0"}},
    };
    auto* f = Add(new Probe("f", 0, 0, 10, 10, true, false));
    auto* c = Add(new Probe("c", 0, 20, 10, 10, false, false));
    window->SetFocusControl(f);
    backend->SetCursorPos(backend->WindowRect(window->osWindow).left,
                          backend->WindowRect(window->osWindow).top);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        window->SetCaptureGraph(k.withCapture ? c : nullptr);
        TakeJournal();
        for (int vk : k.held) backend->SetKeyDown(vk, true);
        if (k.code == 1) {
            Down(5, 25);
        } else {
            Key(WM_KEYDOWN, k.code);
        }
        for (int vk : k.held) backend->SetKeyDown(vk, false);
        EXPECT_EQ(TakeJournal(), k.heard);
    }
}

TEST_F(WindowInputTest, KeysAndCharactersGoToTheFocus) {
    auto* f = Add(new Probe("f", 100, 50, 10, 10, true, false));
    Key(WM_KEYDOWN, 'A');  // no focus: nowhere
    Send(WM_CHAR, 'a', 1);
    EXPECT_TRUE(TakeJournal().empty());
    window->SetFocusControl(f);
    TakeJournal();
    const Rect r = backend->WindowRect(window->osWindow);
    backend->SetCursorPos(r.left + 130, r.top + 60);
    Key(WM_KEYDOWN, 'A');
    Key(WM_KEYUP, 'A');
    Send(WM_CHAR, 0xE9, 1);
    Down(105, 55);  // a mouse press is not for the focus
    EXPECT_EQ(TakeJournal(), (Lines{"f: press 65 30,10", "f: release 65 30,10", "f: char 233"}));
}

TEST_F(WindowInputTest, TabCyclesThroughFocusableControlsAndNone) {
    auto* f1 = Add(new Probe("f1", 0, 0, 10, 10, true));
    Add(new Probe("n", 20, 0, 10, 10, false));
    auto* f2 = Add(new Probe("f2", 40, 0, 10, 10, true));
    auto* f3 = Add(new Probe("f3", 60, 0, 10, 10, true));
    std::vector<OControl*> seen;
    for (int i = 0; i < 5; ++i) {
        Key(WM_KEYDOWN, VK_TAB);
        Key(WM_KEYUP, VK_TAB);
        seen.push_back(window->focusControl.Get());
    }
    EXPECT_EQ(seen, (std::vector<OControl*>{f1, f2, f3, nullptr, f1}));
    // The focus on a control inside another counts from the one the window lists.
    auto* inner = new Probe("inner", 0, 0, 5, 5, true);
    f2->AddFrame(inner);
    window->SetFocusControl(inner);
    Key(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(window->focusControl, f3);
}

TEST_F(WindowInputTest, DragAreaOutsideControls) {
    EXPECT_EQ(HitTestAt(10, 10), HTCLIENT);  // no drag area by default
    window->SetDragRect(0, 0, 400, 40);
    auto* p = Add(new Probe("p", 100, 10, 50, 20));
    EXPECT_EQ(HitTestAt(10, 10), HTCAPTION);
    EXPECT_EQ(HitTestAt(399, 39), HTCAPTION);
    EXPECT_EQ(HitTestAt(10, 40), HTCLIENT);
    EXPECT_EQ(HitTestAt(120, 20), HTCLIENT);  // over the control
    // ... which gets the press instead.
    Move(120, 20);
    Down(120, 20);
    EXPECT_EQ(TakeJournal().back(), "p: press 1 20,10");
    p->SetVisible(false);
    EXPECT_EQ(HitTestAt(120, 20), HTCAPTION);  // a hidden control is no obstacle
}

}  // namespace
