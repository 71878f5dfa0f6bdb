// The help window's text as the player sees it, at each zoom of the game it is opened over
// (the window zooms with the game): every word inside the margins, a gap between words, lines
// that do not run into each other, the tip or the buttons.
#include "dialogs/help_window.h"

#include <algorithm>
#include <map>

#include "graphics/text.h"
#include "tests/dialogs/dialogs_fixture.h"

namespace {

// Where a word's glyphs land in the window's pixels, as the text painter places them; the
// right edge is that of its last letter, without the space after it.
struct Painted {
    int left, right, top, bottom;
};

Painted PaintedBox(const OWindow& w, const OText& t) {
    const double sx = w.IsZoomed() ? w.scaleX : 1.0, sy = w.IsZoomed() ? w.scaleY : 1.0;
    FontDescription font = t.font;
    font.height = Trunc(font.height * sy);
    const platform::TextExtent ext = platform::MeasureText(font, t.text);
    const std::string letters = t.text.substr(0, t.text.find_last_not_of(' ') + 1);
    const int left = Nearest(Trunc(t.windowPos.x) * sx + (t.measuredWidth * sx - ext.width) * 0.5);
    const int top = Nearest(Trunc(t.windowPos.y) * sy + (t.measuredHeight * sy - ext.height) * 0.5);
    return {left, left + platform::TextWidth(font, letters), top, top + ext.height};
}

class HelpWindowTest : public DialogsTest {};

TEST_F(HelpWindowTest, TextStaysInsideItsFrameAndReadableAtEveryZoom) {
    OpenGame();
    for (int width : {800, 640, 512}) {
        SCOPED_TRACE(width);
        // The zoom-out spot of the game, until the game has the width.
        for (int k = 0; k < 2 && game->outerWidth != width; ++k) Click(game, 775, 250);
        ASSERT_EQ(game->outerWidth, width);
        auto* help = OpenFrom<OWndHelp>(&AGameWindow::helpButton);
        ASSERT_NE(help, nullptr);
        const double scale = width / 800.0;
        EXPECT_EQ(help->clientWidth, Nearest(OWndHelp::kWidth * scale)) << "zoomed like the game";

        // The words by line, top to bottom, each line left to right.
        std::map<int, std::vector<const OText*>> lines;
        for (const auto* layout : {help->rulesText.get(), help->tipText.get()}) {
            for (const LiveRef<OText>& ref : layout->texts) {
                const OText* t = ref.Get();
                ASSERT_NE(t, nullptr);
                lines[Trunc(t->windowPos.y)].push_back(t);
            }
        }
        for (auto& [y, words] : lines) {
            std::sort(words.begin(), words.end(), [](const OText* a, const OText* b) {
                return a->windowPos.x < b->windowPos.x;
            });
        }
        // The layout's margins, 20 pixels in from the left and 30 from the right.
        const int marginLeft = Trunc(20 * scale);
        const int marginRight = Nearest((OWndHelp::kWidth - 30) * scale);
        // Between two words a reader needs at least this gap.
        const int wordGap = 2;
        int previousBottom = 0;
        for (const auto& [y, words] : lines) {
            int lineBottom = 0, right = marginLeft - wordGap;
            for (const OText* t : words) {
                if (t->text.find_first_not_of(' ') == std::string::npos) continue;
                const Painted p = PaintedBox(*help, *t);
                EXPECT_GE(p.left - right, wordGap) << "runs into the word before: " << t->text;
                EXPECT_LE(p.right, marginRight) << t->text;
                EXPECT_GE(p.top, previousBottom) << "runs into the line above: " << t->text;
                right = p.right;
                lineBottom = std::max(lineBottom, p.bottom);
            }
            previousBottom = std::max(previousBottom, lineBottom);
        }
        EXPECT_LT(previousBottom, Trunc(help->okButton->windowPos.y * scale))
            << "the text ends above the buttons";
        // The version stands in the corner, clear of the frame.
        const Painted version = PaintedBox(*help, *help->versionLabel);
        EXPECT_LE(version.right, Nearest((OWndHelp::kWidth - OWndHelp::kFrameReach) * scale));
        EXPECT_LE(version.bottom, Nearest((OWndHelp::kHeight - OWndHelp::kFrameReach) * scale));
        EXPECT_GT(version.top, previousBottom);
        help->Close();
    }
}

}  // namespace
