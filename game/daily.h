// The daily board: one seed for every player on the same UTC date, for each packing and skill
// (docs/daily_board.md), and the best daily result of each day and category, kept locally.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/board.h"

struct DailyDate {
    int year = 2000, month = 1, day = 1;
    bool operator==(const DailyDate&) const = default;
};

// "2026-12-17": four-digit year, two-digit month and day.
std::string DailyDateText(const DailyDate& date);
// Reads "YYYY-MM-DD" (a real calendar date from 2000 to 9999); none for anything else.
std::optional<DailyDate> ParseDailyDate(std::string_view text);

// Today's date in UTC, or the date the environment variable BDZ_DAILY_DATE gives
// ("YYYY-MM-DD"). The variable exists for tests only: two runs on two data folders meet on
// one date.
DailyDate TodayUtc();

// The seed of the daily board: FNV-1a (32 bits) of the text "DATE PACKING SKILL", for example
// "2026-12-17 squares novice", with the lower-case names drizzlesim takes.
std::uint32_t DailySeed(const DailyDate& date, PackingKind packing, int skill);

// The day before `date` (calendar months and leap years; 2000-01-01 gives 1999-12-31).
DailyDate DayBefore(const DailyDate& date);
// The day whose daily board `seed` is, of `today` and the day before (a game begun before
// midnight and saved); none for any other seed.
std::optional<DailyDate> DailyDateOfSeed(std::uint32_t seed, PackingKind packing, int skill,
                                         const DailyDate& today);

// The file of the best daily results, before ResolveDataPath.
inline constexpr const char* kDailyFileName = "daily.txt";

// The best daily score of `date` in `category` (gameKind * 10 + skill + 1, as the Top10's),
// if any; read through the safe reader (a file past its cap, or a line that is not
// "DATE<TAB>CATEGORY<TAB>SCORE", gives nothing of itself).
std::optional<std::int32_t> DailyBest(const DailyDate& date, int category);
// True when any daily result of `date` is kept.
bool DailyPlayed(const DailyDate& date);
// Keeps `score` as the best of its day and category when it beats what is kept; the file
// keeps the last 60 days. A failure to write is told as a failed save. True when `score` is
// the day's best now (first of its day and category, or higher than the best before).
bool KeepDailyResult(const DailyDate& date, int category, std::int32_t score);

// The replay of the best daily result played last in `category`, before ResolveDataPath:
// "replays/daily-CATEGORY.bdzr". A later day's best replaces it; it is kept to be sent to the
// score server (a daily board counts there for about a day).
std::string DailyReplayFileName(int category);

// The file's text as read: the kept lines (tests, and the functions above).
struct DailyLine {
    DailyDate date;
    int category = 0;
    std::int32_t score = 0;
};
std::vector<DailyLine> ParseDailyText(std::string_view text);
