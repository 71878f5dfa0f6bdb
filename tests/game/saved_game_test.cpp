// Tests of the saved game: its text, the read-back rules, refusals and whole round trips
// through the record file for each packing.
#include "game/saved_game.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "persistence/data_path.h"
#include "persistence/scores_table.h"
#include "persistence/settings.h"
#include "tests/game/game_fixture.h"
#include "tests/persistence/temp_folder.h"

namespace {

// The values of a text, tab-terminated.
std::string Values(const std::vector<long long>& values) {
    // Every value is followed by a tab, the last one included: {1, 2} gives "1\t2\t", and an empty
    // list gives an empty text.
    std::string text;
    for (long long v : values) text += std::to_string(v) + '\t';
    return text;
}

// A whole Squares save: the header, the colours its count announces once read back, and a
// board of `cell` everywhere.
std::string SquaresText(std::vector<long long> header, int cell = 0) {
    std::vector<long long> values = std::move(header);
    // The header must hold at least six values. Its sixth value sets the number of colour slots: 0
    // to 4 are taken as written, and anything else gives 5. So colours 3 adds slots 0, 1 and 2,
    // and colours -2 adds five slots.
    const long long n = values[5] < 0 || values[5] >= 5 ? 5 : values[5];
    for (long long s = 0; s < n; ++s) values.push_back(s);
    // Every cell holds `cell`, which is a slot index or -1 for an empty cell.
    for (int i = 0; i < kCellCount; ++i) values.push_back(cell);
    return Values(values);
}

// An ASSERT inside a void helper ends only this helper; the calling test goes on.
void WriteSave(int kind, const std::string& text) {
    ASSERT_TRUE(TScoresTable().WriteText(ResolveDataPath(SaveFileName(kind)), text));
}

// Returns true only when no cell holds a ball.
bool NoBalls(const DrizzleRules& rules) {
    for (const DrizzleBall* b : rules.cells)
        if (b) return false;
    return true;
}

// autoSave is global and one test turns it off, so it is switched on before and after each test.
class SavedGameTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        autoSave = true;
    }
    void TearDown() override {
        autoSave = true;
        TempFolderTest::TearDown();
    }
};

// The two rows sit at the bottom of the board. The header reads: in progress 1, speed 1, skill 0,
// score 60, bonus 0, colours 5, misses 4, reload 4, which is 17 characters. There are 8 header
// tabs, 5 slot tabs and 289 cell tabs.
TEST(SavedGameText, HeaderOfANewSquaresGameAndOneValuePerSlotAndCell) {
    auto game = QuietGame(PackingKind::Squares,
                          BoardFromBottomRows({"01234", "01234"}));  // five colours in play
    game->rules.score = 60;
    const std::string text = SavedGameText(game->rules, true);
    EXPECT_EQ(text.substr(0, 17), "1\t1\t0\t60\t0\t5\t4\t4\t");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 8 + 5 + kCellCount);
    EXPECT_EQ(text.back(), '\t');
    // The last values are the bottom row: slots of colours 0 to 4, then empty cells.
    std::vector<long long> bottomRow = {0, 1, 2, 3, 4};
    bottomRow.resize(kBoardWidth, -1);
    const std::string tail = Values(bottomRow);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// expected is compared on its header fields only; cells are not checked.
struct ReadBackCase {
    const char* label;
    std::vector<long long> header;
    SavedGame expected;  // header fields only
};

