// The dialog frame: frame pieces, pause display, delayed ball-button actions and zoom spots.
#include "engine/kill_window_button.h"

#include "controls/control.h"
#include "engine/engine_lock.h"
#include "graphics/bitmap.h"
#include "graphics/clip.h"
#include "graphics/kill_ball.h"
#include "graphics/prototype_tables.h"
#include "graphics/string_b.h"
#include "persistence/settings.h"
#include "platform/messages.h"
#include "sound/sound.h"

#ifndef BDZ_PUBLISHER_URL
#define BDZ_PUBLISHER_URL "https://www.example.com/games/"
#endif

using namespace platform;

namespace {

constexpr std::uint32_t kOverlayColour = 0x090909;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kPauseX = 440, kPauseY = 230, kContinueX = 350, kContinueY = 300;

bool Within(int v, int low, int high) {
    return low < v && v < high;
}

}  // namespace

OKillWindowButton::OKillWindowButton(OWindow* parentWindow)
    : OWindow(parentWindow), owner(dynamic_cast<OKillWindowButton*>(parentWindow)) {}

OKillWindowButton::~OKillWindowButton() = default;

const std::string& OKillWindowButton::PublisherUrl() {
    static const std::string url = BDZ_PUBLISHER_URL;
    return url;
}

void OKillWindowButton::OpenPublisherPage() {
    Current().OpenUrl(PublisherUrl());
}

bool OKillWindowButton::Start() {
    EngineLockGuard lock;
    if (frameDecorations) {
        const int w = static_cast<int>(logicalWidth), h = static_cast<int>(logicalHeight);
        struct Piece {
            int x, y, depth;
        };
        const Piece pieces[8] = {{0, 0, 0},       {19, 0, 1},          {w - 20, 0, 0},
                                 {w - 10, 19, 1}, {w - 20, h - 20, 0}, {19, h - 10, 1},
                                 {0, h - 20, 0},  {0, 19, 1}};
        for (int i = 0; i < 8; ++i) {
            OClip* source = DialogClips[std::size_t(i)];
            if (!OGraph::IsLive(source)) continue;
            auto* copy = static_cast<OClip*>(source->Clone());
            if (!copy) continue;
            copy->SetPosition(pieces[i].x, pieces[i].y, pieces[i].depth);
            copy->SetVisible(true);
            copy->framesPerSecond = 0;
            AddGraph(copy);
        }
    }
    pauseCaption = std::make_unique<AStringBStop>();
    continueCaption = std::make_unique<AStringBStop>();
    paused = false;
    keyPaused = false;
    shownPause = false;
    pauseOverlay = new OBitmap;
    pauseOverlay->CreateBlank(logicalWidth, logicalHeight, 24, kOverlayColour);
    pauseOverlay->SetPosition(0, 0, kOverlayDepth);
    pauseOverlay->SetTransparency(kOverlayTransparency);
    pauseOverlay->SetVisible(false);
    pauseOverlay->colourKey = kWhite;
    pauseOverlay->keyTolerance = 0;
    AddGraph(pauseOverlay);
    return OWindow::Start();
}

bool OKillWindowButton::Stop() {
    EngineLockGuard lock;
    pauseCaption.reset();
    continueCaption.reset();
    // A command still waiting dies with the window.
    commandStart = 0;
    commandWaiting = false;
    commandPending = false;
    commandControl = nullptr;
    return OWindow::Stop();
}

LResult OKillWindowButton::HandleMessage(WindowId hwnd, std::uint32_t message, WParam wParam,
                                         LParam lParam) {
    // A double click on the drag area must not maximise, nor the system menu move or size.
    if (message == WM_NCLBUTTONDBLCLK) return 1;
    if (message == WM_SYSCOMMAND &&
        (wParam == SC_MOVE || wParam == SC_MAXIMIZE || wParam == SC_KEYMENU))
        return 1;
    return OWindow::HandleMessage(hwnd, message, wParam, lParam);
}

