// The duplicate rule, the ranking and the schema, the same tests on both back ends: SQLite in
// a temporary file and a real PostgreSQL server started for these tests.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "scores/pages.h"
#include "scores/storage.h"
#include "scores/verified_storage.h"

namespace scores {
namespace {

constexpr std::int64_t kDay = kDuplicateWindowSeconds;
constexpr std::int64_t kT0 = 1'800'000'000;  // a moment in 2027

std::string RunScript(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pclose(pipe) != 0) return "";
    return out;
}

// One PostgreSQL server for the whole program; every test gets a database of its own.
class PostgresServer : public ::testing::Environment {
public:
    static std::string folder, address;
    void SetUp() override {
        const std::string out = RunScript(BDZ_SCORES_TESTS_DIR "/pg_instance.sh start");
        const auto newline = out.find('\n');
        ASSERT_NE(newline, std::string::npos) << "no PostgreSQL server could be started";
        folder = out.substr(0, newline);
        address = out.substr(newline + 1);
        while (!address.empty() && address.back() == '\n') address.pop_back();
    }
    void TearDown() override {
        if (!folder.empty()) RunScript(BDZ_SCORES_TESTS_DIR "/pg_instance.sh stop " + folder);
    }
};
std::string PostgresServer::folder, PostgresServer::address;
const auto* const kPostgres = ::testing::AddGlobalTestEnvironment(new PostgresServer);

Submission Send(std::int64_t score, int skill, const std::string& name) {
    Submission s;
    s.score = score;
    s.skill = skill;
    s.name = name;
    s.line = std::to_string(score) + "\t" + std::to_string(skill) + "\t" + name + "\tbdz\texe";
    return s;
}

class Storage : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string id;
        for (const char c : test) id += std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(c) : '_';
        if (GetParam() == "sqlite") {
            folder_ = std::filesystem::temp_directory_path() /
                      ("bdz-scores-test-" + std::to_string(::getpid()) + "-" + id);
            std::filesystem::remove_all(folder_);
            address_ = "sqlite:" + (folder_ / "scores.db").string();
        } else {
            ASSERT_FALSE(PostgresServer::address.empty());
            // A fresh database per test, made through the server's own maintenance database.
            std::string admin = PostgresServer::address;
            const std::string db = "t_" + id.substr(0, 50);
            ASSERT_EQ(std::system(("psql -q -X -d '" + admin + "' -c 'DROP DATABASE IF EXISTS " + db +
                                   "' -c 'CREATE DATABASE " + db + "' >/dev/null")
                                      .c_str()),
                      0);
            address_ = admin;
            address_.replace(address_.find("/postgres?"), 10, "/" + db + "?");
        }
        Open();
    }
    void TearDown() override {
        storage_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    void Open() { storage_ = OpenStorage(address_, 4); }

    std::filesystem::path folder_;
    std::string address_;
    std::unique_ptr<ScoreStorage> storage_;
};

TEST_P(Storage, PlacesAmongTheResultsOfTheSameSkill) {
    auto& s = *storage_;
    EXPECT_EQ(s.Submit(Send(500, 2, "Ann"), kT0).place, 1);
    const Placement bob = s.Submit(Send(900, 2, "Bob"), kT0 + 1);
    EXPECT_EQ(bob.place, 1);
    EXPECT_EQ(bob.total, 2);
    EXPECT_FALSE(bob.repeated);
    // Another skill counts apart, however high.
    const Placement master = s.Submit(Send(99990, 3, "Cid"), kT0 + 2);
    EXPECT_EQ(master.place, 1);
    EXPECT_EQ(master.total, 1);
    const Placement low = s.Submit(Send(10, 2, "Dee"), kT0 + 3);
    EXPECT_EQ(low.place, 3);
    EXPECT_EQ(low.total, 3);
    EXPECT_EQ(s.Count(), 4);
}