// The cases cover each read-back rule. Speed 7 becomes 1. A negative skill, score or bonus becomes
// 0. Any non-zero first value means in progress. A negative colour count becomes 5. Misses 9 with
// reload 0 become 4 and 1; reload 9 with misses -1 become 4 and 4; misses 0 under reload 2 stay as
// written.
TEST(SavedGameParse, ReadBackRulesKeepTheHeaderInRange) {
    auto header = [](bool p, int sp, int sk, int sc, int bo, int n, int ml, int mr) {
        SavedGame g;
        g.inProgress = p, g.speed = sp, g.skill = sk, g.score = sc, g.bonus = bo;
        g.colours = n, g.missesLeft = ml, g.missReload = mr;
        return g;
    };
    const ReadBackCase cases[] = {
        {"as written", {1, 3, 2, 60, 10000, 4, 2, 3}, header(true, 3, 2, 60, 10000, 4, 2, 3)},
        {"speed 7, skill -3", {1, 7, -3, 0, 0, 5, 4, 4}, header(true, 1, 0, 0, 0, 5, 4, 4)},
        {"misses 9, reload 0", {1, 0, 0, 0, 0, 5, 9, 0}, header(true, 0, 0, 0, 0, 5, 4, 1)},
        {"reload 9, misses -1", {1, 0, 0, 0, 0, 5, -1, 9}, header(true, 0, 0, 0, 0, 5, 4, 4)},
        {"misses 0 kept", {1, 0, 0, 0, 0, 5, 0, 2}, header(true, 0, 0, 0, 0, 5, 0, 2)},
        {"negative score, bonus", {1, 1, 1, -5, -7, 5, 1, 1}, header(true, 1, 1, 0, 0, 5, 1, 1)},
        {"any non-zero is in progress",
         {-4, 1, 1, 0, 0, 5, 1, 1},
         header(true, 1, 1, 0, 0, 5, 1, 1)},
        {"negative colours", {0, 1, 0, 0, 0, -2, 4, 4}, header(false, 1, 0, 0, 0, 5, 4, 4)},
    };
    for (const ReadBackCase& c : cases) {
        SCOPED_TRACE(c.label);
        SavedGame game;
        // All cells are -1, so no cell can cause a refusal and only the header is tested. The 5
        // passed in is the Squares colour count.
        EXPECT_TRUE(ParseSavedGame(SquaresText(c.header, -1), 5, game));
        const SavedGame& e = c.expected;
        EXPECT_EQ(game.inProgress, e.inProgress);
        EXPECT_EQ(game.speed, e.speed);
        EXPECT_EQ(game.skill, e.skill);
        EXPECT_EQ(game.score, e.score);
        EXPECT_EQ(game.bonus, e.bonus);
        EXPECT_EQ(game.colours, e.colours);
        EXPECT_EQ(game.missesLeft, e.missesLeft);
        EXPECT_EQ(game.missReload, e.missReload);
    }
}

// The fields start at speed 3 and score 1234, and the parse must leave them as they are.
TEST(SavedGameParse, AnEmptyValueLeavesItsFieldAlone) {
    SavedGame game;
    game.speed = 3;
    game.score = 1234;
    // The next step keeps everything after the first 16 characters. Those are the eight one-digit
    // header values and their tabs, and the new header leaves speed and score empty.
    std::string text = SquaresText({1, 0, 0, 0, 0, 5, 4, 4}, -1);
    // Blank out speed and score.
    text = "1\t\t0\t\t0\t5\t4\t4\t" + text.substr(std::string("1\t0\t0\t0\t0\t5\t4\t4\t").size());
    EXPECT_TRUE(ParseSavedGame(text, 5, game));
    EXPECT_EQ(game.speed, 3);
    EXPECT_EQ(game.score, 1234);
}

struct RefusalCase {
    const char* label;
    std::string text;
};

