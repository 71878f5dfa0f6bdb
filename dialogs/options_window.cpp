// The options window: switches, speed bar and skill choice, with OK keeping and Cancel undoing.
#include "dialogs/options_window.h"

#include "controls/button.h"
#include "controls/checkbox.h"
#include "dialogs/dialog_parts.h"
#include "engine/engine_lock.h"
#include "graphics/clip.h"
#include "graphics/prototype_tables.h"
#include "graphics/text.h"
#include "persistence/settings.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "screen/drizzle_ball.h"
#include "screen/game_drizzle.h"
#include "sound/sound.h"

using namespace dialogparts;

namespace {

constexpr int kHeaderPicture = 1, kOptionsPicture = 6, kSocketPicture = 4;
constexpr int kOkButton = 8, kCancelButton = 9;
constexpr int kSwitchOff = 0, kSwitchOn = 1, kSkillOff = 2, kSkillOn = 3;
// The balls stand in front of their sockets (depth 1), the marker in front of them.
constexpr int kBallDepth = 0, kMarkerDepth = -1;
constexpr const char* kCheckboxClip = "CLP\\def_cbox.clp";

// This returns a copy of the control prototype at `entry`, or null when that prototype is not
// live.
OControl* CloneControl(int entry) {
    OButton* prototype = ControlPrototypes[std::size_t(entry)];
    return OGraph::IsLive(prototype) ? dynamic_cast<OControl*>(prototype->Clone()) : nullptr;
}

// A speed ball standing in the socket whose ball square starts at (x, y): the first ball
// colour on its socket frame, hidden.
OClip* MakeSpeedBall(OWindow& window, int x, int y, int depth) {
    // When no live ball prototype exists, a plain clip stands in. A drizzle ball is put at rest so
    // that it only shows a frame, moved up and left by the socket inset so its ball square lands
    // on (x, y), and held still by a frame rate of 0.
    OClip* prototype = BallPrototypes[0];
    OClip* ball = OGraph::IsLive(prototype) ? dynamic_cast<OClip*>(prototype->Clone()) : nullptr;
    if (!ball) ball = new OClip;
    if (auto* drizzle = dynamic_cast<ADrizzleBall*>(ball)) drizzle->DrizzleBall::state = Resting;
    ball->SetVisible(false);
    ball->SetPosition(x - ADrizzleBall::kSocketInset, y - ADrizzleBall::kSocketInset, depth);
    ball->Show(ADrizzleBall::kSocketFrame, true);
    ball->framesPerSecond = 0;
    window.AddGraph(ball);
    return ball;
}

void Flip(bool& setting) {
    setting = !setting;
}

}  // namespace

OWndOptions::OWndOptions(OWindow* parentWindow) : OKillWindowButton(parentWindow) {
    SetTitle(DialogTitle("Options"));
}

// The off and on looks come from two neighbouring prototype entries: kSwitchOff 0 gives entries 0
// and 1, and kSkillOff 2 gives entries 2 and 3. The box starts off, so Start sets its real state
// afterwards.
OCheckbox* OWndOptions::AddCheckbox(int firstState, int x, int y) {
    OControl* off = CloneControl(firstState);
    OControl* on = CloneControl(firstState + 1);
    auto* box = new OCheckbox(off, on, true, kCheckboxClip);
    box->tag = 0;
    box->SetPosition(x, y, box->windowPos.z);
    box->SetVisible(true);
    AddGraph(box);
    return box;
}

void OWndOptions::AddLabels() {
    struct Label {
        const char* text;
        int x, baseline, em, weight;
        std::uint32_t colour;
    };
    constexpr std::uint32_t kLight = 0xC86464;  // 0x00BBGGRR
    // The y of each label is a baseline, and its top is found by subtracting the font's ascent:
    // baseline 84 with ascent 16 puts the top at 68.
    const Label labels[] = {
        {"Sound", 109, 84, 17, 700, kTextColour},     {"Direct Sound", 109, 115, 17, 700, kTextColour},
        {"Auto save", 109, 146, 17, 700, kTextColour}, {"Effects", 109, 177, 17, 700, kTextColour},
        {"Speed", 51, 238, 17, 700, kTextColour},      {"slow", 152, 259, 10, 400, kLight},
        {"fast", 255, 259, 10, 400, kLight},           {"SKILL", 51, 296, 13, 700, kLight},
        {"Novice", 109, 327, 17, 700, kTextColour},    {"Expert", 109, 367, 17, 700, kTextColour},
        {"Master", 109, 407, 17, 700, kTextColour},
    };
    // The list is cleared first so that opening the window again does not keep pointers from the
    // last run.
    labelTexts.clear();
    for (const Label& l : labels) {
        auto* text = new OText(l.text);
        AddGraph(text);
        text->SetFont(l.colour, -l.em, l.weight, "DejaVu Sans");
        const int ascent = platform::MeasureText(text->font, l.text).ascent;
        text->SetPosition(l.x, l.baseline - ascent, -1);
        text->SetVisible(true);
        labelTexts.push_back(text);
    }
}