TEST_P(Storage, EqualScoresRankInTheOrderTheyArrived) {
    auto& s = *storage_;
    s.Submit(Send(700, 1, "First"), kT0);
    s.Submit(Send(800, 1, "Top"), kT0 + 1);
    const Placement second = s.Submit(Send(700, 1, "Second"), kT0 + 2);
    EXPECT_EQ(second.place, 3);
    const auto top = s.Top(1, 10);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "Top");
    EXPECT_EQ(top[1].name, "First");
    EXPECT_EQ(top[2].name, "Second");
    EXPECT_EQ(top[2].received, kT0 + 2);
    EXPECT_EQ(s.Top(1, 2).size(), 2u);
    EXPECT_TRUE(s.Top(2, 10).empty());
}

TEST_P(Storage, TheSameLineWithinADayIsStoredOnce) {
    auto& s = *storage_;
    const Placement first = s.Submit(Send(4210, 2, "Ann"), kT0);
    s.Submit(Send(9000, 2, "Bob"), kT0 + 10);
    const Placement again = s.Submit(Send(4210, 2, "Ann"), kT0 + kDay - 1);
    EXPECT_TRUE(again.repeated);
    EXPECT_EQ(again.result.id, first.result.id);
    EXPECT_EQ(again.result.received, kT0);
    EXPECT_EQ(again.place, 2);
    EXPECT_EQ(again.total, 2);
    EXPECT_EQ(s.Count(), 2);
    // The same score and name at another skill, or another name, is another result.
    EXPECT_FALSE(s.Submit(Send(4210, 1, "Ann"), kT0 + 20).repeated);
    EXPECT_FALSE(s.Submit(Send(4210, 2, "Ann "), kT0 + 20).repeated);
    EXPECT_EQ(s.Count(), 4);
    // A day after the first, the same line is a new result (a game played again).
    const Placement next_day = s.Submit(Send(4210, 2, "Ann"), kT0 + kDay);
    EXPECT_FALSE(next_day.repeated);
    EXPECT_NE(next_day.result.id, first.result.id);
    EXPECT_EQ(s.Count(), 5);
    // And within a day of that one, it is that one again.
    EXPECT_EQ(s.Submit(Send(4210, 2, "Ann"), kT0 + kDay + 5).result.id, next_day.result.id);
}

TEST_P(Storage, NamesAreKeptAsSentAndNeverReadAsSql) {
    auto& s = *storage_;
    const std::string names[] = {"Robert'); DROP TABLE results; --", "\xC3\xA9l\xC3\xA8ve \"q\"",
                                 "", std::string(1000, 'w'), "%_\\"};
    std::int64_t score = 100;
    for (const auto& name : names) s.Submit(Send(score += 10, 1, name), kT0);
    const auto top = s.Top(1, 10);
    ASSERT_EQ(top.size(), std::size(names));
    for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i].name, names[top.size() - 1 - i]);
}

TEST_P(Storage, ResultsOutliveTheServerAndTheSchemaIsKept) {
    storage_->Submit(Send(300, 3, "Eve"), kT0);
    storage_.reset();
    Open();  // the schema is there already: nothing is made again or lost
    EXPECT_EQ(storage_->Count(), 1);
    EXPECT_EQ(storage_->Submit(Send(300, 3, "Eve"), kT0 + 60).repeated, true);
    const auto top = storage_->Top(3, 1);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, "Eve");
}

TEST_P(Storage, ManySendersAtOnceLoseNothingAndRepeatNothing) {
    auto& s = *storage_;
    constexpr int kThreads = 4, kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Every thread sends the same line too: it must be stored once.
                s.Submit(Send(10 * (t * kEach + i + 1), 1 + i % 3, "T"), kT0);
                s.Submit(Send(5000, 1, "Same"), kT0);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(s.Count(), kThreads * kEach + 1);
}

