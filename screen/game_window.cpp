// The game screens' common window: panel layout, score digits, skill caption, dialog openers.
#include "screen/game_window.h"

#include "controls/button.h"
#include "engine/engine_lock.h"
#include "graphics/ball_str.h"
#include "graphics/prototype_tables.h"
#include "graphics/string_b.h"
#include "platform/backend.h"
#include "platform/messages.h"

namespace {

// Start fills each entry's member pointer with a clone of `ButtonPrototypes[prototype]`; entries
// from prototype 17 up are the zoom widgets, which alone get an animation rate.
struct PanelButton {
    OButton* AGameWindow::*field;
    int prototype;
    int x, y;
    int tag;
};

// The panel's ball buttons and zoom widgets: prototype entry, position (depth 0) and tag.
constexpr PanelButton kPanelButtons[] = {
    {&AGameWindow::quitButton, 0, 755, 2, 21},     {&AGameWindow::helpButton, 1, 685, 2, 21},
    {&AGameWindow::minimiseButton, 2, 720, 2, 21}, {&AGameWindow::webButton, 3, 591, 191, 13},
    {&AGameWindow::newGameButton, 4, 582, 23, 15}, {&AGameWindow::menuButton, 5, 669, 176, 12},
    {&AGameWindow::optionsButton, 6, 669, 42, 10}, {&AGameWindow::top10Button, 7, 715, 112, 14},
    {&AGameWindow::zoomInWidget, 17, 773, 45, 0},  {&AGameWindow::zoomOutWidget, 18, 773, 243, 0},
};
// Frames per second given to the zoom widgets (prototypes 17 and 18); the other buttons keep their
// prototype's rate.
constexpr int kZoomWidgetRate = 6;

struct Logo {
    const char* file;
    int x, y, depth;
};
// The small logo stands in front of the panel (depth 1), on the publisher spot it marks.
constexpr Logo kLogos[2] = {{"clp\\7.clp", 600, 550, 0}, {"clp\\8.clp", 612, 107, 0}};

}  // namespace

AGameWindow::AGameWindow(OWindow* parentWindow) : OKillWindowButton(parentWindow) {}

AGameWindow::~AGameWindow() = default;

bool AGameWindow::Start() {
    EngineLockGuard lock;
    // A prototype that is not live leaves its field null and the button is skipped, so every panel
    // button may be null after Start.
    for (const PanelButton& b : kPanelButtons) {
        OButton* prototype = ButtonPrototypes[std::size_t(b.prototype)];
        OButton* button =
            OGraph::IsLive(prototype) ? dynamic_cast<OButton*>(prototype->Clone()) : nullptr;
        this->*b.field = button;
        if (!button) continue;
        button->SetPosition(b.x, b.y, 0);
        button->tag = b.tag;
        if (b.prototype >= 17) button->framesPerSecond = kZoomWidgetRate;
        button->SetVisible(true);
        AddGraph(button);
    }
    // Walks `logoButtons`, indexing `kLogos` by the same index, so `logoButtons` must hold no more
    // than the table's two entries.
    for (std::size_t i = 0; i < logoButtons.size(); ++i) {
        auto* logo = new OButton("", kLogos[i].file, 0, 1, 1, false);
        logo->SetPosition(kLogos[i].x, kLogos[i].y, kLogos[i].depth);
        logo->SetVisible(true);
        logoButtons[i] = logo;
        AddGraph(logo);
    }
    // Digits are clones of the second alphabet clip when it is live, otherwise bare `ABallStr`
    // objects; all start hidden and still.
    ABallStr* digitPrototype = AlphabetClips[1];
    for (int i = 0; i < kDigitCount; ++i) {
        ABallStr* digit = OGraph::IsLive(digitPrototype)
                              ? dynamic_cast<ABallStr*>(digitPrototype->Clone())
                              : new ABallStr;
        digit->framesPerSecond = 0;
        digit->SetVisible(false);
        // Digit i sits at depth -(i+1): digit 0 at -1, digit 1 at -2, and so on.
        digit->SetPosition(DigitX(i), kDigitRestY, -(i + 1));
        digits[std::size_t(i)] = digit;
        AddGraph(digit);
    }
    shownDigits = 0;
    skillCaption = std::make_unique<AStringB>();
    // Only the panel strip, x 580 to 800, drags the window.
    SetDragRect(580, 0, 800, 600);
    return OKillWindowButton::Start();
}

