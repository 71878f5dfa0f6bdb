// The help window: title, rules and tip laid out as flowing text, OK and the publisher button.
#include "dialogs/help_window.h"

#include <string>

#include "controls/button.h"
#include "dialogs/dialog_parts.h"
#include "engine/engine_lock.h"
#include "graphics/text.h"
#include "platform/backend.h"
#include "platform/messages.h"

using namespace dialogparts;

const std::string_view OWndHelp::kParagraphs[3] = {
    "      The goal is to score high by clearing as many bubbles as possible. When the game "
    "starts, the board is filled with colored balls. Click on a bubble and it will burst and "
    "also blow up all its neighbours of the same color. The remaining bubbles shift upwards to "
    "fill the gap.",
    "      The more bubbles explode, the more points you get. You should try to blow at least "
    "three at once, otherwise the number in the left will decrease, and when it goes to zero, a "
    "new flock of bubbles will slip and, if they overflow the field, the game is over. If you "
    "shoot out all the bubbles of some color, they won't appear anymore, and you'll get a bonus. "
    "The fewer colors are left in play, the more lines will be added after every miss.",
    "      The game ends when you burst all the bubbles, or when they fill the board down to "
    "bottom edge. Remember that if you want a highest score, it's better not to rush and clear "
    "them all too fast.",
};

const std::string_view OWndHelp::kTipLines[2] = {
    "   Game dynamics and sound quality can be adjusted in the Options ",
    "window - try Direct Sound and Speed boost.",
};

namespace {

constexpr int kHeaderPicture = 2, kOkButton = 12, kPublisherButton = 3;
constexpr int kMargin = 20, kRightInset = 30;
constexpr int kTitleHeight = 22, kTitleWeight = 1000, kBodyHeight = 17, kBodyWeight = 500;
constexpr int kVersionHeight = 12;

}  // namespace

OWndHelp::OWndHelp(OWindow* parentWindow) : OKillWindowButton(parentWindow) {}

OWndHelp::~OWndHelp() = default;

bool OWndHelp::Start() {
    EngineLockGuard lock;
    const int width = static_cast<int>(logicalWidth), height = static_cast<int>(logicalHeight);
    SetDragRect(0, 0, width, 80);

    versionLabel = new OText(std::string(kVersion).c_str());
    AddGraph(versionLabel);
    versionLabel->SetFont(kTextColour, kVersionHeight, 400, "Arial");
    // Its corner stands where the frame's corner ends, so that the label stays clear of it.
    versionLabel->SetPosition(width - kFrameReach - versionLabel->size.x,
                              height - kFrameReach - versionLabel->size.y, -1);
    versionLabel->SetVisible(true);

    AddCommonPicture(*this, kHeaderPicture, -1, 0, 12);
    okButton = AddBallButton(*this, kOkButton, 415, 404, kOkTag);
    publisherButton = AddBallButton(*this, kPublisherButton, 336, 435, kPublisherTag);

    rulesText = std::make_unique<OLongText>(this);
    rulesText->SetMargins(kMargin, width - kRightInset);
    rulesText->y += 75;
    rulesText->colour = kTextColour;
    rulesText->height = kTitleHeight;
    rulesText->weight = kTitleWeight;
    rulesText->alignment = OLongText::kAlignCentre;
    rulesText->AddText(kTitle);
    rulesText->height = kBodyHeight;
    rulesText->weight = kBodyWeight;
    rulesText->alignment = OLongText::kAlignLeft;
    rulesText->y += 15;
    rulesText->AddText(kParagraphs[0]);
    rulesText->y += 4;
    rulesText->AddText(kParagraphs[1]);
    rulesText->y += 4;
    rulesText->AddText(kParagraphs[2]);
    Redraw(false);

    tipText = std::make_unique<OLongText>(this);
    tipText->SetMargins(kMargin, width - kRightInset);
    tipText->y += 350;
    tipText->colour = kTextColour;
    tipText->height = kBodyHeight;
    tipText->weight = kBodyWeight;
    tipText->alignment = OLongText::kAlignLeft;
    tipText->y += 1;
    tipText->AddText(kTipLines[0]);
    tipText->y += 1;
    tipText->AddText(kTipLines[1]);

    frameRate = 50;
    return OKillWindowButton::Start();
}

bool OWndHelp::Stop() {
    EngineLockGuard lock;
    rulesText.reset();
    tipText.reset();
    deferredAction = nullptr;
    return OKillWindowButton::Stop();
}

void OWndHelp::OnPress(int code, int x, int y) {
    if (deferredAction) {
        const Action action = deferredAction;
        deferredAction = nullptr;
        action();
    }
    OKillWindowButton::OnPress(code, x, y);
}

void OWndHelp::OnButton(OGraph* control, int code) {
    if (code != OControl::kEventClicked || !control) return;
    if (control == okButton) {
        Unpause(owner);
        RequestClose();
    } else if (control == publisherButton) {
        // The browser is started from a fresh message; the window stays open.
        deferredAction = &OKillWindowButton::OpenPublisherPage;
        if (osWindow) platform::Current().PostMessage(osWindow, platform::WM_KEYDOWN, 0, 0);
    }
}
