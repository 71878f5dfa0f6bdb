// Tests of the Top10 table: loading lines, the ten-per-key save rule, ties and removal.
#include "persistence/scores_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/persistence/temp_folder.h"

namespace {

// Builds a table line of a fixed date, name, category and score, tab-separated.
std::string Line(const std::string& name, const std::string& category, int score) {
    return "2003-7-15\t" + name + "\t" + category + "\t" + std::to_string(score);
}

// The records, highest first, as "name/category/score".
std::vector<std::string> Listing(const TScoresTable& table) {
    std::vector<std::string> out;
    // Records are keyed by score in ascending order, so walking them in reverse lists the highest
    // first. Among equal scores the one added last comes first, as the remove test shows.
    for (auto it = table.records.rbegin(); it != table.records.rend(); ++it) {
        out.push_back(it->second.name + "/" + it->second.category + "/" +
                      std::to_string(it->first));
    }
    return out;
}

// The table a save writes, loaded back.
TScoresTable Reloaded(TScoresTable& table) {
    TScoresTable back;
    // Loading the saved text applies the save rule, so the result holds only what the file would
    // hold. The table passed in keeps every record.
    back.LoadText(table.SaveText());
    return back;
}

int CountOf(const TScoresTable& table, const std::string& name, const std::string& category) {
    int n = 0;
    // Name and category are compared as separate fields, so Ann1 in category 1 never counts as Ann
    // in category 11.
    for (const auto& [score, rec] : table.records) {
        n += rec.name == name && rec.category == category;
    }
    return n;
}

TEST(ScoresTableSave, TenBestPerNameWithinACategory) {
    TScoresTable table;
    // The table gets 12 + 3 + 11 + 11 = 37 records in memory. The save keeps at most ten per name
    // and category, so 10 + 3 + 10 + 10 = 33 come back.
    for (int i = 1; i <= 12; ++i) table.AddLine(Line("Ann", "12", i * 100));
    for (int i = 1; i <= 3; ++i) table.AddLine(Line("Bob", "12", i * 10));
    for (int i = 1; i <= 11; ++i) table.AddLine(Line("Ann", "1", i));
    for (int i = 1; i <= 11; ++i) table.AddLine(Line("Ann", "11", i));
    const TScoresTable back = Reloaded(table);
    EXPECT_EQ(CountOf(back, "Ann", "12"), 10);
    EXPECT_EQ(CountOf(back, "Bob", "12"), 3);
    EXPECT_EQ(CountOf(back, "Ann", "1"), 10);
    EXPECT_EQ(CountOf(back, "Ann", "11"), 10);
    // The two lowest of Ann in 12 (100 and 200) are the ones that vanish.
    for (const auto& [score, rec] : back.records) {
        if (rec.name == "Ann" && rec.category == "12") {
            // Ann's twelve scores in 12 are 100 to 1200. Dropping the two lowest leaves 300 and
            // up.
            EXPECT_GE(score, 300);
        }
    }
    EXPECT_EQ(table.records.size(), 37u);  // the table in memory keeps everything
}

TEST(ScoresTableSave, Ann1InCategory1AndAnnInCategory11CountSeparately) {
    // Name and category run together read "Ann11" for both; one player's results must not
    // push the other's out of the file.
    TScoresTable table;
    // Six each: both sets are under ten, so all twelve must survive the save.
    for (int i = 0; i < 6; ++i) table.AddLine(Line("Ann1", "1", 100 + i));
    for (int i = 0; i < 6; ++i) table.AddLine(Line("Ann", "11", 200 + i));
    const TScoresTable back = Reloaded(table);
    EXPECT_EQ(back.records.size(), 12u);
    EXPECT_EQ(CountOf(back, "Ann", "11"), 6);
    EXPECT_EQ(CountOf(back, "Ann1", "1"), 6);
}

TEST(ScoresTableSave, LineFormatAndEqualScoresListTheLaterFirst) {
    TScoresTable table;
    table.AddLine("2003-7-15\tAnn\t12\t4210");
    table.AddLine("2003-7-16\tBob\t12\t4210");
    table.AddLine("2003-7-17\tCid\t2\t-5");
    // Saved lines run highest score first. Of the two 4210s the later-added Bob comes first, and a
    // negative score keeps its sign.
    EXPECT_EQ(table.SaveText(),
              "2003-7-16\tBob\t12\t4210\n2003-7-15\tAnn\t12\t4210\n2003-7-17\tCid\t2\t-5\n");
    // Each save and reload reverses equal scores.
    TScoresTable back = Reloaded(table);
    EXPECT_EQ(Listing(back), (std::vector<std::string>{"Ann/12/4210", "Bob/12/4210", "Cid/2/-5"}));
}

TEST(ScoresTableSave, FieldsNeverCarryLineBreaksOrTabsIntoTheFile) {
    TScoresTable table;
    // Carriage returns and line feeds inside fields are dropped, so the name reads Ann.
    table.AddLine("2003-7-15\tA\rn\nn\t12\t50");
    // Placed straight into the records, so that fields hold a tab and line breaks a text line
    // could not carry.
    table.records.emplace(60, TScoresTableRec{"2003-\n7-1", "Bo\tb", "1\r2"});
    // The tab and line breaks are stripped on save. Each record stays one line of four fields, so
    // 60 and 50 are both read back.
    EXPECT_EQ(table.SaveText(), "2003-7-1\tBob\t12\t60\n2003-7-15\tAnn\t12\t50\n");
    EXPECT_EQ(Reloaded(table).records.size(), 2u);
}

// One text to load and the expected listing, highest first, as name/category/score.
struct LoadCase {
    const char* label;
    std::string text;
    std::vector<std::string> expected;
};

TEST(ScoresTableLoad, TableOfTexts) {
    // A line counts only with exactly three tabs; a bad line is dropped alone and the next one is
    // still read. A score with letters or nothing after the last tab reads 0. A score above the
    // highest is held at 999999990.
    const LoadCase cases[] = {
        {"inner blank kept", "d\tAnn Lee\t12\t5\n", {"Ann Lee/12/5"}},
        {"CR LF lines", "d\tAnn\t12\t5\r\nd\tBob\t1\t7\r\n", {"Bob/1/7", "Ann/12/5"}},
        {"CR anywhere ignored", "d\tA\rnn\t1\r2\t5\r\n", {"Ann/12/5"}},
        {"last line without LF keeps its last digit",
         "d\tAnn\t12\t5\nd\tBob\t1\t1234",
         {"Bob/1/1234", "Ann/12/5"}},
        {"one tab: dropped, next line read", "d\tAnn\nd\tBob\t1\t7\n", {"Bob/1/7"}},
        {"four tabs: dropped", "d\tAnn\t12\t5\tx\n", {}},
        {"non-numeric score reads 0", "d\tAnn\t12\tabc\n", {"Ann/12/0"}},
        {"last character a tab", "d\tAnn\t12\t", {"Ann/12/0"}},
        {"empty name", "d\t\t12\t9\n", {"/12/9"}},
        {"blank lines", "\n\n\r\n", {}},
        {"empty text", "", {}},
        {"a score above the highest is held there", "d\tAnn\t12\t2147483647\n",
         {"Ann/12/999999990"}},
    };
    // A fresh table for each case, so no record carries over.
    for (const LoadCase& c : cases) {
        TScoresTable table;
        table.LoadText(c.text);
        EXPECT_EQ(Listing(table), c.expected) << c.label;
    }
}

TEST(ScoresTableAddLine, MissingFieldsStayEmpty) {
    TScoresTable table;
    // With three fields the last is taken as the score and the category stays empty. The empty
    // line adds no record.
    table.AddLine("d\tAnn\t77");
    table.AddLine("");
    ASSERT_EQ(table.records.size(), 1u);
    const auto& [score, rec] = *table.records.begin();
    EXPECT_EQ(score, 77);
    EXPECT_EQ(rec.date, "d");
    EXPECT_EQ(rec.name, "Ann");
    EXPECT_EQ(rec.category, "");
}

TEST(ScoresTableRemove, OnlyTheExactCategoryGoes) {
    TScoresTable empty;
    empty.RemoveCategory("12");
    EXPECT_TRUE(empty.records.empty());

    TScoresTable table;
    // This gives three records in category 12 and one each in 2, 22 and 1, all with score 10.
    for (const char* category : {"12", "2", "22", "12", "1", "12"}) {
        table.AddLine(Line("Ann", category, 10));
    }
    // Removing 12 takes all three of its records. The categories 2, 22 and 1 only share digits
    // with it, so they stay.
    table.RemoveCategory("12");
    // Equal scores list the latest added first: 1, then 22, then 2.
    EXPECT_EQ(Listing(table), (std::vector<std::string>{"Ann/1/10", "Ann/22/10", "Ann/2/10"}));
}

// Uses the scratch folder, so the record file is written under the test's own program and user
// folders.
class ScoresTableFile : public TempFolderTest {};

TEST_F(ScoresTableFile, SaveAndLoadThroughTheRecordFile) {
    const std::string path = ResolveDataPath(kScoresFileName);
    TScoresTable missing;
    // A missing file still returns 1 and leaves the table empty.
    EXPECT_EQ(missing.Load(path), 1);
    EXPECT_TRUE(missing.records.empty());

    TScoresTable table;
    table.AddLine(Line("Ann", "12", 4210));
    table.AddLine(Line("Bob", "23", 999));
    EXPECT_TRUE(table.Save(path));
    TScoresTable back;
    EXPECT_EQ(back.Load(path), 1);
    EXPECT_EQ(Listing(back), (std::vector<std::string>{"Ann/12/4210", "Bob/23/999"}));
}

// What an unreadable table.dat becomes when the next result is saved: kept aside whole,
// never overwritten, and the new table holds the new result and nothing of the old file: not
// a row of a file whose checksum fails, however many of its rows still look whole.
TEST_F(ScoresTableFile, AnUnreadableTableIsKeptAsideBeforeANewOneIsWritten) {
    const std::string path = ResolveDataPath(kScoresFileName);
    // Reads a file's bytes exactly, so kept files can be compared with what was written.
    const auto contentOf = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Lists the kept-aside files of the program folder, sorted, so each round can find the one it
    // added.
    const auto keptFiles = [&] {
        std::vector<std::filesystem::path> kept;
        for (const auto& entry : std::filesystem::directory_iterator(root_ / "program")) {
            if (entry.path().string().ends_with(".unreadable")) kept.push_back(entry.path());
        }
        std::sort(kept.begin(), kept.end());
        return kept;
    };
    TScoresTable good;
    good.AddLine(Line("Ann", "12", 4210));
    good.AddLine(Line("Bob", "12", 3100));
    good.AddLine(Line("Cy", "2", 990));
    good.AddLine(Line("Dee", "23", 70));
    // A valid file written with the real key. Its bytes are the base of the damaged cases below.
    ASSERT_TRUE(good.Save(path));
    const std::string goodBytes = contentOf(path);

    struct Case {
        const char* label;
        std::string bytes;
    };
    // The cases fail in different ways. One is a valid file under another key, and one is a good
    // file grown past the read cap by kRecordFileMaxBytes extra bytes. Two have a bit flipped, one
    // in the last byte and one six bytes from the end. The last is seeded random bytes.
    const Case cases[] = {
        {"another key",
         [] {
             const std::vector<std::uint8_t> file = EncodeRecordFile(
                 "2026-1-2\tAnn\t12\t4210\n", RecordKey{'O', 't', 'h', 'e', 'r', 'K', 'y', 0});
             return std::string(file.begin(), file.end());
         }()},
        {"junk past the read cap", goodBytes + std::string(kRecordFileMaxBytes, 'j')},
        // Every row deciphers whole; only the checksum says the file is not what was written.
        {"a checksum byte flipped",
         [&] {
             std::string bytes = goodBytes;
             bytes.back() = static_cast<char>(bytes.back() ^ 0x01);
             return bytes;
         }()},
        // A byte of the last block: the rows before it still decipher whole.
        {"one byte flipped",
         [&] {
             std::string bytes = goodBytes;
             bytes[bytes.size() - 6] = static_cast<char>(bytes[bytes.size() - 6] ^ 0x10);
             return bytes;
         }()},
        {"4096 random bytes",
         [] {
             // Fixed seed, so the random file is the same on every run.
             std::mt19937 random(4096);
             std::string bytes(4096, '\0');
             for (char& c : bytes) c = static_cast<char>(random());
             return bytes;
         }()},
    };
    // The kept files seen so far, so the new one of each round is the only path not in it.
    std::vector<std::filesystem::path> keptBefore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case overwrites table.dat while earlier kept files stay, so each round must add
        // exactly one more.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        TScoresTable table;
        ::testing::internal::CaptureStderr();
        // Stderr is captured only to keep it out of the test output; its text is not checked.
        table.Load(ResolveDataPathForReading(kScoresFileName));
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(table.records.empty()) << "a row of a damaged table came through";
        table.AddLine(Line("Bob", "1", 70));
        ::testing::internal::CaptureStderr();
        // The save must succeed although the file on disk is damaged, since that file is moved
        // aside first.
        ASSERT_TRUE(table.Save(path));
        std::string err = ::testing::internal::GetCapturedStderr();
        // The checksum's own line may come first, once per file.
        if (err.rfind("CRC error! ", 0) == 0) err.erase(0, err.find('\n') + 1);
        std::vector<std::filesystem::path> kept = keptFiles();
        ASSERT_EQ(kept.size(), keptBefore.size() + 1) << "a second one never replaces the first";
        std::filesystem::path newest;
        // The newest kept file is the one path absent from the previous round's list.
        for (const auto& p : kept) {
            if (std::find(keptBefore.begin(), keptBefore.end(), p) == keptBefore.end()) newest = p;
        }
        keptBefore = kept;
        EXPECT_EQ(contentOf(newest), c.bytes);
        // The single line left on stderr must name the kept file's path.
        EXPECT_NE(err.find(newest.string()), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        TScoresTable back;
        back.Load(path);
        // Only the result added after the failed load is in the new file.
        EXPECT_EQ(Listing(back), (std::vector<std::string>{"Bob/1/70"}));
    }

    // A readable table is simply rewritten.
    TScoresTable table;
    table.Load(path);
    table.AddLine(Line("Cy", "2", 5));
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(table.Save(path));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The readable table was rewritten with no message and no further kept file: one kept file per
    // damaged case, five in all.
    EXPECT_EQ(keptFiles().size(), std::size(cases));
}

}  // namespace
