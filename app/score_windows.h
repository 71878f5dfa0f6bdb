// The result and Top10 windows' openers (the windows themselves include only the category text,
// so that neither includes its opener).
#pragma once

#include "app/score_category.h"

struct GameDialogs;

// Sets the openers of the result window and the Top10 window.
void InstallScoreWindows(GameDialogs& dialogs);
