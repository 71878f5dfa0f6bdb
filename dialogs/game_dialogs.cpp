// The openers of the options, help and confirmation windows: creation parameters, the dialog
// over the game, its extra fields, then the common opening (the game's zoom, region, centring
// on the game, Start).
#include "dialogs/game_dialogs.h"

#include <string>

#include "dialogs/exit_window.h"
#include "dialogs/help_window.h"
#include "dialogs/options_window.h"
#include "dialogs/restart_window.h"
#include "engine/program.h"
#include "screen/game_drizzle.h"

namespace {

// The dialogs' background: red 204, green 204, blue 255, as 0x00BBGGRR.
constexpr std::uint32_t kDialogColour = 0xFFCCCC;

}  // namespace

void InstallOptionsHelpAndConfirmations(GameDialogs& dialogs) {
    dialogs.options = [](AGameWindow& game) {
        // The one opener that keeps the background colour the last window was made with.
        SetWindowCreation(OWndOptions::kWidth, OWndOptions::kHeight,
                          OWindow::creation.backgroundColour);
        auto* window = new OWndOptions(&game);
        if (auto* drizzle = dynamic_cast<AGameDrizzle*>(&game))
            window->speedAtOpening = drizzle->rules.speed;
        OWindow::Open(window);
    };
    dialogs.help = [](AGameWindow& game) {
        SetWindowCreation(OWndHelp::kWidth, OWndHelp::kHeight, kDialogColour);
        OWindow::Open(new OWndHelp(&game));
    };
    dialogs.restart = [](AGameWindow& game) {
        SetWindowCreation(OWndRest::kWidth, OWndRest::kHeight, kDialogColour);
        OWindow::Open(new OWndRest(&game));
    };
    dialogs.quit = [](AGameWindow& game, const std::string& firstLine,
                      const std::string& secondLine) {
        SetWindowCreation(OWndExit::kWidth, OWndExit::kHeight, kDialogColour);
        auto* window = new OWndExit(&game);
        window->firstLine = firstLine;
        window->secondLine = secondLine;
        OWindow::Open(window);
    };
}