// Sends at once count in several shards of a back end's counts, which may move them together
// meanwhile: nothing is lost or counted twice.
TEST_P(Storage, PlacesAfterSendsAtOnceMatchACountOfTheTable) {
    auto& s = *storage_;
    constexpr int kThreads = 4, kEach = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            for (int i = 0; i < kEach; ++i) {
                const std::int64_t score = (random() % 2 ? 64 : 10) * (random() % 300);
                std::string name = "T";
                name += std::to_string(t * kEach + i);
                s.Submit(Send(score, 1 + i % 3, name), kT0);
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int skill = 1; skill <= 3; ++skill) {
        std::vector<std::int64_t> scores;
        for (const StoredResult& r : s.Top(skill, 10 * kThreads * kEach)) scores.push_back(r.score);
        for (const std::int64_t score : {0, 640, 650, 64 * 299 + 1}) {
            std::string name = "Last";
            name += std::to_string(score);
            const Placement p = s.Submit(Send(score, skill, name), kT0);
            const auto above = std::count_if(scores.begin(), scores.end(),
                                             [&](std::int64_t other) { return other >= score; });
            EXPECT_EQ(p.place, above + 1) << "skill " << skill << ", score " << score;
            EXPECT_EQ(p.total, static_cast<std::int64_t>(scores.size()) + 1);
            scores.push_back(score);
        }
    }
}

TEST_P(Storage, PlacesMatchACountOfTheTableWhateverTheScores) {
    auto& s = *storage_;
    std::mt19937 random(11);
    // Extremes, many equal scores, scores far apart, and the edges of ranges of powers of two
    // (a back end may count the scores by such ranges: each side of an edge, and equal scores
    // on an edge).
    const std::int64_t choices[] = {0,        10,       20,       4210,     4210,     4220,
                                    99990,    1000000,  999999980, 999999990, 999999999, 63,
                                    64,       64,       65,       127,      128,      4095,
                                    4096,     4097,     262143,   262144,   262144,   16777215,
                                    16777216, 16777217, 268435455, 268435456, 536870912};
    std::vector<StoredResult> kept;
    // Results of the skill placed before `result`: higher, or equal and come first.
    auto place_by_count = [&](const StoredResult& result, std::int64_t* total) {
        std::int64_t above = 0;
        *total = 0;
        for (const StoredResult& r : kept) {
            if (r.skill != result.skill) continue;
            ++*total;
            if (r.score > result.score || (r.score == result.score && r.id < result.id)) ++above;
        }
        return above + 1;
    };
    for (int i = 0; i < 400; ++i) {
        // Now and then a result sent again: the place of one stored earlier, with the results
        // come since, equal ones among them.
        if (i % 9 == 8) {
            const StoredResult& old = kept[random() % kept.size()];
            const Placement again = s.Submit(Send(old.score, old.skill, old.name), kT0 + i);
            ASSERT_TRUE(again.repeated) << "result " << i;
            ASSERT_EQ(again.result, old);
            std::int64_t total = 0;
            ASSERT_EQ(again.place, place_by_count(old, &total))
                << "result " << i << " again, score " << old.score;
            ASSERT_EQ(again.total, total) << "result " << i << " again";
            continue;
        }
        const std::int64_t score =
            i % 2 ? choices[random() % std::size(choices)]
                  : 10 * std::uniform_int_distribution<std::int64_t>(0, 99999999)(random);
        const int skill = 1 + static_cast<int>(random() % 3);
        std::string name = "P";
        name += std::to_string(i);
        const Placement p = s.Submit(Send(score, skill, name), kT0 + i);
        ASSERT_FALSE(p.repeated);
        kept.push_back(p.result);
        std::int64_t total = 0;
        ASSERT_EQ(p.place, place_by_count(p.result, &total)) << "result " << i << ", score " << score;
        ASSERT_EQ(p.total, total) << "result " << i;
        // A back end that reads the skill's best with the send: those of this moment, in order.
        if (GetParam() == "postgresql") {
            ASSERT_TRUE(p.best) << "result " << i;
        }
        if (p.best) {
            std::vector<StoredResult> best;
            for (const StoredResult& r : kept)
                if (r.skill == skill) best.push_back(r);
            std::sort(best.begin(), best.end(), [](const StoredResult& a, const StoredResult& b) {
                return a.score != b.score ? a.score > b.score : a.id < b.id;
            });
            best.resize(std::min<std::size_t>(best.size(), kResultPageRows));
            ASSERT_EQ(*p.best, best) << "result " << i;
        }
    }
    // The same after opening again: the ranking is read back, not only kept.
    storage_.reset();
    Open();
    const Placement after = storage_->Submit(Send(4210, 2, "After"), kT0 + 1000);
    std::int64_t above = 0, total = 1;
    for (const StoredResult& r : kept) {
        if (r.skill != 2) continue;
        ++total;
        if (r.score >= 4210) ++above;  // equal scores came first
    }
    EXPECT_EQ(after.place, above + 1);
    EXPECT_EQ(after.total, total);
}

