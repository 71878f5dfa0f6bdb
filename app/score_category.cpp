// The category text of a game and skill, and the best name of a category.
#include "app/score_category.h"

#include "persistence/scores_table.h"

std::string ScoreCategory(int kind, int skill) {
    return std::to_string(kind * 10 + skill + 1);
}

std::string BestNameOf(const TScoresTable& table, const std::string& category) {
    for (auto it = table.records.rbegin(); it != table.records.rend(); ++it)
        if (it->second.category == category) return it->second.name;
    return {};
}
