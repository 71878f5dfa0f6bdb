// Explosion fragments: stepping back a frame every 50 ms, the end at frame 0 or after a
// second, SpawnBurst's counts, places, speeds and frames, the effects switch and the limit of
// fragments updated in one pass.
#include "graphics/kill_ball.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/graphics/effects_fixture.h"

namespace {

class FragmentTest : public EffectsTest {
protected:
    // One fragment of `colour` on frame `frame`, placed by hand as SpawnBurst would.
    OKillBall* AddFragment(OWindow* w, int colour, int frame) {
        auto* f = static_cast<OKillBall*>(FragmentPrototypes[colour]->Clone());
        f->owner = w;
        f->SetPosition(100, 100, 0);
        f->Show(frame, true);
        f->framesPerSecond = OKillBall::kFramesPerSecond;
        w->AddGraph(f);
        return f;
    }
    std::vector<OKillBall*> Fragments(OWindow* w) { return GraphsOf<OKillBall>(w); }
};

TEST_F(FragmentTest, StepsBackEvery50MsAndGoesAtFrameZero) {
    InstallFragments(10);
    OWindow* w = OpenWindow();
    w->frameRate = 100;  // a tick every 10 ms, so that each step comes on time
    OKillBall* f = AddFragment(w, 2, 6);
    std::vector<int> shown;
    std::uint32_t goneAfter = 0;
    while (backend->Milliseconds() < 2000) {
        Frame(10);
        if (Fragments(w).empty()) {
            goneAfter = backend->Milliseconds() - 1000;  // added at 1000 ms
            break;
        }
        if (shown.empty() || shown.back() != f->currentFrame) shown.push_back(f->currentFrame);
    }
    // Each 50 ms one frame back, never forward, although the clip runs at 10 frames a second.
    EXPECT_EQ(shown, (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(goneAfter, 350u) << "7 steps of 50 ms: gone at the step after frame 0";
    EXPECT_EQ(Screen(w, 102, 102), 0xCCCCFFu) << "its area is repainted without it";
}

TEST_F(FragmentTest, LivesOneSecondAtMost) {
    InstallFragments(40);
    OWindow* w = OpenWindow();
    w->frameRate = 100;
    OKillBall* f = AddFragment(w, 0, 39);
    Frame(10);
    const std::uint32_t first = backend->Milliseconds();
    EXPECT_EQ(f->firstUpdateTime, first);
    Frame(10);
    EXPECT_EQ(Screen(w, 102, 102), FrameColour(39));
    while (!Fragments(w).empty() && backend->Milliseconds() - first < 2000) {
        EXPECT_GT(f->currentFrame, 0);
        Frame(10);
    }
    const std::uint32_t lived = backend->Milliseconds() - first;
    EXPECT_GT(lived, 1000u);
    EXPECT_LE(lived, 1000u + 50u);
}

TEST_F(FragmentTest, EveryUpdateCountsOnePerPass) {
    InstallFragments(10);
    OWindow* w = OpenWindow();
    for (int i = 0; i < 3; ++i) AddFragment(w, i, 9);
    Frame(20);
    EXPECT_EQ(fragmentUpdates, 3);
    fragmentUpdates = 0;  // as the game tick does before the sprite pass
    Frame(20);
    EXPECT_EQ(fragmentUpdates, 3);
}

TEST_F(FragmentTest, BurstPlacesMovesAndStepsDownItsFragments) {
    InstallFragments(10);
    OWindow* w = OpenWindow();
    const int offsetX[8] = {8, -8, 8, -8, 4, -4, 4, -4};
    const int offsetY[8] = {-8, -8, 8, 8, -4, -4, 4, 4};
    bool someoneMoves = false;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandomGenerators(seed);
        SpawnBurst(w, 200, 150, 9, 4, 8);
        const std::vector<OKillBall*> made = Fragments(w);
        ASSERT_GE(made.size(), 1u) << "seed " << seed;
        ASSERT_LE(made.size(), 8u);
        int previous = 9;
        for (std::size_t k = 0; k < made.size(); ++k) {
            OKillBall* f = made[k];
            const double dx = (f->relativePos.x - 200 - offsetX[k]) / 2;
            const double dy = (f->relativePos.y - 150 - offsetY[k]) / 2;
            EXPECT_TRUE(dx == -1 || dx == 0 || dx == 1) << "seed " << seed << " #" << k;
            EXPECT_TRUE(dy == -1 || dy == 0 || dy == 1) << "seed " << seed << " #" << k;
            EXPECT_EQ(f->relativePos.z, 0);
            // Moves along its offset's own direction, at most 3 pixels a tick per axis.
            EXPECT_LE(std::fabs(f->velocity.x), 3.0);
            EXPECT_LE(std::fabs(f->velocity.y), 3.0);
            if (dx == 0) {
                EXPECT_EQ(f->velocity.x, 0);
            }
            if (dx != 0) {
                EXPECT_GE(f->velocity.x * dx, 0);
            }
            if (dy == 0) {
                EXPECT_EQ(f->velocity.y, 0);
            }
            if (dy != 0) {
                EXPECT_GE(f->velocity.y * dy, 0);
            }
            EXPECT_TRUE(f->velocity.z == -1 || f->velocity.z == 0 || f->velocity.z == 1);
            someoneMoves |= f->velocity.x != 0 || f->velocity.y != 0;
            // Lower frames for later fragments, never 0, the frame parameter half of it.
            EXPECT_GT(f->currentFrame, 0);
            EXPECT_LE(f->currentFrame, previous);
            EXPECT_GE(f->currentFrame, previous - 2);
            previous = f->currentFrame;
            EXPECT_EQ(f->frameParameter, f->currentFrame / 2);
            EXPECT_EQ(f->owner, w);
            EXPECT_EQ(f->colour, 4);
            EXPECT_EQ(f->framesPerSecond, OKillBall::kFramesPerSecond);
            EXPECT_TRUE(f->visible);
            EXPECT_EQ(f->sharedRoot, FragmentPrototypes[4]);
        }
        for (OKillBall* f : made) OGraph::Release(f);
    }
    EXPECT_TRUE(someoneMoves);
}

TEST_F(FragmentTest, BurstCountIsFourToSixUnlessGiven) {
    InstallFragments(40);
    OWindow* w = OpenWindow();
    std::set<std::size_t> counts;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SeedRandomGenerators(seed);
        // A high start frame, so that no fragment is lost to frame 0.
        SpawnBurst(w, 100, 100, 39, 1, 0);
        counts.insert(Fragments(w).size());
        for (OKillBall* f : Fragments(w)) OGraph::Release(f);
    }
    EXPECT_EQ(counts, (std::set<std::size_t>{4, 5, 6}));
    SpawnBurst(w, 100, 100, 39, 1, 8);
    EXPECT_EQ(Fragments(w).size(), 8u);
}

TEST_F(FragmentTest, LowStartFramesRunOutOfFragments) {
    InstallFragments(10);
    OWindow* w = OpenWindow();
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandomGenerators(seed);
        SpawnBurst(w, 100, 100, 1, 0, 8);
        // From frame 1 only a fragment that keeps frame 1 can be made, and once one step
        // down reaches 0 no more follow.
        const std::vector<OKillBall*> made = Fragments(w);
        for (OKillBall* f : made) EXPECT_EQ(f->currentFrame, 1);
        EXPECT_LT(made.size(), 8u) << "seed " << seed;
        for (OKillBall* f : made) OGraph::Release(f);
    }
    SpawnBurst(w, 100, 100, 0, 0, 8);
    EXPECT_TRUE(Fragments(w).empty());
}