// good has 5 colours, and every cell names slot 2.
TEST(SavedGameParse, RefusesTextsThatAreNotAWholeSaveOfThisPacking) {
    const std::string good = SquaresText({1, 1, 0, 60, 0, 5, 4, 4}, 2);
    // Six slots, with cells in slot 5, form a save for six colours. It is refused because 5
    // colours are expected.
    std::vector<long long> sixColours = {1, 1, 0, 0, 0, 6, 4, 4, 0, 1, 2, 3, 4, 5};
    for (int i = 0; i < kCellCount; ++i) sixColours.push_back(5);
    // Position 16 is the first colour slot, so "colour out of range" turns its 0 into 5. "cell
    // slot out of range" has three slots and cells naming slot 3. 4294967296 is 2^32, and
    // 4294967298 would wrap to 2 in 32 bits. substr(4) drops the leading "1\t1\t", so the second
    // value becomes "1x".
    const RefusalCase cases[] = {
        {"one cell short", good.substr(0, good.size() - 2)},
        {"one value too many", good + "0\t"},
        {"header only", Values({1, 1, 0, 60, 0, 5, 4, 4})},
        {"a six-colour save", Values(sixColours)},
        {"colour out of range", SquaresText({1, 1, 0, 0, 0, 5, 4, 4}, 0).replace(16, 1, "5")},
        {"cell slot out of range", SquaresText({1, 1, 0, 0, 0, 3, 4, 4}, 3)},
        {"cell below -1", SquaresText({1, 1, 0, 0, 0, 5, 4, 4}, -2)},
        {"value past 32 bits", SquaresText({1, 1, 0, 4294967296LL, 0, 5, 4, 4}, 0)},
        {"cell past 32 bits", good.substr(0, good.size() - 2) + "4294967298\t"},
        {"letters in a value", "1\t1x\t" + good.substr(4)},
        {"empty cell value", good.substr(0, good.size() - 2) + "\t"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        SavedGame game;
        EXPECT_FALSE(ParseSavedGame(c.text, 5, game));
        // A refused text leaves the colour list empty and the speed within 0 to 4.
        EXPECT_TRUE(game.colourList.empty());
        EXPECT_GE(game.speed, 0);
        EXPECT_LE(game.speed, 4);
    }
    SavedGame game;
    // The base text parses, so each refusal above comes from its own change.
    EXPECT_TRUE(ParseSavedGame(good, 5, game)) << "the base text itself is sound";
}

// Each packing: a game played to a quiet board after a burst, saved and restored into a
// fresh game, continues on the same board with the same counters.
TEST_F(SavedGameTest, RoundTripInEveryPacking) {
    for (PackingKind kind : {PackingKind::Squares, PackingKind::Hexagons, PackingKind::Bubbles}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const int gameKindValue = static_cast<int>(kind);
        // The played game uses Expert, speed 3 and seed 7. The restored game starts as Novice with
        // seed 99 and is reset, so a matching skill and speed can only come from the save.
        HeadlessGame played(kind, Expert, 7);
        played.rules.speed = 3;
        played.rules.NewGame();
        ASSERT_TRUE(played.RunUntilQuiet(200000));
        ASSERT_GT(played.ClickLargestGroup(), 0);
        ASSERT_TRUE(played.RunUntilQuiet(200000));
        // The save is written under the packing's own enum value, and RestoreGame reads that same
        // value back.
        ASSERT_TRUE(SaveGame(played.rules, gameKindValue, true));

        HeadlessGame restored(kind, Novice, 99);
        restored.rules.ResetState();
        ASSERT_TRUE(RestoreGame(restored.rules, gameKindValue));
        EXPECT_EQ(restored.BoardText(), played.BoardText());
        const DrizzleRules& a = played.rules;
        const DrizzleRules& b = restored.rules;
        EXPECT_EQ(b.speed, 3);
        EXPECT_EQ(b.skill, Expert);
        EXPECT_EQ(b.score, a.score);
        EXPECT_EQ(b.bonus, a.bonus);
        EXPECT_EQ(b.missesLeft, a.missesLeft);
        EXPECT_EQ(b.missReload, a.missReload);
        EXPECT_EQ(b.coloursInPlay, a.coloursInPlay);
        // Only the slots in play are compared.
        for (int s = 0; s < a.coloursInPlay; ++s)
            EXPECT_EQ(b.inPlayColours[std::size_t(s)], a.inPlayColours[std::size_t(s)]);
        EXPECT_TRUE(b.inputEnabled);
        EXPECT_FALSE(b.instantFill);
        // The restored game plays on: a click bursts a group.
        EXPECT_GT(restored.ClickLargestGroup(), 0);
        EXPECT_TRUE(restored.RunUntilQuiet(200000));
    }
}

// After the first colour is cleared the last slot moves into the freed one; the save keeps
// that slot order, and the cells name slots of it.
TEST_F(SavedGameTest, SaveRightAfterTheFirstColourWasCleared) {
    // The four rows sit at the bottom, zeros on top, so the zeros are on row kBoardHeight - 4.
    auto game =
        QuietGame(PackingKind::Squares, BoardFromBottomRows({"0000", "1234", "1234", "1234"}));
    ASSERT_EQ(game->ClickCell(0, kBoardHeight - 4), 4);  // the whole colour 0
    ASSERT_TRUE(game->RunUntilQuiet(100000));
    // Colour 0 held slot 0 of five; slot 4 (colour 4) moved into it.
    ASSERT_EQ(game->rules.coloursInPlay, 4);
    const std::string text = SavedGameText(game->rules, true);
    // The header prefix is: in progress, speed 1, skill 0, the score, the bonus, then 4 colours.
    const std::string header = "1\t1\t0\t" + std::to_string(game->rules.score) + "\t" +
                               std::to_string(game->rules.bonus) + "\t4\t";
    EXPECT_TRUE(text.starts_with(header)) << text.substr(0, 40);
    SavedGame saved;
    ASSERT_TRUE(ParseSavedGame(text, 5, saved));
    EXPECT_EQ(saved.colours, 4);
    EXPECT_EQ(saved.colourList, (std::vector<std::int32_t>{4, 1, 2, 3}));
    // Each ball's saved slot leads back to its colour through the list; a colour-4 ball, for
    // example, names slot 0.
    for (int i = 0; i < kCellCount; ++i) {
        const DrizzleBall* b = game->rules.cells[std::size_t(i)];
        const int slot = saved.cells[std::size_t(i)];
        if (!b) {
            EXPECT_EQ(slot, -1);
        } else {
            ASSERT_GE(slot, 0);
            EXPECT_EQ(saved.colourList[std::size_t(slot)], b->colour);
        }
    }
}

// Each text is written as the Squares save and restored into a reset game. An in-progress save
// with balls rebuilds its board. An all-empty or not-in-progress save gives an empty board with a
// new fill queued. A refused text leaves the board empty with nothing queued.
TEST_F(SavedGameTest, WhatARestoreDoesWithEachKindOfText) {
    struct Case {
        const char* label;
        std::string text;
        bool result;
        bool boardEmpty;  // right after the restore
        bool launching;   // a new game's fill is queued
    };
    const Case cases[] = {
        {"in progress with balls", SquaresText({1, 2, 1, 50, 0, 5, 3, 4}, 1), true, false, false},
        {"in progress, all empty", SquaresText({1, 2, 1, 50, 0, 5, 3, 4}, -1), true, true, true},
        {"not in progress", SquaresText({0, 2, 1, 50, 0, 5, 3, 4}, 1), true, true, true},
        {"a cell out of range", SquaresText({1, 2, 1, 50, 0, 5, 3, 4}, 7), false, true, false},
        {"truncated", SquaresText({1, 2, 1, 50, 0, 5, 3, 4}, 1).substr(0, 300), false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteSave(0, c.text);
        HeadlessGame game(PackingKind::Squares, Novice, 3);
        game.rules.ResetState();
        EXPECT_EQ(RestoreGame(game.rules, 0), c.result);
        EXPECT_EQ(NoBalls(game.rules), c.boardEmpty) << "never a board half built";
        EXPECT_EQ(!game.rules.LaunchCells.empty(), c.launching);
        // The header is read in every case, within range.
        EXPECT_EQ(game.rules.speed, 2);
        EXPECT_EQ(game.rules.skill, Expert);
    }
}

// A Hexagons save, kind 1, with six colours and all cells filled. Skill 2 reads as Master, and
// speed 4 and score 700 carry over. Misses restart at the allowance, and all 289 cells are queued
// for a fresh fill.
TEST_F(SavedGameTest, NotInProgressStartsANewGameWithTheSavedSkillAndScore) {
    std::vector<long long> values = {0, 4, 2, 700, 100, 6, 1, 1, 0, 1, 2, 3, 4, 5};
    for (int i = 0; i < kCellCount; ++i) values.push_back(i % 6);
    WriteSave(1, Values(values));
    HeadlessGame game(PackingKind::Hexagons, Novice, 3);
    game.rules.ResetState();
    ASSERT_TRUE(RestoreGame(game.rules, 1));
    EXPECT_EQ(game.BallCount(), 0u);
    EXPECT_EQ(game.rules.skill, Master);
    EXPECT_EQ(game.rules.speed, 4);
    EXPECT_EQ(game.rules.score, 700);
    EXPECT_EQ(game.rules.coloursInPlay, 6);
    EXPECT_EQ(game.rules.missesLeft, game.rules.MissAllowance());
    EXPECT_EQ(game.rules.LaunchCells.size(), std::size_t(kCellCount));
}

// Kind 2 has no file yet, so the restore fails; an empty file fails too.
TEST_F(SavedGameTest, NothingToRestoreAndAutoSaveOff) {
    HeadlessGame game(PackingKind::Bubbles, Novice, 3);
    game.rules.ResetState();
    EXPECT_FALSE(RestoreGame(game.rules, 2)) << "no file";

    WriteSave(2, "");
    EXPECT_FALSE(RestoreGame(game.rules, 2)) << "a file that deciphers to nothing";

    WriteSave(0, SquaresText({1, 2, 1, 50, 0, 5, 3, 4}, 1));
    autoSave = false;
    HeadlessGame squares(PackingKind::Squares, Novice, 3);
    squares.rules.ResetState();
    // With autoSave off, the restore reports true but builds nothing and takes no header values.
    // The save is then refused, so the earlier file stays on disk, and it reads back with score 50
    // once autoSave is on again.
    EXPECT_TRUE(RestoreGame(squares.rules, 0)) << "a save exists; the caller starts afresh";
    EXPECT_EQ(squares.BallCount(), 0u);
    EXPECT_EQ(squares.rules.skill, Novice);
    EXPECT_EQ(squares.rules.score, 0);
    EXPECT_FALSE(SaveGame(squares.rules, 0, true));
    // The earlier file is still the one on disk.
    autoSave = true;
    HeadlessGame again(PackingKind::Squares, Novice, 3);
    again.rules.ResetState();
    EXPECT_TRUE(RestoreGame(again.rules, 0));
    EXPECT_EQ(again.rules.score, 50);
}

// A played game is saved, then one byte is flipped with XOR 0x5A at offset 3, at the middle, 5
// bytes from the end, or at the last byte. Each damaged file is refused whole: no balls, score 0,
// and speed and skill as ResetState left them.
TEST_F(SavedGameTest, ADamagedFileNeverBuildsHalfABoard) {
    HeadlessGame played(PackingKind::Squares, Novice, 5);
    played.rules.NewGame();
    ASSERT_TRUE(played.RunUntilQuiet(200000));
    ASSERT_TRUE(SaveGame(played.rules, 0, true));
    const std::string path = ResolveDataPath(SaveFileName(0));
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The file is over 200 bytes, so the four offsets are distinct and lie inside it.
    ASSERT_GT(bytes.size(), 200u);
    // A byte anywhere, the checksum's included: the file gives nothing, not even its header.
    for (std::size_t at : {std::size_t{3}, bytes.size() / 2, bytes.size() - 5, bytes.size() - 1}) {
        SCOPED_TRACE(at);
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        HeadlessGame game(PackingKind::Squares, Expert, 3);
        game.rules.ResetState();
        const int speed = game.rules.speed, skill = game.rules.skill;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(RestoreGame(game.rules, 0));
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(NoBalls(game.rules));
        EXPECT_EQ(game.rules.score, 0);
        EXPECT_EQ(game.rules.speed, speed);
        EXPECT_EQ(game.rules.skill, skill);
    }
}

// A save that cannot be read is never written over: it is kept aside, under a name no earlier
// one holds, before the next save takes its name; the game that follows is saved whole.
TEST_F(SavedGameTest, ADamagedSaveIsKeptAsideBeforeTheNextSave) {
    // Each case puts one kind of unreadable save0.dat in place: half a good file, 600 generated
    // bytes, a FIFO, a link to /dev/zero or a 200 MB file. The restore fails and the next save
    // succeeds. The folder then holds exactly one more save0.dat.*.unreadable entry, which must be
    // that same file, and stderr must say "was kept as".
    HeadlessGame played(PackingKind::Squares, Novice, 5);
    played.rules.NewGame();
    ASSERT_TRUE(played.RunUntilQuiet(200000));
    const std::string path = ResolveDataPath(SaveFileName(0));
    ASSERT_TRUE(SaveGame(played.rules, 0, true));
    std::string good;
    {
        std::ifstream in(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    struct Case {
        const char* label;
        std::function<void()> make;  // puts the damaged save0.dat in place
        std::function<bool(const std::filesystem::path&)> isIt;  // the file kept aside
    };
    // Builds a case that writes these bytes and recognises a kept regular file, not a link,
    // holding exactly those bytes.
    const auto withBytes = [&](std::string bytes) {
        return Case{
            "", [path, bytes] { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; },
            [bytes](const std::filesystem::path& kept) {
                // symlink_status does not follow links, so a kept link is not taken for a regular
                // file.
                if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(kept)))
                    return false;
                std::ifstream in(kept, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {}) == bytes;
            }};
    };
    std::vector<Case> cases;
    cases.push_back(withBytes(good.substr(0, good.size() / 2)));
    cases.back().label = "truncated";
    std::string random(600, '\0');
    // i × 131 + 7, cut to a char, gives the same 600-byte pattern on every run.
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>(i * 131 + 7);
    cases.push_back(withBytes(random));
    cases.back().label = "random bytes";
    cases.push_back({"a pipe", [path] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                     [](const std::filesystem::path& kept) {
                         return std::filesystem::is_fifo(std::filesystem::symlink_status(kept));
                     }});
    cases.push_back({"a link to /dev/zero",
                     [path] { std::filesystem::create_symlink("/dev/zero", path); },
                     [](const std::filesystem::path& kept) {
                         return std::filesystem::is_symlink(kept) &&
                                std::filesystem::read_symlink(kept) == "/dev/zero";
                     }});
    cases.push_back({"200 MB",
                     [path] {
                         // A one-byte file is grown to 200 << 20 = 209715200 bytes.
                         std::ofstream(path, std::ios::binary) << "x";
                         std::filesystem::resize_file(path, std::uintmax_t{200} << 20);
                     },
                     [](const std::filesystem::path& kept) {
                         return std::filesystem::is_regular_file(
                                    std::filesystem::symlink_status(kept)) &&
                                std::filesystem::file_size(kept) == (std::uintmax_t{200} << 20);
                     }});
    // Kept files pile up across cases, so each case must add exactly one to the count left by the
    // last.
    std::size_t keptBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the previous case's save0.dat, since mkfifo and create_symlink both fail when
        // the path already exists.
        std::filesystem::remove(path);
        c.make();
        HeadlessGame game(PackingKind::Squares, Novice, 3);
        game.rules.ResetState();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(RestoreGame(game.rules, 0));
        ASSERT_TRUE(SaveGame(played.rules, 0, true));
        const std::string err = ::testing::internal::GetCapturedStderr();
        std::vector<std::filesystem::path> kept;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // The prefix is checked on the file name and the suffix on the full path.
            if (entry.path().filename().string().starts_with("save0.dat.") &&
                entry.path().string().ends_with(".unreadable")) {
                kept.push_back(entry.path());
            }
        }
        ASSERT_EQ(kept.size(), keptBefore + 1) << "an earlier one is never replaced";
        keptBefore = kept.size();
        EXPECT_EQ(std::count_if(kept.begin(), kept.end(), c.isIt), 1);
        EXPECT_NE(err.find("was kept as"), std::string::npos) << err;
        HeadlessGame back(PackingKind::Squares, Novice, 3);
        back.rules.ResetState();
        // After the new save, the file restores the played game's score and ball count.
        EXPECT_TRUE(RestoreGame(back.rules, 0));
        EXPECT_EQ(back.rules.score, played.rules.score);
        EXPECT_EQ(back.BallCount(), played.BallCount());
    }
}

