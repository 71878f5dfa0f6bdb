// drizzlesim: replays a board with clicks, or plays seeded games with a bot while checking
// the rules' invariants after every tick.
#include "tools/drizzlesim/sim.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

#include "game/replay.h"
#include "platform/files.h"
#include "tools/drizzlesim/invariants.h"

namespace {

// Generous: a turn takes some hundreds of ticks.
constexpr std::uint64_t kQuietLimit = 2000000;
// A game the greedy bot keeps alive runs for millions of ticks with six colours, now and
// then for tens of millions: its bursts keep pace with the batches, the board stays near a
// hundred balls, far from overflowing, and all six colours stay on it, so the game goes on
// until one of them happens to vanish or the board happens to fill. Past this many ticks it
// is taken for a game that cannot end.
constexpr std::uint64_t kGameLimit = 100000000;

// Reads overflow only after an end is posted, so a game still in progress shows "none" whatever
// overflow holds.
const char* EndText(const DrizzleRules& r) {
    if (!r.endPosted) return "none";
    return r.overflow ? "lost" : "won";
}

// The whole text must be consumed: "12x" stops std::stoll at used 2 of 3 and is refused. Text with
// no digits or past the long long range throws and is caught here. Leading whitespace is skipped
// by std::stoll, so " 5" passes. On an out-of-range number, value is still written before false
// returns, so callers must ignore it on failure.
bool ParseInt(const std::string& text, long long lo, long long hi, long long& value) {
    if (text.empty()) return false;
    std::size_t used = 0;
    try {
        value = std::stoll(text, &used, 10);
    } catch (...) {
        return false;
    }
    return used == text.size() && value >= lo && value <= hi;
}

// Splits at the first comma, so "3,4,5" leaves "4,5" for the row, and ParseInt refuses it. The
// ±1000000 bounds fit in an int, so the casts below keep the value. Nothing here checks the
// numbers against the board.
bool ParseClick(const std::string& text, int& column, int& row) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    long long c = 0, r = 0;
    if (!ParseInt(text.substr(0, comma), -1000000, 1000000, c) ||
        !ParseInt(text.substr(comma + 1), -1000000, 1000000, r))
        return false;
    column = int(c);
    row = int(r);
    return true;
}

// The board file: 17 lines of 17 cells; a last line break and carriage returns are allowed.
bool ParseBoard(const std::string& file, std::string& cells, std::string& error) {
    std::istringstream in(file);
    std::string line;
    int lines = 0;
    cells.clear();
    while (std::getline(in, line)) {
        // Drops one trailing carriage return so CRLF files pass. A carriage return anywhere else
        // stays in the line and counts as a cell.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // getline already absorbs a final line break. This branch also lets one empty line stand
        // at the very end, as in text ending with two line breaks. Any other 18th line is refused.
        if (lines == kBoardHeight) {
            if (line.empty() && in.peek() == EOF) break;
            error = "board has more than 17 lines";
            return false;
        }
        // Rows are appended in order, so cells ends up row-major with 17 × 17 = 289 characters.
        // Cell (column, row) is at row * kBoardWidth + column.
        if (line.size() != std::size_t(kBoardWidth)) {
            error = "board line " + std::to_string(lines + 1) + " is not 17 cells long";
            return false;
        }
        cells += line;
        ++lines;
    }
    if (lines != kBoardHeight) {
        error = "board has " + std::to_string(lines) + " lines, not 17";
        return false;
    }
    return true;
}

}  // namespace