// The values that Cancel restores are saved before any control is built. The speed is taken from
// speedAtOpening rather than from the game.
bool OWndOptions::Start() {
    EngineLockGuard lock;
    SetDragRect(0, 0, static_cast<int>(logicalWidth), 80);
    restartNeeded = false;

    AGameDrizzle* game = GameOf(owner);
    savedSkill = game ? game->rules.skill : 0;
    savedAutoSave = autoSave;
    savedSound = soundOn;
    savedEffects = effectsOn;
    savedSpeed = speedAtOpening;

    AddCommonPicture(*this, kHeaderPicture, -1, 0, 15);
    AddCommonPicture(*this, kOptionsPicture, 39, 66, 1);
    okButton = AddBallButton(*this, kOkButton, 40, 435, kOkTag);
    cancelButton = AddBallButton(*this, kCancelButton, 230, 435, kCancelTag);

    // The switches stand one below the other, each as far below the last as it is high.
    int y = kFirstBoxY;
    // Each switch goes as far below the last as it is high, plus 5: with 26-high boxes the tops
    // are 65, 96, 127 and 158.
    for (OCheckbox* OWndOptions::*box : {&OWndOptions::soundBox, &OWndOptions::directSoundBox,
                                         &OWndOptions::autoSaveBox, &OWndOptions::effectsBox}) {
        this->*box = AddCheckbox(kSwitchOff, kBoxX, y);
        y = static_cast<int>(y + (this->*box)->size.y + kBoxGap);
    }
    // The boxes start off, so each one is set here from its setting.
    soundBox->SetState(soundOn ? 1 : 0);
    directSoundBox->SetState(useDirectSound ? 1 : 0);
    autoSaveBox->SetState(autoSave ? 1 : 0);
    effectsBox->SetState(effectsOn ? 1 : 0);

    for (int i = 0; i < kSpeedSteps; ++i) {
        // Each socket is drawn 2 pixels up and left of its ball square at depth 1, behind the ball
        // at depth 0; the squares start at x 153, 178, 203, 228 and 253.
        AddCommonPicture(*this, kSocketPicture, kSpeedLeft + kSpeedStep * i - 2, kSpeedTop - 2, 1);
        speedBalls[std::size_t(i)] =
            MakeSpeedBall(*this, kSpeedLeft + kSpeedStep * i, kSpeedTop, kBallDepth);
    }
    // The marker is made at (0, 0) and placed by SetSpeed on the next line.
    speedMarker = MakeSpeedBall(*this, 0, 0, kMarkerDepth);
    SetSpeed(speedAtOpening);

    for (int i = 0; i < 3; ++i)
        skillBoxes[std::size_t(i)] = AddCheckbox(kSkillOff, kBoxX, kSkillBoxY + kSkillBoxStep * i);
    AddLabels();
    // A skill outside 0 to 2 leaves every skill box off.
    if (savedSkill >= 0 && savedSkill < 3) skillBoxes[std::size_t(savedSkill)]->SetState(1);

    Redraw(false);
    frameRate = 50;
    return OKillWindowButton::Start();
}

bool OWndOptions::Stop() {
    EngineLockGuard lock;
    // pendingSkillChange holds the skill before the change plus one, so that 0 means nothing is
    // pending: a change from Novice (0) stores 1. The posted key press reaches the game once this
    // window has gone.
    if (restartNeeded && owner && OWindow::IsLive(owner)) {
        owner->pendingSkillChange = savedSkill + 1;
        // The game asks whether to restart from a fresh message, once this window is gone.
        if (owner->osWindow)
            platform::Current().PostMessage(owner->osWindow, platform::WM_KEYDOWN, 0, 0);
    }
    restartNeeded = false;
    labelTexts.clear();
    return OKillWindowButton::Stop();
}

