// The daily board's seed and the kept best daily results.
#include "game/daily.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <tuple>

#include "game/replay.h"
#include "persistence/data_path.h"
#include "persistence/plain_file.h"
#include "persistence/score_limit.h"

namespace {

// The read cap of the daily file, and how many distinct days are written back.
constexpr std::size_t kDailyFileMaxBytes = 64 * 1024;
constexpr std::size_t kDaysKept = 60;

// Digits only, so signs and spaces fail; from_chars must also take the whole text without
// overflow.
bool Number(std::string_view text, int& value) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// month must be 1 to 12. Gregorian leap years: 2000 is leap, 2100 is not.
int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// A file that cannot be read, or is past the 64 KiB cap, gives no lines; the reason is dropped.
std::vector<DailyLine> ReadLines() {
    std::string bytes, reason;
    if (!ReadPlainFile(ResolveDataPathForReading(kDailyFileName), kDailyFileMaxBytes, bytes, reason))
        return {};
    return ParseDailyText(bytes);
}

bool Before(const DailyDate& a, const DailyDate& b) {
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

}  // namespace

std::string DailyDateText(const DailyDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// The month is checked before DaysIn, which needs 1 to 12; four digits bound the year at 9999.
std::optional<DailyDate> ParseDailyDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    DailyDate date;
    if (!Number(text.substr(0, 4), date.year) || !Number(text.substr(5, 2), date.month) ||
        !Number(text.substr(8, 2), date.day))
        return std::nullopt;
    if (date.year < 2000 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysIn(date.year, date.month))
        return std::nullopt;
    return date;
}

// A BDZ_DAILY_DATE that does not parse is ignored; if gmtime fails, the default DailyDate is
// returned.
DailyDate TodayUtc() {
    if (const char* forced = std::getenv("BDZ_DAILY_DATE"))
        if (const auto date = ParseDailyDate(forced)) return *date;
    const std::time_t now = std::time(nullptr);
    const std::tm* utc = std::gmtime(&now);
    if (!utc) return DailyDate{};
    return DailyDate{utc->tm_year + 1900, utc->tm_mon + 1, utc->tm_mday};
}

// From the first of a month it goes to the last day of the month before, and from the first of
// January to the last of December of the year before.
DailyDate DayBefore(const DailyDate& date) {
    if (date.day > 1) return DailyDate{date.year, date.month, date.day - 1};
    if (date.month > 1) return DailyDate{date.year, date.month - 1, DaysIn(date.year, date.month - 1)};
    return DailyDate{date.year - 1, 12, 31};
}

// Today is tried first, so a seed matching both days gives today.
std::optional<DailyDate> DailyDateOfSeed(std::uint32_t seed, PackingKind packing, int skill,
                                         const DailyDate& today) {
    for (const DailyDate& day : {today, DayBefore(today)})
        if (DailySeed(day, packing, skill) == seed) return day;
    return std::nullopt;
}

// Each byte is taken unsigned, xored in, then multiplied by the FNV prime, with unsigned
// wraparound.
std::uint32_t DailySeed(const DailyDate& date, PackingKind packing, int skill) {
    const std::string text = DailyDateText(date) + " " + ReplayPackingName(packing) + " " +
                             ReplaySkillName(skill);
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= std::uint8_t(c);
        hash *= 16777619u;
    }
    return hash;
}

// Lines split on newlines; a line without two tabs, with a bad date, a non-digit or out-of-range
// field, or a category outside 1 to 23 is skipped. The score runs to the line's end, so a third
// tab or a carriage return drops the line.
std::vector<DailyLine> ParseDailyText(std::string_view text) {
    std::vector<DailyLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t a = line.find('\t'), b = a == std::string_view::npos ? a : line.find('\t', a + 1);
        if (b == std::string_view::npos) continue;
        const auto date = ParseDailyDate(line.substr(0, a));
        DailyLine kept;
        int score = 0;
        if (!date || !Number(line.substr(a + 1, b - a - 1), kept.category) ||
            !Number(line.substr(b + 1), score) || score > kMaxScore || kept.category < 1 ||
            kept.category > 23)
            continue;
        kept.date = *date;
        kept.score = score;
        lines.push_back(kept);
    }
    return lines;
}

// Several lines of one day and category give the highest.
std::optional<std::int32_t> DailyBest(const DailyDate& date, int category) {
    std::optional<std::int32_t> best;
    for (const DailyLine& line : ReadLines())
        if (line.date == date && line.category == category && (!best || line.score > *best))
            best = line.score;
    return best;
}

bool DailyPlayed(const DailyDate& date) {
    const std::vector<DailyLine> lines = ReadLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const DailyLine& line) { return line.date == date; });
}

// best stays true only when score is strictly above every matching line, so a tie reports false;
// the kept score is the higher of the two.
bool KeepDailyResult(const DailyDate& date, int category, std::int32_t score) {
    std::vector<DailyLine> lines = ReadLines();
    bool found = false, best = true;
    for (DailyLine& line : lines) {
        if (line.date == date && line.category == category) {
            best = best && score > line.score;
            line.score = std::max(line.score, score);
            found = true;
        }
    }
    if (!found) lines.push_back({date, category, score});
    // The newest days first; only the last ones are kept.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const DailyLine& a, const DailyLine& b) { return Before(b.date, a.date); });
    // Counts distinct dates as the sorted lines pass; the first line of a 61st date stops the loop
    // before it is written.
    std::vector<DailyDate> days;
    std::string text;
    for (const DailyLine& line : lines) {
        if (days.empty() || !(days.back() == line.date)) days.push_back(line.date);
        if (days.size() > kDaysKept) break;
        text += DailyDateText(line.date) + '\t' + std::to_string(line.category) + '\t' +
                std::to_string(line.score) + '\n';
    }
    // The write's result is not used; the return value tells only whether score is the day's best.
    SavePlainFile(ResolveDataPath(kDailyFileName), text);
    return best;
}

// Example: category 12 gives replays/daily-12.bdzr.
std::string DailyReplayFileName(int category) {
    return "replays/daily-" + std::to_string(category) + ".bdzr";
}
