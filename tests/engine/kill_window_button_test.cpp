// The dialog frame: ball buttons that burst and act later, the pause display, the zoom
// spots, the message guards, the frame pieces and the parent kept ticking.
#include "engine/kill_window_button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/string_b.h"
#include "persistence/settings.h"
#include "persistence/window_prefs.h"
#include "platform/messages.h"
#include "tests/graphics/effects_fixture.h"

namespace {

using platform::Rect;
using namespace platform;

class TestFrame : public OKillWindowButton {
public:
    using OKillWindowButton::OKillWindowButton;
    void OnButton(OGraph* control, int code) override { actions.emplace_back(control, code); }
    void Tick(std::uint32_t now) override {
        ++ticks;
        OKillWindowButton::Tick(now);
    }
    std::vector<std::pair<OGraph*, int>> actions;
    int ticks = 0;
};

class KillWindowButtonTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        InstallLetters();
        InstallFragments();
        soundOn = false;
        frame = OpenWindow<TestFrame>(800, 600, 0xFFCCCC);
        ASSERT_NE(frame, nullptr);
        button = new TestControl;
        button->tag = 15;
        button->SetPosition(100, 100, 0);
        button->size = {40, 40, 0};
        button->SetVisible(true);
        frame->AddGraph(button);
    }
    void TearDown() override {
        gameKind = -1;
        effectsOn = true;
        EffectsTest::TearDown();
    }
    void TickAt(std::uint32_t now) {
        backend->SetTime(now);
        frame->Tick(now);
    }
    std::size_t Fragments() { return GraphsOf<OKillBall>(frame).size(); }

    TestFrame* frame = nullptr;
    TestControl* button = nullptr;
};

TEST_F(KillWindowButtonTest, BallButtonBurstsOnPressAndActsHalfASecondAfterTheClick) {
    for (const bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "effects on" : "effects off");
        effectsOn = effects;
        frame->actions.clear();
        const std::size_t fragmentsBefore = Fragments();
        frame->OnCommand(button, OControl::kEventPressed);
        EXPECT_EQ(button->transparency, 255);
        EXPECT_EQ(Fragments() - fragmentsBefore, effects ? 8u : 0u);
        frame->OnCommand(button, OControl::kEventClicked);
        TickAt(10000);  // the delay starts
        TickAt(10400);
        EXPECT_TRUE(frame->actions.empty());
        TickAt(10500);
        EXPECT_TRUE(frame->actions.empty()) << "acts only after more than 500 ms";
        TickAt(10501);
        ASSERT_EQ(frame->actions.size(), 1u);
        EXPECT_EQ(frame->actions[0].first, button);
        EXPECT_EQ(frame->actions[0].second, OControl::kEventClicked);
        EXPECT_EQ(button->transparency, 0) << "the ball is back";
        TickAt(20000);
        EXPECT_EQ(frame->actions.size(), 1u) << "acts once";
    }
}

TEST_F(KillWindowButtonTest, AClickWhoseDelayStartsAtClockZeroStillActs) {
    // The millisecond clock wraps to 0 every 49.7 days; 0 also means "no command waiting".
    frame->OnCommand(button, OControl::kEventClicked);
    TickAt(0);
    TickAt(400);
    EXPECT_TRUE(frame->actions.empty());
    TickAt(600);
    EXPECT_EQ(frame->actions.size(), 1u);
}

TEST_F(KillWindowButtonTest, MovingOffAPressedBallBringsItBackWithoutAction) {
    frame->OnCommand(button, OControl::kEventPressed);
    ASSERT_EQ(button->transparency, 255);
    frame->OnCommand(button, OControl::kEventLeft);
    EXPECT_EQ(button->transparency, 0);
    TickAt(10000);
    TickAt(11000);
    EXPECT_TRUE(frame->actions.empty());
}

TEST_F(KillWindowButtonTest, PlainControlsNeitherBurstNorWait) {
    button->tag = 9;
    frame->OnCommand(button, OControl::kEventPressed);
    frame->OnCommand(button, OControl::kEventClicked);
    EXPECT_EQ(button->transparency, 0);
    EXPECT_EQ(Fragments(), 0u);
    TickAt(10000);
    TickAt(11000);
    EXPECT_TRUE(frame->actions.empty());
}