// Balls 0 to n-1 are shown and the marker sits on socket n: n = 2 shows two balls and puts the
// marker at x 203 minus the inset. With n = 5 the marker goes past the last socket and the game's
// speed is left alone.
void OWndOptions::SetSpeed(int n) {
    for (int i = 0; i < kSpeedSteps; ++i) {
        OClip* ball = speedBalls[std::size_t(i)];
        if (OGraph::IsLive(ball)) ball->SetVisible(i < n);
    }
    if (OGraph::IsLive(speedMarker)) {
        speedMarker->SetPosition(kSpeedLeft + kSpeedStep * n - ADrizzleBall::kSocketInset,
                                 kSpeedTop - ADrizzleBall::kSocketInset, kMarkerDepth);
        speedMarker->SetVisible(true);
    }
    if (n >= 0 && n < kSpeedSteps) {
        if (AGameDrizzle* game = GameOf(owner)) game->rules.speed = n;
    }
}

void OWndOptions::OnPress(int code, int x, int y) {
    // Any press counts over the bar, keys included: the pointer says where. Elsewhere Esc
    // cancels.
    if (kSpeedLeft < x && x < kSpeedLeft + kSpeedSteps * kSpeedStep && kSpeedTop < y &&
        y < kSpeedBottom) {
        SetSpeed((x - kSpeedLeft) / kSpeedStep);
    } else {
        // Enter clicks OK and Esc clicks Cancel, but only for presses off the bar.
        AnswerKey(*this, code, platform::VK_RETURN, okButton);
        AnswerKey(*this, code, platform::VK_ESCAPE, cancelButton);
    }
    OKillWindowButton::OnPress(code, x, y);
}

// The base class handles the event first. The switches then change the live settings at once, and
// Cancel puts them back from the saved copies.
void OWndOptions::OnCommand(OGraph* control, int code) {
    OKillWindowButton::OnCommand(control, code);
    if (code != OControl::kEventClicked || !control) return;
    if (control == soundBox) {
        Flip(soundOn);
    } else if (control == autoSaveBox) {
        Flip(autoSave);
    } else if (control == effectsBox) {
        Flip(effectsOn);
    } else if (control == directSoundBox) {
        if (!directSoundUnavailable) {
            if (useDirectSound) {
                StopDirectSound();
            } else {
                StartDirectSound();
            }
            // When a device is in use but cannot be attached to the owner's window, the mixing
            // path is stopped again.
            if (SoundDeviceInUse() && !AttachSoundWindow(owner)) StopDirectSound();
        }
        // The box advances one state after this handler, so it ends showing whether the
        // mixing path really runs, also when switching it on failed.
        directSoundBox->SetState(useDirectSound ? 0 : 1);
    } else {
        // The clicked skill box's index becomes the game's skill, and the box of the previous
        // skill is switched off.
        AGameDrizzle* game = GameOf(owner);
        for (int i = 0; i < 3; ++i) {
            if (control != skillBoxes[std::size_t(i)] || !game) continue;
            const int current = game->rules.skill;
            if (current >= 0 && current < 3) skillBoxes[std::size_t(current)]->SetState(0);
            game->rules.skill = i;
        }
    }
}

void OWndOptions::OnButton(OGraph* control, int code) {
    if (code != OControl::kEventClicked || !control) return;
    AGameDrizzle* game = GameOf(owner);
    if (control == okButton) {
        // A changed skill restarts at once when there are no points yet; otherwise the restart is
        // put off until Stop, which asks the game to confirm it.
        if (game && game->rules.skill != savedSkill) {
            if (game->rules.score != 0) {
                restartNeeded = true;
            } else {
                game->NewGame();
            }
        }
    } else if (control == cancelButton) {
        // Cancel restores sound, auto save and effects, and also the game's skill and speed, since
        // SetSpeed and the skill boxes changed them live.
        soundOn = savedSound;
        autoSave = savedAutoSave;
        effectsOn = savedEffects;
        if (game) {
            game->rules.skill = savedSkill;
            game->rules.speed = savedSpeed;
        }
    } else {
        return;
    }
    // OK and Cancel both unpause the owner and close; any other button has returned already.
    Unpause(owner);
    RequestClose();
}
