// Where the game keeps replays and how it reads and writes them: the replay so far beside
// each save file, and one replay per Top10 line in a folder of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/replay.h"

// The folder beside the Top10 table holding its lines' replays (before ResolveDataPath).
inline constexpr const char* kReplayFolder = "replays";

// "save0.bdzr" for Squares: the replay of the game in save0.dat, before ResolveDataPath.
std::string SaveReplayFileName(int gameKind);

// The replay file of a Top10 line (date, tab, name, tab, category, tab, score), before
// ResolveDataPath: "replays/CATEGORY-SCORE-CRC.bdzr", CRC the CRC-32 of the whole line in
// eight hex digits. The name typed by the player never becomes part of a path; lines that
// are the same byte for byte share one replay, as nobody can tell them apart. The empty
// string for a text that is not a table line.
std::string Top10ReplayFileName(std::string_view line);

// Of `names` (the files in the replays folder), the Top10 replays whose line is not one of
// `tableText`'s (the table's text as saved, one line per result): results that fell out of the
// table or were cleared. Only names Top10ReplayFileName makes are given: a daily replay, or a
// file the player put there, stays.
std::vector<std::string> StaleTop10Replays(const std::vector<std::string>& names,
                                           std::string_view tableText);

// Writes the replay with the safe writer (a failure is told as a failed save); true when
// written.
bool SaveReplayFile(const std::string& path, const Replay& replay);

// Reads a replay file through the safe reader; std::nullopt with one plain reason otherwise.
std::optional<Replay> LoadReplayFile(const std::string& path, std::string& reason);
