// The category text the result and Top10 windows key results by, and the best name in one.
#pragma once

#include <string>

class TScoresTable;

// The decimal text of gameKind * 10 + skill + 1 ("12" for Hexagons at Expert).
std::string ScoreCategory(int gameKind, int skill);

// The name of the best result of `category` in the table, or "" when it holds none.
std::string BestNameOf(const TScoresTable& table, const std::string& category);
