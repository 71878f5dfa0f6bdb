// The result and Top10 windows' openers, and the category text both windows key results by.
#pragma once

#include <string>

struct GameDialogs;
class TScoresTable;

// The decimal text of gameKind * 10 + skill + 1 ("12" for Hexagons at Expert).
std::string ScoreCategory(int gameKind, int skill);

// The name of the best result of `category` in the table, or "" when it holds none.
std::string BestNameOf(const TScoresTable& table, const std::string& category);

// Sets the openers of the result window and the Top10 window.
void InstallScoreWindows(GameDialogs& dialogs);
