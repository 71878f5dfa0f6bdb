// Controls whose window's handler releases them, or closes the window, in the middle of an
// event they send: the control must not touch itself afterwards (run under the address
// sanitizer, where touching freed memory fails the test).
#include <functional>
#include <string>

#include "controls/button.h"
#include "controls/checkbox.h"
#include "controls/edit.h"
#include "tests/controls/controls_fixture.h"

namespace {

class ReleaseInHandlerTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        WriteClip("clp/Buttons/0.clp", {0x102030, 0x405060, 0x708090}, 60, 30);
        WriteClip("clp/Controls/0.clp", {0x3060A0, 0x4070B0}, 60, 30);
        WriteClip("clp/Controls/1.clp", {0x30A060, 0x40B070}, 60, 30);
    }
    // A control of 60 x 30 at (100, 100).
    OControl* Make(const std::string& kind) {
        OControl* c = nullptr;
        if (kind == "button") {
            c = new OButton("", "clp\\Buttons\\0.clp", 0, 1, 2, false);
        } else if (kind == "focusable button") {
            c = new OButton("", "clp\\Buttons\\0.clp", 0, 1, 2, true);
        } else if (kind == "edit") {
            c = new OEdit("", "clp\\Buttons\\0.clp", 0, 1, 1, true);
        } else {
            auto* off = new OButton("", "clp\\Controls\\0.clp", 0, 1, 1, false);
            auto* on = new OButton("", "clp\\Controls\\1.clp", 0, 1, 1, false);
            c = new OCheckbox(off, on, false, "CLP\\def_cbox.clp");
        }
        c->SetPosition(100, 100, 0);
        return c;
    }
};

TEST_F(ReleaseInHandlerTest, TheControlStopsWhenItsHandlerReleasesItOrClosesTheWindow) {
    struct Case {
        const char* kind;
        int code;  // the event whose handler acts
    };
    // Each event is sent from inside a different input step: capture and focus changes,
    // the state update at the end of a move, a press, a release and the move away.
    const Case cases[] = {
        {"button", OControl::kEventCaptureGained},
        {"button", OControl::kEventEntered},
        {"button", OControl::kEventPressed},
        {"button", OControl::kEventReleased},
        {"button", OControl::kEventClicked},
        {"button", OControl::kEventLeft},
        {"button", OControl::kEventCaptureLost},
        {"focusable button", OControl::kEventFocusGained},
        {"focusable button", OControl::kEventCaptureGained},
        {"focusable button", OControl::kEventPressed},
        {"edit", OControl::kEventFocusGained},
        {"edit", OControl::kEventCaptureGained},
        {"edit", OControl::kEventPressed},
        {"edit", OControl::kEventClicked},
        {"check box", OControl::kEventCaptureGained},
        {"check box", OControl::kEventPressed},
        {"check box", OControl::kEventClicked},
        {"check box", OControl::kEventLeft},
    };
    for (bool closeWindow : {false, true}) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.kind) + ", event " + std::to_string(c.code) +
                                     (closeWindow ? ", closing the window" : ", releasing it");
            // A fresh window each time: no capture or focus left over from the case before.
            if (OWindow::IsLive(window)) window->Close();
            window = OpenWindow<EventWindow>(400, 300, 0xFFCCCC);
            ASSERT_NE(window, nullptr) << name;
            OControl* control = Make(c.kind);
            window->AddGraph(control);
            Frame();
            bool acted = false;
            window->onCommand = [&, w = window](OGraph* from, int code) {
                if (acted || from != control || code != c.code) return;
                acted = true;
                if (closeWindow) {
                    w->Close();
                } else {
                    OGraph::Release(control);
                }
            };
            // Onto the control, press, release, away; the steps stop once the window is gone.
            const std::function<void()> steps[] = {
                [&] { Move(110, 110); }, [&] { Down(110, 110); }, [&] { Up(110, 110); },
                [&] { Move(10, 10); },   [&] { Move(5, 5); },
            };
            for (const auto& step : steps) {
                if (!OWindow::IsLive(window)) break;
                step();
            }
            EXPECT_TRUE(acted) << name;
            if (closeWindow) {
                EXPECT_FALSE(OWindow::IsLive(window)) << name;
            } else {
                EXPECT_FALSE(OGraph::IsLive(control)) << name;
                ASSERT_TRUE(OWindow::IsLive(window)) << name;
                window->onCommand = nullptr;
                Frame();  // the window goes on without it
            }
        }
    }
}

// Closing gives up the capture and the focus and releases the controls, each of which sends
// events; a handler that closes the window again on one of them must not delete it twice.
TEST_F(ReleaseInHandlerTest, AHandlerClosingTheWindowWhileItClosesDoesNotCloseItTwice) {
    const int codes[] = {OControl::kEventCaptureLost, OControl::kEventLeft,
                         OControl::kEventFocusLost};
    for (int code : codes) {
        if (OWindow::IsLive(window)) window->Close();
        window = OpenWindow<EventWindow>(400, 300, 0xFFCCCC);
        ASSERT_NE(window, nullptr);
        OControl* control = Make("focusable button");
        window->AddGraph(control);
        Frame();
        Move(110, 110);  // it holds the capture and the focus
        ASSERT_TRUE(control->Has(OControl::kHoldsCapture | OControl::kFocused)) << code;
        int closes = 0;
        window->onCommand = [&, w = window](OGraph*, int c) {
            if (c != code) return;
            ++closes;
            w->Close();
        };
        window->Close();
        EXPECT_EQ(closes, 1) << code;
        EXPECT_FALSE(OWindow::IsLive(window)) << code;
        EXPECT_TRUE(LiveWindows().empty()) << code;
    }
}

}  // namespace