TEST_F(KillWindowButtonTest, EventsWhilePausedAreDroppedNotQueued) {
    frame->paused = true;
    frame->OnCommand(button, OControl::kEventPressed);
    frame->OnCommand(button, OControl::kEventClicked);
    EXPECT_EQ(button->transparency, 0);
    TickAt(10000);
    frame->paused = false;
    TickAt(10100);
    TickAt(11000);
    EXPECT_TRUE(frame->actions.empty());
}

TEST_F(KillWindowButtonTest, ACommandWaitingDuringAPauseActsAfterIt) {
    frame->OnCommand(button, OControl::kEventClicked);
    TickAt(10000);
    frame->paused = true;
    TickAt(11000);
    EXPECT_TRUE(frame->actions.empty()) << "nothing acts while paused";
    frame->paused = false;
    TickAt(11010);
    EXPECT_EQ(frame->actions.size(), 1u);
}

TEST_F(KillWindowButtonTest, PauseShowsOverlayAndCaptionsInTheNextTickAndTakesThemAway) {
    OBitmap* overlay = frame->pauseOverlay;
    ASSERT_TRUE(OGraph::IsLive(overlay));
    EXPECT_FALSE(overlay->visible);
    EXPECT_EQ(overlay->windowPos.z, OKillWindowButton::kOverlayDepth);
    EXPECT_EQ(overlay->transparency, OKillWindowButton::kOverlayTransparency);
    backend->PumpMessages();
    TickAt(10000);
    const std::uint32_t before = Screen(frame, 200, 200);
    ASSERT_EQ(before, 0xCCCCFFu) << "the window's background";

    frame->paused = true;
    EXPECT_FALSE(overlay->visible) << "the display follows in the tick";
    TickAt(10100);
    EXPECT_TRUE(overlay->visible);
    EXPECT_EQ(frame->pauseCaption->text, "PAUSE");
    EXPECT_EQ(frame->pauseCaption->letters.size(), 5u);
    EXPECT_EQ(frame->continueCaption->text, "P - CONTINUE");
    const std::uint32_t darkened = Screen(frame, 200, 200);
    EXPECT_NE(darkened, before);
    for (int shift : {0, 8, 16}) {
        // Darker, yet the board still shows through.
        EXPECT_LT((darkened >> shift) & 0xFF, (before >> shift) & 0xFF);
        EXPECT_GT((darkened >> shift) & 0xFF, 0x09u);
    }

    frame->paused = false;
    TickAt(10200);
    EXPECT_FALSE(overlay->visible);
    EXPECT_TRUE(frame->pauseCaption->letters.empty());
    EXPECT_TRUE(frame->continueCaption->letters.empty());
    EXPECT_EQ(Screen(frame, 200, 200), before);
}

// The pause captions of a game screen stand where every dialog over it covers them whole
// (dialogs are centred on the game; the smallest is 336 wide, the lowest 271 high), and
// without a dialog they stand whole left of the panel, which starts at x 576.
TEST_F(KillWindowButtonTest, PauseCaptionsLieWithinEveryDialogAndLeftOfThePanel) {
    frame->paused = true;
    TickAt(10100);
    struct Size {
        int width, height;
    };
    const Size dialogs[] = {{336, 510}, {336, 540}, {340, 300}, {351, 530}, {600, 520}, {400, 271}};
    for (const AStringBStop* caption : {frame->pauseCaption.get(), frame->continueCaption.get()}) {
        ASSERT_FALSE(caption->letters.empty());
        for (const auto& letter : caption->letters) {
            ASSERT_TRUE(letter.IsLive());
            const double left = letter->windowPos.x, right = left + letter->size.x;
            const double top = letter->windowPos.y, bottom = top + letter->size.y;
            SCOPED_TRACE(caption->text + " letter at " + std::to_string(left));
            EXPECT_LE(right, 576);
            for (const Size& d : dialogs) {
                EXPECT_GE(left, (800 - d.width) / 2);
                EXPECT_LE(right, (800 + d.width) / 2);
                EXPECT_GE(top, (600 - d.height) / 2);
                EXPECT_LE(bottom, (600 + d.height) / 2);
            }
        }
    }
}

struct ZoomCase {
    int gameKind;
    bool inset;  // the board games cut their left margin away and centre what shows
};

