// recordfile: shows and writes the game's record files with the game's own code and key.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "persistence/record_file.h"
#include "persistence/scores_table.h"
#include "platform/files.h"

namespace {

// Exit codes: 0 when sound, 1 when the file is damaged or foreign, 2 when it cannot be read or
// written or when used wrongly.
constexpr int kOk = 0;
constexpr int kDamaged = 1;
constexpr int kUnreadable = 2;

// A record file is a few hundred bytes; anything near this is not one.
constexpr std::size_t kMaxRecordFileBytes = std::size_t{16} << 20;

constexpr const char* kUsage =
    "usage: recordfile decode [--force] FILE   print the text of a record file\n"
    "       recordfile encode FILE             write standard input as a record file\n"
    "decode prints the text only when the file is sound and exits 0; a damaged file, or one\n"
    "that is not a record file of this game, prints nothing and exits 1 (--force prints what\n"
    "could be deciphered, with unprintable bytes escaped); a file that cannot be read exits\n"
    "2. encode exits 0, or 2 when it cannot write.\n";

// Help that was asked for goes to stdout with exit 0. A wrong command line sends the same text to
// stderr with exit 2.
int Usage(bool asked) {
    std::fputs(kUsage, asked ? stdout : stderr);
    return asked ? kOk : kUnreadable;
}

// The deciphered bytes of a damaged file are mostly noise: only printable text, tabs and line
// ends go out as they are, anything else as \xNN (and the backslash doubled).
void PrintEscaped(const std::string& text) {
    // A bell byte goes out as \x07, a carriage return as \x0D, and a backslash as two backslashes.
    // Doubling the backslash keeps a real backslash from reading as the start of an escape.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            std::fputs("\\\\", stdout);
        } else if ((byte >= 0x20 && byte < 0x7F) || c == '\t' || c == '\n') {
            std::fputc(c, stdout);
        } else {
            std::printf("\\x%02X", byte);
        }
    }
}

int Decode(const std::string& path, bool force) {
    std::vector<std::uint8_t> file;
    platform::ReadFailure why = platform::ReadFailure::kNone;
    // Too-large files get a message of their own. Other read failures use the platform's
    // description.
    if (!platform::ReadWholeFile(path, file, kMaxRecordFileBytes, &why)) {
        std::fprintf(stderr, "recordfile: %s %s\n", path.c_str(),
                     why == platform::ReadFailure::kTooLarge
                         ? "is too large to be a record file of this game"
                         : platform::DescribeReadFailure(why));
        return kUnreadable;
    }
    const RecordDecoding decoding = DecodeRecordFile(file, RecordFileKey());
    constexpr const char* kForeign =
        "is not a record file of this game, or written with another key";
    switch (decoding.status) {
        case RecordStatus::kOk:
            std::fwrite(decoding.text.data(), 1, decoding.text.size(), stdout);
            // The text counts as shown only if stdout flushes. A failed write exits 2, not 0.
            return std::fflush(stdout) == 0 ? kOk : kUnreadable;
        case RecordStatus::kCrcMismatch:
            std::fprintf(stderr,
                         "recordfile: %s %s: its checksum does not match its text (stored "
                         "%08X, computed %08X)\n",
                         path.c_str(), kForeign, decoding.storedCrc, decoding.computedCrc);
            // Only a checksum mismatch leaves text worth showing. A bad length deciphers nothing,
            // and a too-short file gets no --force output at all.
            if (force) PrintEscaped(decoding.text);
            break;
        case RecordStatus::kBadLength:
            std::fprintf(stderr,
                         "recordfile: %s %s: its last block does not give a text length the "
                         "file can hold\n",
                         path.c_str(), kForeign);
            if (force) std::fputs("recordfile: nothing could be deciphered\n", stderr);
            break;
        case RecordStatus::kTooShort:
            std::fprintf(stderr,
                         "recordfile: %s is too short to be a record file (%zu bytes; a record "
                         "file has at least 12)\n",
                         path.c_str(), file.size());
            break;
    }
    // Flushes any forced output before the exit code 1 is returned.
    std::fflush(stdout);
    return kDamaged;
}

int Encode(const std::string& path) {
    // Reads standard input to its end, byte for byte, line breaks included.
    std::cin >> std::noskipws;
    const std::string text{std::istreambuf_iterator<char>(std::cin),
                           std::istreambuf_iterator<char>()};
    // Only bad() is an error. Reaching the end of input is the normal way out.
    if (std::cin.bad()) {
        std::fputs("recordfile: cannot read standard input\n", stderr);
        return kUnreadable;
    }
    platform::WriteFailure why = platform::WriteFailure::kNone;
    if (!TScoresTable().WriteText(path, text, &why)) {
        std::fprintf(stderr, "recordfile: cannot write %s: %s\n", path.c_str(),
                     platform::DescribeWriteFailure(why));
        return kUnreadable;
    }
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) return Usage(true);
    if (args.size() == 2 && args[0] == "encode") return Encode(args[1]);
    if (!args.empty() && args[0] == "decode") {
        // Only "decode FILE" and "decode --force FILE" are accepted. "decode FILE --force" has
        // three arguments without force and falls to the usage text.
        const bool force = args.size() == 3 && args[1] == "--force";
        if (args.size() == 2 + (force ? 1 : 0)) return Decode(args.back(), force);
    }
    return Usage(false);
}
