// The daily board: the seed of a date, packing and skill is the documented function of them;
// dates are read strictly; the kept best results take only the best of each day and category.
#include "game/daily.h"

#include <gtest/gtest.h>

#include <fstream>

#include "persistence/data_path.h"
#include "tests/scratch_folder.h"

namespace {

// The cases vary skill and packing on one date, and the date alone across two consecutive days, so
// each input is shown to change the seed.
TEST(DailyBoard, TheSeedIsTheDocumentedFunctionOfDatePackingAndSkill) {
    struct Case {
        DailyDate date;
        PackingKind packing;
        int skill;
        std::uint32_t seed;  // FNV-1a-32 of the text, computed apart from this code
    };
    const Case cases[] = {
        {{2026, 12, 17}, PackingKind::Squares, 0, 2958172010u},
        {{2026, 12, 17}, PackingKind::Hexagons, 1, 2880018655u},
        {{2027, 1, 1}, PackingKind::Bubbles, 2, 3133178027u},
        {{2024, 2, 29}, PackingKind::Squares, 2, 141816598u},
        {{2026, 12, 18}, PackingKind::Squares, 0, 3853923977u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DailySeed(c.date, c.packing, c.skill), c.seed) << DailyDateText(c.date);
}

// The leap-year cases cover both rules: 2024 and 2000 have 29 February, while 2023 and 2100 do
// not. Months and days need two digits and must exist, and 1999 is refused. Every accepted text
// must print back exactly as it was given.
TEST(DailyBoard, DatesAreReadStrictly) {
    struct Case {
        const char* text;
        bool read;
    };
    const Case cases[] = {
        {"2026-12-17", true},  {"2024-02-29", true}, {"2023-02-29", false}, {"2100-02-29", false},
        {"2000-02-29", true},  {"2026-13-01", false}, {"2026-00-10", false}, {"2026-4-01", false},
        {"2026-04-31", false}, {"1999-12-31", false}, {"2026/12/17", false}, {"+026-12-17", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const auto date = ParseDailyDate(c.text);
        EXPECT_EQ(date.has_value(), c.read) << c.text;
        if (date) {
            EXPECT_EQ(DailyDateText(*date), c.text);
        }
    }
}

// Results are written to a scratch folder through OverrideDataDirectories, which is reset at the
// end so later tests use the normal folders.
TEST(DailyBoard, TheBestOfEachDayAndCategoryIsKept) {
    ScratchFolder folder("daily");
    OverrideDataDirectories(DataDirectories{folder.Path().string() + "/", folder.Path().string() + "/"});
    const DailyDate day{2026, 12, 17}, next{2026, 12, 18};
    EXPECT_FALSE(DailyPlayed(day)) << "no file yet";
    // Each answers whether it is the day's best now: a tie is not.
    EXPECT_TRUE(KeepDailyResult(day, 1, 500));
    EXPECT_FALSE(KeepDailyResult(day, 1, 300));
    EXPECT_FALSE(KeepDailyResult(day, 1, 500));
    EXPECT_TRUE(KeepDailyResult(day, 3, 40));
    EXPECT_TRUE(KeepDailyResult(next, 1, 900));
    EXPECT_EQ(DailyBest(day, 1), 500);
    EXPECT_EQ(DailyBest(day, 3), 40);
    EXPECT_EQ(DailyBest(next, 1), 900);
    // Category 2 has no result for that day, which reads as false.
    EXPECT_FALSE(DailyBest(day, 2));
    EXPECT_TRUE(DailyPlayed(day));
    EXPECT_FALSE(DailyPlayed(DailyDate{2026, 12, 19}));

    // Lines that are not the file's own are skipped, not taken.
    std::ofstream(folder.Path() / kDailyFileName, std::ios::trunc)
        << "2026-12-17\t1\t700\n2026-12-17\t1\t-5\n2026-12-17\t99\t800\n"
           "2026-13-17\t1\t900\n2026-12-17\t1\t999999999999\ngarbage\n2026-12-17\t1";
    // The file is truncated first, so the earlier 500 is gone. Of the lines written, only the
    // first is valid: a negative score, category 99, month 13, an oversized number, garbage and a
    // line without a score are all skipped, which leaves 700.
    EXPECT_EQ(DailyBest(day, 1), 700);
    EXPECT_EQ(ParseDailyText("2026-12-17\t1\t700\n2026-12-17\t1\t-5\n").size(), 1u);
    // Restores the normal data folders for the tests that follow.
    OverrideDataDirectories(std::nullopt);
}

}  // namespace

// The day pairs cross a year end, a leap February 29 and a common February 28. A seed maps back to
// today or yesterday for the same packing and skill. Two days back, or another skill or packing,
// gives nullopt.
TEST(DailyBoard, ASeedIsTodaysOrYesterdaysBoardOrNone) {
    const struct {
        DailyDate today, before;
    } days[] = {
        {{2026, 12, 18}, {2026, 12, 17}},
        {{2027, 1, 1}, {2026, 12, 31}},
        {{2028, 3, 1}, {2028, 2, 29}},
        {{2027, 3, 1}, {2027, 2, 28}},
    };
    for (const auto& d : days) {
        EXPECT_EQ(DayBefore(d.today), d.before) << DailyDateText(d.today);
        // Skill 1 is left out of the loop, so a seed built with skill 1 never belongs to the game
        // being checked.
        for (int skill : {0, 2}) {
            const PackingKind packing = PackingKind::Bubbles;
            EXPECT_EQ(DailyDateOfSeed(DailySeed(d.today, packing, skill), packing, skill, d.today),
                      d.today);
            EXPECT_EQ(DailyDateOfSeed(DailySeed(d.before, packing, skill), packing, skill, d.today),
                      d.before);
            EXPECT_EQ(DailyDateOfSeed(DailySeed(DayBefore(d.before), packing, skill), packing, skill,
                                      d.today),
                      std::nullopt);
            // Another skill's or packing's board is not this game's.
            EXPECT_EQ(DailyDateOfSeed(DailySeed(d.today, packing, 1), packing, skill, d.today),
                      std::nullopt);
            EXPECT_EQ(DailyDateOfSeed(DailySeed(d.today, PackingKind::Squares, skill), packing,
                                      skill, d.today),
                      std::nullopt);
        }
    }
}
