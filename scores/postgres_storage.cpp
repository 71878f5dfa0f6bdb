// Results in PostgreSQL, through libpqxx: a small pool of connections, the statements prepared
// on each, every send one call of a function of the database (one round trip, its own
// transaction; PostgreSQL groups the commits of sends that come together). The rate limit is
// kept in the database too, so that every server on it shares it.
#include <pqxx/pqxx>

#include <optional>
#include <regex>

#include "scores/pages.h"
#include "scores/postgres_pool.h"
#include "scores/storage.h"

namespace scores {

namespace {

constexpr int kSchemaVersion = 4;
static_assert(kLeaderboardRows == 100, "bdz_send's version of the leaderboards counts 100");
static_assert(kResultPageRows == 10, "bdz_send lists the best 10 of the skill");
// Version 1: the same table as the SQLite back end's, in PostgreSQL's types.
// Version 2: a send in one call (the rate limit's window, the duplicate rule, the row, its
// place), the windows of the rate limit (sends per client and second, the seconds of the
// database's own clock, which every server shares), and the ranking as a tree of counts (a
// Fenwick tree over the scores, its nodes split in shards so that sends at once seldom wait for
// each other): a place costs some thirty rows read, whatever the number of results, instead of
// counting them.
constexpr const char* kSchemaSteps[] = {
    "CREATE TABLE results ("
    " id BIGSERIAL PRIMARY KEY,"
    " skill INTEGER NOT NULL CHECK (skill BETWEEN 1 AND 3),"
    " score BIGINT NOT NULL,"
    " name TEXT NOT NULL,"
    " line TEXT NOT NULL,"
    " received BIGINT NOT NULL);"
    "CREATE INDEX results_rank ON results (skill, score DESC, id);"
    "CREATE INDEX results_line ON results (line, received);",

    "CREATE TABLE send_window ("
    " client TEXT NOT NULL,"
    " second BIGINT NOT NULL,"
    " sends INTEGER NOT NULL,"
    " PRIMARY KEY (client, second));"
    "CREATE INDEX send_window_second ON send_window (second);"
    // Counts a send in the client's window unless it holds p_limit sends of the last 60 s
    // already (counted by whole seconds: a refusal may come a second early, never a send too
    // many). Two servers counting one client at once take turns.
    "CREATE FUNCTION bdz_count_send(p_client TEXT, p_limit INTEGER) RETURNS BOOLEAN"
    " LANGUAGE plpgsql AS $$"
    " DECLARE"
    "  now_second BIGINT := floor(extract(epoch FROM clock_timestamp()));"
    "  used BIGINT;"
    " BEGIN"
    "  IF p_limit <= 0 THEN RETURN TRUE; END IF;"
    "  PERFORM pg_advisory_xact_lock(hashtext('bdz_send_window'), hashtext(p_client));"
    "  SELECT COALESCE(SUM(sends), 0) INTO used FROM send_window"
    "   WHERE client = p_client AND second >= now_second - 60;"
    "  IF used >= p_limit THEN RETURN FALSE; END IF;"
    "  INSERT INTO send_window AS w VALUES (p_client, now_second, 1)"
    "   ON CONFLICT (client, second) DO UPDATE SET sends = w.sends + 1;"
    // Seconds out of every window go, now and then, by one server at a time: the table
    // holds about a minute of sends.
    "  IF random() < 0.02 AND pg_try_advisory_xact_lock(hashtext('bdz_send_window_tidy')) THEN"
    "   DELETE FROM send_window WHERE second < now_second - 61;"
    "  END IF;"
    "  RETURN TRUE;"
    " END $$;"
    // One send: counted in the window (p_limit 0: not counted), then stored unless the same
    // line came since p_since, then placed. outcome 'limited' stores nothing.
    // The leaderboards' version: the sum of every row, in shards like the tree's nodes.
    "CREATE TABLE board_version ("
    " skill INTEGER NOT NULL,"
    " shard INTEGER NOT NULL,"
    " v BIGINT NOT NULL,"
    " PRIMARY KEY (skill, shard));"
    // Node i of a skill counts the results whose key (10^9 - score: the best first) lies in
    // (i - lowest bit of i, i]; node 2^30 counts them all.
    "CREATE TABLE rank_tree ("
    " skill INTEGER NOT NULL,"
    " node BIGINT NOT NULL,"
    " shard INTEGER NOT NULL,"
    " n BIGINT NOT NULL,"
    " PRIMARY KEY (skill, node, shard));"
    "CREATE FUNCTION bdz_rank_add(p_skill INTEGER, p_score BIGINT) RETURNS VOID"
    " LANGUAGE plpgsql AS $$"
    " DECLARE"
    "  i BIGINT := 1000000000 - p_score;"
    "  s INTEGER := pg_backend_pid() % 16;"
    " BEGIN"
    "  IF p_score < 0 OR p_score > 999999999 THEN"
    "   RAISE EXCEPTION 'score % is outside the ranking', p_score;"
    "  END IF;"
    // Nodes in rising order in every transaction: two sends never wait for each other in turn.
    "  WHILE i <= 1073741824 LOOP"
    "   INSERT INTO rank_tree AS t VALUES (p_skill, i, s, 1)"
    "    ON CONFLICT (skill, node, shard) DO UPDATE SET n = t.n + 1;"
    "   i := i + (i & -i);"
    "  END LOOP;"
    " END $$;"
    // Results of the skill with a higher score than p_score.
    "CREATE FUNCTION bdz_rank_above(p_skill INTEGER, p_score BIGINT) RETURNS BIGINT"
    " LANGUAGE plpgsql STABLE AS $$"
    " DECLARE"
    "  i BIGINT := 999999999 - p_score;"
    "  nodes BIGINT[] := '{}';"
    " BEGIN"
    "  WHILE i > 0 LOOP nodes := nodes || i; i := i - (i & -i); END LOOP;"
    "  RETURN (SELECT COALESCE(SUM(n), 0) FROM rank_tree"
    "   WHERE skill = p_skill AND node = ANY(nodes));"
    " END $$;"
    "CREATE FUNCTION bdz_rank_total(p_skill INTEGER) RETURNS BIGINT"
    " LANGUAGE sql STABLE AS $$"
    "  SELECT COALESCE(SUM(n), 0)::BIGINT FROM rank_tree WHERE skill = p_skill AND node = 1073741824"
    " $$;"
    // The results stored before this version, counted in.
    "INSERT INTO rank_tree (skill, node, shard, n)"
    " WITH RECURSIVE walk(skill, node) AS ("
    "  SELECT skill, 1000000000 - score FROM results"
    "  UNION ALL SELECT skill, node + (node & -node) FROM walk"
    "   WHERE node + (node & -node) <= 1073741824)"
    " SELECT skill, node, 0, COUNT(*) FROM walk GROUP BY skill, node;"
    "CREATE FUNCTION bdz_send(p_client TEXT, p_limit INTEGER, p_skill INTEGER, p_score BIGINT,"
    "  p_name TEXT, p_line TEXT, p_now BIGINT, p_since BIGINT,"
    "  OUT outcome TEXT, OUT r_id BIGINT, OUT r_skill INTEGER, OUT r_score BIGINT,"
    "  OUT r_name TEXT, OUT r_received BIGINT, OUT place BIGINT, OUT total BIGINT)"
    " LANGUAGE plpgsql AS $$"
    " BEGIN"
    "  IF NOT bdz_count_send(p_client, p_limit) THEN outcome := 'limited'; RETURN; END IF;"
    // Two sends of one line at once: the second waits and then finds the first.
    "  PERFORM pg_advisory_xact_lock(hashtext(p_line));"
    "  SELECT id, skill, score, name, received INTO r_id, r_skill, r_score, r_name, r_received"
    "   FROM results WHERE line = p_line AND received > p_since ORDER BY id DESC LIMIT 1;"
    "  IF FOUND THEN"
    "   outcome := 'repeated';"
    "  ELSE"
    "   INSERT INTO results (skill, score, name, line, received)"
    "    VALUES (p_skill, p_score, p_name, p_line, p_now) RETURNING id INTO r_id;"
    "   PERFORM bdz_rank_add(p_skill, p_score);"
    "   outcome := 'stored'; r_skill := p_skill; r_score := p_score; r_name := p_name;"
    "   r_received := p_now;"
    "  END IF;"
    // Higher scores, then the equal ones that came first (few: an index range).
    "  place := bdz_rank_above(r_skill, r_score) + 1 + (SELECT COUNT(*) FROM results"
    "   WHERE skill = r_skill AND score = r_score AND id < r_id);"
    "  total := bdz_rank_total(r_skill);"
    // A new result among the best 100 of its skill changes the leaderboards (one placed lower
    // now never climbs: results are only added).
    "  IF outcome = 'stored' AND place <= 100 THEN"
    "   INSERT INTO board_version AS b VALUES (r_skill, pg_backend_pid() % 16, 1)"
    "    ON CONFLICT (skill, shard) DO UPDATE SET v = b.v + 1;"
    "  END IF;"
    " END $$;",

    // Version 3, for speed (the same tables; the functions above stay for an older server on
    // the same database until it stops): the work of a send in as few statements as it takes,
    // each function call and statement in PL/pgSQL costing more than the rows it touches. The
    // tree's nodes counted in one statement; its sum above the score and its total read in one;
    // and the answer carries the skill's best results for the result page, read in the send's
    // own transaction: a send is one round trip all told.
    "CREATE FUNCTION bdz_send_v3(p_client TEXT, p_limit INTEGER, p_skill INTEGER, p_score BIGINT,"
    "  p_name TEXT, p_line TEXT, p_now BIGINT, p_since BIGINT)"
    // The first row: the send (outcome 'limited', 'repeated' or 'stored', with its place); then,
    // unless limited, the best 10 of its skill, outcome 'best'.
    " RETURNS TABLE (outcome TEXT, r_id BIGINT, r_skill INTEGER, r_score BIGINT, r_name TEXT,"
    "  r_received BIGINT, place BIGINT, total BIGINT)"
    " LANGUAGE plpgsql AS $$"
    " DECLARE"
    "  i BIGINT;"
    "  nodes BIGINT[] := '{}';"
    "  above BIGINT;"
    "  my_shard INTEGER := pg_backend_pid() % 64;"
    "  k INTEGER := 0;"
    " BEGIN"
    "  IF p_limit > 0 AND NOT bdz_count_send(p_client, p_limit) THEN"
    "   outcome := 'limited'; RETURN NEXT; RETURN;"
    "  END IF;"
    // Two sends of one line at once: the second waits and then finds the first. Ordered by the
    // line's index: ordered by id, the plan cached while the table was small walked the whole
    // table backwards by id on every send once it had grown.
    "  PERFORM pg_advisory_xact_lock(hashtext(p_line));"
    "  SELECT id, skill, score, name, received INTO r_id, r_skill, r_score, r_name, r_received"
    "   FROM results WHERE line = p_line AND received > p_since"
    "   ORDER BY received DESC, id DESC LIMIT 1;"
    "  IF FOUND THEN"
    "   outcome := 'repeated';"
    "  ELSE"
    "   IF p_score < 0 OR p_score > 999999999 THEN"
    "    RAISE EXCEPTION 'score % is outside the ranking', p_score;"
    "   END IF;"
    "   INSERT INTO results (skill, score, name, line, received)"
    "    VALUES (p_skill, p_score, p_name, p_line, p_now) RETURNING id INTO r_id;"
    // A shard of the counts that no other send holds, while there is one: a send that has to
    // wait for another's row waits for its commit, a whole sync of the disk. Past 64 sends at
    // once some share, and take turns on the rows.
    "   WHILE k < 64 AND NOT pg_try_advisory_xact_lock(hashtext('bdz_rank_shard'),"
    "    (my_shard + k) % 64)"
    "   LOOP k := k + 1; END LOOP;"
    "   my_shard := (my_shard + k) % 64;"
    "   i := 1000000000 - p_score;"
    "   WHILE i <= 1073741824 LOOP nodes := nodes || i; i := i + (i & -i); END LOOP;"
    // Nodes in rising order in every transaction (unnest keeps the array's order): two sends
    // in one shard never wait for each other in turn.
    "   INSERT INTO rank_tree AS t"
    "    SELECT p_skill, node, my_shard, 1 FROM unnest(nodes) AS node"
    "    ON CONFLICT (skill, node, shard) DO UPDATE SET n = t.n + 1;"
    "   outcome := 'stored'; r_skill := p_skill; r_score := p_score; r_name := p_name;"
    "   r_received := p_now;"
    "  END IF;"
    // The nodes whose sum counts the higher scores, and the root (every result of the skill).
    "  nodes := '{1073741824}';"
    "  i := 999999999 - r_score;"
    "  WHILE i > 0 LOOP nodes := nodes || i; i := i - (i & -i); END LOOP;"
    "  SELECT COALESCE(SUM(n) FILTER (WHERE node < 1073741824), 0),"
    "   COALESCE(SUM(n) FILTER (WHERE node = 1073741824), 0) INTO above, total"
    "   FROM rank_tree WHERE skill = r_skill AND node = ANY(nodes);"
    // Higher scores, then the equal ones that came first (few: an index range).
    "  place := above + 1 + (SELECT COUNT(*) FROM results"
    "   WHERE skill = r_skill AND score = r_score AND id < r_id);"
    // A new result among the best 100 of its skill changes the leaderboards (one placed lower
    // now never climbs: results are only added).
    "  IF outcome = 'stored' AND place <= 100 THEN"
    "   INSERT INTO board_version AS b VALUES (r_skill, my_shard, 1)"
    "    ON CONFLICT (skill, shard) DO UPDATE SET v = b.v + 1;"
    "  END IF;"
    "  RETURN NEXT;"
    "  RETURN QUERY SELECT 'best', b.id, b.skill, b.score, b.name, b.received, NULL::BIGINT,"
    "   NULL::BIGINT FROM results AS b WHERE b.skill = r_skill"
    "   ORDER BY b.score DESC, b.id ASC LIMIT 10;"
    " END $$;",

    // Version 4, for less work per send: the tree's sixteen-odd rows written per send, each a
    // record in the log that every commit waits to be on disk, become five. The counts are kept
    // per range of scores 64 times narrower at each step down: a send adds one to the range of
    // 2^30 (every score: the total) and to its ranges of 2^24, 2^18, 2^12 and 2^6; the higher
    // scores are the wider ranges above its own within the next wider one (at most 63 of
    // each), and those of its last 64 scores are counted in the results themselves. The older
    // servers' functions count in the same ranges.
    // No send of an older server may slip between the counting of the stored results and the
    // new functions: it waits for this; one caught half-way fails on the tree's table, gone,
    // and its result goes with it: never counted twice or not at all.
    "LOCK TABLE results IN EXCLUSIVE MODE;"
    "DROP TABLE rank_tree;"
    // Half-full pages: the update of a count finds room beside it and touches no index.
    "CREATE TABLE rank_range ("
    " skill INTEGER NOT NULL,"
    " width INTEGER NOT NULL,"   // the range holds the scores s with s >> width = low
    " low BIGINT NOT NULL,"
    " shard INTEGER NOT NULL,"
    " n BIGINT NOT NULL,"
    " PRIMARY KEY (skill, width, low, shard)) WITH (fillfactor = 50);"
    "ALTER TABLE board_version SET (fillfactor = 50);"
    "INSERT INTO rank_range (skill, width, low, shard, n)"
    " SELECT skill, width, score >> width, 0, COUNT(*)"
    " FROM results, (VALUES (30), (24), (18), (12), (6)) AS w(width) GROUP BY 1, 2, 3;"
    // Results of the skill placed before (p_score, p_id): higher scores, then the equal ones
    // that came first.
    // In PL/pgSQL for its plans, kept by each connection (a function in SQL is planned again
    // at every call).
    "CREATE FUNCTION bdz_rank_before(p_skill INTEGER, p_score BIGINT, p_id BIGINT)"
    " RETURNS BIGINT LANGUAGE plpgsql STABLE AS $$"
    " BEGIN"
    "  RETURN"
    "   (SELECT COALESCE(SUM(n), 0) FROM rank_range WHERE skill = p_skill AND width = 24"
    "     AND low > p_score >> 24 AND low < ((p_score >> 30) + 1) << 6)"
    "   + (SELECT COALESCE(SUM(n), 0) FROM rank_range WHERE skill = p_skill AND width = 18"
    "     AND low > p_score >> 18 AND low < ((p_score >> 24) + 1) << 6)"
    "   + (SELECT COALESCE(SUM(n), 0) FROM rank_range WHERE skill = p_skill AND width = 12"
    "     AND low > p_score >> 12 AND low < ((p_score >> 18) + 1) << 6)"
    "   + (SELECT COALESCE(SUM(n), 0) FROM rank_range WHERE skill = p_skill AND width = 6"
    "     AND low > p_score >> 6 AND low < ((p_score >> 12) + 1) << 6)"
    "   + (SELECT COUNT(*) FROM results WHERE skill = p_skill AND score >= p_score"
    "     AND score < ((p_score >> 6) + 1) << 6 AND (score > p_score OR id < p_id));"
    " END $$;"
    // A shard of the counts that no other send holds, while there is one (shards 1 to 64): a
    // send that has to wait for another's row waits for its commit, a whole sync of the disk.
    // Past 64 sends at once the others share shard 65, and take turns on its rows (always in
    // the same order: never in a circle).
    // Every shard multiplies the rows a place sums: a shard's counts move into shard 0 once
    // they hold 32 results of a skill, by the send holding the shard (no other send writes its
    // rows) and one send at a time (none waits for another's rows of shard 0).
    "CREATE INDEX rank_range_unmoved ON rank_range (shard) WHERE shard > 0;"
    "CREATE FUNCTION bdz_rank_count(p_skill INTEGER, p_score BIGINT) RETURNS INTEGER"
    " LANGUAGE plpgsql AS $$"
    " DECLARE"
    "  my_shard INTEGER := pg_backend_pid() % 64;"
    "  k INTEGER := 0;"
    "  held BIGINT;"
    " BEGIN"
    "  IF p_score < 0 OR p_score > 999999999 THEN"
    "   RAISE EXCEPTION 'score % is outside the ranking', p_score;"
    "  END IF;"
    "  WHILE k < 64 AND NOT pg_try_advisory_xact_lock(hashtext('bdz_rank_shard'),"
    "   (my_shard + k) % 64)"
    "  LOOP k := k + 1; END LOOP;"
    "  my_shard := CASE WHEN k < 64 THEN 1 + (my_shard + k) % 64 ELSE 65 END;"
    "  WITH counted AS ("
    "   INSERT INTO rank_range AS t VALUES (p_skill, 30, p_score >> 30, my_shard, 1),"
    "    (p_skill, 24, p_score >> 24, my_shard, 1), (p_skill, 18, p_score >> 18, my_shard, 1),"
    "    (p_skill, 12, p_score >> 12, my_shard, 1), (p_skill, 6, p_score >> 6, my_shard, 1)"
    "    ON CONFLICT (skill, width, low, shard) DO UPDATE SET n = t.n + 1"
    "    RETURNING t.width, t.n)"
    "  SELECT n INTO held FROM counted WHERE width = 30;"
    "  IF my_shard <= 64 AND held % 32 = 0"
    "   AND pg_try_advisory_xact_lock(hashtext('bdz_rank_move')) THEN"
    "   WITH moved AS (DELETE FROM rank_range WHERE shard = my_shard"
    "    RETURNING skill, width, low, n)"
    "   INSERT INTO rank_range AS t SELECT skill, width, low, 0, n FROM moved"
    "    ON CONFLICT (skill, width, low, shard) DO UPDATE SET n = t.n + EXCLUDED.n;"
    "  END IF;"
    "  RETURN my_shard;"
    " END $$;"
    // An older server's functions, on the new counts.
    "CREATE OR REPLACE FUNCTION bdz_rank_add(p_skill INTEGER, p_score BIGINT) RETURNS VOID"
    " LANGUAGE sql AS $$ SELECT bdz_rank_count(p_skill, p_score); $$;"
    "CREATE OR REPLACE FUNCTION bdz_rank_above(p_skill INTEGER, p_score BIGINT) RETURNS BIGINT"
    " LANGUAGE sql STABLE AS $$ SELECT bdz_rank_before(p_skill, p_score, 0) $$;"
    "CREATE OR REPLACE FUNCTION bdz_rank_total(p_skill INTEGER) RETURNS BIGINT"
    " LANGUAGE sql STABLE AS $$"
    "  SELECT COALESCE(SUM(n), 0)::BIGINT FROM rank_range WHERE skill = p_skill AND width = 30"
    " $$;"
    "CREATE FUNCTION bdz_send_v4(p_client TEXT, p_limit INTEGER, p_skill INTEGER, p_score BIGINT,"
    "  p_name TEXT, p_line TEXT, p_now BIGINT, p_since BIGINT)"
    // The first row: the send (outcome 'limited', 'repeated' or 'stored', with its place); then,
    // unless limited, the best 10 of its skill, outcome 'best'.
    " RETURNS TABLE (outcome TEXT, r_id BIGINT, r_skill INTEGER, r_score BIGINT, r_name TEXT,"
    "  r_received BIGINT, place BIGINT, total BIGINT)"
    " LANGUAGE plpgsql AS $$"
    " DECLARE"
    "  my_shard INTEGER;"
    " BEGIN"
    "  IF p_limit > 0 AND NOT bdz_count_send(p_client, p_limit) THEN"
    "   outcome := 'limited'; RETURN NEXT; RETURN;"
    "  END IF;"
    // Two sends of one line at once: the second waits and then finds the first.
    "  PERFORM pg_advisory_xact_lock(hashtext(p_line));"
    "  SELECT id, skill, score, name, received INTO r_id, r_skill, r_score, r_name, r_received"
    "   FROM results WHERE line = p_line AND received > p_since"
    "   ORDER BY received DESC, id DESC LIMIT 1;"
    "  IF FOUND THEN"
    "   outcome := 'repeated';"
    "  ELSE"
    "   IF p_score < 0 OR p_score > 999999999 THEN"
    "    RAISE EXCEPTION 'score % is outside the ranking', p_score;"
    "   END IF;"
    "   INSERT INTO results (skill, score, name, line, received)"
    "    VALUES (p_skill, p_score, p_name, p_line, p_now) RETURNING id INTO r_id;"
    "   my_shard := bdz_rank_count(p_skill, p_score);"
    "   outcome := 'stored'; r_skill := p_skill; r_score := p_score; r_name := p_name;"
    "   r_received := p_now;"
    "  END IF;"
    "  SELECT bdz_rank_before(r_skill, r_score, r_id) + 1, (SELECT COALESCE(SUM(n), 0)"
    "   FROM rank_range WHERE skill = r_skill AND width = 30) INTO place, total;"
    // A new result among the best 100 of its skill changes the leaderboards (one placed lower
    // now never climbs: results are only added).
    "  IF outcome = 'stored' AND place <= 100 THEN"
    "   INSERT INTO board_version AS b VALUES (r_skill, my_shard, 1)"
    "    ON CONFLICT (skill, shard) DO UPDATE SET v = b.v + 1;"
    "  END IF;"
    "  RETURN NEXT;"
    // Planned at every send: a plan kept from while the table was small sorted every result of
    // the skill, on every send, until the next ANALYZE; planned afresh, it reads the first 10
    // of the ranking's index.
    "  RETURN QUERY EXECUTE 'SELECT ''best'', b.id, b.skill, b.score, b.name, b.received,"
    "   NULL::BIGINT, NULL::BIGINT FROM results AS b WHERE b.skill = $1"
    "   ORDER BY b.score DESC, b.id ASC LIMIT 10' USING r_skill;"
    " END $$;"
    "CREATE OR REPLACE FUNCTION bdz_send_v3(p_client TEXT, p_limit INTEGER, p_skill INTEGER,"
    "  p_score BIGINT, p_name TEXT, p_line TEXT, p_now BIGINT, p_since BIGINT)"
    " RETURNS TABLE (outcome TEXT, r_id BIGINT, r_skill INTEGER, r_score BIGINT, r_name TEXT,"
    "  r_received BIGINT, place BIGINT, total BIGINT)"
    " LANGUAGE sql AS $$ SELECT * FROM bdz_send_v4($1, $2, $3, $4, $5, $6, $7, $8) $$;",
};
static_assert(std::size(kSchemaSteps) == kSchemaVersion);

// Any lock number will do as long as only this program takes it: it keeps two servers that
// start at once from migrating the same database together.
constexpr std::int64_t kMigrationLock = 0x62647a5f73636f72;  // "bdz_scor"

std::string WithoutPassword(const std::string& address) {
    static const std::regex in_user(R"(^(postgres(ql)?://[^:/@]*):[^@/]*@)");
    static const std::regex in_query(R"(([?&]password=)[^&]*)");
    return std::regex_replace(std::regex_replace(address, in_user, "$1:***@"), in_query, "$1***");
}

// id, skill, score, name, received from column `first` on.
StoredResult Row(const pqxx::row& r, pqxx::row::size_type first = 0) {
    return {r[first].as<std::int64_t>(), r[first + 1].as<int>(), r[first + 2].as<std::int64_t>(),
            r[first + 3].as<std::string>(), r[first + 4].as<std::int64_t>()};
}

class PostgresStorage final : public ScoreStorage {
    template <typename F>
    auto With(F&& work) {
        return pool_.With(std::forward<F>(work));
    }

public:
    PostgresStorage(const std::string& address, int connections)
        : description_(WithoutPassword(address)) {
        try {
            auto first = std::make_unique<pqxx::connection>(address);
            Migrate(*first);
            Prepare(*first);
            pool_.Add(std::move(first));
            for (int i = 1; i < connections; ++i) {
                auto c = std::make_unique<pqxx::connection>(address);
                Prepare(*c);
                pool_.Add(std::move(c));
            }
        } catch (const pqxx::failure& e) {
            throw StorageError("PostgreSQL " + description_ + ": " + e.what());
        }
    }

