// OKillWindowButton: the decorated dialog frame with its pause display, ball buttons that
// burst and act half a second later, the game screen's zoom and publisher spots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/window.h"

struct WindowPrefs;
class AStringBStop;
class OBitmap;
class OGraph;

class OKillWindowButton : public OWindow {
public:
    static constexpr std::uint32_t kButtonDelayMs = 500;
    static constexpr int kBallButtonTag = 10;  // tags from here on burst when pressed
    static constexpr int kBurstSound = 5;
    static constexpr int kOverlayDepth = -100, kOverlayTransparency = 150;
    static constexpr int kCaptionDepth = -12;

    explicit OKillWindowButton(OWindow* parent);
    ~OKillWindowButton() override;

    bool Start() override;
    bool Stop() override;
    platform::LResult HandleMessage(platform::WindowId hwnd, std::uint32_t message,
                                    platform::WParam wParam, platform::LParam lParam) override;
    void Tick(std::uint32_t now) override;
    // Also the pause display to change, a clicked button's delayed action, and the window
    // beneath, which this one's passes tick.
    std::uint32_t PlanNextPass(std::uint32_t now) override;
    void OnPress(int code, int x, int y) override;
    void OnCommand(OGraph* control, int code) override;
    // Starts a new game; only the game screen has one.
    virtual void NewGame() {}
    // A ball button's click, after its delay.
    virtual void OnButton(OGraph* control, int code) = 0;

    // A size of the game window: 4 : 3, and where the board games' rounded region starts.
    struct Zoom {
        int width, height, inset;
        bool operator==(const Zoom&) const = default;
    };
    // The steps the zoom spots and Ctrl+plus / Ctrl+minus go through, smallest first, below
    // the largest size the desktop holds, which is a step too: 800 × 600 is the game's own
    // size, the larger ones are offered only where the desktop's usable area holds them.
    static constexpr int kStepWidths[] = {512, 640, 800, 1200, 1600};
    static constexpr int kSmallestWidth = 512;
    static constexpr int kPlainWidth = 800;
    // The window at `width` (rounded down to a multiple of 4, so that the height is exact).
    static Zoom SizeOfWidth(int width);
    // The widest 4 : 3 window `usable` holds; never below 800, which every desktop is offered.
    static int LargestWidth(const platform::Rect& usable);
    // The + spot: the next step above `width` that `usable` holds, else the size stays.
    // The spot centres the window on the primary display, so that display's area is given.
    static Zoom ZoomIn(int width, int height, const platform::Rect& usable);
    // The - spot: the step below, else the size stays.
    static Zoom ZoomOut(int width, int height);
    // The steps the + spot reaches from the smallest on a desktop of this usable area.
    static std::vector<Zoom> OfferedSteps(const platform::Rect& usable);
    // `width` made a size that `usable` holds: from 512 up to LargestWidth.
    static Zoom FittingSize(int width, const platform::Rect& usable);
    // The first size a game window takes on a desktop (no size remembered): about 70 % of the
    // usable height, not smaller than 800 × the desktop's scale, and what fits.
    static Zoom FirstSize(const platform::Rect& usable, double desktopScale);
    // Which edges a resize by the pointer moves (the WM_NCHITTEST answers HTLEFT to
    // HTBOTTOMRIGHT), and the 4 : 3 size that follows the pointer's `width` x `height`: a
    // side edge sets the width, the top or bottom edge the height, a corner the larger of
    // the two; then what `usable` holds.
    static Zoom ResizedTo(int width, int height, int hitCode, const platform::Rect& usable);
    // The usable area of the display that shows most of `window` (the primary display's when
    // it is on none).
    static platform::Rect UsableAreaFor(const platform::Rect& window,
                                        const std::vector<platform::Rect>& areas);
    // Whether a window placed at `window` can be seen and taken hold of on one of `areas`:
    // its top edge lies on that area with a strip below it, and enough of its width shows.
    static bool PlacementOnScreen(const platform::Rect& window,
                                  const std::vector<platform::Rect>& areas);

    // The game screen's remembered window: opens at the size and place of `windowPrefs` (a
    // size the display there no longer holds shrinks to fit; a place on no screen is centred
    // on the primary display, as the zoom spots centre; no size yet gives FirstSize), and
    // notes them there again when it closes. Such a window can also be resized at its edges
    // and with Ctrl+plus, Ctrl+minus and Ctrl+0.
    void RestorePlacement();
    void RememberPlacement() const;
    // Where and at which size RestorePlacement puts the window: centred, or at (left, top).
    struct Placement {
        Zoom zoom;
        bool centred;
        int left, top;
    };
    static Placement PlacementFor(const WindowPrefs& prefs,
                                  const std::vector<platform::Rect>& areas, double desktopScale);
    bool remembersPlacement = false;
    // The publisher's web page (a build setting).
    static const std::string& PublisherUrl();
    // Opens the publisher's page in the browser.
    static void OpenPublisherPage();
    // Lifts the pause a dialog over this window set; a pause the player chose stays.
    void EndDialogPause() { paused = keyPaused; }

    // The x the pause captions are centred on: the window's middle, or what a screen pauses.
    virtual double PauseCentreX() const { return logicalWidth * 0.5; }
    // The pause captions show while paused with no dialog over the window.
    bool CaptionsWanted() const { return paused && !disabled; }

    std::unique_ptr<AStringBStop> pauseCaption;
    std::unique_ptr<AStringBStop> continueCaption;
    bool shownPause = false;
    bool shownCaptions = false;
    bool commandPending = false;
    std::uint32_t commandStart = 0;
    // The delay of a clicked command has started.
    bool commandWaiting = false;
    OGraph* commandControl = nullptr;
    std::uint16_t commandCode = 0;
    bool frameDecorations = true;
    OBitmap* pauseOverlay = nullptr;
    bool paused = false;
    // The player paused the game with P: a dialog opened from this pause leaves it paused.
    bool keyPaused = false;
    // 0 for none, else the previous skill + 1 (the options window sets it).
    std::int32_t pendingSkillChange = 0;
    // Another screen or the system asked the game screen to close.
    bool closeRequest = false;
    // The window this one was opened over; unlike `parent` it outlives the OS window.
    OKillWindowButton* owner = nullptr;
    // Where the last zoom started the rounded region and how far it moved the centring.
    int regionStart = 0;
    int centringOffset = 0;
    // The width the rounded region was last made for.
    int shapedWidth = 0;

protected:
    // Nothing moves while paused.
    std::uint32_t NextChange(std::uint32_t now) override {
        return paused ? kNoPass : OWindow::NextChange(now);
    }

private:
    // Resizes and reshapes the window; centres it unless told where it goes.
    void ApplyZoom(const Zoom& zoom, bool centre = true);
    // The edge or corner of a resizable window under client pixel (x, y), or 0.
    platform::LResult ResizeHit(int x, int y) const;
    // After a size change: the rounded region follows, and a size the desktop made that is
    // not 4 : 3 is set right.
    void FollowSize();
};
