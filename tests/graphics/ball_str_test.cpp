// Bouncing sprites: the drop under gravity, bounces of a third down to rest, the one bounce
// sound of a sprite's life, the wait before a drop, and what a clone takes along.
#include "graphics/ball_str.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/audio.h"
#include "sound/sound.h"
#include "tests/graphics/effects_fixture.h"
#include "tests/sound/wave_files.h"

namespace {

class BallStrTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // The bounce sound from a wave file of the working directory, on the headless output.
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        soundtest::WriteBytes(dir / "wav" / "9.wav",
                              soundtest::MonoWave16(soundtest::Constant(1000, 20000)));
        auto a = std::make_unique<platform::HeadlessAudio>();
        audio = a.get();
        platform::InstallAudio(std::move(a));
        soundOn = true;
        useDirectSound = false;
        LoadWaveImages();
        ASSERT_TRUE(HasWaveImage(ABallStr::kBounceSound));
        prototype = LoadTemplate(new ABallStr, ColouredFrames(2, 20, 20, 10), false);
    }
    void TearDown() override {
        while (!LiveWindows().empty()) LiveWindows().back()->Close();
        ReleaseTemplate(prototype);
        ReleaseWaveImages();
        platform::UninstallAudio();
        std::filesystem::current_path(previousDir);
        EffectsTest::TearDown();
    }
    ABallStr* NewSprite(OWindow* w, double x, double y) {
        auto* s = static_cast<ABallStr*>(prototype->Clone());
        s->SetPosition(x, y, 0);
        w->AddGraph(s);
        return s;
    }
    std::size_t BounceSounds() const { return audio->Starts().size(); }

    // A bounce seen from outside: the fall speed it ended and the start speed it gave.
    struct Bounce {
        double impact, next;
    };
    // Frames of 20 ms until the sprite rests (at most 10 s); returns its bounces and the
    // highest point (smallest y) of every hop after the first fall.
    std::vector<Bounce> RunToRest(ABallStr* s, std::vector<double>& peaks) {
        std::vector<Bounce> bounces;
        for (int i = 0; i < 500 && s->fallState != ABallStr::kStill; ++i) {
            const double sv = s->startVelocity;
            const std::uint32_t st = s->startTime;
            const bool wasFalling = s->fallState == ABallStr::kFalling;
            Frame(20);
            if (wasFalling && (s->startTime != st || s->fallState == ABallStr::kStill)) {
                const double t = std::min((backend->Milliseconds() - st) * 0.001, 2.0);
                bounces.push_back({sv + 9.81 * t, s->startVelocity});
                peaks.push_back(s->relativePos.y);
            } else if (!peaks.empty()) {
                peaks.back() = std::min(peaks.back(), s->relativePos.y);
            }
        }
        return bounces;
    }

    std::filesystem::path previousDir;
    platform::HeadlessAudio* audio = nullptr;
    ABallStr* prototype = nullptr;
};

TEST_F(BallStrTest, DropFrom400ComesToRestAfterBouncesOfAThirdAndSoundsOnce) {
    OWindow* w = OpenWindow(400, 600);
    ABallStr* s = NewSprite(w, 50, 100);
    s->Drop(10, 500, 0, false);
    std::vector<double> peaks;
    const std::vector<Bounce> bounces = RunToRest(s, peaks);

    EXPECT_EQ(s->fallState, ABallStr::kStill);
    EXPECT_EQ(s->relativePos.x, 50);
    EXPECT_EQ(s->relativePos.y, 500);
    EXPECT_EQ(s->velocity.y, 0);
    EXPECT_EQ(s->framesPerSecond, 0);
    ASSERT_GE(bounces.size(), 2u);
    EXPECT_LE(bounces.size(), 6u);
    for (std::size_t i = 0; i < bounces.size(); ++i) {
        EXPECT_GT(bounces[i].impact, 0) << "bounce " << i;
        EXPECT_NEAR(bounces[i].next, -bounces[i].impact / 3, 1e-9) << "bounce " << i;
        if (i > 0) {
            EXPECT_LT(bounces[i].impact, bounces[i - 1].impact);
        }
    }
    EXPECT_LT(std::fabs(bounces.back().next), 1);
    // Every hop is lower than the one before, and all far below the drop height.
    for (std::size_t i = 1; i + 1 < peaks.size(); ++i) EXPECT_GT(peaks[i], peaks[i - 1]);
    EXPECT_GT(peaks.front(), 500 - 100);

    ASSERT_EQ(BounceSounds(), 1u);
    EXPECT_TRUE(audio->Starts()[0].interrupt) << "the bounce sound cuts the one playing";
    EXPECT_FALSE(s->firstBounce);

    // A resting sprite stays put; a second drop bounces without a sound.
    for (int i = 0; i < 20; ++i) Frame(20);
    EXPECT_EQ(s->relativePos.y, 500);
    s->SetPosition(50, 300, 0);
    s->Drop(0, 500, 0, false);
    RunToRest(s, peaks);
    EXPECT_EQ(s->relativePos.y, 500);
    EXPECT_EQ(BounceSounds(), 1u);
}

TEST_F(BallStrTest, WaitingSpriteFallsOnlyAfterItsWait) {
    OWindow* w = OpenWindow(400, 600);
    ABallStr* s = NewSprite(w, 50, 100);
    s->Drop(5, 500, 300, true);
    Frame(20);  // the first update marks the start of the wait
    const std::uint32_t waitStart = backend->Milliseconds();
    EXPECT_EQ(s->startTime, waitStart);
    while (backend->Milliseconds() - waitStart <= 300) {
        Frame(20);
        EXPECT_EQ(s->relativePos.y, 100) << "at " << backend->Milliseconds() - waitStart;
    }
    Frame(20);
    Frame(20);
    EXPECT_GT(s->relativePos.y, 100);
}

TEST_F(BallStrTest, LongFallsStopGainingSpeedAfterTwoSeconds) {
    OWindow* w = OpenWindow(400, 600);
    ABallStr* s = NewSprite(w, 50, -100000);
    s->Drop(0, 500, 0, false);
    for (int i = 0; i < 200; ++i) Frame(20);  // 4 s
    EXPECT_EQ(s->fallState, ABallStr::kFalling);
    EXPECT_DOUBLE_EQ(s->velocity.y, 9.81 * 2.0);
}

TEST_F(BallStrTest, CloneTakesTheDropButStartsWithItsBounceSound) {
    prototype->floor = 321;
    prototype->startVelocity = 7.5;
    prototype->wait = 123;
    prototype->startTime = 4567;
    prototype->firstBounce = false;
    auto* copy = static_cast<ABallStr*>(prototype->Clone());
    ASSERT_NE(dynamic_cast<ABallStr*>(static_cast<OGraph*>(copy)), nullptr);
    EXPECT_EQ(copy->floor, 321);
    EXPECT_EQ(copy->startVelocity, 7.5);
    EXPECT_EQ(copy->wait, 123u);
    EXPECT_EQ(copy->startTime, 4567u);
    EXPECT_TRUE(copy->firstBounce);
    EXPECT_EQ(copy->frameCount, 2);
    EXPECT_EQ(copy->sharedRoot, prototype);
    OGraph::Release(copy);
}

}  // namespace
