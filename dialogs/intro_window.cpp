// The intro window: its picture, its time on screen and the hand-over to the main menu.
#include "dialogs/intro_window.h"

#include "base/random.h"
#include "engine/engine_lock.h"
#include "graphics/clip.h"
#include "screen/screen_switch.h"

bool OWndIntro::Start() {
    EngineLockGuard lock;
    startTime = 0;
    timing = false;
    OClip* picture = OClip::CreateStatic(kPictureFile);
    picture->SetPosition(0, 0, 10);
    picture->framesPerSecond = 0;
    picture->SetVisible(true);
    AddGraph(picture);
    frameRate = 20;
    return OWindow::Start();
}

bool OWndIntro::Stop() {
    RequestScreen(kScreenMainMenu);
    return OWindow::Stop();
}

void OWndIntro::Tick(std::uint32_t now) {
    // Drawn and thrown away: how long the intro stays on screen varies the games that follow.
    Random15().Next();
    if (!timing) {
        timing = true;
        startTime = now;
    } else if (std::uint32_t(now - startTime) >= kShowMs) {
        RequestClose();
    }
    OWindow::Tick(now);
}

void OWndIntro::OnPress(int, int, int) {
    RequestClose();
}
