// Replay files on disk: their names, the safe write and the capped read.
#include "game/replay_files.h"

#include <cstdio>
#include <vector>

#include "persistence/plain_file.h"

std::string SaveReplayFileName(int gameKind) {
    return "save" + std::to_string(gameKind) + kReplayExtension;
}

std::string Top10ReplayFileName(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (fields.size() != 4) return {};
    // The category and the score are digits the game wrote; anything else is no line of its.
    for (const std::string_view field : {fields[2], fields[3]}) {
        if (field.empty() || field.size() > 10) return {};
        for (const char c : field)
            if (c < '0' || c > '9') return {};
    }
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", unsigned(SaveDigest(line)));
    return std::string(kReplayFolder) + "/" + std::string(fields[2]) + "-" +
           std::string(fields[3]) + "-" + crc + kReplayExtension;
}

bool SaveReplayFile(const std::string& path, const Replay& replay) {
    return SavePlainFile(path, WriteReplay(replay));
}

std::optional<Replay> LoadReplayFile(const std::string& path, std::string& reason) {
    std::string bytes;
    if (!ReadPlainFile(path, ReplayCaps::kMostBytes, bytes, reason)) return std::nullopt;
    return ReadReplay(bytes, reason);
}
