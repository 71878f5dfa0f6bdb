// The help window: title, rules and tip laid out as flowing text, OK and the publisher button.
#include "dialogs/help_window.h"

#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "controls/button.h"
#include "dialogs/dialog_parts.h"
#include "engine/engine_lock.h"
#include "graphics/text.h"

using namespace dialogparts;

// The six spaces at the head of each paragraph are part of its text and give its first line an
// indent once it is laid out.
const std::string_view OWndHelp::kParagraphs[3] = {
    "      The goal is to score high by clearing as many bubbles as possible. When the game "
    "starts, the board is filled with colored balls. Click on a bubble and it will burst and "
    "also blow up all its neighbours of the same color. The remaining bubbles shift upwards to "
    "fill the gap.",
    "      The more bubbles explode, the more points you get. You should try to blow at least "
    "three at once, otherwise you lose one of the balls under MISSES on the right, and when "
    "they run out, a new flock of bubbles will slip in from below. If you shoot out all the "
    "bubbles of some color, they won't appear anymore, and you'll get a bonus. The fewer colors "
    "are left in play, the more lines come in each time the misses run out.",
    "      The board starts full, so running out of misses early ends the game. It also ends "
    "when you burst all the bubbles. Remember that if you want a highest score, it's better "
    "not to rush and clear them all too fast.",
};

const std::string_view OWndHelp::kTipLines[2] = {
    "   Game dynamics and sound quality can be adjusted in the Options ",
    "window - try Direct Sound and Speed.",
};

// One row per entry on the keys page, placed at kKeysTop + kKeysPitch * index: the thirteenth row
// (index 12) sits at 112 + 22 * 12 = 376, above the page button at y 432.
const OWndHelp::KeyRow OWndHelp::kKeyRows[13] = {
    {"Arrow keys", "Move the cursor on the board"},
    {"Space", "Burst the group under the cursor"},
    {"P", "Pause the game; P again continues"},
    {"F1", "This help"},
    {"Enter", "Minimise the game window"},
    {"Ctrl+N", "New game"},
    {"Ctrl+O", "Options"},
    {"Ctrl+T", "Top 10"},
    {"Ctrl+M", "Menu"},
    {"Ctrl+Q", "Quit"},
    {"Enter", "Yes or OK in a window that asks"},
    {"Esc", "No, Cancel or Close in a window"},
    {"Up, Down, Enter", "Choose a game in the menu"},
};

namespace {

// Indices into CommonClips and ButtonPrototypes; AddBallButton and AddCommonPicture return null
// for an index out of range or a prototype that is not live.
constexpr int kHeaderPicture = 2, kOkButton = 12, kPublisherButton = 3;
constexpr int kMargin = 20, kRightInset = 30;
// The title weight also marks the key column of the second page, so the keys stand out from their
// actions.
constexpr int kTitleHeight = 22, kTitleWeight = 1000, kBodyHeight = 17, kBodyWeight = 500;
constexpr int kVersionHeight = 12;

}  // namespace

// The title is set at construction, before Start lays anything out.
OWndHelp::OWndHelp(OWindow* parentWindow) : OKillWindowButton(parentWindow) {
    SetTitle(DialogTitle("Help"));
}

OWndHelp::~OWndHelp() = default;

