// The replay file: what is written reads back the same, every damaged or foreign file is
// refused with its own reason, and a recorded game checks on the headless rules, while a
// replay that asks for what a player could not do is stopped.
#include "game/replay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "game/headless_game.h"
#include "game/saved_game.h"
#include "persistence/record_file.h"
#include "persistence/score_limit.h"
#include "tests/scratch_folder.h"
#include "tools/drizzlesim/sim.h"

namespace {

// A game a bot plays to its end, recorded as the window records one. The greedy bot keeps
// six-colour games going for millions of ticks; the other one loses them soon.
Replay BotGame(PackingKind kind, int skill, std::uint32_t seed, bool greedy = true) {
    // The replay holds only the settings and the clicks. The game is played beside it on the
    // headless rules until it ends or passes 50,000,000 ticks.
    Replay replay;
    replay.packing = kind;
    replay.skill = skill;
    replay.seed = seed;
    HeadlessGame game(kind, skill, seed);
    game.rules.NewGame();
    while (!game.rules.endPosted && game.ticks < 50000000) {
        if (game.rules.inputEnabled) {
            const auto groups = game.Groups();
            std::size_t pick = 0;
            for (std::size_t k = 1; k < groups.size(); ++k)
                if (groups[k].size() > groups[pick].size()) pick = k;
            // The losing bot picks by click count instead of group size. For example, with 3
            // clicks recorded and 5 groups, it takes (3 * 7) % 5, which is group 1.
            if (!greedy) pick = (replay.clicks.size() * 7) % groups.size();
            // Each click is recorded at the tick it is made, before ClickCell and the following
            // Tick, and on the first cell of the chosen group.
            replay.clicks.push_back({game.ticks, groups[pick].front()});
            // A board index splits into column index % kBoardWidth and row index / kBoardWidth;
            // for example, cell 18 is column 1, row 1.
            game.ClickCell(groups[pick].front() % kBoardWidth, groups[pick].front() / kBoardWidth);
        }
        game.Tick();
    }
    // The outcome is Lost when the rules flagged overflow and Won otherwise. The tick and score
    // are those the game stopped at.
    replay.end = ReplayEnd{game.ticks, game.rules.score,
                           game.rules.overflow ? ReplayOutcome::Lost : ReplayOutcome::Won};
    return replay;
}

// The file's checksum made right again after a change, so that the reader gets past it to
// the fault under test.
std::string Sealed(std::string bytes) {
    // The last four bytes are the checksum. They are dropped, and the CRC of everything before
    // them is appended again, low byte first, so the file keeps its length.
    bytes.resize(bytes.size() - 4);
    const std::uint32_t crc = ComputeCrc32(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           std::int32_t(bytes.size()), 0x04C11DB7u);
    for (int k = 0; k < 4; ++k) bytes += char(std::uint8_t(crc >> (8 * k)));
    return bytes;
}

// This short finished replay is the base of the format cases. Its clicks on ticks 300 and 301 show
// that consecutive ticks are allowed, and cells 0 and 288 are the board's first and last.
Replay Small() {
    Replay r;
    r.packing = PackingKind::Hexagons;
    r.skill = Expert;
    r.seed = 77;
    r.clicks = {{120, 5}, {300, 288}, {301, 0}};
    r.end = ReplayEnd{900, 1230, ReplayOutcome::Lost};
    return r;
}

// The same file as format version 1 wrote it.
std::string Version1(std::string bytes) {
    // Byte 4 holds the format version, as the version reasons below show. Resealing keeps the
    // checksum from refusing the change first.
    bytes[4] = 1;
    return Sealed(bytes);
}

// The header, then raw records, sealed.
std::string WithRecords(const std::string& records) {
    // With no clicks and no end, only the header precedes the checksum, so the first inserted
    // record sits at byte 13, the offset the reasons below report.
    Replay empty = Small();
    empty.clicks.clear();
    empty.end.reset();
    std::string bytes = WriteReplay(empty);
    // Records go in before the last four bytes so that the checksum stays last, and Sealed then
    // recomputes it.
    bytes.insert(bytes.size() - 4, records);
    return Sealed(bytes);
}

// The cases cover a default Replay, one with no end, ticks and score at their caps, restores
// before and after clicks with a later save, and a full bot game.
TEST(ReplayFile, WhatIsWrittenReadsBackTheSame) {
    Replay unfinished;
    unfinished.packing = PackingKind::Bubbles;
    unfinished.skill = Master;
    unfinished.seed = 0xFFFFFFFFu;
    unfinished.clicks = {{1, 0}};
    Replay extremes = Small();
    extremes.clicks = {{ReplayCaps::kMostTicks - 1, 288}};
    extremes.end = ReplayEnd{ReplayCaps::kMostTicks, kMaxScore, ReplayOutcome::Won};
    // Saved and restored twice, the second time before any click (a click may then share the
    // restore's tick), and kept beside a save again.
    Replay restored = Small();
    restored.end.reset();
    restored.restores = {{1, 200, 0xDEADBEEFu}, {3, 500, 9}};
    restored.clicks.push_back({500, 17});
    restored.save = ReplaySave{800, 0x12345678u};
    Replay restoredAtStart = Small();
    restoredAtStart.restores = {{0, 50, 1}};
    const Replay cases[] = {Replay{}, Small(), unfinished, extremes, restored, restoredAtStart,
                            BotGame(PackingKind::Squares, Novice, 3)};
    for (const Replay& replay : cases) {
        const std::string bytes = WriteReplay(replay);
        // The reason starts out non-empty, so the final check sees ReadReplay clear it on success.
        std::string reason = "stale";
        const std::optional<Replay> back = ReadReplay(bytes, reason);
        ASSERT_TRUE(back) << reason;
        EXPECT_EQ(*back, replay);
        EXPECT_EQ(reason, "");
    }
}

// Version 1 has no restore or save records, so only replays without them are written back as
// version 1.
TEST(ReplayFile, AVersion1FileStillReads) {
    for (const Replay& replay : {Small(), BotGame(PackingKind::Bubbles, Master, 8, false)}) {
        std::string reason;
        const std::optional<Replay> back = ReadReplay(Version1(WriteReplay(replay)), reason);
        ASSERT_TRUE(back) << reason;
        EXPECT_EQ(*back, replay);
    }
}

TEST(ReplayFile, AClickTakesAboutThreeBytes) {
    const Replay game = BotGame(PackingKind::Squares, Expert, 4);
    ASSERT_GT(game.clicks.size(), 100u);
    // The bound allows 17 bytes for the header and checksum plus 4 per click, so the clicks must
    // average under four bytes each.
    EXPECT_LT(WriteReplay(game).size(), 17 + 4 * game.clicks.size());
}

// The unsealed changes to bytes 0 and 4 come back with their own reasons rather than as damage, so
// the magic and format version are read before the checksum. The rules version, packing and skill
// changes need Sealed to get past it.
TEST(ReplayFile, RefusesEveryDamagedOrForeignFileWithItsReason) {
    const std::string good = WriteReplay(Small());
    auto changed = [&](std::size_t at, char value) {
        std::string b = good;
        b[at] = value;
        return b;
    };
    const std::string tooManyClicks = [] {
        std::string records;
        records.reserve(3 * (ReplayCaps::kMostClicks + 1));
        // This makes one click record more than kMostClicks, each the same three bytes.
        for (std::size_t k = 0; k <= ReplayCaps::kMostClicks; ++k) records += "\x01\x01\x05";
        return WithRecords(records);
    }();
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // As the cases show, record type 1 is a click, 2 the end, 3 a restore and 4 the save, and
    // version 1 knows neither 3 nor 4. Byte strings holding a zero byte are given an explicit
    // length, because a literal would stop at the first zero.
    const Case cases[] = {
        {"empty", "", "not a replay file"},
        {"too short", good.substr(0, 16), "not a replay file"},
        {"another kind of file", changed(0, 'X'), "not a replay file"},
        {"larger than the cap", std::string(ReplayCaps::kMostBytes + 1, 'B'),
         "the file is larger than 16777216 bytes"},
        {"a later layout", changed(4, 9),
         "replay format version 9 is not one this build reads (it reads 1 to 2)"},
        {"an unknown earlier layout", changed(4, 0),
         "replay format version 0 is not one this build reads (it reads 1 to 2)"},
        {"a restore in a version 1 file", Version1(WithRecords("\x03\x05\x01\x02\x03\x04")),
         "unknown record type 3 at byte 13"},
        {"a save in a version 1 file", Version1(WithRecords("\x04\x05\x01\x02\x03\x04")),
         "unknown record type 4 at byte 13"},
        {"a restore cut off", WithRecords("\x03\x05\x01\x02"),
         "the file ends inside the record at byte 13"},
        {"a record after the save",
         WithRecords(std::string("\x04\x05\x01\x02\x03\x04\x01\x01\x05", 9)),
         "a record follows the save, at byte 19"},
        {"a restore past the tick cap", WithRecords("\x03\x81\xC2\xD7\x2F\x01\x02\x03\x04"),
         "the record at byte 13 comes after tick 100000000"},
        {"two clicks on one tick after a restore",
         WithRecords(std::string("\x03\x05\x01\x02\x03\x04\x01\x00\x01\x01\x00\x02", 12)),
         "the click at byte 22 is not later than the one before"},
        {"a byte changed", changed(20, char(good[20] ^ 0x10)),
         "the file is damaged (its checksum does not match)"},
        {"cut short", good.substr(0, good.size() - 1),
         "the file is damaged (its checksum does not match)"},
        {"another rules version", Sealed(changed(5, 2)),
         "recorded by rules version 2; this build plays rules version 1"},
        {"a fourth packing", Sealed(changed(7, 3)), "unknown packing 3"},
        {"a fourth skill", Sealed(changed(8, 3)), "unknown skill 3"},
        {"an unknown record", WithRecords("\x07"), "unknown record type 7 at byte 13"},
        {"two clicks on one tick", WithRecords(std::string("\x01\x05\x01\x01\x00\x02", 6)),
         "the click at byte 16 is not later than the one before"},
        {"a first click on tick 0", WithRecords(std::string("\x01\x00\x01", 3)),
         "the click at byte 13 is not later than the one before"},
        {"a cell off the board", WithRecords("\x01\x05\xA1\x02"),
         "the click at byte 13 is on cell 289, off the board"},
        {"a click past the tick cap", WithRecords("\x01\x81\xC2\xD7\x2F\x01"),
         "a click comes after tick 100000000"},
        {"a number cut off", WithRecords("\x01\x85"), "the file ends inside a number at byte 14"},
        {"a number of six bytes", WithRecords("\x01\x81\x81\x81\x81\x81\x01\x01"),
         "the number at byte 14 is longer than five bytes"},
        {"a record after the end", WithRecords(std::string("\x02\x05\x00\x01\x01\x05\x01", 7)),
         "a record follows the end, at byte 17"},
        {"an end of unknown outcome", WithRecords(std::string("\x02\x05\x00\x03", 4)),
         "the end's outcome 3 is unknown"},
        {"an end without its outcome", WithRecords(std::string("\x02\x05\x00", 3)),
         "the file ends inside the end record"},
        {"a score out of range", WithRecords("\x02\x05\xFF\xFF\xFF\xFF\x0F\x01"),
         "the end's score 4294967295 is out of range"},
        {"an end past the tick cap", WithRecords(std::string("\x02\x81\xC2\xD7\x2F\x00\x01", 7)),
         "the end comes after tick 100000000"},
        {"too many clicks", tooManyClicks, "more than 4000000 clicks"},
    };
    for (const Case& c : cases) {
        std::string reason;
        // ReadReplay must both refuse the bytes and give exactly the expected reason.
        EXPECT_FALSE(ReadReplay(c.bytes, reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
    }
}

TEST(ReplayCheck, ARecordedGameReachesItsRecordedEndInEveryPacking) {
    for (PackingKind kind : {PackingKind::Squares, PackingKind::Hexagons, PackingKind::Bubbles}) {
        // Only Squares uses the greedy bot, because greedy six-colour games run for millions of
        // ticks.
        const Replay replay = BotGame(kind, Master, 11, kind == PackingKind::Squares);
        const ReplayCheck check = CheckReplay(replay);
        EXPECT_TRUE(check.played) << check.failure;
        EXPECT_TRUE(check.matchesEnd) << int(kind);
        EXPECT_EQ(check.ticks, replay.end->tick);
        EXPECT_EQ(check.score, replay.end->score);

        // Each altered claim changes one part of the end, whether score, tick or outcome, and each
        // must fail matchesEnd on its own.
        Replay claimed = replay;
        claimed.end->score += 10;
        EXPECT_FALSE(CheckReplay(claimed).matchesEnd) << "a score it did not reach";
        claimed = replay;
        claimed.end->tick -= 1;
        EXPECT_FALSE(CheckReplay(claimed).matchesEnd) << "an end a tick early";
        claimed = replay;
        claimed.end->outcome = replay.end->outcome == ReplayOutcome::Won ? ReplayOutcome::Lost
                                                                         : ReplayOutcome::Won;
        EXPECT_FALSE(CheckReplay(claimed).matchesEnd) << "the other outcome";
    }
}

TEST(ReplayCheck, AClickNoPlayerCouldMakeStopsTheCheck) {
    const Replay replay = BotGame(PackingKind::Squares, Novice, 5);
    ASSERT_GE(replay.clicks.size(), 3u);
    struct Case {
        const char* what;
        Replay replay;
        const char* failure;
    };
    Replay early = replay;
    // One tick after the first click, that click's turn is still running and input is not enabled.
    early.clicks[1].tick = early.clicks[0].tick + 1;
    Replay empty = replay;
    // The first click's turn is under way at once, so the board waits again with a gap at the
    // top of some column: the top-left cell of the first click's group's column after it.
    Replay afterEnd = replay;
    // The click lies ten ticks past the recorded end, and the end is removed so the check plays on
    // and reaches the game's real end first.
    afterEnd.clicks.push_back({replay.end->tick + 10, 0});
    afterEnd.end.reset();
    const std::string second = "the click at tick " + std::to_string(early.clicks[1].tick);
    const std::string late = "the click at tick " + std::to_string(replay.end->tick + 10);
    EXPECT_EQ(CheckReplay(early).failure, second + " comes while the board does not wait for one");
    const ReplayCheck ended = CheckReplay(afterEnd);
    EXPECT_FALSE(ended.played);
    EXPECT_EQ(ended.failure, "the game ended at tick " + std::to_string(replay.end->tick) +
                                 ", before " + late);

    // A click on a cell that the board has left empty: found on the board the check reaches.
    HeadlessGame game(PackingKind::Squares, Novice, 5);
    game.rules.NewGame();
    while (game.ticks < replay.clicks[0].tick) game.Tick();
    game.ClickCell(replay.clicks[0].cell % kBoardWidth, replay.clicks[0].cell / kBoardWidth);
    ASSERT_TRUE(game.RunUntilQuiet(100000));
    int gap = -1;
    // The first empty cell by index becomes the target of the second click.
    for (int i = 0; i < kCellCount && gap < 0; ++i)
        if (!game.rules.cells[std::size_t(i)]) gap = i;
    ASSERT_GE(gap, 0);
    // Only the first click remains, followed by a click on the gap at the quiet tick, when the
    // board does wait for one.
    empty.clicks.resize(2);
    empty.clicks[1] = {game.ticks, gap};
    empty.end.reset();
    EXPECT_EQ(CheckReplay(empty).failure,
              "the click at tick " + std::to_string(game.ticks) + " is on an empty cell");
}

// A game saved on a quiet board after `saveAfter` clicks and restored from that save with the
// generators of `restoreSeed`, as the window restores one, then played to its end.
Replay SavedAndRestoredGame(PackingKind kind, std::uint32_t seed, std::size_t saveAfter,
                            std::uint32_t restoreSeed) {
    Replay replay;
    replay.packing = kind;
    replay.skill = Master;
    replay.seed = seed;
    auto game = std::make_unique<HeadlessGame>(kind, Master, seed);
    game->rules.NewGame();
    // The save happens once, on the first waiting board after saveAfter clicks; the
    // restores.empty() test keeps it from repeating.
    while (!game->rules.endPosted && game->ticks < 5000000) {
        if (game->rules.inputEnabled && replay.clicks.size() == saveAfter &&
            replay.restores.empty()) {
            const std::string saved = SavedGameText(game->rules, true);
            // The restored game is built with restoreSeed, so from here its generators differ from
            // those of the game that was saved.
            auto restored = std::make_unique<HeadlessGame>(kind, Master, restoreSeed);
            EXPECT_TRUE(ApplySavedText(restored->rules, saved));
            restored->ticks = game->ticks + 37;  // the window ticked on while it saved
            // The restore records the clicks before it, its tick and its seed, which the check
            // needs to rebuild the same game.
            replay.restores.push_back({replay.clicks.size(), restored->ticks, restoreSeed});
            // The unsaved game is dropped here, and play continues on the restored rules.
            game = std::move(restored);
        }
        if (game->rules.inputEnabled) {
            const auto groups = game->Groups();
            std::size_t pick = 0;
            for (std::size_t k = 1; k < groups.size(); ++k)
                if (groups[k].size() > groups[pick].size()) pick = k;
            // The greedy bot keeps six-colour games going for long: a few clicks after the
            // restore, this one plays to lose them soon.
            if (kind != PackingKind::Squares && replay.clicks.size() > saveAfter + 3)
                pick = (replay.clicks.size() * 7) % groups.size();
            replay.clicks.push_back({game->ticks, groups[pick].front()});
            game->ClickCell(groups[pick].front() % kBoardWidth, groups[pick].front() / kBoardWidth);
        }
        game->Tick();
    }
    replay.end = ReplayEnd{game->ticks, game->rules.score,
                           game->rules.overflow ? ReplayOutcome::Lost : ReplayOutcome::Won};
    return replay;
}

TEST(ReplayCheck, ASavedAndRestoredGameChecksAsOneReplay) {
    for (PackingKind kind : {PackingKind::Squares, PackingKind::Hexagons, PackingKind::Bubbles}) {
        SCOPED_TRACE(int(kind));
        // The game is seed 11, saved after 3 clicks and restored with seed 99.
        const Replay replay = SavedAndRestoredGame(kind, 11, 3, 99);
        ASSERT_EQ(replay.restores.size(), 1u) << replay.clicks.size() << " clicks, end at " << replay.end->tick;
        ASSERT_GT(replay.clicks.size(), 3u);
        // The restore's new generators matter: the restored game is not the unsaved one.
        const ReplayCheck check = CheckReplay(replay);
        EXPECT_TRUE(check.matchesEnd) << check.failure;
        std::string reason;
        // A replay written to bytes and read back must still check, so the restore record survives
        // the file.
        const std::optional<Replay> back = ReadReplay(WriteReplay(replay), reason);
        ASSERT_TRUE(back) << reason;
        EXPECT_TRUE(CheckReplay(*back).matchesEnd);

        Replay otherSeed = replay;
        // With another restore seed the rebuilt game differs, so either play stops on a click it
        // cannot make or the end does not match.
        otherSeed.restores[0].seed = 98;
        const ReplayCheck other = CheckReplay(otherSeed);
        EXPECT_FALSE(other.played && other.matchesEnd) << "another restore seed";

        // A save can only be taken of a quiet board: a restore in the middle of a turn stops.
        Replay midTurn = replay;
        // Putting the restore after the first click, one tick later, places it inside that click's
        // turn.
        midTurn.restores[0].clicksBefore = 1;
        midTurn.restores[0].tick = replay.clicks[0].tick + 1;
        EXPECT_EQ(CheckReplay(midTurn).failure,
                  "the restore at tick " + std::to_string(midTurn.restores[0].tick) +
                      " comes while the board is not quiet");
    }
}

TEST(ReplayCheck, DrizzlesimChecksAFileAndSaysWhetherItMatches) {
    ScratchFolder folder("replay");
    const Replay replay = BotGame(PackingKind::Hexagons, Master, 2, false);
    auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = folder.Path().string() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    Replay claimed = replay;
    claimed.end->score += 10;
    struct Case {
        std::string path;
        int code;
        std::string says;
    };
    const std::string endLine = "recorded end tick " + std::to_string(replay.end->tick) +
                                " score " + std::to_string(replay.end->score);
    // drizzlesim exits with 0 on a match, 1 when the replay plays but its claimed end differs, and
    // 2 when the file cannot be read or is refused.
    const Case cases[] = {
        {write("good.bdzr", WriteReplay(replay)), 0, ": matches\n"},
        {write("claimed.bdzr", WriteReplay(claimed)), 1, ": does not match\n"},
        {write("damaged.bdzr", WriteReplay(replay).substr(0, 40) + "?"), 2,
         "damaged.bdzr: the file is damaged (its checksum does not match)\n"},
        {folder.Path().string() + "/missing.bdzr", 2, "cannot read replay file"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine({"check-replay", c.path}, out, err), c.code) << c.path;
        const std::string said = out.str() + err.str();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        // Only a matching run is checked for the header summary and the recorded end line.
        if (c.code == 0) {
            EXPECT_NE(said.find("replay hexagons master seed 2 rules 1 clicks " +
                                std::to_string(replay.clicks.size())),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find(endLine), std::string::npos) << said;
        }
    }
}

}  // namespace
