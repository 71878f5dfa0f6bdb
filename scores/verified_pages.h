// The pages and JSON of verified results: the boards per skill and packing, the daily boards,
// a stored result's page, and the answer to a replay sent. Every row links its replay.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "scores/verified_storage.h"

namespace scores {

// "Squares", "Hexagons", "Bubbles" for 0 to 2; the address keys are lower-case.
const char* PackingName(int packing);
const char* PackingKey(int packing);
// 0 to 2 from a key, -1 otherwise.
int PackingFromKey(std::string_view key);

// Each skill's best verified results (`boards[skill - 1]`), of one packing or of all (-1).
std::string VerifiedPage(int packing, const std::array<std::vector<VerifiedRow>, 3>& boards);
// One stored result: its places and its skill's best, it marked.
std::string VerifiedResultPage(const VerifiedPlacement& placement,
                               const std::vector<VerifiedRow>& top);
// The daily boards of `date` ([packing][skill - 1]), with links to the other dates.
std::string DailyPage(const std::string& date, const std::string& today,
                      const std::array<std::array<std::vector<VerifiedRow>, 3>, 3>& boards,
                      const std::vector<std::string>& dates);
// {"skill":"expert","packing":"all","results":[{"place":1,"name":...,"score":...,
//  "packing":"squares","won":true,"date":"2026-12-17","daily":"","replay":"/replays/7.bdzr"}]}
std::string VerifiedJson(int skill, int packing, const std::vector<VerifiedRow>& rows);
// The daily boards of `date` as JSON: {"date":"2026-12-17","today":true,"verified":true,
//  "boards":[{"packing":"squares","skill":"novice","results":[...as VerifiedJson's]},...nine],
//  "dates":["2026-12-17",...]} (the dates with results, latest first).
std::string DailyJson(const std::string& date, const std::string& today,
                      const std::array<std::array<std::vector<VerifiedRow>, 3>, 3>& boards,
                      const std::vector<std::string>& dates);
// The answer to a replay that was verified and stored.
std::string StoredReplayJson(const VerifiedPlacement& placement);
// Where a stored result's page and replay are.
std::string ResultAddress(std::int64_t id);
std::string ReplayAddress(std::int64_t id);

}  // namespace scores
