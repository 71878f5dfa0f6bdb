// scorecode: encodes a score line into the digits the Top10 window sends, and decodes digits
// back into the line, with this build's constants; the reference for a score server.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "persistence/score_code.h"

namespace {

// Exit codes: 0 done, 1 digits refused, 2 wrong arguments or no input line.
constexpr int kOk = 0;
constexpr int kRefused = 1;
constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "usage: scorecode encode          read one line on standard input, print its digits\n"
    "       scorecode decode DIGITS   print the line the digits encode\n"
    "A line is score, tab, skill (1 to 3), tab, name, tab, \"bdz\", tab, \"exe\". decode exits\n"
    "1 with a message when the digits are not groups of three, a group is above 255, or a\n"
    "checksum does not match; wrong arguments exit 2.\n";

int Usage(bool asked) {
    std::fputs(kUsage, asked ? stdout : stderr);
    return asked ? kOk : kUsageError;
}

// Reads only the first line of standard input. Empty input exits 2.
int Encode() {
    std::string line;
    if (!std::getline(std::cin, line)) {
        std::fputs("scorecode: no line on standard input\n", stderr);
        return kUsageError;
    }
    std::printf("%s\n", EncodeScoreLine(line).c_str());
    return kOk;
}

int Decode(const char* digits) {
    const ScoreDecoding decoding = DecodeScoreDigits(digits);
    if (!decoding.ok) {
        std::fprintf(stderr, "scorecode: not a score code of this game: %s\n",
                     decoding.error.c_str());
        return kRefused;
    }
    // Writes the decoded line by its size, so any byte in it goes out unchanged, followed by one
    // line break.
    std::fwrite(decoding.line.data(), 1, decoding.line.size(), stdout);
    std::fputc('\n', stdout);
    return kOk;
}

}  // namespace

// Each command needs an exact argument count. Anything else prints usage and exits 2.
int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return Usage(true);
    if (argc == 2 && std::strcmp(argv[1], "encode") == 0) return Encode();
    if (argc == 3 && std::strcmp(argv[1], "decode") == 0) return Decode(argv[2]);
    return Usage(false);
}
