// The game program's command line: help, version, and a refusal of anything else.
#include "app/command_line.h"

#include <cstdio>

#include "app/startup.h"
#include "game/replay_files.h"
#include "persistence/score_code.h"
#include "screen/game_drizzle.h"
#include "screen/screen_switch.h"

#ifndef BDZ_VERSION
#error "BDZ_VERSION comes from the project's version"
#endif

// Declared ahead so that ParseCommandLine can hand it whatever is left once the score-server
// options are taken out.
static CommandLine ParseActions(const std::vector<std::string>& arguments);

// Two passes: this loop takes every --score-server form out and keeps the other arguments in their
// order, then ParseActions decides the action and the server found here is put on its result. The
// server is attached to whatever action comes back, a refusal from ParseActions included, and
// AnswerCommandLine ignores it in that case.
CommandLine ParseCommandLine(const std::vector<std::string>& all) {
    std::vector<std::string> arguments;
    std::string server;
    for (std::size_t k = 0; k < all.size(); ++k) {
        const std::string& argument = all[k];
        if (argument != "--score-server" && argument.rfind("--score-server=", 0) != 0) {
            arguments.push_back(argument);
            continue;
        }
        const bool joined = argument.size() > 14;
        // The separate form takes the next argument as the address and advances k past it, so that
        // argument is never read as an action; when the option comes last, the address is empty.
        const std::string address = joined ? argument.substr(15) : k + 1 < all.size() ? all[++k] : "";
        // A second score-server option, or an address IsScoreServerAddress does not take, ends
        // parsing at once. The refusal names the whole argument for the joined form or when no
        // address followed, and the address itself otherwise.
        if (!server.empty() || !IsScoreServerAddress(address))
            return {CommandLineAction::kRefuse, joined || address.empty() ? argument : address, {}};
        server = address;
    }
    CommandLine line = ParseActions(arguments);
    line.scoreServer = server;
    return line;
}

// Every branch of the loop body returns, so only the first remaining argument is ever looked at.
// "--help --foo" gives kHelp, while "--foo --help" refuses "--foo".
static CommandLine ParseActions(const std::vector<std::string>& arguments) {
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (argument == "--help" || argument == "-h") return {CommandLineAction::kHelp, {}, {}};
        if (argument == "--version") return {CommandLineAction::kVersion, {}, {}};
        if (argument == "--watch" || argument.rfind("--watch=", 0) == 0) {
            // One file, and nothing after it: the desktop passes the file it opens.
            const bool joined = argument.size() > 7;
            std::string file = joined ? argument.substr(8) : k + 1 < arguments.size() ? arguments[k + 1] : "";
            const std::size_t next = joined ? k + 1 : k + 2;
            // "--watch=" with nothing after it, or "--watch" as the last argument, leaves the file
            // empty and refuses the option itself.
            if (file.empty()) return {CommandLineAction::kRefuse, argument, {}};
            if (next < arguments.size()) return {CommandLineAction::kRefuse, arguments[next], {}};
            return {CommandLineAction::kWatch, {}, file};
        }
        // The desktop opens a replay file with the file alone (the entry's %f).
        if (arguments.size() == 1 && argument.size() > 5 && argument[0] != '-' &&
            argument.compare(argument.size() - 5, 5, kReplayExtension) == 0)
            return {CommandLineAction::kWatch, {}, argument};
        // Anything else is refused by name. That includes a lone argument without the replay
        // ending and a replay file given together with other arguments.
        return {CommandLineAction::kRefuse, argument, {}};
    }
    // Reached only with no arguments left (none given, or only score-server options): the default
    // CommandLine, whose action is kPlay.
    return {};
}

// Reading and checking happen before any window exists. Each failure prints one stderr line and
// returns kExitUsage; success leaves the replay in PendingWatch and returns -1, so the game starts
// as it does for kPlay.
static int PrepareWatch(const std::string& file) {
    std::string reason;
    std::optional<Replay> replay = LoadReplayFile(file, reason);
    if (!replay) {
        std::fprintf(stderr, "bubble-drizzler: cannot watch %s: %s\n", file.c_str(), reason.c_str());
        return kExitUsage;
    }
    const ReplayCheck check = CheckReplay(*replay);
    if (!check.played || !check.matchesEnd) {
        // The reason is picked in order. A replay that did not play gives CheckReplay's own
        // failure; one with no end record was left early; otherwise it played but missed its
        // recorded end, whose tick and score are quoted.
        const std::string why =
            !check.played ? check.failure
            : !replay->end ? "the game was left before its end"
                           : "it does not reach its recorded end (tick " +
                                 std::to_string(replay->end->tick) + ", score " +
                                 std::to_string(replay->end->score) + ")";
        std::fprintf(stderr, "bubble-drizzler: cannot watch %s: %s\n", file.c_str(), why.c_str());
        return kExitUsage;
    }
    // The replay is moved into the pending request, so *replay is not read after this.
    PendingWatch() = WatchRequest{std::move(*replay), kScreenEnd, -1};
    return -1;
}