bool AGameWindow::Stop() {
    EngineLockGuard lock;
    // Dropping the deferred action here keeps a later press from running it on a stopped screen.
    skillCaption.reset();
    deferredAction = nullptr;
    return OKillWindowButton::Stop();
}

void AGameWindow::PostSelfKeyPress() {
    // A bare key-down to its own OS window; without one nothing is posted.
    if (osWindow) platform::Current().PostMessage(osWindow, platform::WM_KEYDOWN, 0, 0);
}

void AGameWindow::OnPress(int code, int x, int y) {
    if (deferredAction) {
        // Cleared first: the action may open a window whose messages reach this one.
        const Action action = deferredAction;
        deferredAction = nullptr;
        (this->*action)();
    }
    // A pending minimise is cleared before the window is shown unrestored, so it runs once per
    // request.
    if (minimiseRequest) {
        minimiseRequest = false;
        ShowRestored(false);
    }
    OKillWindowButton::OnPress(code, x, y);
}

void AGameWindow::OnCommand(OGraph* sender, int code) {
    // The small logo stands inside the frame's publisher spot, which opens the page for a
    // press there already: one click, one page.
    if (code == OControl::kEventClicked && sender && sender == logoButtons[0]) OpenPublisherPage();
    OKillWindowButton::OnCommand(sender, code);
}

void AGameWindow::ShowDigits(std::int64_t score) {
    EngineLockGuard lock;
    // Digit 0 is the units digit and the digits fill leftwards from it; a negative score shows as
    // 0. For 305: digit 0 shows 5, digit 1 shows 0, digit 2 shows 3, and shownDigits becomes 3.
    // The do-while shows one digit even for 0. Digits beyond kDigitCount are not shown.
    std::int64_t v = score < 0 ? 0 : score;
    int i = 0;
    do {
        ABallStr* digit = digits[std::size_t(i)];
        if (OGraph::IsLive(digit)) {
            digit->Show(static_cast<int>(v % 10), true);
            // Only a digit that was hidden drops in, from kDigitDrop above its rest row; one
            // already shown just changes face.
            if (!digit->visible) {
                digit->SetPosition(DigitX(i), kDigitRestY - kDigitDrop, -(i + 1));
                digit->Drop(kDigitStartVelocity, kDigitRestY, 0, false);
                digit->SetVisible(true);
            }
        }
        v /= 10;
        ++i;
    } while (v != 0 && i < kDigitCount);
    shownDigits = i;
    // Digits above the score's length are hidden, so a shorter score clears the old leading
    // digits.
    for (; i < kDigitCount; ++i) {
        ABallStr* digit = digits[std::size_t(i)];
        if (OGraph::IsLive(digit) && digit->visible) digit->SetVisible(false);
    }
}

const char* AGameWindow::SkillName(int skill) {
    static const char* const names[] = {"Novice", "Expert", "Master"};
    // Any skill outside 0 to 2 is shown as the first name.
    return names[skill >= 0 && skill < 3 ? skill : 0];
}

void AGameWindow::ShowSkill(int skill) {
    // Before Start and after Stop there is no caption, and the call does nothing.
    if (!skillCaption) return;
    skillCaption->ShowText(this, kSkillX, kSkillY, SkillName(skill), kSkillDrop, kSkillDepth);
}

// The dialog classes come with the dialogs themselves; until then there is nothing to open.
GameDialogs& InstalledGameDialogs() {
    static GameDialogs dialogs;
    return dialogs;
}

namespace {
// An opener left empty does nothing, so each Open method below is silent until its dialog is
// installed in `InstalledGameDialogs()`.
void Run(const GameDialogs::Opener& opener, AGameWindow& game) {
    if (opener) opener(game);
}
}  // namespace

void AGameWindow::OpenOptions() {
    Run(InstalledGameDialogs().options, *this);
}
void AGameWindow::OpenHelp() {
    Run(InstalledGameDialogs().help, *this);
}
void AGameWindow::OpenTop10() {
    Run(InstalledGameDialogs().top10, *this);
}
void AGameWindow::OpenRestartConfirmation() {
    Run(InstalledGameDialogs().restart, *this);
}
void AGameWindow::OpenMenu() {
    Run(InstalledGameDialogs().menu, *this);
}
void AGameWindow::OpenResult() {
    Run(InstalledGameDialogs().result, *this);
}
void AGameWindow::OpenQuitConfirmation(const std::string& firstLine,
                                       const std::string& secondLine) {
    // The quit opener takes the two caption lines as well; like the others, an empty opener does
    // nothing.
    if (const auto& quit = InstalledGameDialogs().quit) quit(*this, firstLine, secondLine);
}
