// OKillWindowButton: the decorated dialog frame with its pause display, ball buttons that
// burst and act half a second later, the game screen's zoom and publisher spots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/window.h"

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
    void OnPress(int code, int x, int y) override;
    void OnCommand(OGraph* control, int code) override;
    // Starts a new game; only the game screen has one.
    virtual void NewGame() {}
    // A ball button's click, after its delay.
    virtual void OnButton(OGraph* control, int code) = 0;

    // What a zoom spot makes of the current outer size.
    struct Zoom {
        int width, height, inset;
    };
    static Zoom ZoomIn(int width, int height);
    static Zoom ZoomOut(int width, int height);
    // The publisher's web page (a build setting).
    static const std::string& PublisherUrl();
    // Opens the publisher's page in the browser.
    static void OpenPublisherPage();
    // Lifts the pause a dialog over this window set; a pause the player chose stays.
    void EndDialogPause() { paused = keyPaused; }

    std::unique_ptr<AStringBStop> pauseCaption;
    std::unique_ptr<AStringBStop> continueCaption;
    bool shownPause = false;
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

private:
    void ApplyZoom(const Zoom& zoom);
};
