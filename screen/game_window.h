// AGameWindow: the game screens' common window, with the panel's buttons, the score digits,
// the skill caption and the openers of the dialogs shown over the game.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/kill_window_button.h"

class ABallStr;
class AStringB;
class OButton;

class AGameWindow;

// The windows a game screen opens over itself. They sit above the screens (they read and
// change the game they are opened over), so the program installs their openers at start-up;
// a dialog with no opener opens nothing and the game stays paused until unpaused.
struct GameDialogs {
    using Opener = std::function<void(AGameWindow& game)>;
    Opener options, help, top10, restart, menu, result;
    // Enters the result of a game that ended while the program ends, unanswered.
    Opener enterResult;
    std::function<void(AGameWindow& game, const std::string& firstLine,
                       const std::string& secondLine)>
        quit;
};
// The openers every game screen uses.
GameDialogs& InstalledGameDialogs();

class AGameWindow : public OKillWindowButton {
public:
    static constexpr int kDigitCount = 9;
    static constexpr int kDigitRestY = 286;
    static constexpr int kDigitDrop = 400;
    static constexpr double kDigitStartVelocity = 10.0;
    static constexpr int kSkillX = 620, kSkillY = 327, kSkillDrop = 500, kSkillDepth = -20;
    // The tags of the panel's ball buttons choose their burst colour.
    static constexpr int kWindowButtonTag = 21;

    explicit AGameWindow(OWindow* parent);
    ~AGameWindow() override;

    bool Start() override;
    bool Stop() override;
    void OnPress(int code, int x, int y) override;
    void OnCommand(OGraph* sender, int code) override;

    // The score digits for `score`: units first, at most nine, at least one; a digit that
    // comes into view drops in from above.
    void ShowDigits(std::int64_t score);
    // The skill name dropping in under the score.
    void ShowSkill(int skill);
    static const char* SkillName(int skill);
    static int DigitX(int i) { return 579 + (8 - i) * 22; }

    // The dialogs over the game, through the installed openers. Each opener sets the creation
    // parameters, opens its dialog with this window as parent (`OWindow::Open`: centred, with
    // a rounded region, closed again if it cannot start).
    virtual void OpenOptions();
    virtual void OpenHelp();
    virtual void OpenTop10();
    virtual void OpenRestartConfirmation();
    virtual void OpenMenu();
    virtual void OpenQuitConfirmation(const std::string& firstLine, const std::string& secondLine);
    virtual void OpenResult();
    void OpenWebPage() { OpenPublisherPage(); }

    // Run by the next key press, on the user-interface thread.
    using Action = void (AGameWindow::*)();
    Action deferredAction = nullptr;
    bool minimiseRequest = false;

    OButton* quitButton = nullptr;
    OButton* helpButton = nullptr;
    OButton* minimiseButton = nullptr;
    OButton* webButton = nullptr;
    OButton* newGameButton = nullptr;
    OButton* menuButton = nullptr;
    OButton* optionsButton = nullptr;
    OButton* top10Button = nullptr;
    OButton* zoomInWidget = nullptr;
    OButton* zoomOutWidget = nullptr;
    std::array<OButton*, 2> logoButtons{};
    std::array<ABallStr*, kDigitCount> digits{};
    std::unique_ptr<AStringB> skillCaption;
    // How many digits the last ShowDigits set.
    int shownDigits = 0;

    // Posts the key press that runs the deferred action from a fresh message.
    void PostSelfKeyPress();
};
