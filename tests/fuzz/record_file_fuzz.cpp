// Fuzz target: any record file through the reader's decoding, the settings parser and the
// Top10 loader.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "persistence/record_file.h"
#include "persistence/scores_table.h"
#include "persistence/settings.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// What the game does with the text of a record file, damaged or not: the settings parser and
// the Top10 loader take whatever was deciphered. (Their save and reload round trips have a
// target of their own, settings_table_fuzz, which feeds them any text directly.)
void ThroughTheParsers(const std::string& text) {
    ParseSettings(text);
    Check(gameKind >= -1 && gameKind <= 7);
    TScoresTable table;
    table.LoadText(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A checksum mismatch is reported on standard output; keep the fuzzer's log readable.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const RecordKey key = RecordFileKey();
    // The first byte chooses: the rest is a record file as found on disk, or a text that is
    // first written with the right key, so the parsers see texts that pass the checksum.
    const bool raw = (data[0] & 1) != 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::uint8_t> file;
    if (raw) {
        file.assign(data + 1, data + size);
    } else {
        file = EncodeRecordFile(text, key);
    }
    // ReadText is the safe whole-file read (covered by the unit tests; nothing in it depends
    // on the content) followed by TextOfFile on the bytes. Writing and reading a file on
    // every run cost more than everything else the run does.
    TScoresTable reader;
    std::string read;
    const bool ok = reader.TextOfFile(file, read);
    if (!raw) Check(ok && read == text);
    ThroughTheParsers(read);
    return 0;
}