// Speed 9, skill 2, score and bonus at 2147483647, misses 1 and reload 2, but every cell names
// slot 7 out of five, so the save is refused. Only speed (9 read as 1) and skill (2 read as
// Master) carry over; the rest stays as ResetState left it.
TEST_F(SavedGameTest, ARefusedSaveKeepsOnlyItsSkillAndSpeed) {
    // Cells out of range refuse the save; its header must not carry into the new game.
    WriteSave(0, SquaresText({1, 9, 2, 2147483647, 2147483647, 5, 1, 2}, 7));
    HeadlessGame game(PackingKind::Squares, Novice, 3);
    game.rules.ResetState();
    const int missesBefore = game.rules.missesLeft;
    const int reloadBefore = game.rules.missReload;
    const int coloursBefore = game.rules.coloursInPlay;
    ASSERT_FALSE(RestoreGame(game.rules, 0));
    EXPECT_EQ(game.rules.score, 0);
    EXPECT_EQ(game.rules.bonus, 0);
    EXPECT_EQ(game.rules.missesLeft, missesBefore);
    EXPECT_EQ(game.rules.missReload, reloadBefore);
    EXPECT_EQ(game.rules.coloursInPlay, coloursBefore);
    EXPECT_EQ(game.rules.speed, 1) << "speed 9 is read back as 1";
    EXPECT_EQ(game.rules.skill, Master);

    // The caller starts a new game, and that is what the next save holds.
    game.rules.NewGame();
    // The new game, at rest, starts from score 0 and a full miss allowance. Saving and restoring
    // it gives back score 0 with Master kept.
    ASSERT_TRUE(game.RunUntilQuiet(200000));
    EXPECT_EQ(game.rules.score, 0);
    EXPECT_EQ(game.rules.missesLeft, game.rules.MissAllowance());
    ASSERT_TRUE(SaveGame(game.rules, 0, true));
    HeadlessGame next(PackingKind::Squares, Novice, 3);
    next.rules.ResetState();
    ASSERT_TRUE(RestoreGame(next.rules, 0));
    EXPECT_EQ(next.rules.score, 0);
    EXPECT_EQ(next.rules.skill, Master);
}

