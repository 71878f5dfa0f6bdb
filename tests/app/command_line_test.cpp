// The game program's command line: help, version and the refusal of anything else.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"

namespace {

TEST(CommandLineTest, WhatEachCommandLineAsksFor) {
    struct Case {
        std::vector<std::string> arguments;
        CommandLineAction action;
        std::string refused;
    };
    const Case cases[] = {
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
        EXPECT_EQ(line.action, c.action) << testing::PrintToString(c.arguments);
        EXPECT_EQ(line.refused, c.refused) << testing::PrintToString(c.arguments);
    }
}

TEST(CommandLineTest, TheHelpNamesTheFilesAndEveryExitCode) {
    const std::string help = UsageText();
    EXPECT_EQ(help.rfind("Usage: bubble-drizzler", 0), 0u);
    for (const char* file :
         {"state0.dat", "table.dat", "save0.dat", "window.txt", "instance.lock"}) {
        EXPECT_NE(help.find(file), std::string::npos) << file;
    }
    for (const int code : {0, 1, 2, kExitAnotherCopy, kExitNotSaved}) {
        EXPECT_NE(help.find("\n  " + std::to_string(code) + "  "), std::string::npos) << code;
    }
    EXPECT_NE(help.find("a save could not be written"), std::string::npos);
}

TEST(CommandLineTest, VersionAndRefusal) {
    EXPECT_EQ(VersionText().rfind("Bubble Drizzler ", 0), 0u);
    EXPECT_NE(VersionText().find_first_of("0123456789"), std::string::npos);
    EXPECT_EQ(RefusalText("--bogus"),
              "bubble-drizzler: unknown option '--bogus'\n"
              "Try 'bubble-drizzler --help' for the usage.\n");
    EXPECT_EQ(RefusalText("x").rfind("bubble-drizzler: unexpected argument 'x'\n", 0), 0u);
}

}  // namespace
