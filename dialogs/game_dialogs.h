// The openers of the options, help, restart and quit windows that a game screen opens over
// itself.
#pragma once

#include "screen/game_window.h"

// Sets the options, help, restart and quit openers of `dialogs`; the others stay as they are.
void InstallOptionsHelpAndConfirmations(GameDialogs& dialogs);