    Placement Submit(const Submission& s, std::int64_t now) override {
        return *SubmitWithin(s, now, "", 0);
    }

    bool SharesRateLimit() const override { return true; }

    std::optional<Placement> SubmitWithin(const Submission& s, std::int64_t now,
                                          const std::string& client, int per_minute) override {
        return With([&](pqxx::connection& c) -> std::optional<Placement> {
            // One statement, its own transaction: one round trip.
            pqxx::nontransaction w(c);
            const pqxx::result r = w.exec_prepared("send", client, per_minute, s.skill, s.score,
                                                   s.name, s.line, now,
                                                   now - kDuplicateWindowSeconds);
            const std::string outcome = r[0][0].as<std::string>();
            if (outcome == "limited") return std::nullopt;
            Placement p;
            p.result = Row(r[0], 1);
            p.repeated = outcome == "repeated";
            p.place = r[0][6].as<std::int64_t>();
            p.total = r[0][7].as<std::int64_t>();
            p.best.emplace();
            for (pqxx::result::size_type i = 1; i < r.size(); ++i) p.best->push_back(Row(r[i], 1));
            return p;
        });
    }

    bool CountSend(const std::string& client, int per_minute) override {
        return With([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            return w.exec_prepared("count_send", client, per_minute)[0][0].as<bool>();
        });
    }

