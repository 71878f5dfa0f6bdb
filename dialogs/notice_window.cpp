// The notice: ball letters, a paragraph and OK, over whatever window the player is at.
#include "dialogs/notice_window.h"

#include <utility>

#include "controls/button.h"
#include "dialogs/dialog_parts.h"
#include "engine/engine_lock.h"
#include "engine/program.h"
#include "graphics/string_b.h"
#include "graphics/text.h"

using namespace dialogparts;

namespace {
// The entry numbers below are passed to AddBallButton, and the other constants place the caption,
// the paragraph and the OK ball in the 340-wide window.
constexpr int kOkButton = 12;
constexpr int kCaptionY = 45, kCaptionDrop = 120, kCaptionDepth = 11;
constexpr int kTextTop = 110, kMargin = 25, kTextHeight = 19, kTextWeight = 600;
constexpr int kOkY = 200;
// The dialogs' background: red 204, green 204, blue 255, as 0x00BBGGRR.
constexpr std::uint32_t kDialogColour = 0xFFCCCC;
}  // namespace

// The caption and paragraph strings are moved in and kept until Start builds the ball letters and
// the long text from them.
OWndNotice::OWndNotice(OWindow* parentWindow, const std::string& name, std::string captionText,
                       std::string paragraphText)
    : OKillWindowButton(parentWindow),
      caption(std::move(captionText)),
      text(std::move(paragraphText)) {
    SetTitle(DialogTitle(name));
}

OWndNotice::~OWndNotice() = default;

bool OWndNotice::Start() {
    EngineLockGuard lock;
    // Only the top 80 rows of the window drag it.
    SetDragRect(0, 0, static_cast<int>(logicalWidth), 80);
    captionLetters = std::make_unique<AStringB>();
    captionLetters->ShowText(this, -1, kCaptionY, caption, kCaptionDrop, kCaptionDepth);
    paragraph = std::make_unique<OLongText>(this);
    // The margins 25 and 315 (kWidth 340 minus 25) leave the paragraph a 290-wide column.
    paragraph->SetMargins(kMargin, kWidth - kMargin);
    paragraph->y += kTextTop;
    paragraph->colour = kTextColour;
    paragraph->height = kTextHeight;
    paragraph->weight = kTextWeight;
    paragraph->alignment = OLongText::kAlignCentre;
    paragraph->AddText(text);
    // The OK ball in the middle of the window.
    okButton = AddBallButton(*this, kOkButton, 0, kOkY, kOkTag);
    if (okButton) {
        okButton->SetPosition((logicalWidth - okButton->size.x) * 0.5, kOkY, okButton->windowPos.z);
    }
    Redraw(false);
    frameRate = 50;
    return OKillWindowButton::Start();
}

// The caption letters and paragraph are released here, and the button pointer is cleared so that a
// stopped window answers no key through it.
bool OWndNotice::Stop() {
    EngineLockGuard lock;
    captionLetters.reset();
    paragraph.reset();
    okButton = nullptr;
    return OKillWindowButton::Stop();
}

void OWndNotice::OnPress(int code, int x, int y) {
    // Enter is tried first and Esc only when Enter did not answer; both click OK, and the press
    // still goes on to the base class.
    if (!AnswerKey(*this, code, platform::VK_RETURN, okButton)) {
        AnswerKey(*this, code, platform::VK_ESCAPE, okButton);
    }
    OKillWindowButton::OnPress(code, x, y);
}

void OWndNotice::OnButton(OGraph* control, int code) {
    // Only a click on OK closes the notice; the owner is unpaused before the close request.
    if (code != OControl::kEventClicked || !control || control != okButton) return;
    Unpause(owner);
    RequestClose();
}

bool OpenNotice(OWindow& over, const std::string& name, const std::string& caption,
                const std::string& text) {
    EngineLockGuard lock;
    SetWindowCreation(OWndNotice::kWidth, OWndNotice::kHeight, kDialogColour);
    auto* notice = new OWndNotice(&over, name, caption, text);
    // The game waits while the player reads; OK lets it go on (a pause chosen with P stays).
    if (notice->owner && !notice->creationFailed) notice->owner->paused = true;
    const bool opened = OWindow::Open(notice);
    // When the window cannot open, the dialog pause is ended again through `over`, provided it is
    // a dialog-capable window.
    if (!opened) {
        if (auto* owner = dynamic_cast<OKillWindowButton*>(&over)) owner->EndDialogPause();
    }
    return opened;
}
