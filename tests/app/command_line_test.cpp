// The game program's command line: help, version and the refusal of anything else.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "game/headless_game.h"
#include "game/replay_files.h"
#include "screen/game_drizzle.h"
#include "tests/scratch_folder.h"

namespace {

// Each case gives the arguments after the program name, the action expected, the argument named in
// the refusal (empty when none is refused) and the replay file to watch.
TEST(CommandLineTest, WhatEachCommandLineAsksFor) {
    struct Case {
        std::vector<std::string> arguments;
        CommandLineAction action;
        std::string refused;
        // Defaulted empty, so the cases that watch nothing can leave it out.
        std::string watch = {};
    };
    // The table pins the rules: --watch takes its value as the next argument or after '='; a lone
    // path ending in .bdzr is watched, but ".bdzr" alone, "-x.bdzr" and a second file are refused,
    // and of two files the first is named. Options are case-sensitive and take no value of their
    // own; an unknown option after --help is not refused, one before it is.
    const Case cases[] = {
        {{"--watch", "a b.bdzr"}, CommandLineAction::kWatch, "", "a b.bdzr"},
        {{"--watch=x.bdzr"}, CommandLineAction::kWatch, "", "x.bdzr"},
        {{"--watch"}, CommandLineAction::kRefuse, "--watch"},
        {{"--watch="}, CommandLineAction::kRefuse, "--watch="},
        {{"--watch", "x.bdzr", "y.bdzr"}, CommandLineAction::kRefuse, "y.bdzr"},
        {{"--watchx"}, CommandLineAction::kRefuse, "--watchx"},
        {{"/home/a/game.bdzr"}, CommandLineAction::kWatch, "", "/home/a/game.bdzr"},
        {{".bdzr"}, CommandLineAction::kRefuse, ".bdzr"},
        {{"a.bdzr", "b.bdzr"}, CommandLineAction::kRefuse, "a.bdzr"},
        {{"-x.bdzr"}, CommandLineAction::kRefuse, "-x.bdzr"},
        {{}, CommandLineAction::kPlay, ""},
        {{"--help"}, CommandLineAction::kHelp, ""},
        {{"-h"}, CommandLineAction::kHelp, ""},
        {{"--version"}, CommandLineAction::kVersion, ""},
        {{"--help", "--bogus"}, CommandLineAction::kHelp, ""},
        {{"--bogus", "--help"}, CommandLineAction::kRefuse, "--bogus"},
        {{"--Help"}, CommandLineAction::kRefuse, "--Help"},
        {{"--help=yes"}, CommandLineAction::kRefuse, "--help=yes"},
        {{"save0.dat"}, CommandLineAction::kRefuse, "save0.dat"},
        {{""}, CommandLineAction::kRefuse, ""},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        // The printed arguments name the failing case.
        EXPECT_EQ(line.action, c.action) << testing::PrintToString(c.arguments);
        EXPECT_EQ(line.refused, c.refused) << testing::PrintToString(c.arguments);
        EXPECT_EQ(line.watch, c.watch) << testing::PrintToString(c.arguments);
    }
}

TEST(CommandLineTest, AScoreServerMayComeWithAnyActionAndOnlyAnHttpOrHttpsOne) {
    struct Case {
        std::vector<std::string> arguments;
        CommandLineAction action;
        std::string refused;
        std::string server;
    };
    // The server comes with any action, but only as an http or https address; a second
    // --score-server is refused by its value, a refusal after an accepted server keeps that
    // server, and a refused server leaves it empty.
    const Case cases[] = {
        {{"--score-server", "http://127.0.0.1:8080"}, CommandLineAction::kPlay, "",
         "http://127.0.0.1:8080"},
        {{"--score-server=https://scores.example.org/bdz"}, CommandLineAction::kPlay, "",
         "https://scores.example.org/bdz"},
        {{"--watch", "a.bdzr", "--score-server", "http://h"}, CommandLineAction::kWatch, "", "http://h"},
        {{"--score-server", "http://h", "--help"}, CommandLineAction::kHelp, "", "http://h"},
        {{"--score-server"}, CommandLineAction::kRefuse, "--score-server", ""},
        {{"--score-server="}, CommandLineAction::kRefuse, "--score-server=", ""},
        {{"--score-server", "ftp://h"}, CommandLineAction::kRefuse, "ftp://h", ""},
        {{"--score-server=file:///etc/passwd"}, CommandLineAction::kRefuse,
         "--score-server=file:///etc/passwd", ""},
        {{"--score-server", "http://a", "--score-server", "http://b"}, CommandLineAction::kRefuse,
         "http://b", ""},
        {{"--score-server", "http://a", "--bogus"}, CommandLineAction::kRefuse, "--bogus", "http://a"},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action) << testing::PrintToString(c.arguments);
        EXPECT_EQ(line.refused, c.refused) << testing::PrintToString(c.arguments);
        EXPECT_EQ(line.scoreServer, c.server) << testing::PrintToString(c.arguments);
    }
    // The usage text documents the option with its placeholder.
    EXPECT_NE(UsageText().find("--score-server ADDRESS"), std::string::npos);
}

