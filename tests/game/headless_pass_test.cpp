// The headless game's pass: it skips resting balls and parks balls waiting to climb under a
// full cell, and must still update every ball as a window does (every ball not at rest, in the
// order the balls were made, every tick), so that a recorded game checks to the same result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/headless_game.h"

namespace {

constexpr PackingKind kPackings[] = {PackingKind::Squares, PackingKind::Hexagons,
                                     PackingKind::Bubbles};

// The plainest host of the rules: every ball that is not still updates in every pass, in the
// order the balls were made, as a game window's sprite pass updates them.
class EveryBallHost : public DrizzleHost {
public:
    EveryBallHost(PackingKind kind, int skill, std::uint32_t seed) : rules(PackingOf(kind), *this) {
        SeedGameGenerators(seed, random15, random31);
        rules.random15 = &random15;
        rules.random31 = &random31;
        rules.skill = skill;
    }
    DrizzleBall* MakeBall(int colour) override {
        DrizzleBall* ball = &pool_.emplace_back();
        ball->colour = colour;
        order_.push_back(ball);
        return ball;
    }
    void DestroyBall(DrizzleBall* ball) override { std::erase(order_, ball); }
    void Tick() {
        if (!rules.GameTick()) return;
        for (DrizzleBall* b : order_) {
            const bool still = b->state == Resting && b->vx == 0 && b->vy == 0 && b->vz == 0;
            if (!still) rules.UpdateBall(*b);
        }
    }

