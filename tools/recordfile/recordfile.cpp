// recordfile: shows and writes the game's record files with the game's own code and key.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "persistence/record_file.h"
#include "persistence/scores_table.h"
#include "platform/files.h"

namespace {

constexpr int kOk = 0;
constexpr int kDamaged = 1;
constexpr int kUnreadable = 2;

int Usage() {
    std::fputs(
        "usage: recordfile decode FILE   print the deciphered text of a record file\n"
        "       recordfile encode FILE   write standard input as a record file\n"
        "decode exits 0 when the checksum matches, 1 when it does not (the text is still\n"
        "printed), 2 when the file cannot be read; encode exits 0, or 2 when it cannot write.\n",
        stderr);
    return kUnreadable;
}

int Decode(const std::string& path) {
    std::vector<std::uint8_t> file;
    if (!platform::ReadWholeFile(path, file)) {
        std::fprintf(stderr, "recordfile: cannot read %s\n", path.c_str());
        return kUnreadable;
    }
    const RecordDecoding decoding = DecodeRecordFile(file, RecordFileKey());
    switch (decoding.status) {
        case RecordStatus::kOk:
            break;
        case RecordStatus::kCrcMismatch:
            std::fprintf(stderr,
                         "recordfile: checksum mismatch in %s: stored %08X, computed %08X\n",
                         path.c_str(), decoding.storedCrc, decoding.computedCrc);
            break;
        case RecordStatus::kBadLength:
            std::fprintf(stderr, "recordfile: %s is damaged: its length byte does not fit\n",
                         path.c_str());
            return kDamaged;
        case RecordStatus::kTooShort:
            std::fprintf(stderr, "recordfile: %s is too short to be a record file\n", path.c_str());
            return kDamaged;
    }
    std::fwrite(decoding.text.data(), 1, decoding.text.size(), stdout);
    if (std::fflush(stdout) != 0) return kUnreadable;
    return decoding.status == RecordStatus::kOk ? kOk : kDamaged;
}

int Encode(const std::string& path) {
    std::cin >> std::noskipws;
    const std::string text{std::istreambuf_iterator<char>(std::cin),
                           std::istreambuf_iterator<char>()};
    if (std::cin.bad()) {
        std::fputs("recordfile: cannot read standard input\n", stderr);
        return kUnreadable;
    }
    if (!TScoresTable().WriteText(path, text)) {
        std::fprintf(stderr, "recordfile: cannot write %s\n", path.c_str());
        return kUnreadable;
    }
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    if (std::strcmp(argv[1], "decode") == 0) return Decode(argv[2]);
    if (std::strcmp(argv[1], "encode") == 0) return Encode(argv[2]);
    return Usage();
}
