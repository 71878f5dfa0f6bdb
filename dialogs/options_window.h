// OWndOptions: the switches, the speed bar and the skill choice, changed live over the game.
#pragma once

#include <vector>

#include <array>
#include <cstdint>

#include "engine/kill_window_button.h"

class OButton;
class OText;
class OCheckbox;
class OClip;

class OWndOptions : public OKillWindowButton {
public:
    static constexpr int kWidth = 351, kHeight = 530;
    static constexpr int kSpeedLeft = 153, kSpeedTop = 220, kSpeedStep = 25, kSpeedSteps = 5;
    static constexpr int kSpeedBottom = 245;
    static constexpr int kBoxX = 70, kFirstBoxY = 65, kBoxGap = 5;
    static constexpr int kSkillBoxY = 308, kSkillBoxStep = 40;
    static constexpr int kOkTag = 12, kCancelTag = 11;

    explicit OWndOptions(OWindow* parent);
    ~OWndOptions() override = default;

    bool Start() override;
    bool Stop() override;
    void OnPress(int code, int x, int y) override;
    void OnCommand(OGraph* control, int code) override;
    void OnButton(OGraph* control, int code) override;

    // Fills the bar up to speed n and moves the marker there; 0 to 4 also set the game's
    // speed at once.
    void SetSpeed(int n);

    std::array<OClip*, kSpeedSteps> speedBalls{};
    OClip* speedMarker = nullptr;
    // The labels, set at the size the window is shown.
    std::vector<OText*> labelTexts;
    OButton* okButton = nullptr;
    OButton* cancelButton = nullptr;
    OCheckbox* soundBox = nullptr;
    OCheckbox* autoSaveBox = nullptr;
    OCheckbox* effectsBox = nullptr;
    OCheckbox* directSoundBox = nullptr;
    std::array<OCheckbox*, 3> skillBoxes{};
    // The skill changed while the game had points: the game asks to restart once this closes.
    bool restartNeeded = false;
    // Set by the opener from the game's speed (0 to 4).
    std::int32_t speedAtOpening = 1;
    bool savedSound = true;
    bool savedAutoSave = true;
    bool savedEffects = true;
    std::int32_t savedSpeed = 1;
    std::int32_t savedSkill = 0;

private:
    OCheckbox* AddCheckbox(int firstState, int x, int y);
    void AddLabels();
};
