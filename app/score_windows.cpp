// The openers of the result and Top10 windows, and what the two windows share.
#include "app/score_windows.h"

#include "app/result_window.h"
#include "app/scores_window.h"
#include "controls/button.h"
#include "engine/program.h"
#include "graphics/clip.h"
#include "graphics/prototype_tables.h"
#include "persistence/scores_table.h"
#include "persistence/settings.h"
#include "screen/game_drizzle.h"

namespace {

constexpr int kResultWidth = 336, kResultHeight = 510;
constexpr int kTop10Width = 336, kTop10Height = 540;
constexpr std::uint32_t kDialogBackground = 0xFFCCCC;

}  // namespace

std::string ScoreCategory(int kind, int skill) {
    return std::to_string(kind * 10 + skill + 1);
}

std::string BestNameOf(const TScoresTable& table, const std::string& category) {
    for (auto it = table.records.rbegin(); it != table.records.rend(); ++it)
        if (it->second.category == category) return it->second.name;
    return {};
}

OButton* ScoreWindowButton(int prototype, int x, int y, int tag) {
    OButton* source = ButtonPrototypes[std::size_t(prototype)];
    auto* button = OGraph::IsLive(source) ? dynamic_cast<OButton*>(source->Clone()) : nullptr;
    if (!button) return nullptr;
    button->SetPosition(x, y, 0);
    button->tag = tag;
    button->SetVisible(true);
    return button;
}

OClip* ScoreWindowPicture(OClip* source, double x, double y, double depth) {
    if (!OGraph::IsLive(source)) return nullptr;
    auto* copy = static_cast<OClip*>(source->Clone());
    if (!copy) return nullptr;
    copy->SetPosition(x, y, depth);
    copy->SetVisible(true);
    copy->framesPerSecond = 0;
    return copy;
}

void InstallScoreWindows(GameDialogs& dialogs) {
    dialogs.top10 = [](AGameWindow& game) {
        // The Top10 window keeps the background colour of the last window opened.
        OWindow::creation.clientWidth = kTop10Width;
        OWindow::creation.clientHeight = kTop10Height;
        OWindow::creation.styleFlags = 3;
        auto* scores = new OWndScores(&game);
        const auto* drizzle = dynamic_cast<const AGameDrizzle*>(&game);
        scores->skill = drizzle ? drizzle->rules.skill : 0;
        scores->category = ScoreCategory(gameKind, scores->skill);
        OWindow::Open(scores);
    };
    dialogs.result = [](AGameWindow& game) {
        SetWindowCreation(kResultWidth, kResultHeight, kDialogBackground);
        auto* result = new OWndResult(&game);
        if (const auto* drizzle = dynamic_cast<const AGameDrizzle*>(&game)) {
            result->score = drizzle->rules.score;
            result->bonus = drizzle->rules.bonus;
            result->skill = drizzle->rules.skill;
        }
        OWindow::Open(result);
    };
}