// Up from 512 to the largest size the screen holds, then down to 512 again: every step resizes
// and reshapes the window and centres what shows of it.
TEST_F(KillWindowButtonTest, ZoomSpotsStepThroughTheSizesTheScreenHolds) {
    struct Screen {
        int width, height;
        std::vector<int> up;  // the widths after each press of +, one press past the largest
    };
    const Screen screens[] = {
        {1920, 1080, {640, 800, 1200, 1440, 1440}},  // the largest that fits is a step too
        {1920, 1200, {640, 800, 1200, 1600, 1600}},
        {1024, 768, {640, 800, 1024, 1024}},
        {800, 600, {640, 800, 800}},
    };
    for (const Screen& screen : screens) {
        backend->SetScreenSize(screen.width, screen.height);
        // The desktop may tell the window its new size at once or only later (the SDL back end
        // posts it): either way the window is centred at the size it is given.
        for (const bool sizeLater : {false, true}) {
            backend->postSizeMessages = sizeLater;
            for (const ZoomCase c : {ZoomCase{0, true}, ZoomCase{1, true}, ZoomCase{2, false}}) {
                SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                             " kind " + std::to_string(c.gameKind) +
                             (sizeLater ? " size later" : ""));
                gameKind = std::int8_t(c.gameKind);
                backend->ResizeClient(frame->osWindow, 512, 384);
                backend->PumpMessages();
                auto expectStep = [&](int width) {
                    const auto* w = backend->FindWindow(frame->osWindow);
                    // 10 at 512, 12 at 640, 16 at 800, 24 at 1200, 32 at 1600.
                    const int inset = width / 50;
                    const int offset = c.inset ? std::max(16, inset) : 0;
                    EXPECT_EQ(w->clientWidth, width);
                    EXPECT_EQ(w->clientHeight, width * 3 / 4);
                    EXPECT_EQ(w->region.left, c.inset ? inset : 0);
                    EXPECT_EQ(w->region.right, width);
                    EXPECT_EQ(w->regionCorner, width / 26);
                    EXPECT_EQ(w->x, (screen.width - width - offset) / 2);
                    EXPECT_EQ(w->y, (screen.height - width * 3 / 4) / 2);
                    backend->PumpMessages();
                };
                for (const int expected : screen.up) {
                    frame->OnPress(OControl::kLeftButton, 775, 60);
                    expectStep(expected);
                }
                std::vector<int> down(screen.up.rbegin() + 2, screen.up.rend());
                down.push_back(512);
                down.push_back(512);
                for (const int expected : down) {
                    frame->OnPress(OControl::kLeftButton, 775, 250);
                    expectStep(expected);
                }
                // The drawing keeps its logical size and is scaled.
                EXPECT_EQ(frame->logicalWidth, 800);
                EXPECT_EQ(frame->clientWidth, 512);
            }
        }
    }
}

// Which sizes the + spot offers on a desktop: the larger ones only where the usable area
// (the screen less its panels) holds the whole window.
TEST(ZoomSteps, OfferedStepsFollowTheUsableArea) {
    struct Case {
        Rect usable;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, {512, 640, 800}},
        {{0, 0, 1199, 1000}, {512, 640, 800, 1196}},  // widths are multiples of 4
        {{0, 0, 1200, 899}, {512, 640, 800, 1196}},
        {{0, 0, 1200, 900}, {512, 640, 800, 1200}},
        {{0, 0, 1280, 1024}, {512, 640, 800, 1200, 1280}},
        {{0, 32, 1920, 1200}, {512, 640, 800, 1200, 1556}},  // a top panel leaves 1168 rows
        {{1920, 0, 3520, 1200}, {512, 640, 800, 1200, 1600}},
        {{0, 0, 2560, 1440}, {512, 640, 800, 1200, 1600, 1920}},
        {{0, 0, 3840, 2160}, {512, 640, 800, 1200, 1600, 2880}},
        {{0, 0, 640, 480}, {512, 640, 800}},  // the design's sizes are always there
    };
    for (const Case& c : cases) {
        std::vector<int> widths;
        for (const auto& step : OKillWindowButton::OfferedSteps(c.usable)) {
            widths.push_back(step.width);
            EXPECT_EQ(step.height, step.width * 3 / 4);
        }
        EXPECT_EQ(widths, c.widths) << c.usable.Width() << "x" << c.usable.Height();
    }
    // A remembered size the desktop no longer holds shrinks to the largest that fits; any
    // other size from 512 up is kept.
    struct Fit {
        int width;
        Rect usable;
        int expected;
    };
    const Fit fits[] = {
        {1600, {0, 0, 1280, 1024}, 1280}, {1600, {0, 0, 1024, 768}, 1024},
        {640, {0, 0, 1024, 768}, 640},    {1000, {0, 0, 3000, 2000}, 1000},
        {1002, {0, 0, 3000, 2000}, 1000}, {100, {0, 0, 3000, 2000}, 512},
        {2400, {0, 0, 800, 600}, 800},
    };
    for (const Fit& f : fits) {
        const auto size = OKillWindowButton::FittingSize(f.width, f.usable);
        EXPECT_EQ(size.width, f.expected) << f.width << " on " << f.usable.Width();
        EXPECT_EQ(size.height * 4, size.width * 3);
        EXPECT_EQ(size.inset, f.expected / 50);
    }
}