std::string VersionText() {
    return std::string(kProgramTitle) + " " + BDZ_VERSION;
}

std::string UsageText() {
    return "Usage: bubble-drizzler [--help | --version] [--score-server ADDRESS] [--watch FILE]\n"
           "A puzzle game: burst groups of coloured balls before the board fills up.\n"
           "\n"
           "  -h, --help     show this text and end\n"
           "      --version  show the name and version and end\n"
           "      --watch FILE\n"
           "                 play the replay in FILE (a .bdzr file) as it was played, then end:\n"
           "                 P pauses, 1 to 5 set the speed, Esc stops; nothing is saved or\n"
           "                 entered. A replay of another rules version, or one that does not\n"
           "                 reach its recorded end, is told on stderr and nothing starts\n"
           "  FILE.bdzr      the same as --watch FILE (a replay opened from the desktop)\n"
           "      --score-server ADDRESS\n"
           "                 send results to ADDRESS (http:// or https://, a host, an optional\n"
           "                 port and path) in this run; server=ADDRESS in window.txt sets it\n"
           "                 for every run\n"
           "\n"
           "Files, in $XDG_DATA_HOME/bubble-drizzler/ (by default "
           "~/.local/share/bubble-drizzler/)\n"
           "for an installed game, beside the program for a build:\n"
           "  state0.dat                        the settings\n"
           "  table.dat                         the Top10 table\n"
           "  save0.dat, save1.dat, save2.dat   the saved game of Squares, Hexagons, Bubbles\n"
           "  window.txt                        the game window's zoom and place, and the\n"
           "                                    score server (server=ADDRESS)\n"
           "  save0.bdzr, save1.bdzr, save2.bdzr  the replay so far of each saved game\n"
           "  replays/                          the replay of each Top10 result, and of\n"
           "                                    each category's latest daily best\n"
           "  daily.txt                         the best result of each day's board\n"
           "  instance.lock                     held by the running game\n"
           "A record file that cannot be read is kept as FILE.DATE.unreadable before a new one\n"
           "is written.\n"
           "\n"
           "Exit status:\n"
           "  0  a normal end\n"
           "  1  a picture the game needs could not be read, or a screen could not start\n"
           "  2  no display to open a window on, a window could not be made, or a command\n"
           "     line the game does not take, or a replay --watch cannot play\n"
           "  3  another copy runs on the same data folder and could not be brought to the front\n"
           "  4  a normal end, but a save could not be written (a full disk, a read-only\n"
           "     folder): the progress since the last good save is not kept\n";
}

// The first character decides the wording: "-x" reads "unknown option '-x'" and "foo" reads
// "unexpected argument 'foo'". An empty argument is worded as an argument.
std::string RefusalText(const std::string& argument) {
    const bool option = !argument.empty() && argument[0] == '-';
    return std::string("bubble-drizzler: ") +
           (option ? "unknown option '" : "unexpected argument '") + argument +
           "'\nTry 'bubble-drizzler --help' for the usage.\n";
}

// argv[0] is skipped. The score server is set before the switch, so it is already in place when
// kPlay or kWatch go on to start the game; a refused command line sets nothing.
int AnswerCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    if (line.action != CommandLineAction::kRefuse && !line.scoreServer.empty())
        SetCommandLineScoreServer(line.scoreServer);
    switch (line.action) {
        case CommandLineAction::kPlay:
            return -1;
        case CommandLineAction::kHelp:
            std::fputs(UsageText().c_str(), stdout);
            // A failed flush of stdout (a closed pipe, a full disk) gives exit status 1, so text
            // that never arrived is not reported as a normal end.
            return std::fflush(stdout) == 0 ? 0 : 1;
        case CommandLineAction::kVersion:
            std::printf("%s\n", VersionText().c_str());
            return std::fflush(stdout) == 0 ? 0 : 1;
        case CommandLineAction::kWatch:
            return PrepareWatch(line.watch);
        case CommandLineAction::kRefuse:
            break;
    }
    // Only kRefuse breaks out of the switch to here; every other action has returned.
    std::fputs(RefusalText(line.refused).c_str(), stderr);
    return kExitUsage;
}
