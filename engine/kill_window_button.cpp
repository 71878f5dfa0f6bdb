// The dialog frame: frame pieces, pause display, delayed ball-button actions and zoom spots.
#include "engine/kill_window_button.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "controls/control.h"
#include "engine/engine_lock.h"
#include "engine/key_message.h"
#include "graphics/bitmap.h"
#include "graphics/clip.h"
#include "graphics/kill_ball.h"
#include "graphics/prototype_tables.h"
#include "graphics/string_b.h"
#include "persistence/settings.h"
#include "persistence/window_prefs.h"
#include "platform/messages.h"
#include "sound/sound.h"

#ifndef BDZ_PUBLISHER_URL
#define BDZ_PUBLISHER_URL "https://www.example.com/games/"
#endif

using namespace platform;

namespace {

constexpr std::uint32_t kOverlayColour = 0x090909;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// Both captions stand centred over what the pause stops (the board, on a game screen), and
// only while no dialog is open over the window: a dialog is centred on the whole window, so
// captions centred on the board would show beside it.
constexpr int kPauseY = 230, kContinueY = 300;

bool Within(int v, int low, int high) {
    return low < v && v < high;
}

bool IsMouseButtonCode(int code) {
    return code == OControl::kLeftButton || code == OControl::kRightButton ||
           code == OControl::kMiddleButton;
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
    shownCaptions = false;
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
    if (remembersPlacement) RememberPlacement();
    return OWindow::Stop();
}

LResult OKillWindowButton::HandleMessage(WindowId hwnd, std::uint32_t message, WParam wParam,
                                         LParam lParam) {
    // A double click on the drag area must not maximise, nor the system menu move or size.
    if (message == WM_NCLBUTTONDBLCLK) return 1;
    if (message == WM_SYSCOMMAND &&
        (wParam == SC_MOVE || wParam == SC_MAXIMIZE || wParam == SC_KEYMENU))
        return 1;
    if (remembersPlacement && !disabled) {
        if (message == WM_NCHITTEST) {
            const Rect r = Current().WindowRect(osWindow);
            if (const LResult edge = ResizeHit(PointParamX(lParam) - r.left,
                                               PointParamY(lParam) - r.top))
                return edge;
        } else if (message == WM_SIZING) {
            const Rect r = Current().WindowRect(osWindow);
            const Zoom size =
                ResizedTo(SizeParamWidth(lParam), SizeParamHeight(lParam), static_cast<int>(wParam),
                          UsableAreaFor(r, Current().UsableAreas()));
            return MakeSizeParam(size.width, size.height);
        }
    }
    const LResult result = OWindow::HandleMessage(hwnd, message, wParam, lParam);
    if (message == WM_SIZE && wParam == SIZE_RESTORED && remembersPlacement && !IsClosing())
        FollowSize();
    return result;
}

void OKillWindowButton::Tick(std::uint32_t now) {
    EngineLockGuard lock;
    if (paused != shownPause || CaptionsWanted() != shownCaptions) {
        if (OGraph::IsLive(pauseOverlay)) pauseOverlay->SetVisible(paused);
        if (CaptionsWanted()) {
            const double centre = PauseCentreX();
            auto centred = [centre](const char* text) {
                return Trunc(centre - AStringB::kPitch * double(std::strlen(text)) * 0.5);
            };
            if (pauseCaption)
                pauseCaption->ShowText(this, centred("PAUSE"), kPauseY, "PAUSE", kCaptionDepth);
            if (continueCaption)
                continueCaption->ShowText(this, centred("P - CONTINUE"), kContinueY,
                                          "P - CONTINUE", kCaptionDepth);
        } else {
            if (pauseCaption) pauseCaption->ClearText();
            if (continueCaption) continueCaption->ClearText();
        }
        Redraw(false);
        shownPause = paused;
        shownCaptions = CaptionsWanted();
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

std::uint32_t OKillWindowButton::PlanNextPass(std::uint32_t now) {
    std::uint32_t soonest = OWindow::PlanNextPass(now);
    if (paused != shownPause || CaptionsWanted() != shownCaptions) return 0;
    if (!paused) {
        if (commandPending) return 0;
        if (commandWaiting) {
            const std::uint32_t waited = now - commandStart;
            soonest = std::min(soonest, waited > kButtonDelayMs ? 0 : kButtonDelayMs + 1 - waited);
        }
        if (parent && OWindow::IsLive(parent))
            soonest = std::min(soonest, parent->PlanNextPass(now));
    }
    return soonest;
}

void OKillWindowButton::OnCommand(OGraph* control, int code) {
    if (paused || !OGraph::IsLive(control)) return;
    // The first press counts: another one while it waits (a held Enter repeats) would start
    // the delay again, and could keep the dialog open for as long as it comes.
    if (code == OControl::kEventClicked && control->tag >= kBallButtonTag && !commandPending &&
        !commandWaiting) {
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

namespace {

int Overlap(int a0, int a1, int b0, int b1) {
    return std::max(0, std::min(a1, b1) - std::max(a0, b0));
}

}  // namespace

OKillWindowButton::Zoom OKillWindowButton::SizeOfWidth(int width) {
    width -= width % 4;
    // The board games' left margin: 16 at 800, in proportion at every other width.
    return {width, width * 3 / 4, width / 50};
}

int OKillWindowButton::LargestWidth(const Rect& usable) {
    const int fit = std::min(usable.Width(), usable.Height() * 4 / 3);
    return std::max(kPlainWidth, fit - fit % 4);
}

OKillWindowButton::Zoom OKillWindowButton::ZoomIn(int width, int height, const Rect& usable) {
    const int largest = LargestWidth(usable);
    for (const int step : kStepWidths) {
        if (step > largest) break;
        if (step > width) return SizeOfWidth(step);
    }
    if (largest > width) return SizeOfWidth(largest);
    // No larger step: the window stays as it is.
    return {width, height, SizeOfWidth(width).inset};
}

OKillWindowButton::Zoom OKillWindowButton::ZoomOut(int width, int height) {
    for (auto it = std::rbegin(kStepWidths); it != std::rend(kStepWidths); ++it)
        if (*it < width) return SizeOfWidth(*it);
    return {width, height, SizeOfWidth(width).inset};
}

std::vector<OKillWindowButton::Zoom> OKillWindowButton::OfferedSteps(const Rect& usable) {
    std::vector<Zoom> offered{SizeOfWidth(kSmallestWidth)};
    for (;;) {
        const Zoom& last = offered.back();
        const Zoom next = ZoomIn(last.width, last.height, usable);
        if (next.width == last.width) return offered;
        offered.push_back(next);
    }
}

OKillWindowButton::Zoom OKillWindowButton::FittingSize(int width, const Rect& usable) {
    return SizeOfWidth(std::clamp(width, kSmallestWidth, LargestWidth(usable)));
}

OKillWindowButton::Zoom OKillWindowButton::FirstSize(const Rect& usable, double desktopScale) {
    // A good part of the screen, with room around it for the desktop's other windows.
    const int share = usable.Height() * 7 / 10 * 4 / 3;
    const int scaled = static_cast<int>(kPlainWidth * std::max(desktopScale, 1.0) + 0.5);
    return FittingSize(std::max(share, scaled), usable);
}

OKillWindowButton::Zoom OKillWindowButton::ResizedTo(int width, int height, int hitCode,
                                                    const Rect& usable) {
    const int byHeight = height * 4 / 3;
    int wanted = width;
    switch (hitCode) {
        case HTTOP:
        case HTBOTTOM:
            wanted = byHeight;
            break;
        case HTLEFT:
        case HTRIGHT:
            break;
        default:
            wanted = std::max(width, byHeight);
            break;
    }
    return FittingSize(wanted, usable);
}

Rect OKillWindowButton::UsableAreaFor(const Rect& window, const std::vector<Rect>& areas) {
    if (areas.empty()) return {};
    const Rect* best = &areas.front();
    long long bestShared = 0;
    for (const Rect& a : areas) {
        const long long shared =
            1LL * Overlap(window.left, window.right, a.left, a.right) *
            Overlap(window.top, window.bottom, a.top, a.bottom);
        if (shared > bestShared) best = &a, bestShared = shared;
    }
    return *best;
}

bool OKillWindowButton::PlacementOnScreen(const Rect& window, const std::vector<Rect>& areas) {
    // The strip at the top is where the window is taken hold of to drag it.
    constexpr int kTopStrip = 40, kMinWidthShown = 120;
    for (const Rect& a : areas) {
        const bool topOnArea = window.top >= a.top && window.top + kTopStrip <= a.bottom;
        const int shown = Overlap(window.left, window.right, a.left, a.right);
        if (topOnArea && shown >= std::min(kMinWidthShown, window.Width())) return true;
    }
    return false;
}

void OKillWindowButton::ApplyZoom(const Zoom& zoom, bool centre) {
    // The board games' frames leave a margin on the left that the region cuts away.
    const bool inset = gameKind == 0 || gameKind == 1;
    regionStart = inset ? zoom.inset : 0;
    // The larger sizes centre what shows of the window, as 16 does at 800.
    centringOffset = inset ? std::max(16, zoom.inset) : 0;
    SetClientSize(zoom.width, zoom.height);
    if (osWindow)
        Current().SetRoundRegionFrom(osWindow, regionStart, zoom.width, zoom.height,
                                     zoom.width / 26);
    shapedWidth = zoom.width;
    if (centre) CenterOnScreen(centringOffset);
    Redraw(false);
}

LResult OKillWindowButton::ResizeHit(int x, int y) const {
    // A narrow band inside the rounded frame, so that the panel's buttons stay buttons; a
    // corner reaches along its edges as far as the rounding, which cuts the corner itself away.
    constexpr int kBand = 6;
    int width = 0, height = 0;
    Current().ClientSize(osWindow, width, height);
    if (width <= 0 || height <= 0 || x < regionStart || x >= width || y < 0 || y >= height)
        return 0;
    const int reach = std::max(kBand, width / 26);
    const bool left = x < regionStart + kBand, right = x >= width - kBand;
    const bool top = y < kBand, bottom = y >= height - kBand;
    const bool nearLeft = x < regionStart + reach, nearRight = x >= width - reach;
    const bool nearTop = y < reach, nearBottom = y >= height - reach;
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    return 0;
}

void OKillWindowButton::FollowSize() {
    if (!osWindow) return;
    Backend& backend = Current();
    int width = 0, height = 0;
    backend.ClientSize(osWindow, width, height);
    if (width <= 0 || height <= 0) return;
    const Rect usable = UsableAreaFor(backend.WindowRect(osWindow), backend.UsableAreas());
    const Zoom wanted = ResizedTo(width, height, HTBOTTOMRIGHT, usable);
    if (wanted.width != width || wanted.height != height) {
        // Set right; its own WM_SIZE reshapes it.
        SetClientSize(wanted.width, wanted.height);
        return;
    }
    if (width == shapedWidth) return;
    const bool inset = gameKind == 0 || gameKind == 1;
    regionStart = inset ? wanted.inset : 0;
    centringOffset = inset ? std::max(16, wanted.inset) : 0;
    backend.SetRoundRegionFrom(osWindow, regionStart, width, height, width / 26);
    shapedWidth = width;
}

void OKillWindowButton::RestorePlacement() {
    EngineLockGuard lock;
    if (!osWindow) return;
    Backend& backend = Current();
    const Placement placement = PlacementFor(windowPrefs, backend.UsableAreas(), backend.DesktopScale());
    ApplyZoom(placement.zoom, placement.centred);
    if (!placement.centred) MoveTo(placement.left, placement.top);
}

OKillWindowButton::Placement OKillWindowButton::PlacementFor(const WindowPrefs& prefs,
                                                             const std::vector<Rect>& areas,
                                                             double desktopScale) {
    const Rect primary = areas.empty() ? Rect{} : areas.front();
    // A first start: a size that suits the screen, centred.
    if (prefs.zoomWidth == kNoRememberedSize) return {FirstSize(primary, desktopScale), true, 0, 0};
    if (prefs.placed) {
        // The step the display under the remembered place holds, if the window can go there.
        const int height = prefs.zoomWidth * 3 / 4;
        const Rect remembered{prefs.left, prefs.top, prefs.left + prefs.zoomWidth,
                              prefs.top + height};
        const Zoom step = FittingSize(prefs.zoomWidth, UsableAreaFor(remembered, areas));
        const Rect wanted{prefs.left, prefs.top, prefs.left + step.width,
                          prefs.top + step.height};
        if (PlacementOnScreen(wanted, areas)) return {step, false, prefs.left, prefs.top};
    }
    // Centred, where the zoom spots centre it too: on the primary display.
    return {FittingSize(prefs.zoomWidth, primary), true, 0, 0};
}

void OKillWindowButton::RememberPlacement() const {
    if (!osWindow) return;
    const Rect r = Current().WindowRect(osWindow);
    int width = 0, height = 0;
    Current().ClientSize(osWindow, width, height);
    if (width <= 0) return;  // the desktop window is gone already: nothing to go by
    windowPrefs.zoomWidth = std::clamp(width, kPrefsMinZoomWidth, kPrefsMaxZoomWidth);
    // Where the desktop keeps places to itself, the size is remembered and the place the file
    // had stays as it was: a run there knows no place to write.
    if (!Current().PlacesWindows()) return;
    windowPrefs.placed = true;
    windowPrefs.left = std::clamp(r.left, -kPrefsMaxCoordinate, kPrefsMaxCoordinate);
    windowPrefs.top = std::clamp(r.top, -kPrefsMaxCoordinate, kPrefsMaxCoordinate);
}

void OKillWindowButton::OnPress(int code, int x, int y) {
    if (remembersPlacement && !IsMouseButtonCode(code) &&
        (KeyWentDownWithControl() || Current().IsKeyDown(VK_CONTROL))) {
        // Ctrl+plus and Ctrl+minus step as the spots do, Ctrl+0 gives the game's own size.
        const std::vector<Rect> areas = Current().UsableAreas();
        if (code == VK_OEM_PLUS || code == VK_ADD)
            ApplyZoom(ZoomIn(clientWidth, clientHeight, areas.empty() ? Rect{} : areas.front()));
        else if (code == VK_OEM_MINUS || code == VK_SUBTRACT)
            ApplyZoom(ZoomOut(clientWidth, clientHeight));
        else if (code == '0' || code == VK_NUMPAD0)
            ApplyZoom(SizeOfWidth(kPlainWidth));
    }
    if (code == OControl::kLeftButton) {
        if (Within(x, 590, 690) && Within(y, 100, 180)) OpenPublisherPage();
        const bool zoomSpots = Within(x, 750, 800);
        if (zoomSpots && Within(y, 40, 80)) {
            // The window is centred on the primary display, so that display must hold it.
            const std::vector<Rect> areas = Current().UsableAreas();
            ApplyZoom(ZoomIn(outerWidth, outerHeight, areas.empty() ? Rect{} : areas.front()));
        } else if (zoomSpots && Within(y, 230, 270)) {
            ApplyZoom(ZoomOut(outerWidth, outerHeight));
        }
    }
    OWindow::OnPress(code, x, y);
}