// The first start's size: about 70 % of the usable height, never below what the desktop's
// scale asks for (800 at scale 1, 1600 at scale 2), and never more than the screen holds.
TEST(ZoomSteps, FirstSizeSuitsTheScreenAndTheDesktopScale) {
    struct Case {
        Rect usable;
        double scale;
        int width;
    };
    const Case cases[] = {
        {{0, 0, 1024, 768}, 1, 800},      // 70 % would be 716: the game's own size
        {{0, 0, 1280, 800}, 1, 800},      //
        {{0, 0, 1280, 800}, 2, 1064},     // scale 2 asks 1600; 800 rows hold 1064
        {{0, 0, 1280, 1024}, 1, 952},     //
        {{0, 0, 1920, 1080}, 1, 1008},    //
        {{0, 32, 1920, 1080}, 1, 976},    // a top panel leaves 1048 rows
        {{0, 0, 1920, 1080}, 1.5, 1200},  // Xft.dpi 144
        {{0, 0, 1920, 1080}, 2, 1440},    // all the screen's height
        {{0, 0, 2560, 1440}, 1, 1344},    //
        {{0, 0, 3840, 2160}, 1, 2016},    //
        {{0, 0, 3840, 2160}, 2, 2016},    // 70 % is already more than scale 2 asks
        {{0, 0, 3840, 2160}, 3, 2400},    //
        {{0, 0, 640, 480}, 1, 800},       // smaller than the game: its own size, as ever
    };
    for (const Case& c : cases) {
        const auto size = OKillWindowButton::FirstSize(c.usable, c.scale);
        EXPECT_EQ(size.width, c.width) << c.usable.Width() << "x" << c.usable.Height() << " at "
                                       << c.scale;
        EXPECT_EQ(size.height, c.width * 3 / 4);
    }
}

// A resize by an edge keeps 4 : 3: the side edges give the width, the top and bottom the
// height, a corner the larger; the result lies between 512 and what the screen holds.
TEST(ZoomSteps, AResizeKeepsTheAspectWithinTheScreen) {
    struct Case {
        int width, height;
        LResult edge;
        int expected;
    };
    const Rect usable{0, 0, 1920, 1080};
    const Case cases[] = {
        {1000, 700, HTRIGHT, 1000},       {1000, 700, HTLEFT, 1000},
        {1000, 700, HTBOTTOM, 932},       {1000, 700, HTTOP, 932},
        {1000, 700, HTBOTTOMRIGHT, 1000}, {900, 750, HTTOPLEFT, 1000},
        {1001, 751, HTRIGHT, 1000},       {300, 200, HTLEFT, 512},
        {5000, 400, HTRIGHT, 1440},       {800, 5000, HTBOTTOM, 1440},
    };
    for (const Case& c : cases) {
        const auto size = OKillWindowButton::ResizedTo(c.width, c.height, int(c.edge), usable);
        EXPECT_EQ(size.width, c.expected) << c.width << "x" << c.height << " edge " << c.edge;
        EXPECT_EQ(size.height, c.expected * 3 / 4);
    }
}

