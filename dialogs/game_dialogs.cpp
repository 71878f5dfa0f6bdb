// The openers of the options, help and confirmation windows: creation parameters, the dialog
// over the game, its extra fields, then the common opening (region, centring, Start) and the
// game's zoom.
#include "dialogs/game_dialogs.h"

#include <string>

#include "dialogs/exit_window.h"
#include "dialogs/help_window.h"
#include "dialogs/options_window.h"
#include "dialogs/restart_window.h"
#include "engine/geometry.h"
#include "engine/program.h"
#include "platform/backend.h"
#include "screen/game_drizzle.h"

namespace {

// The dialogs' background: red 204, green 204, blue 255, as 0x00BBGGRR.
constexpr std::uint32_t kDialogColour = 0xFFCCCC;

// Opens `dialog` over `game` at the game's zoom: over a zoomed-out game a full-size dialog
// would stand out past the game's edges.
void OpenAtGameZoom(OWindow* dialog, const AGameWindow& game) {
    if (!OWindow::Open(dialog)) return;
    if (game.logicalWidth <= 0 || game.clientWidth == static_cast<int>(game.logicalWidth)) return;
    const double scale = game.clientWidth / game.logicalWidth;
    const int width = Nearest(dialog->logicalWidth * scale);
    const int height = Nearest(dialog->logicalHeight * scale);
    if (!dialog->SetClientSize(width, height)) return;
    platform::Current().SetRoundRegion(dialog->osWindow, width, height,
                                       Nearest(OWindow::kCornerSize * scale));
    dialog->CenterOnScreen(0);
}

}  // namespace

void InstallOptionsHelpAndConfirmations(GameDialogs& dialogs) {
    dialogs.options = [](AGameWindow& game) {
        // The one opener that keeps the background colour the last window was made with.
        SetWindowCreation(OWndOptions::kWidth, OWndOptions::kHeight,
                          OWindow::creation.backgroundColour);
        auto* window = new OWndOptions(&game);
        if (auto* drizzle = dynamic_cast<AGameDrizzle*>(&game))
            window->speedAtOpening = drizzle->rules.speed;
        OpenAtGameZoom(window, game);
    };
    dialogs.help = [](AGameWindow& game) {
        SetWindowCreation(OWndHelp::kWidth, OWndHelp::kHeight, kDialogColour);
        OpenAtGameZoom(new OWndHelp(&game), game);
    };
    dialogs.restart = [](AGameWindow& game) {
        SetWindowCreation(OWndRest::kWidth, OWndRest::kHeight, kDialogColour);
        OpenAtGameZoom(new OWndRest(&game), game);
    };
    dialogs.quit = [](AGameWindow& game, const std::string& firstLine,
                      const std::string& secondLine) {
        SetWindowCreation(OWndExit::kWidth, OWndExit::kHeight, kDialogColour);
        auto* window = new OWndExit(&game);
        window->firstLine = firstLine;
        window->secondLine = secondLine;
        OpenAtGameZoom(window, game);
    };
}