// Every click is parsed before a game is built, so a malformed click exits 2 without printing any
// board.
int RunReplay(const SimOptions& options, const std::string& boardFile,
              const std::vector<std::string>& clicks, std::ostream& out, std::ostream& err) {
    std::string cells, error;
    if (!ParseBoard(boardFile, cells, error)) {
        err << "drizzlesim: " << error << "\n";
        return 2;
    }
    std::vector<std::pair<int, int>> parsed;
    for (const std::string& click : clicks) {
        int column = 0, row = 0;
        if (!ParseClick(click, column, row)) {
            err << "drizzlesim: malformed click '" << click << "', expected column,row\n";
            return 2;
        }
        parsed.emplace_back(column, row);
    }
    HeadlessGame game(options.packing, options.skill, options.seed);
    if (!game.LoadBoard(cells, &error)) {
        err << "drizzlesim: " << error << "\n";
        return 2;
    }
    // Lets the loaded board settle before the first click. Its result is not checked, unlike the
    // runs after clicks.
    game.RunUntilQuiet(kQuietLimit);
    for (auto [column, row] : parsed) {
        int group = 0;
        // Once the game has ended, any remaining clicks still print a line, with group 0 and
        // unchanged state.
        if (!game.rules.endPosted) {
            group = game.ClickCell(column, row);
            // A click whose aftermath never comes to rest within kQuietLimit ticks ends the run
            // with exit 1.
            if (!game.RunUntilQuiet(kQuietLimit)) {
                err << "drizzlesim: the game did not come to rest\n";
                return 1;
            }
        }
        const DrizzleRules& r = game.rules;
        out << "click " << column << "," << row << " group " << group << " score " << r.score
            << " bonus " << r.bonus << " misses-left " << r.missesLeft << " miss-reload "
            << r.missReload << " colours " << r.coloursInPlay << " end " << EndText(r) << "\n"
            << game.BoardText();
    }
    return 0;
}

// Plays options.games games one after another and prints one line per game plus a summary. Any
// invariant failure or unwritten replay makes the exit code 1.
int RunPlay(const SimOptions& options, std::ostream& out) {
    int won = 0, lost = 0, failures = 0;
    // The bot's own choices come from a generator apart from the game's.
    RandomGenerator botRandom(31);
    // Seeded once, before the game loop. With the random bot, the picks in game g therefore depend
    // on every pick made in the earlier games.
    botRandom.Seed(options.seed ^ 0x5bd1e995u);
    for (int g = 1; g <= options.games; ++g) {
        // The seed for game g is options.seed * 7919 + g in uint32 arithmetic, which wraps. For
        // example, seed 1 gives 7920 for game 1 and 7921 for game 2. The replay stores the same
        // value below.
        HeadlessGame game(options.packing, options.skill, options.seed * 7919u + std::uint32_t(g));
        DrizzleRules& r = game.rules;
        r.NewGame();
        InvariantChecker checker(game);
        Replay replay;
        replay.packing = options.packing;
        replay.skill = options.skill;
        replay.seed = options.seed * 7919u + std::uint32_t(g);
        int clicks = 0, misses = 0;
        std::string failure;
        // Each pass clicks only while input is enabled, then always advances exactly one tick.
        while (failure.empty() && !r.endPosted) {
            if (r.inputEnabled) {
                const auto groups = game.Groups();
                // Input being enabled on a board with no groups is reported as a broken rule, not
                // skipped.
                if (groups.empty()) {
                    failure = "input enabled on an empty board";
                    break;
                }
                std::size_t pick = 0;
                if (options.greedyBot) {
                    // Strict comparison keeps the first of several equally large groups.
                    for (std::size_t k = 1; k < groups.size(); ++k)
                        if (groups[k].size() > groups[pick].size()) pick = k;
                } else {
                    pick = botRandom.Next() % groups.size();
                }
                // Clicks the group's first cell. Cell 40 on a 17-wide board becomes column 40 % 17
                // = 6, row 40 / 17 = 2.
                const int cell = groups[pick].front();
                // The tick is taken before the click, so the replay can apply the click at the
                // same tick.
                const std::uint64_t clickTick = game.ticks;
                const int size = game.ClickCell(cell % kBoardWidth, cell / kBoardWidth);
                replay.clicks.push_back({clickTick, cell});
                // The burst must be exactly the group the bot saw. Any other size is a failure.
                if (size != int(groups[pick].size())) {
                    failure = "click on a group of " + std::to_string(groups[pick].size()) +
                              " burst " + std::to_string(size);
                    break;
                }
                ++clicks;
                // Clicks on groups of one or two cells are counted as misses.
                if (size <= 2) ++misses;
                // The checker is told about a click only on ticks that had one, before the Tick
                // that follows it.
                checker.BeforeTick();
            }
            game.Tick();
            // The failure ends the loop at the next check. If the tick limit is also passed on
            // this tick, its message replaces the checker's.
            if (!checker.AfterTick()) failure = checker.failure;
            if (game.ticks > kGameLimit)
                failure = "no end after " + std::to_string(kGameLimit) + " ticks";
        }
        if (!failure.empty()) {
            ++failures;
            out << "game " << g << " invariant broken at tick " << game.ticks << ": " << failure
                << "\n";
        }
        // A game stopped by a failure before its end counts as lost, so won plus lost always
        // equals the number of games.
        const bool isWon = r.endPosted && !r.overflow;
        (isWon ? won : lost) += 1;
        // Only games that reached an end are recorded, since a replay needs its end tick, score
        // and outcome.
        if (!options.recordFolder.empty() && r.endPosted) {
            // The end is the tick it was announced on; the loop stopped right after it.
            replay.end = ReplayEnd{game.ticks, r.score,
                                   isWon ? ReplayOutcome::Won : ReplayOutcome::Lost};
            // The name is folder/packing-skill-seed plus the replay extension. Two games with the
            // same seed would write to the same file.
            const std::string path = options.recordFolder + "/" + ReplayPackingName(options.packing) +
                                     "-" + ReplaySkillName(options.skill) + "-" +
                                     std::to_string(replay.seed) + kReplayExtension;
            std::ofstream file(path, std::ios::binary);
            file << WriteReplay(replay);
            // A file that could not be opened leaves the stream failed, so this catches that case
            // as well as a failed write.
            if (!file.flush()) {
                ++failures;
                out << "game " << g << " replay not written to " << path << "\n";
            }
        }
        out << "game " << g << " score " << r.score << " bonus " << r.bonus << " clicks " << clicks
            << " misses " << misses << " batches " << r.batches << " colours-left "
            << r.coloursInPlay << " end " << (isWon ? "won" : "lost") << " ticks " << game.ticks
            << "\n";
        // A six-colour game may take minutes: each line shows as its game ends.
        out.flush();
    }
    // Failures and the won/lost counts overlap: a failed game is also counted as won or lost.
    out << "games " << options.games << " won " << won << " lost " << lost << " invariant-failures "
        << failures << "\n";
    return failures == 0 ? 0 : 1;
}