// The game screen opens at the remembered zoom and place and notes them again as it closes;
// a size the desktop no longer holds shrinks to one that fits, a place on no screen is centred.
TEST_F(KillWindowButtonTest, RemembersItsZoomAndPlace) {
    backend->SetScreenSize(1920, 1200);
    backend->SetUsableAreas({{0, 0, 1920, 1200}, {1920, 0, 3200, 1024}});
    struct Case {
        const char* label;
        WindowPrefs prefs;
        int width, x, y;  // where the window opens
    };
    const Case cases[] = {
        {"zoom and place", {1200, true, 300, 150}, 1200, 300, 150},
        {"largest step", {1600, true, 100, 0}, 1600, 100, 0},
        {"smaller step", {640, true, 10, 20}, 640, 10, 20},
        {"no place: centred", {1200, false, 0, 0}, 1200, (1920 - 1200 - 24) / 2, 150},
        {"second screen holds only 1280", {1600, true, 2000, 0}, 1280, 2000, 0},
        {"a size between the steps", {1000, true, 300, 150}, 1000, 300, 150},
        {"no size yet: 70 % of the height, centred", {kNoRememberedSize, false, 0, 0}, 1120,
         (1920 - 1120 - 22) / 2, (1200 - 840) / 2},
        {"a screen that is gone", {800, true, 4000, 100}, 800, (1920 - 800 - 16) / 2, 300},
        {"both", {1600, true, -5000, 100}, 1600, (1920 - 1600 - 32) / 2, 0},
    };
    gameKind = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        backend->ResizeClient(frame->osWindow, 800, 600);
        backend->PumpMessages();
        windowPrefs = c.prefs;
        frame->RestorePlacement();
        backend->PumpMessages();
        const auto* w = backend->FindWindow(frame->osWindow);
        EXPECT_EQ(w->clientWidth, c.width);
        EXPECT_EQ(w->clientHeight, c.width * 3 / 4);
        EXPECT_EQ(w->region.left, c.width / 50);
        EXPECT_EQ(w->x, c.x);
        EXPECT_EQ(w->y, c.y);
        // What the window notes as it closes is where it is now.
        windowPrefs = WindowPrefs{};
        frame->RememberPlacement();
        EXPECT_EQ(windowPrefs, (WindowPrefs{c.width, true, c.x, c.y}));
    }
    // Moved by hand and zoomed by the spot, then closed: the file gets the last of both.
    frame->remembersPlacement = true;
    backend->ResizeClient(frame->osWindow, 1200, 900);
    backend->PumpMessages();
    frame->OnPress(OControl::kLeftButton, 775, 250);
    backend->PumpMessages();
    frame->MoveTo(40, 60);
    windowPrefs = WindowPrefs{};
    frame->Close();
    frame = nullptr;
    EXPECT_EQ(windowPrefs, (WindowPrefs{800, true, 40, 60}));
    backend->SetUsableAreas({});
}