    std::vector<StoredResult> Top(int skill, int limit) override {
        return With([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);  // one statement: no BEGIN and COMMIT round trips
            std::vector<StoredResult> rows;
            for (const auto& r : w.exec_prepared("top", skill, limit)) rows.push_back(Row(r));
            return rows;
        });
    }

    std::array<std::vector<StoredResult>, 3> TopOfEachSkill(
        int limit, std::optional<std::int64_t>* version) override {
        return With([&](pqxx::connection& c) {
            // One statement: the version and the rows of one moment.
            pqxx::nontransaction w(c);
            std::array<std::vector<StoredResult>, 3> boards;
            const pqxx::result rows = w.exec_prepared("top_each", limit);
            if (version) *version = rows.empty() ? 0 : rows[0][0].as<std::int64_t>();
            for (const auto& r : rows) {
                if (r[1].is_null()) continue;  // no results at all
                const StoredResult row{r[1].as<std::int64_t>(), r[2].as<int>(),
                                       r[3].as<std::int64_t>(), r[4].as<std::string>(),
                                       r[5].as<std::int64_t>()};
                if (row.skill >= 1 && row.skill <= 3) boards[row.skill - 1].push_back(row);
            }
            return boards;
        });
    }

    std::optional<std::int64_t> BoardsVersion() override {
        return With([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            return w.exec_prepared("boards_version")[0][0].as<std::int64_t>();
        });
    }