void OKillWindowButton::Tick(std::uint32_t now) {
    EngineLockGuard lock;
    if (paused != shownPause) {
        if (paused) {
            if (pauseCaption)
                pauseCaption->ShowText(this, kPauseX, kPauseY, "PAUSE", kCaptionDepth);
            if (continueCaption)
                continueCaption->ShowText(this, kContinueX, kContinueY, "P - CONTINUE",
                                          kCaptionDepth);
            if (OGraph::IsLive(pauseOverlay)) pauseOverlay->SetVisible(true);
        } else {
            if (pauseCaption) pauseCaption->ClearText();
            if (continueCaption) continueCaption->ClearText();
            if (OGraph::IsLive(pauseOverlay)) pauseOverlay->SetVisible(false);
        }
        Redraw(false);
        shownPause = paused;
    }
    if (paused) return;
    if (commandPending) {
        // The delay is the same with effects off: the player still sees the ball vanish
        // before the dialog changes.
        commandStart = now;
        commandWaiting = true;
        commandPending = false;
    }
    // A flag of its own, not a start of 0: the clock passes 0 when it wraps.
    if (commandWaiting && static_cast<std::uint32_t>(now - commandStart) > kButtonDelayMs) {
        commandStart = 0;
        commandWaiting = false;
        OGraph* control = commandControl;
        commandControl = nullptr;
        if (OGraph::IsLive(control)) {
            control->SetTransparency(0);
            OnButton(control, commandCode);
        }
    }
    if (parent && OWindow::IsLive(parent)) parent->Tick(now);
    OWindow::Tick(now);
}

void OKillWindowButton::OnCommand(OGraph* control, int code) {
    if (paused || !OGraph::IsLive(control)) return;
    if (code == OControl::kEventClicked && control->tag >= kBallButtonTag) {
        commandPending = true;
        commandControl = control;
        commandCode = static_cast<std::uint16_t>(code);
    }
    if (code == OControl::kEventLeft) control->SetTransparency(0);
    if (code == OControl::kEventPressed && control->tag >= kBallButtonTag &&
        control->transparency != 255) {
        control->SetTransparency(255);
        if (effectsOn) {
            PlayEffect(kBurstSound);
            const int x = static_cast<int>((control->size.x - 32) * 0.5 + control->windowPos.x);
            const int y = static_cast<int>((control->size.y - 32) * 0.5 + control->windowPos.y);
            const bool ball = control->tag < 20;
            SpawnBurst(this, x, y, ball ? 9 : 6, control->tag - (ball ? 10 : 20), 8);
        }
    }
}

OKillWindowButton::Zoom OKillWindowButton::ZoomIn(int width, int height) {
    if (width == 512) return {640, 480, 12};
    if (width == 640) return {800, 600, 16};
    return {width, height, 10};
}

OKillWindowButton::Zoom OKillWindowButton::ZoomOut(int width, int height) {
    if (width == 800) return {640, 480, 12};
    if (width == 640) return {512, 384, 10};
    return {width, height, 16};
}

void OKillWindowButton::ApplyZoom(const Zoom& zoom) {
    // The board games' frames leave a margin on the left that the region cuts away.
    const bool inset = gameKind == 0 || gameKind == 1;
    regionStart = inset ? zoom.inset : 0;
    centringOffset = inset ? 16 : 0;
    SetClientSize(zoom.width, zoom.height);
    if (osWindow)
        Current().SetRoundRegionFrom(osWindow, regionStart, zoom.width, zoom.height,
                                     zoom.width / 26);
    CenterOnScreen(centringOffset);
    Redraw(false);
}

void OKillWindowButton::OnPress(int code, int x, int y) {
    if (code == OControl::kLeftButton) {
        if (Within(x, 590, 690) && Within(y, 100, 180)) OpenPublisherPage();
        const bool zoomSpots = Within(x, 750, 800);
        if (zoomSpots && Within(y, 40, 80)) {
            ApplyZoom(ZoomIn(outerWidth, outerHeight));
        } else if (zoomSpots && Within(y, 230, 270)) {
            ApplyZoom(ZoomOut(outerWidth, outerHeight));
        }
    }
    OWindow::OnPress(code, x, y);
}