TEST_F(FragmentTest, NoBurstWithEffectsOffOrForAnUnknownColour) {
    InstallFragments(10);
    OWindow* w = OpenWindow();
    effectsOn = false;
    SpawnBurst(w, 100, 100, 6, 0, 0);
    EXPECT_TRUE(Fragments(w).empty());
    effectsOn = true;
    SpawnBurst(w, 100, 100, 6, 6, 8);
    SpawnBurst(w, 100, 100, 6, -1, 8);
    EXPECT_TRUE(Fragments(w).empty());
}

TEST_F(FragmentTest, NoNewFragmentsWhileFifteenWereUpdatedInTheLastPass) {
    InstallFragments(40);
    OWindow* w = OpenWindow();
    SpawnBurst(w, 100, 100, 39, 0, 8);
    SpawnBurst(w, 200, 100, 39, 1, 6);
    ASSERT_EQ(Fragments(w).size(), 14u);
    Frame(20);
    EXPECT_EQ(fragmentUpdates, 14);
    SpawnBurst(w, 300, 100, 39, 2, 1);  // below the limit: allowed
    ASSERT_EQ(Fragments(w).size(), 15u);
    fragmentUpdates = 0;
    Frame(20);
    EXPECT_EQ(fragmentUpdates, 15);
    SpawnBurst(w, 300, 200, 39, 3, 8);
    EXPECT_EQ(Fragments(w).size(), 15u) << "the screen is busy";
    // The game tick clears the count before each sprite pass; a quiet pass lets bursts through.
    fragmentUpdates = 0;
    SpawnBurst(w, 300, 200, 39, 3, 8);
    EXPECT_EQ(Fragments(w).size(), 23u);
}

TEST_F(FragmentTest, CountsAboveEightAreCutToTheOffsetTables) {
    InstallFragments(40);
    OWindow* w = OpenWindow();
    SpawnBurst(w, 100, 100, 39, 5, 12);
    EXPECT_EQ(Fragments(w).size(), 8u);
}

TEST_F(FragmentTest, CloneTakesTheFragmentsFields) {
    InstallFragments(10);
    OKillBall* proto = FragmentPrototypes[3];
    proto->startValue = 7;
    auto* copy = static_cast<OKillBall*>(proto->Clone());
    EXPECT_EQ(copy->colour, 3);
    EXPECT_EQ(copy->startValue, 7);
    EXPECT_EQ(copy->frameParameter, 1);
    EXPECT_EQ(copy->owner, nullptr);
    EXPECT_EQ(copy->firstUpdateTime, 0u);
    EXPECT_EQ(copy->frameCount, 10);
    OGraph::Release(copy);
}

}  // namespace