namespace {

const char* kUsage =
    "usage: drizzlesim replay --packing squares|hexagons|bubbles [--skill novice|expert|master]"
    " [--seed N] BOARD CLICK...\n"
    "       drizzlesim play --packing P --skill S --games K [--seed N] [--bot greedy|random]"
    " [--record FOLDER]\n"
    "       drizzlesim check-replay FILE\n";

}  // namespace

// Returns 2 for any refused command line. Otherwise it returns what the chosen command returns.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto refuse = [&](const std::string& why) {
        err << "drizzlesim: " << why << "\n";
        return 2;
    };
    // check-replay needs exactly one path. Any other form of it falls through to the usage text.
    if (args.size() == 2 && args[0] == "check-replay") return RunCheckReplay(args[1], out, err);
    if (args.empty() || (args[0] != "replay" && args[0] != "play")) {
        err << kUsage;
        return 2;
    }
    const bool replay = args[0] == "replay";
    SimOptions options;
    bool havePacking = false, haveSkill = false, haveGames = false;
    std::vector<std::string> positional;
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        // Anything not starting with two dashes is positional. Each option takes the next argument
        // as its value, even one starting with "--".
        if (a.rfind("--", 0) != 0) {
            positional.push_back(a);
            continue;
        }
        if (k + 1 >= args.size()) return refuse("option " + a + " needs a value");
        const std::string& v = args[++k];
        long long n = 0;
        if (a == "--packing") {
            if (v == "squares")
                options.packing = PackingKind::Squares;
            else if (v == "hexagons")
                options.packing = PackingKind::Hexagons;
            else if (v == "bubbles")
                options.packing = PackingKind::Bubbles;
            else
                return refuse("unknown packing '" + v + "'");
            havePacking = true;
        } else if (a == "--skill") {
            if (v == "novice")
                options.skill = Novice;
            else if (v == "expert")
                options.skill = Expert;
            else if (v == "master")
                options.skill = Master;
            else
                return refuse("unknown skill '" + v + "'");
            haveSkill = true;
        } else if (a == "--seed") {
            // Accepts the whole uint32 range, from 0 to 4294967295.
            if (!ParseInt(v, 0, 4294967295LL, n)) return refuse("bad seed '" + v + "'");
            options.seed = std::uint32_t(n);
        } else if (a == "--games" && !replay) {
            if (!ParseInt(v, 1, 1000000, n)) return refuse("bad game count '" + v + "'");
            options.games = int(n);
            haveGames = true;
        } else if (a == "--record" && !replay) {
            options.recordFolder = v;
        } else if (a == "--bot" && !replay) {
            if (v == "greedy")
                options.greedyBot = true;
            else if (v == "random")
                options.greedyBot = false;
            else
                return refuse("unknown bot '" + v + "'");
        } else {
            return refuse("unknown option " + a);
        }
    }
    if (!havePacking) return refuse("--packing is required");
    if (!replay) {
        // Skill is optional for replay, where it keeps its default of Novice.
        if (!haveSkill || !haveGames) return refuse("play needs --skill and --games");
        if (!positional.empty()) return refuse("play takes no arguments");
        return RunPlay(options, out);
    }
    // Negative clicks ("-1,0") start with a dash but not two; they stay positional.
    if (positional.empty()) return refuse("replay needs a board file");
    // A board is 17 short lines; anything much larger is not one.
    constexpr std::size_t kMaxBoardFileBytes = std::size_t{1} << 20;
    std::vector<std::uint8_t> bytes;
    platform::ReadFailure failure = platform::ReadFailure::kNone;
    // The board file is read capped at 1 MiB.
    if (!platform::ReadWholeFile(positional[0], bytes, kMaxBoardFileBytes, &failure)) {
        return refuse("cannot read board file '" + positional[0] +
                      "': " + platform::DescribeReadFailure(failure));
    }
    // The first positional argument is the board. All the rest are clicks, in order.
    return RunReplay(options, std::string(bytes.begin(), bytes.end()),
                     std::vector<std::string>(positional.begin() + 1, positional.end()), out, err);
}

