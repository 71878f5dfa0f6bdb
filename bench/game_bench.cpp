// The game rules' speed: ticks of a climbing board without drawing, whole greedy games
// headless, and one clock pass of a game window (rules, sprite pass and redraw).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/headless_game.h"
#include "graphics/prototype_tables.h"
#include "persistence/data_path.h"
#include "platform/headless/headless_backend.h"
#include "screen/drizzle_ball.h"
#include "screen/game_drizzle.h"

namespace {

// Row 0 all colour 0, below it colours 1 to 4 in diagonals: bursting the top row makes every
// other ball climb one row.
std::string ClimbingBoard() {
    std::string board(kCellCount, '0');
    for (int row = 1; row < kBoardHeight; ++row)
        for (int column = 0; column < kBoardWidth; ++column)
            board[std::size_t(column + row * kBoardWidth)] = char('1' + (column + row) % 4);
    return board;
}

void BM_RulesClimbAfterTopRowBurst(benchmark::State& state) {
    const std::string board = ClimbingBoard();
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HeadlessGame game(PackingKind(state.range(0)), Novice, 1);
        game.LoadBoard(board, nullptr);
        game.RunUntilQuiet(100000);
        const std::uint64_t before = game.ticks;
        state.ResumeTiming();
        game.ClickCell(0, 0);
        game.RunUntilQuiet(100000);
        ticks += game.ticks - before;
    }
    state.counters["ticks"] = benchmark::Counter(double(ticks), benchmark::Counter::kAvgIterations);
    state.counters["per_tick"] = benchmark::Counter(
        double(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RulesClimbAfterTopRowBurst)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// One whole game from a new game to its end with the greedy bot. Each repetition plays one
// game of the next seed, so the median is the median game.
void BM_GreedyGame(benchmark::State& state) {
    static std::uint32_t seed = 0;
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        HeadlessGame game(PackingKind(state.range(0)), int(state.range(1)), ++seed);
        game.rules.NewGame();
        while (!game.rules.endPosted) {
            if (game.rules.inputEnabled) game.ClickLargestGroup();
            game.Tick();
        }
        ticks += game.ticks;
    }
    state.counters["ticks"] = benchmark::Counter(double(ticks), benchmark::Counter::kAvgIterations);
    state.counters["per_tick"] = benchmark::Counter(
        double(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Squares games last some tens of thousands of ticks at Expert and Master and a few hundred
// thousand at Novice (more misses before each batch). With six colours the greedy bot holds
// the board near a hundred balls, far from overflowing, and a game lasts until a colour
// happens to vanish or the board happens to fill: millions of ticks, so fewer games.
BENCHMARK(BM_GreedyGame)
    ->ArgsProduct({{0}, {Novice, Expert, Master}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GreedyGame)
    ->ArgsProduct({{1, 2}, {Novice, Expert, Master}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A game window on the headless back end with the real ball clips when the program directory
// holds them (plain unseen balls otherwise).
struct GameWindow {
    GameWindow() {
        auto b = std::make_unique<platform::HeadlessBackend>();
        backend = b.get();
        platform::Install(std::move(b));
#ifdef BDZ_PROGRAM_DIR
        const std::string base = std::string(BDZ_PROGRAM_DIR) + "/";
        OverrideDataDirectories(DataDirectories{base, base});
#endif
        for (std::size_t i = 0; i < BallPrototypes.size(); ++i) {
            auto* ball = new ADrizzleBall;
            ball->colour = int(i);
            char name[64];
            std::snprintf(name, sizeof name, "clp\\Balls\\ball%zu.clp", i);
            ball->LoadFile(name);
            ball->framesPerSecond = 0;
            ball->SetKeep(true);
            BallPrototypes[i] = ball;
        }
        OWindow::creation = {800, 600, 0xFFCCCC, 3};
        game = new AGameDrizzle(nullptr);
        OWindow::Open(game);
        game->rules.speed = 4;
        while (!game->rules.inputEnabled) Pass();
    }
    ~GameWindow() {
        game->Close();
        for (OClip*& ball : BallPrototypes) {
            ball->SetKeep(false);
            OGraph::Release(ball);
            ball = nullptr;
        }
        OverrideDataDirectories(std::nullopt);
        platform::Uninstall();
    }
    void Pass() {
        now += 1;
        game->Tick(now);
    }
    // Ten columns each get a gap above their bottom ball, which then climbs into it.
    void StartClimbs() {
        DrizzleRules& r = game->rules;
        for (int column = 0; column < 10; ++column) {
            const int bottom = column + 16 * kBoardWidth, above = bottom - kBoardWidth;
            if (!r.cells[std::size_t(bottom)]) r.PlaceBall(bottom, column % 5);
            if (r.cells[std::size_t(above)]) {
                r.host.DestroyBall(r.cells[std::size_t(above)]);
                r.cells[std::size_t(above)] = nullptr;
            }
            DrizzleBall* ball = r.cells[std::size_t(bottom)];
            ball->state = Waiting;
            ball->tickCounter = 0;
            r.host.BallWoke(*ball);  // as a release by the game logic
        }
        backend->presents.clear();
    }
    int Climbing() const {
        int n = 0;
        for (const DrizzleBall* b : game->rules.cells) n += b && b->state == Rising;
        return n;
    }
    platform::HeadlessBackend* backend = nullptr;
    AGameDrizzle* game = nullptr;
    std::uint32_t now = 1000;
};

void BM_GameWindowPass(benchmark::State& state) {
    GameWindow window;
    window.StartClimbs();
    window.Pass();
    for (auto _ : state) {
        if (window.Climbing() < 10) {
            state.PauseTiming();
            window.StartClimbs();
            window.Pass();
            state.ResumeTiming();
        }
        window.Pass();
    }
}
BENCHMARK(BM_GameWindowPass)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A batch flying in at the top speed, one clock pass a tick as the window runs it: the game
// logic, the sprites, the repaint of what changed and its present. The cost of one drawn frame
// in the clock thread, with the changed pixels a frame presents.
void BM_BatchFrame(benchmark::State& state) {
    GameWindow window;
    DrizzleRules& r = window.game->rules;
    // Empties the lowest three rows and sends a batch of new balls to them (and to any other
    // gap), as the end of a turn does.
    auto startBatch = [&] {
        for (int i = 14 * kBoardWidth; i < kCellCount; ++i) {
            if (DrizzleBall*& b = r.cells[std::size_t(i)]) {
                r.host.DestroyBall(b);
                b = nullptr;
            }
        }
        r.BuildBatch();
        window.Pass();
    };
    startBatch();
    long frames = 0, pixels = 0;
    for (auto _ : state) {
        if (r.LaunchCells.empty() && !r.AnyMoving()) {
            state.PauseTiming();
            startBatch();
            state.ResumeTiming();
        }
        window.backend->presents.clear();
        window.Pass();
        if (!window.backend->presents.empty()) ++frames;
        for (const auto& p : window.backend->presents) pixels += long(p.rect.Width()) * p.rect.Height();
    }
    state.counters["drawn"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.counters["px_per_frame"] = frames ? double(pixels) / double(frames) : 0.0;
}
BENCHMARK(BM_BatchFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