TEST_P(Storage, TheLeaderboardsVersionMovesOnlyWhenTheyChange) {
    auto& s = *storage_;
    if (GetParam() != "postgresql") {
        EXPECT_FALSE(s.BoardsVersion()) << "one SQLite server keeps its boards itself";
        return;
    }
    auto version = [&] { return s.BoardsVersion().value_or(-1); };
    std::int64_t last = version();
    for (int i = 0; i < kLeaderboardRows; ++i) {
        s.Submit(Send(1000 + 10 * i, 1, "Top"), kT0);
        ASSERT_GT(version(), last) << "result " << i << " entered the board";
        last = version();
    }
    // Below the hundred best, the same line again, another skill's hundredth place: not all
    // change a board, and only those that do move the version.
    s.Submit(Send(990, 1, "Low"), kT0);
    EXPECT_EQ(version(), last) << "a result below the board";
    s.Submit(Send(1500, 1, "Top"), kT0);
    EXPECT_EQ(version(), last) << "the same result again";
    s.Submit(Send(10, 3, "First"), kT0);
    EXPECT_GT(version(), last) << "the first of another skill";
    last = version();
    std::optional<std::int64_t> read;
    const auto boards = s.TopOfEachSkill(kLeaderboardRows, &read);
    EXPECT_EQ(read, last);
    EXPECT_EQ(boards[0].size(), static_cast<std::size_t>(kLeaderboardRows));
    EXPECT_EQ(boards[0].front().score, 1990);
    EXPECT_TRUE(boards[1].empty());
    EXPECT_EQ(boards[2].size(), 1u);
}

