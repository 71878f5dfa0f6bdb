// Fuzz target: any record file through ReadText, the settings parser and the Top10 loader.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "persistence/record_file.h"
#include "persistence/scores_table.h"
#include "persistence/settings.h"

namespace {

// The input goes into an in-memory file so that ReadText and Load run exactly as on disk.
int memoryFile = -1;
std::string memoryPath;

void Check(bool condition) {
    if (!condition) std::abort();
}

void ThroughTheParsers(const std::string& text) {
    ParseSettings(text);
    Check(gameKind >= -1 && gameKind <= 7);

    TScoresTable table;
    table.LoadText(text);
    // Every line the table writes must load back as one record.
    const std::string saved = table.SaveText();
    std::size_t lines = 0;
    for (const char c : saved) lines += c == '\n';
    TScoresTable back;
    back.LoadText(saved);
    Check(back.records.size() == lines);
    table.RemoveCategory("12");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    memoryFile = ::memfd_create("record", 0);
    if (memoryFile < 0) std::abort();
    memoryPath = "/proc/self/fd/" + std::to_string(memoryFile);
    // ReadText reports checksum mismatches on standard output; keep the fuzzer's log readable.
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
    Check(::ftruncate(memoryFile, 0) == 0);
    Check(::pwrite(memoryFile, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size()));

    TScoresTable reader;
    std::string read;
    const bool ok = reader.ReadText(memoryPath, read);
    if (!raw) Check(ok && read == text);
    ThroughTheParsers(read);

    TScoresTable loaded;
    Check(loaded.Load(memoryPath) == 1);
    return 0;
}