int RunCheckReplay(const std::string& path, std::ostream& out, std::ostream& err) {
    // Through the safe reader: a pipe or a device is refused without waiting for it, a file
    // past the replay reader's cap without reading it.
    std::vector<std::uint8_t> data;
    platform::ReadFailure failure = platform::ReadFailure::kNone;
    // The read is capped at the replay reader's own limit.
    if (!platform::ReadWholeFile(path, data, ReplayCaps::kMostBytes, &failure)) {
        err << "drizzlesim: cannot read replay file '" << path
            << "': " << platform::DescribeReadFailure(failure) << "\n";
        return 2;
    }
    const std::string bytes(data.begin(), data.end());
    std::string reason;
    const std::optional<Replay> replay = ReadReplay(bytes, reason);
    if (!replay) {
        err << "drizzlesim: " << path << ": " << reason << "\n";
        return 2;
    }
    out << "replay " << ReplayPackingName(replay->packing) << " "
        << ReplaySkillName(replay->skill) << " seed " << replay->seed << " rules "
        << replay->rulesVersion << " clicks " << replay->clicks.size() << "\n";
    const ReplayCheck check = CheckReplay(*replay);
    const char* reached = !check.ended ? "none" : check.won ? "won" : "lost";
    out << "reached tick " << check.ticks << " score " << check.score << " end " << reached << "\n";
    // A refused playback is reported, but the exit code still depends only on the recorded end and
    // matchesEnd.
    if (!check.played) out << "refused: " << check.failure << "\n";
    // A replay with no recorded end exits 1, even when it played back without trouble.
    if (!replay->end) {
        out << "recorded end none: the game was left before its end\n";
        return 1;
    }
    const ReplayEnd& end = *replay->end;
    out << "recorded end tick " << end.tick << " score " << end.score << " end "
        << (end.outcome == ReplayOutcome::Won ? "won" : "lost") << ": "
        << (check.matchesEnd ? "matches" : "does not match") << "\n";
    return check.matchesEnd ? 0 : 1;
}
