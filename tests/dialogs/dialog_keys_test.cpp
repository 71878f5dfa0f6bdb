// Keys in the dialogs over a game: Esc as cancel, no or close (but a key over the options'
// speed bar sets the speed), and the help window's second page, the keys, at every zoom.
#include <algorithm>
#include <cmath>

#include "dialogs/exit_window.h"
#include "dialogs/help_window.h"
#include "dialogs/options_window.h"
#include "dialogs/restart_window.h"
#include "graphics/text.h"
#include "tests/dialogs/dialogs_fixture.h"

namespace {

class DialogKeysTest : public DialogsTest {
protected:
    // Esc, then the button delay: the window's answer has acted.
    void Escape(OWindow* w) {
        Key(w, platform::VK_ESCAPE);
        WaitForButton(w);
    }
};

TEST_F(DialogKeysTest, EscAnswersNoInTheQuitAndRestartConfirmations) {
    OpenGame();
    game->rules.score = 80;
    auto* quit = OpenFrom<OWndExit>(&AGameWindow::quitButton);
    ASSERT_NE(quit, nullptr);
    Escape(quit);
    EXPECT_FALSE(OWindow::IsLive(quit));
    EXPECT_FALSE(game->rules.quitRequested) << "Esc is no";
    EXPECT_EQ(screenRequest.closingScreen, nullptr);
    EXPECT_FALSE(game->paused);

    game->pendingSkillChange = Expert + 1;
    game->rules.skill = Master;
    game->OnPress(0, 0, 0);
    auto* restart = Top<OWndRest>();
    ASSERT_NE(restart, nullptr);
    Escape(restart);
    EXPECT_FALSE(OWindow::IsLive(restart));
    EXPECT_EQ(game->rules.skill, Expert) << "no takes the skill change back";
    EXPECT_EQ(game->rules.score, 80) << "and starts no new game";
    EXPECT_FALSE(game->paused);
}

// Enter (the keypad's too, which the back end delivers as the same key) answers yes or OK in
// every window that asks, as the keys page says.
TEST_F(DialogKeysTest, EnterAnswersYesOrOkInEveryWindowThatAsks) {
    OpenGame();
    game->rules.score = 80;
    game->pendingSkillChange = Expert + 1;
    game->rules.skill = Master;
    game->OnPress(0, 0, 0);
    auto* restart = Top<OWndRest>();
    ASSERT_NE(restart, nullptr);
    Key(restart, platform::VK_RETURN);
    WaitForButton(restart);
    EXPECT_FALSE(OWindow::IsLive(restart));
    EXPECT_EQ(game->rules.score, 0) << "yes started a new game";
    EXPECT_EQ(game->rules.skill, Master) << "with the skill the player chose";
    EXPECT_EQ(game->pendingSkillChange, 0);

    soundOn = true;
    auto* options = OpenFrom<OWndOptions>(&AGameWindow::optionsButton);
    ASSERT_NE(options, nullptr);
    Click(options, options->soundBox);
    Point(options, 20, 300);
    Key(options, platform::VK_RETURN);
    WaitForButton(options);
    EXPECT_FALSE(OWindow::IsLive(options));
    EXPECT_FALSE(soundOn) << "OK keeps the change";

    auto* help = OpenFrom<OWndHelp>(&AGameWindow::helpButton);
    ASSERT_NE(help, nullptr);
    Key(help, platform::VK_RETURN);
    WaitForButton(help);
    EXPECT_FALSE(OWindow::IsLive(help));
    EXPECT_FALSE(game->paused);
}

TEST_F(DialogKeysTest, EscClosesTheHelpAndCancelsTheOptionsButNotOverTheSpeedBar) {
    OpenGame();
    auto* help = OpenFrom<OWndHelp>(&AGameWindow::helpButton);
    ASSERT_NE(help, nullptr);
    Escape(help);
    EXPECT_FALSE(OWindow::IsLive(help));
    EXPECT_FALSE(game->paused);

    game->rules.speed = 2;
    soundOn = true;
    auto* options = OpenFrom<OWndOptions>(&AGameWindow::optionsButton);
    ASSERT_NE(options, nullptr);
    Click(options, options->soundBox);
    ASSERT_FALSE(soundOn);
    // Over the bar's fourth position Esc is a key like any other: it sets the speed.
    Point(options, OWndOptions::kSpeedLeft + 3 * OWndOptions::kSpeedStep + 12,
          OWndOptions::kSpeedTop + 12);
    Escape(options);
    ASSERT_TRUE(OWindow::IsLive(options)) << "over the speed bar Esc does not cancel";
    EXPECT_EQ(game->rules.speed, 3);
    // Off the bar it cancels: switches and speed as they were.
    Point(options, 20, 300);
    Escape(options);
    EXPECT_FALSE(OWindow::IsLive(options));
    EXPECT_TRUE(soundOn);
    EXPECT_EQ(game->rules.speed, 2);
    EXPECT_FALSE(game->paused);
}

TEST_F(DialogKeysTest, EscFromAPPauseLeavesTheGamePaused) {
    OpenGame();
    game->OnPress('P', 0, 0);
    ASSERT_TRUE(game->keyPaused);
    game->OnPress(platform::VK_F1, 0, 0);
    auto* help = Top<OWndHelp>();
    ASSERT_NE(help, nullptr);
    Escape(help);
    EXPECT_FALSE(OWindow::IsLive(help));
    EXPECT_TRUE(game->paused) << "the player's pause outlives the help";
    game->OnPress('P', 0, 0);
    EXPECT_FALSE(game->paused);
}

// The keys page: each row's key and action on one line, inside the frame, clear of each
// other and of the buttons, at every zoom of the game.
TEST_F(DialogKeysTest, HelpPageButtonSwitchesToTheKeysWhichFitAtEveryZoom) {
    OpenGame();
    for (int width : {800, 640, 512}) {
        SCOPED_TRACE(width);
        for (int k = 0; k < 2 && game->outerWidth != width; ++k) Click(game, 775, 250);
        ASSERT_EQ(game->outerWidth, width);
        auto* help = OpenFrom<OWndHelp>(&AGameWindow::helpButton);
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(OGraph::IsLive(help->pageButton));
        auto shown = [](const std::vector<const OText*>& texts) {
            return std::all_of(texts.begin(), texts.end(), [](const OText* t) { return t->visible; });
        };
        auto hidden = [](const std::vector<const OText*>& texts) {
            return std::none_of(texts.begin(), texts.end(), [](const OText* t) { return t->visible; });
        };
        std::vector<const OText*> rules, keys;
        for (const auto* layout : {help->rulesText.get(), help->tipText.get()})
            for (const auto& ref : layout->texts) rules.push_back(ref.Get());
        for (const auto& ref : help->keysTitle->texts) keys.push_back(ref.Get());
        for (const OText* t : help->keyTexts) keys.push_back(t);
        ASSERT_EQ(help->keyTexts.size(), 2 * std::size(OWndHelp::kKeyRows));
        EXPECT_TRUE(shown(rules));
        EXPECT_TRUE(hidden(keys));

        Press(help, help->pageButton);
        ASSERT_TRUE(OWindow::IsLive(help)) << "the page button keeps the window open";
        EXPECT_EQ(help->page, 1);
        EXPECT_TRUE(hidden(rules));
        EXPECT_TRUE(shown(keys));

        const double scale = width / 800.0;
        auto painted = [&](const OText* t) {
            FontDescription font = t->font;
            font.height = Trunc(font.height * scale);
            const platform::TextExtent ext = platform::MeasureText(font, t->text);
            const int left = Trunc(Trunc(t->windowPos.x) * scale);
            const int top = Trunc(Trunc(t->windowPos.y) * scale);
            return std::array<int, 4>{left, top, left + ext.width, top + ext.height};
        };
        int previousBottom = 0;
        for (std::size_t i = 0; i < std::size(OWndHelp::kKeyRows); ++i) {
            const auto key = painted(help->keyTexts[2 * i]);
            const auto action = painted(help->keyTexts[2 * i + 1]);
            EXPECT_EQ(help->keyTexts[2 * i]->text, OWndHelp::kKeyRows[i].keys);
            EXPECT_GE(action[0] - key[2], 4) << "key and action apart: " << key[2];
            EXPECT_LE(action[2], Nearest((OWndHelp::kWidth - OWndHelp::kFrameReach) * scale))
                << help->keyTexts[2 * i + 1]->text;
            EXPECT_GE(key[1], previousBottom - 1) << "rows do not overlap";
            previousBottom = std::max(key[3], action[3]);
        }
        EXPECT_LT(previousBottom, Trunc(help->okButton->windowPos.y * scale));
        EXPECT_LT(previousBottom, Trunc(help->pageButton->windowPos.y * scale));

        // The keyboard switches pages too; Esc still closes.
        Key(help, platform::VK_PRIOR);
        EXPECT_EQ(help->page, 0);
        EXPECT_TRUE(shown(rules));
        EXPECT_TRUE(hidden(keys));
        Key(help, platform::VK_NEXT);
        EXPECT_EQ(help->page, 1);
        Escape(help);
        EXPECT_FALSE(OWindow::IsLive(help));
    }
}

}  // namespace

