// drizzlesim's two commands, apart from the program's entry so that tests can run them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "game/headless_game.h"

struct SimOptions {
    PackingKind packing = PackingKind::Squares;
    int skill = Novice;
    std::uint32_t seed = 1;
    int games = 1;
    bool greedyBot = true;
    // When set, each played game's replay is written into this folder.
    std::string recordFolder;
};

// Exit codes: 0 done, 1 an invariant broke, 2 refused input.
int RunReplay(const SimOptions& options, const std::string& boardText,
              const std::vector<std::string>& clicks, std::ostream& out, std::ostream& err);
int RunPlay(const SimOptions& options, std::ostream& out);
// Reads a replay file, plays it on the headless rules and says where it ends and whether that
// is its recorded end. Exit codes: 0 it matches, 1 it does not, 2 the file was refused.
int RunCheckReplay(const std::string& path, std::ostream& out, std::ostream& err);
// Parses the command line (without the program name) and runs the command.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
