// The openers of the result and Top10 windows.
#include "app/score_windows.h"

#include "app/result_window.h"
#include "app/score_category.h"
#include "app/scores_window.h"
#include "engine/program.h"
#include "persistence/settings.h"
#include "screen/game_drizzle.h"

namespace {

// Client sizes set in the window creation just before each opener builds its window.
constexpr int kResultWidth = 336, kResultHeight = 510;
constexpr int kTop10Width = 336, kTop10Height = 540;
constexpr std::uint32_t kDialogBackground = 0xFFCCCC;

}  // namespace

void InstallScoreWindows(GameDialogs& dialogs) {
    dialogs.top10 = [](AGameWindow& game) {
        // The Top10 window keeps the background colour of the last window opened.
        OWindow::creation.clientWidth = kTop10Width;
        OWindow::creation.clientHeight = kTop10Height;
        OWindow::creation.styleFlags = 3;
        auto* scores = new OWndScores(&game);
        const auto* drizzle = dynamic_cast<const AGameDrizzle*>(&game);
        // A game that is not a drizzle game gets skill 0, so with gameKind 1 the category is "11"
        // (1 * 10 + 0 + 1).
        scores->skill = drizzle ? drizzle->rules.skill : 0;
        scores->category = ScoreCategory(gameKind, scores->skill);
        OWindow::Open(scores);
    };
    // Every field is set before Open, so the window's Start sees them. A game that is not a
    // drizzle game leaves the defaults: score 0, no replay, not watched.
    dialogs.result = [](AGameWindow& game) {
        SetWindowCreation(kResultWidth, kResultHeight, kDialogBackground);
        auto* result = new OWndResult(&game);
        if (const auto* drizzle = dynamic_cast<const AGameDrizzle*>(&game)) {
            result->score = drizzle->rules.score;
            result->bonus = drizzle->rules.bonus;
            result->skill = drizzle->rules.skill;
            result->boardCleared = drizzle->rules.EndedWithBoardClear();
            result->replay = drizzle->replay;
            result->watched = drizzle->Watching();
            result->dailyBoard = drizzle->dailyDate.has_value();
        }
        OWindow::Open(result);
    };
    // Used when the game ended with nobody to answer the result window. A game that is not a
    // drizzle game enters nothing.
    dialogs.enterResult = [](AGameWindow& game) {
        if (const auto* drizzle = dynamic_cast<const AGameDrizzle*>(&game))
            OWndResult::EnterUnansweredResult(drizzle->GameKind(), drizzle->rules.skill,
                                              drizzle->rules.score,
                                              drizzle->replay ? &*drizzle->replay : nullptr);
    };
}
