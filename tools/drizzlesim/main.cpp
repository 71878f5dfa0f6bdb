// drizzlesim's entry point.
#include <iostream>
#include <string>
#include <vector>

#include "tools/drizzlesim/sim.h"

int main(int argc, char** argv) {
    // Unties the C++ streams from C stdio; the arguments after the program name go to
    // RunCommandLine.
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunCommandLine(args, std::cout, std::cerr);
}
