// ADrizzleBall: the rules' ball motion inside the window's sprite pass.
#include "screen/drizzle_ball.h"

#include "engine/window.h"
#include "screen/game_drizzle.h"

OGraph* ADrizzleBall::Clone() {
    auto* copy = new ADrizzleBall;
    CloneInto(copy);
    copy->colour = colour;
    copy->DrizzleBall::state = DrizzleBall::state;
    copy->visited = visited;
    copy->owner = owner;
    return copy;
}

void ADrizzleBall::ShowRules() {
    // A new look may be an animation, which only ticks show.
    Wake();
    if (windowPos.x != x || windowPos.y != y || windowPos.z != z) SetPosition(x, y, z);
    if (currentFrame != lookFrame) Show(lookFrame, true);
    framesPerSecond = lookRate;
}

std::uint32_t ADrizzleBall::NextChange(std::uint32_t now) const {
    // A ball the rules move (or keep waiting to climb) changes at its next update.
    if (owner && (DrizzleBall::state != Resting || vx != 0 || vy != 0 || vz != 0)) return 0;
    if (currentFrame == DrizzleRules::kRestFrame && framesPerSecond != 0) return 0;
    return OClip::NextChange(now);
}

void ADrizzleBall::Tick(std::uint32_t now) {
    // Every ball ticks at the game's rate: the checks that the ball and its game are still
    // there go by identity, a few loads, not by a look-up of the address.
    const GraphRef self = GraphRef::FromLive(this);
    if (owner && window.Is(owner)) {
        owner->rules.UpdateBall(*this);
        if (windowPos.x != x || windowPos.y != y || windowPos.z != z) SetPosition(x, y, z);
    }
    // The appearing animation stops on the rest image.
    if (currentFrame == DrizzleRules::kRestFrame && framesPerSecond != 0) {
        Show(DrizzleRules::kRestFrame, true);
        framesPerSecond = 0;
        lookRate = 0;
    }
    if (self) OClip::Tick(now);
}