TEST_P(Storage, ARateLimitKeptInPostgresIsSharedByEveryServerOnIt) {
    if (GetParam() != "postgresql") {
        EXPECT_FALSE(storage_->SharesRateLimit()) << "SQLite has one server: it counts in memory";
        return;
    }
    ASSERT_TRUE(storage_->SharesRateLimit());
    // A second server on the same database.
    auto other = OpenStorage(address_, 4);
    constexpr int kLimit = 7;
    std::atomic<int> stored{0}, limited{0}, score{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            ScoreStorage& s = t % 2 ? *other : *storage_;
            for (int i = 0; i < 5; ++i) {
                // Refused sends count as well: every third is one.
                bool ok = true;
                if (i % 3 == 2)
                    ok = s.CountSend("203.0.113.5", kLimit);
                else
                    ok = s.SubmitWithin(Send(10 * ++score, 1, "Ann"), kT0, "203.0.113.5", kLimit)
                             .has_value();
                ++(ok ? stored : limited);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(stored, kLimit);
    EXPECT_EQ(limited, 30 - kLimit);
    // Another client has its own window; the limit 0 counts nothing.
    EXPECT_TRUE(other->SubmitWithin(Send(10, 2, "Bob"), kT0, "203.0.113.6", kLimit));
    EXPECT_TRUE(storage_->SubmitWithin(Send(20, 2, "Bob"), kT0, "203.0.113.5", 0));
    EXPECT_FALSE(storage_->SubmitWithin(Send(30, 2, "Bob"), kT0, "203.0.113.5", kLimit));
}

TEST_P(Storage, ADatabaseOfTheFirstSchemaIsBroughtUpToDateWithItsPlaces) {
    if (GetParam() != "postgresql") GTEST_SKIP() << "SQLite's schema has one version yet";
    storage_.reset();
    // What the first server made: its table, and results in it.
    const std::string v1 =
        "DROP TABLE IF EXISTS results, schema_version, send_window, rank_tree, rank_range,"
        " board_version CASCADE;"
        "CREATE TABLE schema_version (version INTEGER NOT NULL);"
        "INSERT INTO schema_version VALUES (1);"
        "CREATE TABLE results (id BIGSERIAL PRIMARY KEY,"
        " skill INTEGER NOT NULL CHECK (skill BETWEEN 1 AND 3), score BIGINT NOT NULL,"
        " name TEXT NOT NULL, line TEXT NOT NULL, received BIGINT NOT NULL);"
        "CREATE INDEX results_rank ON results (skill, score DESC, id);"
        "CREATE INDEX results_line ON results (line, received);"
        "INSERT INTO results (skill, score, name, line, received) VALUES"
        " (2, 9000, 'Bob', 'a', 1), (2, 4210, 'Ann', 'b', 1), (2, 4210, 'Cy', 'c', 1),"
        " (1, 50, 'Dee', 'd', 1);";
    const std::string drop =
        "DROP FUNCTION IF EXISTS bdz_send, bdz_send_v3, bdz_send_v4, bdz_count_send, "
        "bdz_rank_add, bdz_rank_above, bdz_rank_total, bdz_rank_before, bdz_rank_count";
    ASSERT_EQ(std::system(("psql -q -X -d '" + address_ + "' -c '" + drop + "' >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("psql -q -X -d '" + address_ + "' -c \"" + v1 + "\" >/dev/null").c_str()), 0);
    Open();
    const Placement p = storage_->Submit(Send(4210, 2, "Eve"), kT0);
    EXPECT_EQ(p.place, 4);  // after Bob, and Ann and Cy who came first
    EXPECT_EQ(p.total, 4);
    EXPECT_EQ(storage_->Submit(Send(9990, 2, "Fay"), kT0).place, 1);
    EXPECT_EQ(storage_->Submit(Send(10, 1, "Gus"), kT0).place, 2);
    // A server of an earlier version still running on the database sends through its own
    // function, counted with the others: "place|total" of each.
    auto old_send = [&](const std::string& function, const std::string& name) {
        std::string out = RunScript("psql -X -At -d '" + address_ + "' -c \"SELECT place, total FROM " +
                                    function + "('', 0, 2, 4210, '" + name + "', 'line of " +
                                    name + "', 1, 0) WHERE outcome <> 'best'\"");
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    };
    EXPECT_EQ(old_send("bdz_send_v3", "Hal"), "6|6");  // after Fay, Bob, Ann, Cy and Eve
    EXPECT_EQ(old_send("bdz_send", "Ida"), "7|7");
    const Placement last = storage_->Submit(Send(4210, 2, "Jo"), kT0);
    EXPECT_EQ(last.place, 8);
    EXPECT_EQ(last.total, 8);
    EXPECT_EQ(storage_->Submit(Send(4220, 2, "Kim"), kT0).place, 3);
}

TEST(StorageAddress, UnknownOrEmptyAddressesAreRefused) {
    EXPECT_THROW(OpenStorage("mysql://x"), StorageError);
    EXPECT_THROW(OpenStorage("sqlite:"), StorageError);
    EXPECT_THROW(OpenStorage("sqlite:/proc/no/such/folder/scores.db"), StorageError);
}

TEST(StorageAddress, PostgresPasswordIsNotShown) {
    // The connection fails (nothing listens there), and the message holds no password.
    for (const std::string address :
         {"postgresql://ann:s3cret@127.0.0.1:1/none?connect_timeout=2",
          "postgres://127.0.0.1:1/none?user=ann&password=s3cret&connect_timeout=2"}) {
        try {
            OpenStorage(address);
            FAIL() << "connected to nothing";
        } catch (const StorageError& e) {
            EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("***"), std::string::npos) << e.what();
        }
    }
}

TEST(SqliteSchema, ANewerSchemaIsRefusedAndAnOldFileIsWalMode) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("bdz-scores-schema-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const std::string file = (folder / "scores.db").string();
    OpenStorage("sqlite:" + file).reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    try {
        OpenStorage("sqlite:" + file);
        FAIL() << "opened a newer schema";
    } catch (const StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(folder);
}

VerifiedGame Game(int skill, int packing, std::int64_t score, const std::string& digest) {
    VerifiedGame g;
    g.ok = true;
    g.skill = skill;
    g.packing = packing;
    g.score = score;
    g.seed = 77;
    g.ticks = 1000;
    g.digest = digest;
    return g;
}

TEST_P(Storage, VerifiedResultsAreStoredOncePlacedPerSkillPackingAndDayAndKeepTheirReplay) {
    auto verified = OpenVerifiedStorage(address_, 2);
    // Replay bytes of every value, a zero among them.
    std::string replay;
    for (int b = 0; b < 512; ++b) replay += char(b & 0xFF);
    const VerifiedPlacement ann = verified->Store(Game(2, 0, 500, "a1"), "Ann", "", replay, kT0);
    EXPECT_EQ(ann.place, 1);
    EXPECT_FALSE(ann.repeated);
    const VerifiedPlacement bob = verified->Store(Game(2, 1, 900, "b1"), "Bob", "2026-12-17", "b", kT0 + 1);
    EXPECT_EQ(bob.place, 1);
    EXPECT_EQ(bob.total, 2);
    EXPECT_EQ(bob.packing_place, 1);
    EXPECT_EQ(bob.packing_total, 1);
    EXPECT_EQ(bob.daily_place, 1);
    EXPECT_EQ(bob.daily_total, 1);
    const VerifiedPlacement cid = verified->Store(Game(2, 0, 500, "c1"), "Cid", "2026-12-17", "c", kT0 + 2);
    EXPECT_EQ(cid.place, 3);  // equal to Ann's, received after it
    EXPECT_EQ(cid.packing_place, 2);
    EXPECT_EQ(cid.daily_total, 1);  // another packing's daily board
    verified->Store(Game(3, 0, 99999, "d1"), "Dee", "", "d", kT0 + 3);

    // The same replay again: the stored result, whatever name comes with it.
    const VerifiedPlacement again = verified->Store(Game(2, 0, 500, "a1"), "Eve", "", replay, kT0 + 4);
    EXPECT_TRUE(again.repeated);
    EXPECT_EQ(again.row, ann.row);

    // Read back through another opening, as another server would.
    verified.reset();
    verified = OpenVerifiedStorage(address_, 1);
    const auto expert = verified->Top(2, -1, 10);
    ASSERT_EQ(expert.size(), 3u);
    EXPECT_EQ(expert[0].name, "Bob");
    EXPECT_EQ(expert[1].name, "Ann");
    EXPECT_EQ(expert[2].name, "Cid");
    EXPECT_EQ(verified->Top(2, 0, 10).size(), 2u);
    EXPECT_EQ(verified->Top(3, -1, 10).size(), 1u);
    EXPECT_EQ(verified->Daily("2026-12-17", 1, 2, 10).size(), 1u);
    EXPECT_EQ(verified->DailyDates(5), std::vector<std::string>{"2026-12-17"});
    EXPECT_EQ(verified->Replay(ann.row.id), replay);
    EXPECT_FALSE(verified->Replay(ann.row.id + 1000));
    const auto found = verified->Find(cid.row.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->place, 3);
    EXPECT_EQ(found->row.daily, "2026-12-17");
    // The classic results do not see them.
    EXPECT_EQ(storage_->Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, Storage, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace scores
