// Replay files on disk: their names, the safe write and the capped read.
#include "game/replay_files.h"

#include <cstdio>
#include <set>
#include <vector>

#include "persistence/plain_file.h"

// Gives "save" followed by the kind's decimal number and the replay extension, with no folder:
// kind 3 gives "save3.bdzr".
std::string SaveReplayFileName(int gameKind) {
    return "save" + std::to_string(gameKind) + kReplayExtension;
}

// Splits the line at every tab. A line without tabs gives one field, and a name holding a tab
// gives five fields. Either way the count is not four and the result is empty.
std::string Top10ReplayFileName(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // On the last field `tab` is npos, and substr(start, npos) takes the rest of the line.
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (fields.size() != 4) return {};
    // The category and the score are digits the game wrote; anything else is no line of its.
    for (const std::string_view field : {fields[2], fields[3]}) {
        // Up to ten digits each, so a name built from them stays short.
        if (field.empty() || field.size() > 10) return {};
        for (const char c : field)
            if (c < '0' || c > '9') return {};
    }
    char crc[9];
    // The digit covers the whole line, name and date included. "%08x" always gives eight
    // lower-case hex digits, and crc holds them plus the terminator.
    std::snprintf(crc, sizeof crc, "%08x", unsigned(SaveDigest(line)));
    return std::string(kReplayFolder) + "/" + std::string(fields[2]) + "-" +
           std::string(fields[3]) + "-" + crc + kReplayExtension;
}

namespace {

// "CATEGORY-SCORE-CRC.bdzr" as Top10ReplayFileName names them: digits, digits, eight hex digits.
bool IsTop10ReplayName(std::string_view name) {
    const std::string_view extension = kReplayExtension;
    if (name.size() <= extension.size() || name.substr(name.size() - extension.size()) != extension)
        return false;
    name.remove_suffix(extension.size());
    // When there is no first dash, first + 1 wraps to 0. The second search then fails too, so both
    // cases end at the next check.
    const std::size_t first = name.find('-'), second = name.find('-', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return false;
    const std::string_view parts[] = {name.substr(0, first), name.substr(first + 1, second - first - 1),
                                      name.substr(second + 1)};
    // Exactly eight digits, and only lower-case a to f, as the "%08x" in Top10ReplayFileName
    // writes them.
    if (parts[2].size() != 8) return false;
    for (int i = 0; i < 3; ++i) {
        if (parts[i].empty() || parts[i].size() > 10) return false;
        for (const char c : parts[i])
            if (!(c >= '0' && c <= '9') && !(i == 2 && c >= 'a' && c <= 'f')) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> StaleTop10Replays(const std::vector<std::string>& names,
                                           std::string_view tableText) {
    std::set<std::string> kept;
    const std::string prefix = std::string(kReplayFolder) + "/";
    // Walks the text one line at a time. A last line without a newline is taken whole.
    while (!tableText.empty()) {
        const std::size_t end = tableText.find('\n');
        const std::string name = Top10ReplayFileName(tableText.substr(0, end));
        // A line that is not a table line gives the empty string and is skipped. The folder prefix
        // is cut so that names compare with the bare file names in `names`.
        if (name.size() > prefix.size()) kept.insert(name.substr(prefix.size()));
        tableText.remove_prefix(end == std::string_view::npos ? tableText.size() : end + 1);
    }
    std::vector<std::string> stale;
    for (const std::string& name : names)
        if (IsTop10ReplayName(name) && !kept.count(name)) stale.push_back(name);
    return stale;
}

bool SaveReplayFile(const std::string& path, const Replay& replay) {
    return SavePlainFile(path, WriteReplay(replay));
}

std::optional<Replay> LoadReplayFile(const std::string& path, std::string& reason) {
    std::string bytes;
    // The read is capped at the largest replay the reader accepts, before any parsing.
    if (!ReadPlainFile(path, ReplayCaps::kMostBytes, bytes, reason)) return std::nullopt;
    return ReadReplay(bytes, reason);
}