bool OWndHelp::Start() {
    EngineLockGuard lock;
    const int width = static_cast<int>(logicalWidth), height = static_cast<int>(logicalHeight);
    SetDragRect(0, 0, width, 80);

    // The font is set before the position because the position reads the label's size; on the 600
    // by 520 window its right edge lands at 600 - 20 = 580.
    versionLabel = new OText(std::string(kVersion).c_str());
    AddGraph(versionLabel);
    versionLabel->SetFont(kTextColour, kVersionHeight, 400, "Arial");
    // Its corner stands where the frame's corner ends, so that the label stays clear of it.
    versionLabel->SetPosition(width - kFrameReach - versionLabel->size.x,
                              height - kFrameReach - versionLabel->size.y, -1);
    versionLabel->SetVisible(true);

    // An x of -1 centres the header picture across the window.
    AddCommonPicture(*this, kHeaderPicture, -1, 0, 12);
    // Either button may be null when its prototype is missing: AnswerKey checks IsLive, and
    // OnButton never matches a null pointer because it returns early on a null control.
    okButton = AddBallButton(*this, kOkButton, 415, 404, kOkTag);
    publisherButton = AddBallButton(*this, kPublisherButton, 336, 435, kPublisherTag);

    // A layout between the margins whose pen starts `top` pixels down.
    auto layout = [&](int top) {
        auto text = std::make_unique<OLongText>(this);
        text->SetMargins(kMargin, width - kRightInset);
        // The offset is added to wherever the layout's pen begins, so `top` is relative to that
        // start.
        text->y += top;
        text->colour = kTextColour;
        return text;
    };
    // Style settings apply to the texts added after them, which is why the centred title is added
    // between two calls.
    auto style = [](OLongText& text, int fontHeight, int weight, int alignment) {
        text.height = fontHeight;
        text.weight = weight;
        text.alignment = alignment;
    };
    // Each paragraph after the pen moved down by its gap.
    auto paragraphs = [](OLongText& text,
                         std::initializer_list<std::pair<int, std::string_view>> list) {
        // The first paragraph drops 15 pixels below the title and each later one 4 pixels below
        // the one before.
        for (const auto& [gap, paragraph] : list) {
            text.y += gap;
            text.AddText(paragraph);
        }
    };

    rulesText = layout(75);
    style(*rulesText, kTitleHeight, kTitleWeight, OLongText::kAlignCentre);
    rulesText->AddText(kTitle);
    style(*rulesText, kBodyHeight, kBodyWeight, OLongText::kAlignLeft);
    paragraphs(*rulesText, {{15, kParagraphs[0]}, {4, kParagraphs[1]}, {4, kParagraphs[2]}});
    Redraw(false);

    tipText = layout(350);
    style(*tipText, kBodyHeight, kBodyWeight, OLongText::kAlignLeft);
    paragraphs(*tipText, {{1, kTipLines[0]}, {1, kTipLines[1]}});

    // The second page, hidden until the page button asks for it.
    pageButton = new OButton("", kHelpPageButtonFile, 0, 1, 4, false);
    // Frames 0, 1 and 4 are its normal, hover and pressed frames; it takes no focus and animates
    // at 6 frames a second.
    pageButton->framesPerSecond = 6;
    pageButton->SetPosition(kPageButtonX, kPageButtonY, 0);
    pageButton->tag = kPageTag;
    pageButton->SetVisible(true);
    AddGraph(pageButton);
    keysTitle = layout(75);
    style(*keysTitle, kTitleHeight, kTitleWeight, OLongText::kAlignCentre);
    keysTitle->AddText(kKeysTitle);
    // Emptied so that a second Start does not keep pointers from the previous one.
    keyTexts.clear();
    for (std::size_t i = 0; i < std::size(kKeyRows); ++i) {
        // Row 3 (the fourth), for example, sits at 112 + 22 * 3 = 178.
        const int y = kKeysTop + kKeysPitch * int(i);
        const std::pair<std::string_view, int> cells[] = {{kKeyRows[i].keys, kKeyColumn},
                                                          {kKeyRows[i].action, kActionColumn}};
        for (const auto& [text, x] : cells) {
            auto* label = new OText(std::string(text).c_str());
            AddGraph(label);
            label->SetFont(kTextColour, kBodyHeight, x == kKeyColumn ? kTitleWeight : kBodyWeight,
                           "Arial");
            label->SetPosition(x, y, -1);
            keyTexts.push_back(label);
        }
    }
    // An impossible page forces ShowPage(0) past its early return, so every text gets its
    // visibility set for the first page.
    page = -1;
    ShowPage(0);

    frameRate = 50;
    return OKillWindowButton::Start();
}

bool OWndHelp::Stop() {
    EngineLockGuard lock;
    rulesText.reset();
    tipText.reset();
    keysTitle.reset();
    keyTexts.clear();
    pageButton = nullptr;
    // Cleared so that a routine deferred before the stop never runs from a later key press.
    deferredAction.routine = nullptr;
    return OKillWindowButton::Stop();
}

void OWndHelp::OnPress(int code, int x, int y) {
    // Any key press, including the code-0 press that Defer posts, first runs a pending routine.
    deferredAction.RunPending();
    AnswerKey(*this, code, platform::VK_RETURN, okButton);
    AnswerKey(*this, code, platform::VK_ESCAPE, okButton);
    // Page Down or Right shows the keys and Page Up or Left the rules; on the page already shown,
    // ShowPage does nothing.
    if (code == platform::VK_NEXT || code == platform::VK_RIGHT) ShowPage(1);
    if (code == platform::VK_PRIOR || code == platform::VK_LEFT) ShowPage(0);
    OKillWindowButton::OnPress(code, x, y);
}

void OWndHelp::OnButton(OGraph* control, int code) {
    if (code != OControl::kEventClicked || !control) return;
    if (control == okButton) {
        Unpause(owner);
        RequestClose();
    } else if (control == pageButton) {
        // The page button toggles between the two pages.
        ShowPage(page == 0 ? 1 : 0);
    } else if (control == publisherButton) {
        // The browser is started from a fresh message; the window stays open.
        deferredAction.Defer(*this, &OKillWindowButton::OpenPublisherPage);
    }
}

void OWndHelp::ShowPage(int shown) {
    EngineLockGuard lock;
    if (shown == page) return;
    page = shown;
    auto show = [](OText* text, bool visible) {
        // SetVisible is called only when the state actually changes.
        if (OGraph::IsLive(text) && text->visible != visible) text->SetVisible(visible);
    };
    // The rules and tip texts belong to page 0; the keys title and the key rows belong to page 1.
    for (OLongText* layout : {rulesText.get(), tipText.get()})
        if (layout)
            for (const auto& text : layout->texts) show(text.Get(), page == 0);
    if (keysTitle)
        for (const auto& text : keysTitle->texts) show(text.Get(), page == 1);
    for (OText* text : keyTexts) show(text, page == 1);
    // The whole window at once: on a zoomed window words are drawn at the zoomed size, which
    // can reach past the areas their own changes repaint.
    Redraw(true);
}