// Where the desktop places windows itself (Wayland) the game knows no place of its own: what it
// notes is its size, and a place an X11 run wrote stays for the next X11 run.
TEST_F(KillWindowButtonTest, RemembersOnlyItsSizeWhereTheDesktopPlacesWindows) {
    backend->SetScreenSize(1920, 1200);
    backend->placesWindows = false;
    gameKind = 0;
    struct Case {
        const char* label;
        WindowPrefs before;
        WindowPrefs after;
    };
    const Case cases[] = {
        {"first start", {kNoRememberedSize, false, 0, 0}, {1000, false, 0, 0}},
        {"a place from an X11 run", {800, true, 300, 150}, {1000, true, 300, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        frame->MoveTo(0, 0);  // all a Wayland window can say of its place
        backend->ResizeClient(frame->osWindow, 1000, 750);
        backend->PumpMessages();
        windowPrefs = c.before;
        frame->RememberPlacement();
        EXPECT_EQ(windowPrefs, c.after);
    }
    backend->placesWindows = true;
}

// The game screen's window is resized by the pointer at its edges and by Ctrl+plus, Ctrl+minus
// and Ctrl+0; a size the desktop gives that is not 4 : 3 is set right, and the rounded region
// follows every size.
TEST_F(KillWindowButtonTest, TheGameWindowResizesByItsEdgesAndKeys) {
    using namespace platform;
    backend->SetScreenSize(1920, 1080);
    gameKind = 1;
    windowPrefs = WindowPrefs{800, true, 100, 50};
    frame->RestorePlacement();
    frame->remembersPlacement = true;
    backend->PumpMessages();
    auto hitAt = [&](int x, int y) {
        const Rect r = backend->WindowRect(frame->osWindow);
        return backend->Send(frame->osWindow, WM_NCHITTEST, 0, MakePointParam(r.left + x, r.top + y));
    };
    // The edges, inside the region the board games start at their margin (16 at 800).
    EXPECT_EQ(hitAt(799, 300), HTRIGHT);
    EXPECT_EQ(hitAt(16, 300), HTLEFT);
    EXPECT_EQ(hitAt(400, 599), HTBOTTOM);
    EXPECT_EQ(hitAt(400, 0), HTTOP);
    EXPECT_EQ(hitAt(799, 599), HTBOTTOMRIGHT);
    EXPECT_EQ(hitAt(17, 2), HTTOPLEFT);
    // A corner reaches along its edges as far as the rounding (800 / 26) cuts it away.
    EXPECT_EQ(hitAt(797, 572), HTBOTTOMRIGHT);
    EXPECT_EQ(hitAt(772, 597), HTBOTTOMRIGHT);
    EXPECT_EQ(hitAt(797, 560), HTRIGHT);
    EXPECT_EQ(hitAt(40, 2), HTTOPLEFT);
    EXPECT_EQ(hitAt(50, 2), HTTOP);
    EXPECT_NE(hitAt(400, 300), HTRIGHT);
    EXPECT_NE(hitAt(5, 300), HTLEFT);  // the cut-away margin is no edge
    // The size the pointer asks for, answered at 4 : 3.
    const LResult answer =
        backend->Send(frame->osWindow, WM_SIZING, HTRIGHT, MakeSizeParam(1001, 600));
    EXPECT_EQ(SizeParamWidth(answer), 1000);
    EXPECT_EQ(SizeParamHeight(answer), 750);
    // A size the desktop made is set right and reshaped.
    backend->ResizeClient(frame->osWindow, 1000, 700);
    backend->PumpMessages();
    const auto* w = backend->FindWindow(frame->osWindow);
    EXPECT_EQ(w->clientWidth, 1000);
    EXPECT_EQ(w->clientHeight, 750);
    EXPECT_EQ(w->region.left, 20);
    EXPECT_EQ(w->region.right, 1000);
    EXPECT_EQ(w->region.bottom, 750);
    EXPECT_EQ(frame->LogicalX(999), 799);
    // A dialog keeps the window from being resized under it.
    frame->disabled = true;
    EXPECT_NE(hitAt(999, 300), HTRIGHT);
    frame->disabled = false;
    // The keys, with Control held: from 1000 up to the next step and the largest, down, home.
    backend->SetKeyDown(VK_CONTROL, true);
    struct Key {
        int code, width;
    };
    for (const Key k : {Key{VK_OEM_PLUS, 1200}, Key{VK_ADD, 1440}, Key{VK_OEM_PLUS, 1440},
                        Key{VK_OEM_MINUS, 1200}, Key{VK_SUBTRACT, 800}, Key{VK_OEM_MINUS, 640},
                        Key{'0', 800}}) {
        frame->OnPress(k.code, 0, 0);
        backend->PumpMessages();
        EXPECT_EQ(backend->FindWindow(frame->osWindow)->clientWidth, k.width) << k.code;
        EXPECT_EQ(backend->FindWindow(frame->osWindow)->region.right, k.width) << k.code;
    }
    // Without Control the same keys change nothing.
    backend->SetKeyDown(VK_CONTROL, false);
    frame->OnPress(VK_OEM_PLUS, 0, 0);
    backend->PumpMessages();
    EXPECT_EQ(backend->FindWindow(frame->osWindow)->clientWidth, 800);
    // A window that is not the game's (a dialog) keeps its size and has no edges.
    frame->remembersPlacement = false;
    backend->SetKeyDown(VK_CONTROL, true);
    frame->OnPress(VK_OEM_PLUS, 0, 0);
    backend->PumpMessages();
    backend->SetKeyDown(VK_CONTROL, false);
    EXPECT_EQ(backend->FindWindow(frame->osWindow)->clientWidth, 800);
    EXPECT_NE(hitAt(799, 300), HTRIGHT);
}

TEST(ZoomSteps, APlaceOnNoScreenIsNotKept) {
    const std::vector<Rect> two = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    struct Case {
        Rect window;
        bool onScreen;
    };
    const Case cases[] = {
        {{100, 100, 900, 700}, true},
        {{2000, 50, 2800, 650}, true},      // on the second screen
        {{1900, 500, 2700, 1100}, true},    // across both
        {{-700, 100, 100, 700}, false},     // 100 columns show: too few to take hold of
        {{-680, 100, 120, 700}, true},      // 120 columns show
        {{3100, 100, 3900, 700}, false},    // past the second screen's right edge
        {{100, -20, 900, 580}, false},      // the top edge, where it is dragged, is off
        {{100, 1041, 900, 1641}, false},    // only the top strip's first rows would show
        {{100, 1040, 900, 1640}, true},
        {{2000, 1000, 2800, 1600}, false},  // below the smaller second screen
        {{5000, 5000, 5800, 5600}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OKillWindowButton::PlacementOnScreen(c.window, two), c.onScreen)
            << c.window.left << "," << c.window.top;
    }
    EXPECT_EQ(OKillWindowButton::UsableAreaFor({2000, 50, 2800, 650}, two), two[1]);
    EXPECT_EQ(OKillWindowButton::UsableAreaFor({1900, 500, 2700, 1100}, two), two[1]);
    EXPECT_EQ(OKillWindowButton::UsableAreaFor({9000, 0, 9800, 600}, two), two[0]);
}

TEST_F(KillWindowButtonTest, SpotsAnswerOnlyTheLeftButtonInsideTheirBounds) {
    struct Press {
        int code, x, y;
        int width;  // expected afterwards
        std::size_t urls;
    };
    const Press presses[] = {
        {OControl::kRightButton, 775, 250, 800, 0}, {OControl::kLeftButton, 750, 250, 800, 0},
        {OControl::kLeftButton, 775, 230, 800, 0},  {OControl::kLeftButton, 600, 150, 800, 1},
        {OControl::kLeftButton, 690, 150, 800, 1},  {OControl::kLeftButton, 799, 269, 640, 1},
    };
    for (const Press& p : presses) {
        frame->OnPress(p.code, p.x, p.y);
        EXPECT_EQ(backend->FindWindow(frame->osWindow)->clientWidth, p.width) << p.x << "," << p.y;
        EXPECT_EQ(backend->openedUrls.size(), p.urls) << p.x << "," << p.y;
    }
    EXPECT_EQ(backend->openedUrls[0], OKillWindowButton::PublisherUrl());
}

TEST_F(KillWindowButtonTest, MaximiseAndSystemMenuMovesAreSwallowed) {
    using namespace platform;
    struct Msg {
        std::uint32_t message;
        WParam wParam;
        LResult answer;
    };
    for (const Msg m : {Msg{WM_NCLBUTTONDBLCLK, 0, 1}, Msg{WM_SYSCOMMAND, SC_MOVE, 1},
                        Msg{WM_SYSCOMMAND, SC_MAXIMIZE, 1}, Msg{WM_SYSCOMMAND, SC_KEYMENU, 1},
                        Msg{WM_SYSCOMMAND, SC_MOVE + 2, 0}}) {
        EXPECT_EQ(frame->HandleMessage(frame->osWindow, m.message, m.wParam, 0), m.answer)
            << std::hex << m.message << " " << m.wParam;
    }
}

TEST_F(KillWindowButtonTest, FramePiecesSitAtTheCornersAndEdges) {
    for (int i = 0; i < 8; ++i)
        DialogClips[std::size_t(i)] = LoadTemplate(new OClip, Frames(1, 0), true);
    auto* dialog = OpenWindow<TestFrame>(340, 300, 0xFFCCCC, frame);
    ASSERT_NE(dialog, nullptr);
    std::vector<std::array<double, 3>> placed;
    for (const GraphRef& ref : dialog->graphList)
        if (OGraph* g = ref.Get(); dynamic_cast<OClip*>(g) && !dynamic_cast<ABallStr*>(g))
            placed.push_back({g->windowPos.x, g->windowPos.y, g->windowPos.z});
    const std::vector<std::array<double, 3>> expected = {{0, 0, 0},    {19, 0, 1},    {320, 0, 0},
                                                         {330, 19, 1}, {320, 280, 0}, {19, 290, 1},
                                                         {0, 280, 0},  {0, 19, 1}};
    EXPECT_EQ(placed, expected);
    dialog->Close();
    for (auto& clip : DialogClips) ReleaseTemplate(clip), clip = nullptr;
}

TEST_F(KillWindowButtonTest, DialogKeepsItsOwnerTickingUnlessPaused) {
    auto* dialog = OpenWindow<TestFrame>(340, 300, 0xFFCCCC, frame);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->owner, frame);
    const int before = frame->ticks;
    dialog->Tick(10000);
    EXPECT_EQ(frame->ticks, before + 1);
    dialog->paused = true;
    dialog->Tick(10100);
    EXPECT_EQ(frame->ticks, before + 1);
    dialog->Close();
}

}  // namespace