namespace {

// Text set at the size it is shown, at every zoom step: each text's box covers what its glyphs
// cover there (nothing is cut, a change repaints every glyph), the keys page's columns start
// on one pixel column, and the words of the rules follow each other by their shown widths.
class HelpTextAtEveryZoomTest : public DialogKeysTest {};

TEST_F(HelpTextAtEveryZoomTest, TextIsSetWholeInColumnsWithEvenGaps) {
    backend->SetScreenSize(1920, 1440);
    OpenGame();
    for (int width : {512, 640, 800, 1200, 1600}) {
        SCOPED_TRACE(width);
        for (int k = 0; k < 6 && game->outerWidth != width; ++k)
            Click(game, 775, game->outerWidth < width ? 60 : 250);
        ASSERT_EQ(game->outerWidth, width);
        auto* help = OpenFrom<OWndHelp>(&AGameWindow::helpButton);
        ASSERT_NE(help, nullptr);
        const double scale = help->ZoomScale();
        ASSERT_NEAR(scale, width / 800.0, 1e-9);
        const FontDescription body = ShownFont(*help, help->keyTexts[1]->font);
        auto start = [&](const OText* t) { return Nearest((t->windowPos.x + t->originX) * scale); };
        auto shownWidth = [&](const OText* t) {
            return platform::MeasureText(ShownFont(*help, t->font), t->text).width;
        };
        auto covered = [&](const OText* t) {
            const int right = Nearest((t->windowPos.x + t->size.x) * scale);
            EXPECT_GE(right, start(t) + shownWidth(t)) << '"' << t->text << "\" is cut";
        };

        // Page 1: the rules, word by word.
        std::vector<const OText*> words;
        for (const auto* layout : {help->rulesText.get(), help->tipText.get()})
            for (const auto& ref : layout->texts) words.push_back(ref.Get());
        int gaps = 0;
        for (std::size_t i = 0; i < words.size(); ++i) {
            covered(words[i]);
            if (i == 0 || words[i]->windowPos.y != words[i - 1]->windowPos.y) continue;
            // On one line each word starts where the one before ends as shown (its blank
            // included), to the pixel the rounding of its fraction allows.
            EXPECT_NEAR(start(words[i]) - start(words[i - 1]), shownWidth(words[i - 1]), 1)
                << '"' << words[i - 1]->text << "\" then \"" << words[i]->text << '"';
            ++gaps;
        }
        EXPECT_GT(gaps, 100);
        for (const OText* w : words)
            EXPECT_LE(Nearest((w->windowPos.x + w->originX + w->measuredWidth) * scale) -
                          platform::MeasureText(body, " ").width,
                      Nearest((OWndHelp::kWidth - 30) * scale) + 1)
                << "within the right margin: " << w->text;

        // Page 2: the keys, in two columns whose glyphs start on one pixel column.
        Press(help, help->pageButton);
        ASSERT_EQ(help->page, 1);
        help->Redraw(true);
        std::vector<int> inkStarts[2];
        for (std::size_t i = 0; i < help->keyTexts.size(); ++i) {
            const OText* t = help->keyTexts[i];
            covered(t);
            const int top = Nearest(t->windowPos.y * scale);
            const int bottom = Nearest((t->windowPos.y + t->size.y) * scale);
            int ink = -1;
            for (int x = start(t) - 2; x < start(t) + 20 && ink < 0; ++x)
                for (int y = top; y < bottom && ink < 0; ++y)
                    if (((backend->ScreenPixel(help->osWindow, x, y) >> 16) & 0xFF) < 0x90) ink = x;
            ASSERT_GE(ink, 0) << "no glyph of \"" << t->text << "\" on the screen";
            inkStarts[i % 2].push_back(ink);
        }
        for (const auto& column : inkStarts) {
            const auto [low, high] = std::minmax_element(column.begin(), column.end());
            // One x, but for the first letters' own bearings, which grow with the size.
            EXPECT_LE(*high - *low, std::ceil(scale)) << "a column starts on one x";
        }
        Escape(help);
        ASSERT_FALSE(OWindow::IsLive(help));
    }
}

}  // namespace
