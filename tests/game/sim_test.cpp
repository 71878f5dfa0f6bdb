// drizzlesim: replay output, refusal of malformed input, and repeatable play.
#include "tools/drizzlesim/sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/game/game_fixture.h"

namespace {

// Slices a cell string into kBoardHeight lines of kBoardWidth characters, each ending in a line
// break, which is the board text RunReplay reads; cells must hold at least kBoardHeight *
// kBoardWidth characters.
std::string Lines(const std::string& cells) {
    std::string out;
    for (int row = 0; row < kBoardHeight; ++row)
        out += cells.substr(std::size_t(row * kBoardWidth), kBoardWidth) + "\n";
    return out;
}

// Exit code and captured standard output and error text of one run.
struct SimRun {
    int code;
    std::string out, err;
};

// Any packing name other than "bubbles" or "hexagons" falls back to Squares; other options keep
// their defaults.
SimRun Replay(const std::string& boardFile, std::vector<std::string> clicks,
              const std::string& packing = "squares") {
    std::ostringstream out, err;
    SimOptions options;
    options.packing = packing == "bubbles"    ? PackingKind::Bubbles
                      : packing == "hexagons" ? PackingKind::Hexagons
                                              : PackingKind::Squares;
    const int code = RunReplay(options, boardFile, clicks, out, err);
    return {code, out.str(), err.str()};
}

// Score rises from 40060 to 90070 on the last click: 50000 of bonus plus 10 for the single ball.
TEST(Replay, PrintsTheResultAndTheBoardAfterEachClick) {
    const std::string board = Lines(BoardFromRows({"000", "", "", ".....1"}));
    const SimRun run = Replay(board, {"0,0", "9,9", "20,3", "5,0"});
    // Stops here on failure, so the output comparison below is never made against a failed run;
    // err explains why.
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string after = Lines(BoardFromRows({".....1"}));
    EXPECT_EQ(
        run.out,
        // Colours 0 and 1 in play of five: clearing colour 0 is worth 40000.
        "click 0,0 group 3 score 40060 bonus 40000 misses-left 4 miss-reload 4 colours 1 "
        "end none\n" +
            after +
            // An empty cell and a cell outside the board do nothing.
            "click 9,9 group 0 score 40060 bonus 40000 misses-left 4 miss-reload 4 colours 1 "
            "end none\n" +
            after +
            "click 20,3 group 0 score 40060 bonus 40000 misses-left 4 miss-reload 4 colours 1 "
            "end none\n" +
            after +
            // The last ball: a miss, the last colour (50000), the game is won.
            "click 5,0 group 1 score 90070 bonus 90000 misses-left 3 miss-reload 4 colours 0 "
            "end won\n" +
            Lines(std::string(kCellCount, '.')));
    EXPECT_TRUE(run.err.empty());
}

// Losing ends the game but still exits 0; only malformed input gives 2.
TEST(Replay, ABatchThatReachesTheLastCellLosesTheGame) {
    // Master: the first miss brings 57 balls; only 40 cells are free, down to cell 288.
    std::string cells(kCellCount, '.');
    // With 17 cells to a row, i % 17 is the column and i / 17 the row, so every neighbour differs
    // by one colour mod 5 and no group is larger than one ball; cell 0 is colour 0, the cell right
    // of it and the cell below it are colour 1.
    for (int i = 0; i < kCellCount - 40; ++i)
        cells[std::size_t(i)] = char('0' + (i % 17 + i / 17) % 5);
    std::ostringstream out, err;
    SimOptions options;
    options.skill = Master;
    ASSERT_EQ(RunReplay(options, Lines(cells), {"0,0"}, out, err), 0) << err.str();
    // Group 1 shows the click hit a lone ball, which counts as a miss and brings the batch.
    EXPECT_NE(out.str().find(" group 1 "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" end lost\n"), std::string::npos) << out.str();
}

TEST(Replay, RefusesMalformedInputWithOneLineAndExitCodeTwo) {
    const std::string good = Lines(BoardFromRows({"01"}));
    std::string shortLine = good;
    shortLine.erase(0, 1);
    std::string badChar = good;
    // Index 3 lies in the first line, so a cell there becomes colour 7, outside the colours
    // allowed.
    badChar[3] = '7';
    // Squares packing allows five colours, 0 to 4, so colour 5 is refused.
    std::string sixColoursInSquares = Lines(BoardFromRows({"012345"}));
    const struct Case {
        std::string board;
        std::vector<std::string> clicks;
        const char* what;
    } cases[] = {
        {good.substr(0, good.size() - 18), {"0,0"}, "16 lines"},
        {good + std::string(17, '.') + "\n", {"0,0"}, "18 lines"},
        {shortLine, {"0,0"}, "a short line"},
        {badChar, {"0,0"}, "colour 7"},
        {sixColoursInSquares, {"0,0"}, "six colours on a five-colour board"},
        {good, {"0;0"}, "no comma"},
        {good, {"a,b"}, "not numbers"},
        {good, {"0,0", "1,2,3"}, "three numbers"},
        {good, {"0,"}, "missing row"},
    };
    for (const auto& c : cases) {
        const SimRun run = Replay(c.board, c.clicks);
        EXPECT_EQ(run.code, 2) << c.what;
        // Even where the first click is valid, nothing is printed, so all input is checked before
        // any replay output.
        EXPECT_TRUE(run.out.empty()) << c.what;
        // Exactly one line break: a single error line, whatever the number of faults.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
    }
    // Carriage returns and a missing last line break are fine.
    std::string crlf;
    // Rebuilds the good board with every line break as a carriage return plus line feed.
    for (char ch : good) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(Replay(crlf, {"0,0"}).code, 0);
    EXPECT_EQ(Replay(good.substr(0, good.size() - 1), {"0,0"}).code, 0);
}

TEST(CommandLine, RefusesBadOptionsAndRunsRepeatably) {
    auto run = [](std::vector<std::string> args) {
        std::ostringstream out, err;
        const int code = RunCommandLine(args, out, err);
        return SimRun{code, out.str(), err.str()};
    };
    // An empty argument list is refused.
    EXPECT_EQ(run({}).code, 2);
    // Refused for an unknown packing; the next lines are refused for a missing --games, zero games
    // and an unreadable board file.
    EXPECT_EQ(run({"play", "--packing", "circles", "--skill", "novice", "--games", "1"}).code, 2);
    EXPECT_EQ(run({"play", "--packing", "squares", "--skill", "novice"}).code, 2);
    EXPECT_EQ(run({"play", "--packing", "squares", "--skill", "novice", "--games", "0"}).code, 2);
    EXPECT_EQ(run({"replay", "--packing", "squares", "/nonexistent/board.txt", "0,0"}).code, 2);
    const std::vector<std::string> play = {"play",   "--packing", "squares", "--skill",
                                           "master", "--games",   "2",       "--seed",
                                           "9",      "--bot",     "greedy"};
    // Two runs with the same seed must print identical output.
    const SimRun first = run(play), second = run(play);
    EXPECT_EQ(first.code, 0) << first.out;
    EXPECT_EQ(first.out, second.out);
    EXPECT_NE(first.out.find("games 2 won "), std::string::npos);
    EXPECT_NE(first.out.find(" invariant-failures 0\n"), std::string::npos);
    std::vector<std::string> other = play;
    // Element 8 is the seed value; seed 10 must play differently from seed 9.
    other[8] = "10";
    EXPECT_NE(run(other).out, first.out);
}

}  // namespace
