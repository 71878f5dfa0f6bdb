// ABallStr: gravity, bounces of a third and the first-bounce sound.
#include "graphics/ball_str.h"

#include <algorithm>
#include <cmath>

#include "sound/sound.h"

// Copies the clip state through CloneInto, then the drop state; firstBounce is not copied, so a
// new copy starts with it set and plays the bounce sound on its own first bounce.
OGraph* ABallStr::Clone() {
    auto* copy = new ABallStr;
    CloneInto(copy);
    copy->floor = floor;
    copy->startVelocity = startVelocity;
    copy->wait = wait;
    copy->startTime = startTime;
    return copy;
}

void ABallStr::Drop(double startSpeed, std::int32_t floorY, std::uint32_t waitMs, bool waitFirst) {
    startVelocity = startSpeed;
    floor = floorY;
    wait = waitMs;
    // A zero start time makes a waiting Tick take the time of its first tick as the start of the
    // wait.
    startTime = 0;
    fallState = waitFirst ? kWaiting : kStartFalling;
}

std::uint32_t ABallStr::NextChange(std::uint32_t now) const {
    // Waiting and falling are timed by its own ticks.
    return fallState != kStill ? 0 : OClip::NextChange(now);
}

void ABallStr::Tick(std::uint32_t now) {
    switch (fallState) {
        case kStartFalling:
            startTime = now;
            fallState = kFalling;
            break;
        case kWaiting:
            if (startTime == 0) {
                startTime = now;
            } else if (now - startTime > wait) {
                fallState = kStartFalling;
            }
            break;
        case kFalling: {
            // Speed grows with the seconds since the fall or the last bounce began, counted up to
            // kLongestFall: after 1.5 s from a start speed of 0 it is 14.715 pixels per tick.
            const double t = std::min((now - startTime) * 0.001, kLongestFall);
            SetVelocity(0, startVelocity + kGravity * t, 0);
            if (floor <= relativePos.y) {
                if (firstBounce) {
                    firstBounce = false;
                    PlayEffectNow(kBounceSound);
                }
                // Each bounce leaves upward at a third of the landing speed; below one pixel per
                // tick the sprite is set on the floor and stops: a landing at 2.4 gives -0.8, so
                // it rests.
                startVelocity = -velocity.y / 3;
                if (std::fabs(startVelocity) < 1) {
                    SetPosition(relativePos.x, floor, relativePos.z);
                    SetVelocity(0, 0, 0);
                    fallState = kStill;
                    framesPerSecond = 0;
                } else {
                    SetVelocity(0, startVelocity, 0);
                    // One pixel above the floor, so the next tick does not count a landing
                    // straight away.
                    SetPosition(relativePos.x, floor - 1, relativePos.z);
                    startTime = now;
                }
            }
            break;
        }
        default:
            break;
    }
    OClip::Tick(now);
}
