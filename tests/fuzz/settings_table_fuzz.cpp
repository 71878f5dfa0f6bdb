// Fuzz target: any settings text and any Top10 text, each loaded, saved, loaded and saved
// again, through the record file as the game stores them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/record_file.h"
#include "persistence/score_limit.h"
#include "persistence/scores_table.h"
#include "persistence/settings.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The text as the game writes it and reads it back from disk.
std::string ThroughTheFile(const std::string& text) {
    const std::vector<std::uint8_t> file = EncodeRecordFile(text, RecordFileKey());
    std::string back;
    Check(TScoresTable().TextOfFile(file, back));
    Check(back == text);
    return back;
}

void Settings(std::string_view text) {
    ParseSettings(text);
    Check(gameKind >= -1 && gameKind <= 7);
    const std::string first = SettingsText();
    ParseSettings(ThroughTheFile(first));
    Check(SettingsText() == first);
}

void Table(std::string_view text) {
    TScoresTable table;
    table.LoadText(text);
    for (const auto& [score, record] : table.records) Check(score <= kMaxScore);
    const std::string first = table.SaveText();
    TScoresTable second;
    second.LoadText(ThroughTheFile(first));
    const std::string again = second.SaveText();
    // Each save and reload lists equal scores the other way round, so two round trips give
    // the first text back exactly, and one gives the same lines.
    TScoresTable third;
    third.LoadText(ThroughTheFile(again));
    Check(third.SaveText() == first);
    Check(again.size() == first.size());
    Check(second.records.size() == third.records.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses which of the two texts the rest is.
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        Settings(text);
    } else {
        Table(text);
    }
    return 0;
}
