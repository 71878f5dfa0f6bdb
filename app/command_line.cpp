// The game program's command line: help, version, and a refusal of anything else.
#include "app/command_line.h"

#include <cstdio>

#include "app/startup.h"

#ifndef BDZ_VERSION
#error "BDZ_VERSION comes from the project's version"
#endif

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") return {CommandLineAction::kHelp, {}};
        if (argument == "--version") return {CommandLineAction::kVersion, {}};
        return {CommandLineAction::kRefuse, argument};
    }
    return {};
}

std::string VersionText() {
    return std::string(kProgramTitle) + " " + BDZ_VERSION;
}

std::string UsageText() {
    return "Usage: bubble-drizzler [--help | --version]\n"
           "A puzzle game: burst groups of coloured balls before the board fills up.\n"
           "\n"
           "  -h, --help     show this text and end\n"
           "      --version  show the name and version and end\n"
           "\n"
           "Files, in $XDG_DATA_HOME/bubble-drizzler/ (by default "
           "~/.local/share/bubble-drizzler/)\n"
           "for an installed game, beside the program for a build:\n"
           "  state0.dat                        the settings\n"
           "  table.dat                         the Top10 table\n"
           "  save0.dat, save1.dat, save2.dat   the saved game of Squares, Hexagons, Bubbles\n"
           "  window.txt                        the game window's zoom and place\n"
           "  instance.lock                     held by the running game\n"
           "A record file that cannot be read is kept as FILE.DATE.unreadable before a new one\n"
           "is written.\n"
           "\n"
           "Exit status:\n"
           "  0  a normal end\n"
           "  1  a picture the game needs could not be read, or a screen could not start\n"
           "  2  no display to open a window on, a window could not be made, or a command\n"
           "     line the game does not take\n"
           "  3  another copy runs on the same data folder and could not be brought to the front\n"
           "  4  a normal end, but a save could not be written (a full disk, a read-only\n"
           "     folder): the progress since the last good save is not kept\n";
}

std::string RefusalText(const std::string& argument) {
    const bool option = !argument.empty() && argument[0] == '-';
    return std::string("bubble-drizzler: ") +
           (option ? "unknown option '" : "unexpected argument '") + argument +
           "'\nTry 'bubble-drizzler --help' for the usage.\n";
}

int AnswerCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
        case CommandLineAction::kPlay:
            return -1;
        case CommandLineAction::kHelp:
            std::fputs(UsageText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case CommandLineAction::kVersion:
            std::printf("%s\n", VersionText().c_str());
            return std::fflush(stdout) == 0 ? 0 : 1;
        case CommandLineAction::kRefuse:
            break;
    }
    std::fputs(RefusalText(line.refused).c_str(), stderr);
    return kExitUsage;
}