// Every save has colour 0 on all 289 cells, so the click bursts 289 balls for 5 × 289 × 290 =
// 419050 points before any bonus. Every case must end at kMaxScore, with the bonus kept between 0
// and kMaxScore. 999999999 reads back as kMaxScore; 999999980 is kept as written.
TEST_F(SavedGameTest, ScoresStopAtTheHighestScoreWhateverTheSaveHolds) {
    struct Case {
        const char* label;
        long long score, bonus;
        std::int32_t restored;
    };
    const Case cases[] = {
        {"the largest 32-bit score", 2147483647, 2147483647, kMaxScore},
        {"just above the highest", 999999999, 0, kMaxScore},
        {"one burst below the highest", 999999980, 0, 999999980},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One colour everywhere: the click bursts the whole board, then the colour bonus and
        // the board-clear bonus follow.
        WriteSave(0, SquaresText({1, 1, 0, c.score, c.bonus, 5, 4, 4}, 0));
        HeadlessGame game(PackingKind::Squares, Novice, 3);
        game.rules.ResetState();
        ASSERT_TRUE(RestoreGame(game.rules, 0));
        EXPECT_EQ(game.rules.score, c.restored);
        EXPECT_LE(game.rules.bonus, kMaxScore);
        ASSERT_GT(game.ClickLargestGroup(), 0);
        // The result of RunUntilQuiet is not checked. The 2000 extra ticks give the bonuses after
        // the burst time to be added.
        game.RunUntilQuiet(2000000);
        for (int i = 0; i < 2000; ++i) game.Tick();
        EXPECT_EQ(game.rules.score, kMaxScore);
        EXPECT_LE(game.rules.bonus, kMaxScore);
        EXPECT_GE(game.rules.bonus, 0);
    }
}

// AddScore takes a 32-bit total and 64-bit points and holds the sum between 0 and kMaxScore. A
// total already above the cap, 2147483647, comes back as kMaxScore, and 5 - 10 gives 0.
TEST(ScoreAddition, HeldBetweenZeroAndTheHighestScore) {
    struct Case {
        std::int32_t total;
        std::int64_t points;
        std::int32_t sum;
    };
    const Case cases[] = {
        {0, 10, 10},
        {kMaxScore - 10, 10, kMaxScore},
        {kMaxScore - 10, 6000, kMaxScore},
        {kMaxScore, 10, kMaxScore},
        {2147483647, 10, kMaxScore},
        {5, -10, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddScore(c.total, c.points), c.sum) << c.total << " + " << c.points;
    }
}

}  // namespace
