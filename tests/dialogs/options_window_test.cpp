// The options window over a game: skill changes with and without points and the restart
// question that follows, the speed bar under the pointer, Cancel, the DirectSound switch
// where it cannot work, and switches that reach the settings file.
#include "dialogs/options_window.h"

#include "controls/checkbox.h"
#include "dialogs/restart_window.h"
#include "screen/drizzle_ball.h"
#include "tests/dialogs/dialogs_fixture.h"

namespace {

class OptionsWindowTest : public DialogsTest {
protected:
    OWndOptions* OpenOptions() {
        auto* options = OpenFrom<OWndOptions>(&AGameWindow::optionsButton);
        EXPECT_NE(options, nullptr);
        EXPECT_TRUE(game->paused);
        return options;
    }
    // The middle of speed position i.
    static int SpeedX(int i) {
        return OWndOptions::kSpeedLeft + OWndOptions::kSpeedStep * i + OWndOptions::kSpeedStep / 2;
    }
    static constexpr int kSpeedY = OWndOptions::kSpeedTop + 12;
    // The bar as shown: 'o' for a filled position, '.' for an empty one.
    static std::string Bar(const OWndOptions* options) {
        std::string bar;
        for (const OClip* ball : options->speedBalls) bar += ball->visible ? 'o' : '.';
        return bar;
    }
};

// Picks Master in a Novice game and presses OK; with points the game goes on and asks, once
// the window has closed, whether to restart; the answer decides the skill.
TEST_F(OptionsWindowTest, SkillChangeRestartsAtOnceOnlyWithoutPoints) {
    struct Case {
        const char* name;
        int score;
        const char* answer;  // to the restart question: "", "yes" or "no"
        int skillAfter;
        bool newGame;
    };
    const Case cases[] = {
        {"score 0", 0, "", Master, true},
        {"points, yes", 120, "yes", Master, true},
        {"points, no", 120, "no", Novice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenGame(Novice);
        game->rules.score = c.score;
        auto* options = OpenOptions();
        ASSERT_EQ(options->skillBoxes[Novice]->GetState(), 1);
        Click(options, options->skillBoxes[Master]);
        // The choice is live, and exclusive.
        EXPECT_EQ(game->rules.skill, Master);
        EXPECT_EQ(options->skillBoxes[Novice]->GetState(), 0);
        EXPECT_EQ(options->skillBoxes[Master]->GetState(), 1);

        // By identity: the restart question opening from the same messages may take the
        // closed window's address.
        const WindowRef optionsRef = WindowRef::FromLive(options);
        Click(options, options->okButton);
        Tick(options);
        Tick(options, OKillWindowButton::kButtonDelayMs + 1);
        // OK has acted and the window is closing.
        EXPECT_EQ(game->rules.instantFill, c.score == 0) << "a new game at once without points";
        backend->PumpMessages();
        EXPECT_EQ(optionsRef.Get(), nullptr);

        auto* restart = Top<OWndRest>();
        if (*c.answer == 0) {
            EXPECT_EQ(restart, nullptr) << "no question without points";
            EXPECT_EQ(game->pendingSkillChange, 0);
        } else {
            ASSERT_NE(restart, nullptr) << "the game asks once the options have closed";
            EXPECT_EQ(game->pendingSkillChange, Novice + 1);
            EXPECT_EQ(game->rules.score, c.score) << "the game goes on until answered";
            EXPECT_FALSE(game->rules.instantFill);
            Press(restart, std::string(c.answer) == "yes" ? restart->yesButton : restart->noButton);
            EXPECT_FALSE(OWindow::IsLive(restart));
        }
        EXPECT_EQ(game->rules.skill, c.skillAfter);
        EXPECT_EQ(game->rules.instantFill, c.newGame) << "a new game fills the board again";
        EXPECT_EQ(game->rules.score, c.newGame ? 0 : c.score);
        EXPECT_EQ(game->pendingSkillChange, 0);
        EXPECT_FALSE(game->paused);

        // The question is answered for good: the next key press on the game asks nothing.
        Key(game, 'A');
        EXPECT_EQ(Top<OWndRest>(), nullptr);
        game->Close();
    }
}

// The speed follows any press over the bar, keys included; Cancel puts it back.
TEST_F(OptionsWindowTest, SpeedFollowsThePointerAndCancelPutsItBack) {
    OpenGame();
    game->rules.speed = 2;
    auto* options = OpenOptions();
    EXPECT_EQ(Bar(options), "oo...");
    EXPECT_EQ(options->speedMarker->windowPos.x,
              OWndOptions::kSpeedLeft + 50 - ADrizzleBall::kSocketInset);
    EXPECT_TRUE(options->speedMarker->visible);

    Click(options, SpeedX(3), kSpeedY);
    EXPECT_EQ(game->rules.speed, 3) << "live";
    EXPECT_EQ(Bar(options), "ooo..");
    EXPECT_EQ(options->speedMarker->windowPos.x,
              OWndOptions::kSpeedLeft + 75 - ADrizzleBall::kSocketInset);

    // A key with the pointer over the second position.
    Point(options, SpeedX(1), kSpeedY);
    Key(options, 'A');
    EXPECT_EQ(game->rules.speed, 1);
    EXPECT_EQ(Bar(options), "o....");
    // Off the bar a key changes nothing.
    Point(options, SpeedX(4), OWndOptions::kSpeedTop - 5);
    Key(options, 'A');
    EXPECT_EQ(game->rules.speed, 1);

    Click(options, SpeedX(3), kSpeedY);
    ASSERT_EQ(game->rules.speed, 3);
    Press(options, options->cancelButton);
    EXPECT_FALSE(OWindow::IsLive(options));
    EXPECT_EQ(game->rules.speed, 2);
    EXPECT_FALSE(game->paused);
}

// Cancel undoes the switches and the skill, but not the DirectSound switch.
TEST_F(OptionsWindowTest, CancelPutsSwitchesAndSkillBackButNotDirectSound) {
    OpenGame(Expert);
    auto* options = OpenOptions();
    for (OCheckbox* box : {options->soundBox, options->autoSaveBox, options->effectsBox,
                           options->directSoundBox, options->skillBoxes[Novice]})
        Click(options, box);
    EXPECT_FALSE(soundOn);
    EXPECT_FALSE(autoSave);
    EXPECT_FALSE(effectsOn);
    EXPECT_TRUE(useDirectSound);
    EXPECT_EQ(game->rules.skill, Novice);
    Press(options, options->cancelButton);
    EXPECT_FALSE(OWindow::IsLive(options));
    EXPECT_TRUE(soundOn);
    EXPECT_TRUE(autoSave);
    EXPECT_TRUE(effectsOn);
    EXPECT_TRUE(useDirectSound);
    EXPECT_TRUE(SoundDeviceInUse());
    EXPECT_EQ(game->rules.skill, Expert);
    EXPECT_EQ(Top<OWndRest>(), nullptr);
}

// Where the mixing path cannot run, its box cannot be ticked and nothing claims it runs.
TEST_F(OptionsWindowTest, DirectSoundBoxStaysUntickedWhereTheSwitchFails) {
    struct Case {
        const char* name;
        bool device;       // an audio device can be opened
        bool waves;        // the wave files are there
        bool unavailable;  // afterwards
    };
    const Case cases[] = {
        {"no audio device", false, true, true},
        {"no wave file loads", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        directSoundUnavailable = false;
        InstallAudio(c.device);
        // The effects are found in the working folder or beside the test program: neither
        // holds them when the link is gone.
        if (!c.waves) std::filesystem::remove(folder.Path() / "wav");
        OpenGame();
        auto* options = OpenOptions();
        for (int click = 0; click < 3; ++click) {
            Click(options, options->directSoundBox);
            EXPECT_EQ(options->directSoundBox->GetState(), 0) << "click " << click;
            EXPECT_FALSE(useDirectSound);
            EXPECT_FALSE(SoundDeviceInUse());
        }
        EXPECT_EQ(directSoundUnavailable, c.unavailable);
        game->Close();
    }
}

// The switches flipped in the window are what the settings writer stores.
TEST_F(OptionsWindowTest, SwitchesReachTheSettingsFile) {
    OpenGame();
    auto* options = OpenOptions();
    Click(options, options->soundBox);
    Click(options, options->effectsBox);
    Click(options, options->directSoundBox);
    EXPECT_EQ(options->soundBox->GetState(), 0);
    EXPECT_EQ(options->effectsBox->GetState(), 0);
    EXPECT_EQ(options->autoSaveBox->GetState(), 1);
    EXPECT_EQ(options->directSoundBox->GetState(), 1);
    Press(options, options->okButton);
    ASSERT_FALSE(OWindow::IsLive(options));

    SaveSettings();
    ASSERT_TRUE(std::filesystem::exists(folder.Path() / kSettingsFileName));
    soundOn = effectsOn = useDirectSound = autoSave = false;
    LoadSettings();
    EXPECT_FALSE(soundOn);
    EXPECT_FALSE(effectsOn);
    EXPECT_TRUE(autoSave);
    EXPECT_TRUE(useDirectSound);
}

}  // namespace