    std::int64_t Count() override {
        return With([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            return w.exec_prepared("count")[0][0].as<std::int64_t>();
        });
    }

    std::string Describe() const override { return description_; }

private:
    static void Prepare(pqxx::connection& c) {
        c.prepare("send", "SELECT * FROM bdz_send_v4($1, $2, $3, $4, $5, $6, $7, $8)");
        c.prepare("count_send", "SELECT bdz_count_send($1, $2)");
        c.prepare("top",
                  "SELECT id, skill, score, name, received FROM results WHERE skill = $1 "
                  "ORDER BY score DESC, id ASC LIMIT $2");
        c.prepare("count", "SELECT COUNT(*) FROM results");
        c.prepare("boards_version", "SELECT COALESCE(SUM(v), 0)::BIGINT FROM board_version");
        c.prepare("top_each",
                  "SELECT version.v, b.* FROM "
                  "(SELECT COALESCE(SUM(v), 0)::BIGINT AS v FROM board_version) AS version "
                  "LEFT JOIN (SELECT * FROM (SELECT id, skill, score, name, received FROM results "
                  "WHERE skill = 1 ORDER BY score DESC, id ASC LIMIT $1) AS novice "
                  "UNION ALL SELECT * FROM (SELECT id, skill, score, name, received FROM results "
                  "WHERE skill = 2 ORDER BY score DESC, id ASC LIMIT $1) AS expert "
                  "UNION ALL SELECT * FROM (SELECT id, skill, score, name, received FROM results "
                  "WHERE skill = 3 ORDER BY score DESC, id ASC LIMIT $1) AS master) AS b ON TRUE "
                  "ORDER BY b.skill, b.score DESC, b.id");
    }

    static void Migrate(pqxx::connection& c) {
        pqxx::work w(c);
        w.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
        w.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        const pqxx::result r = w.exec("SELECT version FROM schema_version");
        std::int64_t version = 0;
        if (r.empty())
            w.exec("INSERT INTO schema_version (version) VALUES (0)");
        else
            version = r[0][0].as<std::int64_t>();
        if (version > kSchemaVersion)
            throw StorageError("the database was made by a newer server (schema " +
                               std::to_string(version) + ")");
        for (auto v = version; v < kSchemaVersion; ++v) w.exec(kSchemaSteps[v]);
        w.exec_params("UPDATE schema_version SET version = $1", kSchemaVersion);
        w.commit();
    }

    std::string description_;
    PostgresPool pool_;
};

}  // namespace

std::unique_ptr<ScoreStorage> OpenPostgresStorage(const std::string& address, int connections) {
    return std::make_unique<PostgresStorage>(address, connections < 1 ? 1 : connections);
}

}  // namespace scores