    RandomGenerator random15{15}, random31{31};
    DrizzleRules rules;

private:
    std::deque<DrizzleBall> pool_;
    std::vector<DrizzleBall*> order_;
};

// Everything of the board the rules read or show, cell by cell, with the turn's state. A
// parked ball's tick counter is brought up to date only when the ball is taken up again, so
// a waiting ball shows its state, not its counter: when it gives up shows in its state.
struct CellPicture {
    int cell, colour, state, counter, target, look;
    double x, y, vx, vy;
    bool operator==(const CellPicture&) const = default;
};
struct Picture {
    std::vector<CellPicture> cells;
    std::vector<int> rises, bursts;
    std::vector<std::int64_t> turn;
    bool operator==(const Picture&) const = default;
};

Picture PictureOf(const DrizzleRules& r) {
    Picture p;
    for (int i = 0; i < kCellCount; ++i) {
        const DrizzleBall* b = r.cells[std::size_t(i)];
        if (!b) continue;
        const bool waiting = b->state == Waiting || b->state == HexWaiting;
        p.cells.push_back({i, b->colour, int(b->state), waiting ? -1 : b->tickCounter,
                           b->targetCell, b->lookFrame, b->x, b->y, b->vx, b->vy});
    }
    p.rises.assign(r.RiseList.begin(), r.RiseList.end());
    p.bursts.assign(r.BurstQueue.begin(), r.BurstQueue.end());
    p.turn = {r.score,
              r.bonus,
              r.missesLeft,
              r.missReload,
              r.coloursInPlay,
              r.inputEnabled,
              r.endPosted,
              r.settleCheck,
              r.refillPending,
              r.finaleCounter,
              std::int64_t(r.LaunchCells.size()),
              r.AnyMoving(),
              std::int64_t(r.launches),
              std::int64_t(r.bursts)};
    return p;
}

// The first cell or value the two pictures differ in, for the failure message.
std::string FirstDifference(const Picture& a, const Picture& b) {
    std::ostringstream out;
    out.precision(17);
    const auto ball = [&](const CellPicture& c) {
        out << "cell " << c.cell << " colour " << c.colour << " state " << c.state << " counter "
            << c.counter << " target " << c.target << " look " << c.look << " at " << c.x << ","
            << c.y << " going " << c.vx << "," << c.vy;
    };
    for (std::size_t k = 0; k < std::min(a.cells.size(), b.cells.size()); ++k) {
        if (a.cells[k] == b.cells[k]) continue;
        out << "headless ";
        ball(a.cells[k]);
        out << "; every ball ";
        ball(b.cells[k]);
        return out.str();
    }
    if (a.cells.size() != b.cells.size()) return "a different number of balls";
    if (a.rises != b.rises) return "a different rise list";
    if (a.bursts != b.bursts) return "a different burst queue";
    for (std::size_t k = 0; k < a.turn.size(); ++k)
        if (a.turn[k] != b.turn[k])
            out << "turn value " << k << ": " << a.turn[k] << " against " << b.turn[k] << "; ";
    return out.str();
}

// The two games take the same clicks: the headless game's largest group (the first of
// equals), given to both through the hover and click a player makes.
TEST(HeadlessPass, EveryTickEndsAsAPassOverEveryMovingBallEndsIt) {
    for (PackingKind kind : kPackings) {
        for (std::uint32_t seed : {2u, 7u}) {
            const int skill = seed == 2 ? Novice : Master;
            HeadlessGame game(kind, skill, seed);
            EveryBallHost plain(kind, skill, seed);
            game.rules.NewGame();
            plain.rules.NewGame();
            int clicks = 0;
            for (int tick = 0; tick < 40000 && !game.rules.endPosted; ++tick) {
                if (game.rules.inputEnabled) {
                    const auto groups = game.Groups();
                    ASSERT_FALSE(groups.empty());
                    std::size_t pick = 0;
                    for (std::size_t k = 1; k < groups.size(); ++k)
                        if (groups[k].size() > groups[pick].size()) pick = k;
                    for (DrizzleRules* r : {&game.rules, &plain.rules}) {
                        r->HoverCell(groups[pick].front());
                        r->Click();
                    }
                    ++clicks;
                }
                game.Tick();
                plain.Tick();
                const Picture headless = PictureOf(game.rules), every = PictureOf(plain.rules);
                ASSERT_TRUE(headless == every)
                    << "packing " << int(kind) << ", seed " << seed << ", tick " << tick + 1 << ": "
                    << FirstDifference(headless, every);
            }
            // Turns with bursts, climbs and batches were compared.
            EXPECT_GT(clicks, 20) << "packing " << int(kind) << ", seed " << seed;
            EXPECT_GT(game.rules.batches, 1u) << "packing " << int(kind) << ", seed " << seed;
        }
    }
}

// A ball released under a full cell parks at once. Here a column of three climbs into a gap
// at the top, and each ball may only climb once the one above it has left: every ball below
// the gap is parked when the cell above it empties, in the pass (a ball made earlier climbs
// in the same pass) or between passes (a burst).
TEST(HeadlessPass, AParkedBallClimbsInThePassItsCellEmptiesInWhenItsPlaceComesLater) {
    for (PackingKind kind : kPackings) {
        for (bool topMadeFirst : {true, false}) {
            HeadlessGame game(kind, Novice, 1);
            EveryBallHost plain(kind, Novice, 1);
            // Column 4: a ball to burst on row 0, then three more below it; the order they
            // are placed in is their update order.
            std::vector<int> column = {4, 4 + kBoardWidth, 4 + 2 * kBoardWidth,
                                       4 + 3 * kBoardWidth};
            if (!topMadeFirst) std::reverse(column.begin() + 1, column.end());
            for (DrizzleRules* r : {&game.rules, &plain.rules}) {
                r->coloursInPlay = 2;
                r->inPlayColours = {0, 1};
                r->missReload = r->missesLeft = 4;
                for (int cell : column) r->PlaceBall(cell, cell == 4 ? 0 : 1);
                r->instantFill = false;
                r->settleCheck = true;
            }
            for (int tick = 0; tick < 400; ++tick) {
                if (game.rules.inputEnabled && game.rules.cells[4] &&
                    game.rules.cells[4]->colour == 0) {
                    for (DrizzleRules* r : {&game.rules, &plain.rules}) {
                        r->HoverCell(4);
                        r->Click();
                    }
                }
                game.Tick();
                plain.Tick();
                const Picture headless = PictureOf(game.rules), every = PictureOf(plain.rules);
                ASSERT_TRUE(headless == every)
                    << "packing " << int(kind) << ", top made first " << topMadeFirst << ", tick "
                    << tick + 1 << ": " << FirstDifference(headless, every);
            }
        }
    }
}

// Seeded greedy games of each packing as these rules have always played them: every recorded
// game depends on it. A trace of the score and board after each click, digested.
std::uint64_t GreedyTrace(PackingKind kind, int skill, std::uint32_t seed, int ticks,
                          std::int32_t& score) {
    HeadlessGame game(kind, skill, seed);
    game.rules.NewGame();
    std::uint64_t digest = 1469598103934665603ull;
    const auto add = [&](const std::string& text) {
        for (unsigned char c : text) digest = (digest ^ c) * 1099511628211ull;
    };
    for (int tick = 0; tick < ticks && !game.rules.endPosted; ++tick) {
        if (game.rules.inputEnabled) {
            game.ClickLargestGroup();
            add(game.BoardText() + std::to_string(game.rules.score) + "@" +
                std::to_string(game.ticks));
        }
        game.Tick();
    }
    add(game.BoardText());
    score = game.rules.score;
    return digest;
}

TEST(HeadlessPass, SeededGreedyGamesPlayAsTheyAlwaysHave) {
    struct Case {
        PackingKind kind;
        int skill;
        std::uint32_t seed;
        int ticks;
        std::int32_t score;
        std::uint64_t digest;
    } cases[] = {
        {PackingKind::Squares, Novice, 3, 150000, 246720, 2477803360256997414ull},
        {PackingKind::Squares, Master, 4, 150000, 67670, 16784422336793650416ull},
        {PackingKind::Hexagons, Novice, 3, 150000, 283720, 12650819895957753732ull},
        {PackingKind::Hexagons, Expert, 4, 150000, 295140, 14806504190757370903ull},
        {PackingKind::Bubbles, Expert, 3, 150000, 286440, 7223315150475743614ull},
        {PackingKind::Bubbles, Master, 4, 150000, 287220, 6347692346264183743ull},
    };
    for (const Case& c : cases) {
        std::int32_t score = 0;
        const std::uint64_t digest = GreedyTrace(c.kind, c.skill, c.seed, c.ticks, score);
        EXPECT_EQ(score, c.score) << "packing " << int(c.kind) << ", skill " << c.skill;
        EXPECT_EQ(digest, c.digest) << "packing " << int(c.kind) << ", skill " << c.skill;
    }
}

}  // namespace
