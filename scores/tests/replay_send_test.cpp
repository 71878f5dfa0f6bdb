// Replays sent to the server: an honest game is played again and stored once; every forgery a
// sender can make (a higher score, a click no player could make, another rules version, a
// file cut short, more work than allowed) is refused with its reason and stores nothing.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "game/daily.h"
#include "game/headless_game.h"
#include "game/replay.h"
#include "scores/server.h"
#include "scores/verified_storage.h"

namespace scores {
namespace {

// A game played to its end by taking the largest group each time, recorded as the window
// records one. Master games end soon.
Replay Played(std::uint32_t seed, PackingKind kind = PackingKind::Squares, int skill = Master) {
    // The replay is filled as the window fills one: packing, skill and seed first, so that a
    // replayer can rebuild the same starting board; the clicks and the end are added as play goes
    // on.
    Replay replay;
    replay.packing = kind;
    replay.skill = skill;
    replay.seed = seed;
    HeadlessGame game(kind, skill, seed);
    game.rules.NewGame();
    // Play stops when the rules post an end or after 5,000,000 ticks, whichever comes first; in
    // both cases an end is written below with the score and outcome at that moment.
    while (!game.rules.endPosted && game.ticks < 5000000) {
        // A click is made and recorded only while the rules take input; otherwise the loop just
        // ticks.
        if (game.rules.inputEnabled) {
            // The largest group, as a careful player would.
            const auto groups = game.Groups();
            // The strict comparison keeps the earliest of equally large groups, so the same seed
            // always yields the same replay.
            std::size_t pick = 0;
            for (std::size_t k = 1; k < groups.size(); ++k)
                if (groups[k].size() > groups[pick].size()) pick = k;
            // Cells are row-major indices: cell 2 * kBoardWidth + 3 is column 3, row 2, which is
            // how ClickCell gets its x and y.
            const int cell = groups[pick].front();
            // The tick is recorded before the click and before the following Tick, so a replayer
            // reaches the same tick and then clicks.
            replay.clicks.push_back({game.ticks, cell});
            game.ClickCell(cell % kBoardWidth, cell / kBoardWidth);
        }
        game.Tick();
    }
    // A game that overflowed is recorded as lost, any other end as won.
    replay.end = ReplayEnd{game.ticks, game.rules.score,
                           game.rules.overflow ? ReplayOutcome::Lost : ReplayOutcome::Won};
    return replay;
}

// A cell with no ball when `replay`'s click `k` is taken.
std::int32_t EmptyCellAt(const Replay& replay, std::size_t k) {
    // A fresh game is driven through the first k clicks at their recorded ticks, then ticked up to
    // click k's tick, so the board is the one that click would see.
    HeadlessGame game(replay.packing, replay.skill, replay.seed);
    game.rules.NewGame();
    for (std::size_t i = 0; i < k; ++i) {
        while (game.ticks < replay.clicks[i].tick) game.Tick();
        game.ClickCell(replay.clicks[i].cell % kBoardWidth, replay.clicks[i].cell / kBoardWidth);
    }
    while (game.ticks < replay.clicks[k].tick) game.Tick();
    // Every cell that belongs to some group is marked; a cell shown as '.' and in no group is the
    // one returned.
    std::vector<bool> full(kBoardWidth * kBoardWidth, false);
    for (const auto& group : game.Groups())
        for (const int cell : group) full[cell] = true;
    const std::string board = game.BoardText();
    for (int cell = 0; cell < kBoardWidth * kBoardWidth; ++cell) {
        // BoardText is read as rows of kBoardWidth characters plus one separator each, hence the
        // stride of kBoardWidth + 1: the cell at row 2, column 3 is character 2 * (kBoardWidth +
        // 1) + 3.
        const char c = board[std::size_t(cell / kBoardWidth * (kBoardWidth + 1) + cell % kBoardWidth)];
        if (c == '.' && !full[cell]) return cell;
    }
    // -1 when every cell holds a ball; the forgery test asserts it found one.
    return -1;
}

class ReplaySend : public ::testing::Test {
protected:
    void Start(ServerOptions options = {}) {
        // The steady-clock count and the test's name make the folder distinct per run and per
        // test, so no test reads another's database.
        folder_ = std::filesystem::temp_directory_path() /
                  ("bdz-scores-replays-" +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        // Both stores open the same SQLite file, which lets a test check that a verified result
        // leaves the unverified board empty.
        const std::string address = "sqlite:" + (folder_ / "scores.db").string();
        storage_ = OpenStorage(address);
        verified_ = OpenVerifiedStorage(address);
        // Port 0 lets the system choose a free port, which Bind returns; the rate limit is set to
        // 0 for every test here, whatever options were passed.
        options.port = 0;
        options.rate_limit = 0;
        server_ = std::make_unique<ScoreServer>(*storage_, options, verified_.get());
        port_ = server_->Bind();
        ASSERT_GT(port_, 0);
        // Run blocks, so it gets its own thread; the client is made only after Bind, once the port
        // is known.
        thread_ = std::thread([this] { server_->Run(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        // A long read timeout, since the server replays the whole game before it answers.
        client_->set_read_timeout(60, 0);
    }
    // The server is stopped, joined and destroyed before the stores because it holds a reference
    // to *storage_ and the pointer from verified_.get().
    void TearDown() override {
        if (server_) server_->Stop();
        if (thread_.joinable()) thread_.join();
        server_.reset();
        verified_.reset();
        storage_.reset();
        std::filesystem::remove_all(folder_);
    }
    httplib::Result Post(const std::string& bytes, const std::string& name = "Ann") {
        return client_->Post("/api/replays?name=" + name, bytes, "application/octet-stream");
    }
    // Counts up to 100 verified results on one skill's board; the default 3 is used for the Master
    // games Played makes, and the processor-time test passes 2 for its Expert game.
    std::size_t Stored(int skill = 3) { return verified_->Top(skill, -1, 100).size(); }

    std::filesystem::path folder_;
    std::unique_ptr<ScoreStorage> storage_;
    std::unique_ptr<VerifiedStorage> verified_;
    std::unique_ptr<ScoreServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(ReplaySend, AnHonestGameIsStoredOnceWithItsPlacesAndItsReplay) {
    Start();
    const Replay honest = Played(11);
    const std::string bytes = WriteReplay(honest);
    // The name is percent-encoded: a space and the two UTF-8 bytes C3 A9, which the later JSON
    // shows decoded.
    auto res = Post(bytes, "Ann%20%C3%A9");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201) << res->body;
    EXPECT_NE(res->body.find("\"verified\":true"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find("\"score\":" + std::to_string(honest.end->score)), std::string::npos);
    EXPECT_NE(res->body.find("\"place\":1"), std::string::npos);
    EXPECT_NE(res->body.find("\"page\":\"/verified/1\""), std::string::npos);
    EXPECT_EQ(res->get_header_value("Location"), "/verified/1");

    // The same file again is the same game: answered with the stored result, not stored twice.
    res = Post(bytes, "Bob");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("\"repeated\":true"), std::string::npos);
    EXPECT_NE(res->body.find("\"name\":\"Ann \xC3\xA9\""), std::string::npos);
    EXPECT_EQ(Stored(), 1u);

    // Another game, lower: second on its board; the boards, pages and replay agree.
    const Replay other = Played(12);
    // Without this the expected place 2 of 2 would not follow.
    ASSERT_LT(other.end->score, honest.end->score);
    res = Post(WriteReplay(other), "Cid");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201);
    EXPECT_NE(res->body.find("\"place\":2,\"total\":2"), std::string::npos) << res->body;
    auto json = client_->Get("/api/verified?skill=master&packing=squares");
    ASSERT_TRUE(json);
    // Ann's entry appearing before Cid's in the JSON is what shows the higher score ranked first.
    EXPECT_LT(json->body.find("\"Ann \xC3\xA9\""), json->body.find("\"Cid\"")) << json->body;
    auto download = client_->Get("/replays/1.bdzr");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    // The download is the exact bytes that were posted, byte for byte.
    EXPECT_EQ(download->body, bytes);
    auto page = client_->Get("/verified/2");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Place 2 of 2"), std::string::npos);
    // Nothing of it on another packing's board or the unverified one.
    json = client_->Get("/api/verified?skill=master&packing=bubbles");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->body.find("\"name\""), std::string::npos);
    // Verified results go only to the verified store; the plain board's count stays 0.
    EXPECT_EQ(storage_->Count(), 0);
}

TEST_F(ReplaySend, EveryForgeryIsRefusedWithItsReasonAndNothingIsStored) {
    ServerOptions options;
    // The tick budget is set so that too_long's end tick of 2,000,001 is one over it.
    options.replay_budget.ticks = 2000000;
    Start(options);
    const Replay honest = Played(21);
    ASSERT_GT(honest.clicks.size(), 3u);

    // Each forgery is a copy of the honest replay with one thing changed, so each refusal can only
    // come from that change.
    Replay higher = honest;
    higher.end->score += 1000;
    Replay won = honest;
    // The outcome is flipped whichever it was.
    won.end->outcome = won.end->outcome == ReplayOutcome::Won ? ReplayOutcome::Lost
                                                              : ReplayOutcome::Won;
    Replay empty_cell = honest;
    empty_cell.clicks[2].cell = EmptyCellAt(honest, 2);
    ASSERT_GE(empty_cell.clicks[2].cell, 0);
    Replay too_soon = honest;
    // One tick after the previous click, while that click's effects are still running and the
    // rules take no input.
    too_soon.clicks[2].tick = too_soon.clicks[1].tick + 1;  // while the burst still runs
    Replay other_rules = honest;
    other_rules.rulesVersion = kRulesVersion + 1;
    Replay unfinished = honest;
    unfinished.end.reset();
    Replay too_long = honest;
    too_long.end->tick = 2000001;
    // The honest bytes serve both to make the cut-short file and for the final send that must
    // still be accepted.
    const std::string whole = WriteReplay(honest);

    const struct {
        const char* what;
        std::string bytes;
        int status;
        const char* reason;
    } cases[] = {
        {"a higher score", WriteReplay(higher), 422, "not as the replay says"},
        {"another outcome", WriteReplay(won), 422, "not as the replay says"},
        {"a click on an empty cell", WriteReplay(empty_cell), 422, "is on an empty cell"},
        {"a click before its tick", WriteReplay(too_soon), 422, "does not wait for one"},
        {"another rules version", WriteReplay(other_rules), 422, "rules version"},
        {"a file cut short", whole.substr(0, whole.size() / 2), 422, "cannot be read"},
        {"a game without its end", WriteReplay(unfinished), 422, "has no end"},
        {"more ticks than allowed", WriteReplay(too_long), 422, "longer than this server checks"},
        {"not a replay at all", std::string(300, 'x'), 422, "cannot be read"},
        {"nothing", std::string(), 422, "cannot be read"},
    };
    // Each case must be refused with 422, name its reason, and say that nothing was stored.
    for (const auto& c : cases) {
        const auto res = Post(c.bytes);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        EXPECT_NE(res->body.find(c.reason), std::string::npos) << c.what << ": " << res->body;
        EXPECT_NE(res->body.find("nothing was stored"), std::string::npos) << c.what;
    }
    EXPECT_EQ(Stored(), 0u);
    // The honest one still goes in.
    const auto res = Post(whole);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201);
    EXPECT_EQ(Stored(), 1u);
}

TEST_F(ReplaySend, ProcessorTimeBoundsACheckAndAFloodIsTurnedAwayEarly) {
    // A check that takes more processor time than allowed is stopped and refused.
    ServerOptions options;
    // A millionth of a second of processor time, so any replay that takes more than a moment to
    // check runs over.
    options.replay_budget.cpu_seconds = 1e-6;
    Start(options);
    Replay longer;
    // Seeds 30 to 39 are tried until one gives an Expert bubbles game longer than two check
    // strides; the loop stops at the first such game.
    for (std::uint32_t seed = 30; seed < 40 && longer.clicks.empty(); ++seed)
        if (Replay r = Played(seed, PackingKind::Bubbles, Expert); r.end->tick > 2 * kCheckStride)
            longer = r;
    ASSERT_FALSE(longer.clicks.empty());
    auto res = Post(WriteReplay(longer));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422) << res->body;
    EXPECT_NE(res->body.find("\"over_budget\":true"), std::string::npos) << res->body;
    EXPECT_EQ(Stored(2), 0u);
}

TEST_F(ReplaySend, WhatTheServerDoesNotTakeIsAnsweredPlainly) {
    ServerOptions options;
    // With no room in the check queue, a well-formed replay is turned away with 503 and a
    // Retry-After header.
    options.check_queue = 0;  // every check would have to wait
    Start(options);
    const std::string bytes = WriteReplay(Played(41));
    auto res = Post(bytes);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    EXPECT_FALSE(res->get_header_value("Retry-After").empty());

    // Each request in the table is sent as the array is built, in order, before the loop checks
    // the answers.
    const struct {
        const char* what;
        httplib::Result res;
        int status;
    } cases[] = {
        {"a name the game cannot type", client_->Post("/api/replays?name=%E2%82%AC", bytes,
                                                      "application/octet-stream"), 400},
        {"another content type", client_->Post("/api/replays", bytes, "text/plain"), 415},
        {"a body larger than any replay", client_->Post("/api/replays", std::string(300 * 1024, 'x'),
                                                        "application/octet-stream"), 413},
        {"GET", client_->Get("/api/replays"), 405},
        {"a replay that is not there", client_->Get("/replays/99.bdzr"), 404},
        {"a result that is not there", client_->Get("/verified/99"), 404},
        {"a packing that is not there", client_->Get("/verified?packing=circles"), 404},
        {"a daily date that cannot be", client_->Get("/daily?date=2026-1x-01"), 404},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.res) << c.what;
        EXPECT_EQ(c.res->status, c.status) << c.what << ": " << c.res->body;
    }
    // A 405 names POST as the only method this address takes.
    EXPECT_EQ(client_->Get("/api/replays")->get_header_value("Allow"), "POST");
    EXPECT_EQ(Stored(), 0u);
}

TEST_F(ReplaySend, TodaysBoardRanksOnItsDailyBoardAndOtherSeedsDoNot) {
    Start();
    // The server's clock at noon on 2026-12-17 (UTC).
    const std::int64_t noon = 1797508800;
    // The server's clock is pinned, so which boards count as recent does not depend on when the
    // test runs.
    server_->SetClock([noon] { return noon; });
    const struct {
        const char* what;
        const char* date;
        const char* daily;  // the board it counts on, "" for none
    } cases[] = {
        {"today's board", "2026-12-17", "2026-12-17"},
        {"yesterday's, finished after midnight", "2026-12-16", "2026-12-16"},
        {"tomorrow's, from a clock a little ahead", "2026-12-18", "2026-12-18"},
        {"a board of last week", "2026-12-10", ""},
    };
    for (const auto& c : cases) {
        // The seed is the daily one for that date on squares at Master, the packing and skill
        // Played uses by default.
        const std::uint32_t seed =
            DailySeed(*ParseDailyDate(c.date), PackingKind::Squares, Master);
        const auto res = Post(WriteReplay(Played(seed)));
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 201) << c.what << ": " << res->body;
        EXPECT_NE(res->body.find(std::string("\"daily\":\"") + c.daily + "\""), std::string::npos)
            << c.what << ": " << res->body;
        // An empty daily means the result counts on no daily board, so no daily place is checked.
        if (*c.daily) {
            EXPECT_NE(res->body.find("\"daily_place\":1"), std::string::npos) << c.what;
        }
    }
    EXPECT_EQ(verified_->Daily("2026-12-17", 0, 3, 10).size(), 1u);
    const auto page = client_->Get("/daily?date=2026-12-17");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("Daily boards: 2026-12-17 (today)"), std::string::npos);
    EXPECT_NE(page->body.find("Ann"), std::string::npos);

    // The same boards as JSON: the one result on its own board, the other eight empty.
    const auto json = client_->Get("/api/daily?date=2026-12-17");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->status, 200) << json->body;
    EXPECT_NE(json->body.find("{\"date\":\"2026-12-17\",\"today\":true,"), std::string::npos)
        << json->body;
    EXPECT_NE(json->body.find("{\"packing\":\"squares\",\"skill\":\"master\",\"results\":"
                              "[{\"place\":1,\"name\":\"Ann\""),
              std::string::npos)
        << json->body;
    // Counting "place": across the whole body finds the one result; counting "results": finds one
    // entry per board.
    std::size_t places = 0, boards = 0;
    for (std::size_t at = 0; (at = json->body.find("\"place\":", at)) != std::string::npos; ++at)
        ++places;
    for (std::size_t at = 0; (at = json->body.find("\"results\":", at)) != std::string::npos; ++at)
        ++boards;
    EXPECT_EQ(places, 1u) << json->body;
    EXPECT_EQ(boards, 9u) << json->body;
    // The dates are listed newest first: the day after the pinned one, the pinned day, the day
    // before.
    EXPECT_NE(json->body.find("\"dates\":[\"2026-12-18\",\"2026-12-17\",\"2026-12-16\"]"),
              std::string::npos)
        << json->body;
    // A date not written year-month-day gets 400 with a JSON error on the API.
    const auto refused = client_->Get("/api/daily?date=17.12.2026");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("\"error\""), std::string::npos);
}

}  // namespace
}  // namespace scores