TEST(CommandLineTest, TheHelpNamesTheFilesAndEveryExitCode) {
    const std::string help = UsageText();
    // rfind from position 0 matches only at the start, so the help must begin with the usage line.
    EXPECT_EQ(help.rfind("Usage: bubble-drizzler", 0), 0u);
    for (const char* file :
         {"state0.dat", "table.dat", "save0.dat", "save0.bdzr", "replays/", "window.txt",
          "instance.lock", "--watch FILE"}) {
        EXPECT_NE(help.find(file), std::string::npos) << file;
    }
    for (const int code : {0, 1, 2, kExitAnotherCopy, kExitNotSaved}) {
        // Each exit code must start a line, indented by two spaces and followed by two, so a digit
        // inside other text does not count.
        EXPECT_NE(help.find("\n  " + std::to_string(code) + "  "), std::string::npos) << code;
    }
    EXPECT_NE(help.find("a save could not be written"), std::string::npos);
}

TEST(CommandLineTest, VersionAndRefusal) {
    // The same start-only check: the version text begins with the program's name and must hold at
    // least one digit somewhere.
    EXPECT_EQ(VersionText().rfind("Bubble Drizzler ", 0), 0u);
    EXPECT_NE(VersionText().find_first_of("0123456789"), std::string::npos);
    EXPECT_EQ(RefusalText("--bogus"),
              "bubble-drizzler: unknown option '--bogus'\n"
              "Try 'bubble-drizzler --help' for the usage.\n");
    // A word without leading dashes is reported as an unexpected argument, not as an unknown
    // option.
    EXPECT_EQ(RefusalText("x").rfind("bubble-drizzler: unexpected argument 'x'\n", 0), 0u);
}

// --watch reads and checks the replay before anything starts: a file it cannot play is told
// and leaves nothing pending; one it can waits for the first game screen.
TEST(CommandLineTest, WatchChecksTheReplayBeforeAnythingStarts) {
    ScratchFolder folder("watch-line");
    Replay played;
    // The replay's packing, skill and seed match the headless game's below, so replaying its
    // clicks should reach the same end.
    played.packing = PackingKind::Squares;
    played.skill = Master;
    played.seed = 12;
    HeadlessGame game(PackingKind::Squares, Master, 12);
    game.rules.NewGame();
    while (!game.rules.endPosted) {
        // Clicks happen only while the rules accept input, each on the first cell of the first
        // group, and each is recorded with its tick.
        if (game.rules.inputEnabled) {
            const int cell = game.Groups().front().front();
            played.clicks.push_back({game.ticks, cell});
            // The cell index is row-major: x is the remainder by kBoardWidth, y the quotient.
            game.ClickCell(cell % kBoardWidth, cell / kBoardWidth);
        }
        game.Tick();
    }
    // The end records the final tick and score; an overflow counts as lost, anything else as won.
    played.end = ReplayEnd{game.ticks, game.rules.score,
                           game.rules.overflow ? ReplayOutcome::Lost : ReplayOutcome::Won};
    Replay claimed = played;
    // Ten points more than were played, so the replay can no longer reach its claimed end.
    claimed.end->score += 10;
    Replay unfinished = played;
    unfinished.end.reset();
    struct Case {
        const char* what;
        const Replay* replay;
        int code;
    };
    // -1 means the command line was answered without an exit and the program goes on; every
    // failing case exits with kExitUsage.
    const Case cases[] = {
        {"a game to its end", &played, -1},
        {"an end it does not reach", &claimed, kExitUsage},
        {"a game left before its end", &unfinished, kExitUsage},
        {"no such file", nullptr, kExitUsage},
    };
    for (const Case& c : cases) {
        // Cleared before each case so that a watch left by an earlier case is not counted.
        PendingWatch().reset();
        const std::string path = (folder.Path() / "game.bdzr").string();
        // The same path serves every case; removing it leaves the last case with no file at all.
        std::remove(path.c_str());
        if (c.replay) {
            ASSERT_TRUE(SaveReplayFile(path, *c.replay));
        }
        const char* argv[] = {"bubble-drizzler", "--watch", path.c_str()};
        EXPECT_EQ(AnswerCommandLine(3, argv), c.code) << c.what;
        // A watch is pending exactly when the file was accepted.
        EXPECT_EQ(PendingWatch().has_value(), c.code == -1) << c.what;
        if (PendingWatch()) {
            // The pending replay must be the game as played, not the file's altered copy.
            EXPECT_EQ(PendingWatch()->replay, played);
        }
    }
    // Cleared again so no later test starts with a pending watch.
    PendingWatch().reset();
}

}  // namespace
