// OKillBall and SpawnBurst: fragments that fly apart, shrink one frame every 50 ms and go.
#include "graphics/kill_ball.h"

#include "base/random.h"
#include "engine/window.h"
#include "persistence/settings.h"

std::int32_t fragmentUpdates = 0;

namespace {
constexpr int kOffsetX[8] = {8, -8, 8, -8, 4, -4, 4, -4};
constexpr int kOffsetY[8] = {-8, -8, 8, 8, -4, -4, 4, 4};
constexpr double kTopSpeed = 3.0;
constexpr int kMaxFragments = 8;
}  // namespace

OGraph* OKillBall::Clone() {
    auto* copy = new OKillBall(owner.Get(), colour, startValue, frameParameter);
    CloneInto(copy);
    return copy;
}

void OKillBall::Tick(std::uint32_t now) {
    ++fragmentUpdates;
    if (firstUpdateTime == 0) firstUpdateTime = now;
    if (frames.empty() || stopped || !window) return;
    // The step back below restarts the frame period, so the clip's own advance (at 10 frames
    // per second) never comes round: the fragment only shrinks.
    clipTime = now;
    if (now - lastAdvanceTime >= kStepMs) {
        if (now - firstUpdateTime > kLifeMs || currentFrame <= 0) {
            Release(this);
            return;
        }
        const GraphRef self = GraphRef::FromLive(this);
        Show(currentFrame - 1, true);
        if (!self) return;  // a frame command released it
    }
    OClip::Tick(now);
}

void SpawnBurst(OWindow* window, double x, double y, int startFrame, int colour, int count) {
    if (!effectsOn || fragmentUpdates >= kFragmentLimit || !OWindow::IsLive(window)) return;
    RandomGenerator& random = Random15();
    int n = count != 0 ? count : int(random.Next() % 3) + 4;
    // The offset tables hold eight places.
    if (n > kMaxFragments) n = kMaxFragments;
    int c = startFrame;
    for (int k = 0; k < n; ++k) {
        const int dx = int(random.Next() % 3) - 1;
        const int dy = int(random.Next() % 3) - 1;
        const int dz = int(random.Next() % 3) - 1;
        const std::uint32_t g = random.Next(), h = random.Next(), r2 = random.Next();
        const double sx = h / 32767.0 * kTopSpeed;
        const double sy = r2 / 32767.0 * kTopSpeed;
        c -= int(g % 3);
        if (c <= 0 || colour < 0 || colour >= OKillBall::kColours) continue;
        OKillBall* prototype = FragmentPrototypes[std::size_t(colour)];
        if (!OGraph::IsLive(prototype)) continue;
        auto* fragment = static_cast<OKillBall*>(prototype->Clone());
        fragment->owner = window;
        fragment->frameParameter = c / 2;
        fragment->SetPosition(x + kOffsetX[k] + 2 * dx, y + kOffsetY[k] + 2 * dy, 0);
        fragment->SetVelocity(dx * sx, dy * sy, dz);
        fragment->Show(c, true);
        fragment->framesPerSecond = OKillBall::kFramesPerSecond;
        window->AddGraph(fragment);
    }
}
