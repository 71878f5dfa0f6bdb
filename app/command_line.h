// The game program's command line: what it asks for before any window is made.
#pragma once

#include <string>
#include <vector>

enum class CommandLineAction {
    kPlay,     // no arguments: start the game
    kHelp,     // --help, -h: the usage on stdout, exit 0
    kVersion,  // --version: the name and version on stdout, exit 0
    kRefuse,   // anything else: one line on stderr with a hint, exit kExitUsage
    kWatch,    // --watch FILE: the game plays the replay in FILE
};

struct CommandLine {
    CommandLineAction action = CommandLineAction::kPlay;
    std::string refused;  // the argument refused, for kRefuse
    std::string watch;    // the replay file, for kWatch
    // --score-server ADDRESS (with any action): the score server of this run, before the one
    // the window preferences name.
    std::string scoreServer = {};
};

// The exit code of a command line the program does not take.
inline constexpr int kExitUsage = 2;

// Reads the arguments after the program's name. --score-server ADDRESS may come anywhere (an
// address that is not an http or https one results can go to is refused); of the rest, the
// first that asks for help or the version decides, and an unknown one is refused, whatever
// follows.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help: the usage, the files the game keeps and the exit codes.
std::string UsageText();

// The text of --version, "Bubble Drizzler VERSION", without a line end.
std::string VersionText();

// The refusal of `argument`: one line naming it, and one pointing at --help.
std::string RefusalText(const std::string& argument);

// Runs what the command line asks when that is not the game: prints and returns the exit code.
// Returns -1 when the game is to start. For --watch FILE the replay is read and checked on the
// headless rules first: one that cannot be read, is of another rules version or does not
// reach its recorded end is told in one line on stderr (exit kExitUsage) and nothing starts;
// otherwise it waits in PendingWatch for the first game screen.
int AnswerCommandLine(int argc, const char* const* argv);
