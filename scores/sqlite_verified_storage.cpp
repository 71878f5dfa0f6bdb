// Verified results in the SQLite file of the classic ones: a connection of its own, a schema
// version of its own. Places are counted on the ranking indexes: a verified result costs a
// replay's check first, so they come far slower than classic sends.
#include <filesystem>
#include <mutex>

#include "scores/sqlite_db.h"
#include "scores/verified_storage.h"

namespace scores {

namespace {

// Migrate runs kVerifiedSchemaSteps[v] for each stored version v below this number, so a new
// schema step means raising it by one and appending one string.
constexpr int kVerifiedSchemaVersion = 1;
// Version 1: the results with their replays, found by digest (one game once), ranked per
// skill, per skill and packing, and per daily board.
constexpr const char* kVerifiedSchemaSteps[] = {
    "CREATE TABLE verified_results ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " skill INTEGER NOT NULL CHECK (skill BETWEEN 1 AND 3),"
    " packing INTEGER NOT NULL CHECK (packing BETWEEN 0 AND 2),"
    " score INTEGER NOT NULL,"
    " won INTEGER NOT NULL,"
    " ticks INTEGER NOT NULL,"
    " seed INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " received INTEGER NOT NULL,"
    " daily TEXT NOT NULL,"
    " digest TEXT NOT NULL UNIQUE,"
    " replay BLOB NOT NULL);"
    "CREATE INDEX verified_rank ON verified_results (skill, score DESC, id);"
    "CREATE INDEX verified_packing_rank ON verified_results (skill, packing, score DESC, id);"
    "CREATE INDEX verified_daily_rank ON verified_results (daily, packing, skill, score DESC, id);",
};
// Ties the step count to the version, so kVerifiedSchemaSteps[v] in Migrate stays inside the array
// for every v from 0 to kVerifiedSchemaVersion - 1.
static_assert(std::size(kVerifiedSchemaSteps) == kVerifiedSchemaVersion);

// Every SELECT in this file lists the same eight columns in this order (id, skill, packing, score,
// won, name, received, daily), and they fill the row positionally; won is true for any nonzero
// value.
VerifiedRow Row(const Statement& st) {
    return {st.Int(0), static_cast<int>(st.Int(1)), static_cast<int>(st.Int(2)), st.Int(3),
            st.Int(4) != 0, st.Text(5), st.Int(6), st.Text(7)};
}

class SqliteVerifiedStorage final : public VerifiedStorage {
public:
    explicit SqliteVerifiedStorage(const std::string& path) {
        std::error_code ec;
        // A bare file name such as "scores.db" has an empty parent, so nothing is created; folder
        // errors are held in ec and not checked here.
        const auto folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        db_ = std::make_unique<Connection>(path, true);
        // With WAL and synchronous=FULL a COMMIT is on disk when it returns, and readers are not
        // blocked by the writer.
        db_->Exec("PRAGMA journal_mode=WAL;");
        db_->Exec("PRAGMA synchronous=FULL;");
        // Runs before any other call can reach the object, so every query below can rely on the
        // table and its indexes.
        Migrate();
    }

    // Looks up the digest first and either returns the stored row or inserts a new one, then
    // counts places, all in one transaction. mutex_ keeps other threads off the single connection,
    // and BEGIN IMMEDIATE takes SQLite's write lock at once, so another process on the file cannot
    // insert between the lookup and the insert.
    VerifiedPlacement Store(const VerifiedGame& game, const std::string& name,
                            const std::string& daily, const std::string& replay,
                            std::int64_t now) override {
        std::lock_guard lock(mutex_);
        VerifiedPlacement p;
        db_->Exec("BEGIN IMMEDIATE");
        try {
            Statement find(db_->db(), "SELECT id, skill, packing, score, won, name, received, daily "
                                      "FROM verified_results WHERE digest = ?1");
            // A known digest means the same game was sent before: the earlier row is returned with
            // its first name, received time and daily board, and nothing is written.
            if (find.Bind(1, game.digest).Step()) {
                p.row = Row(find);
                p.repeated = true;
            } else {
                Statement insert(db_->db(),
                                 "INSERT INTO verified_results (skill, packing, score, won, ticks, "
                                 "seed, name, received, daily, digest, replay) VALUES "
                                 "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
                insert.Bind(1, std::int64_t{game.skill})
                    .Bind(2, std::int64_t{game.packing})
                    .Bind(3, game.score)
                    .Bind(4, std::int64_t{game.won})
                    .Bind(5, static_cast<std::int64_t>(game.ticks))
                    .Bind(6, std::int64_t{game.seed})
                    .Bind(7, name)
                    .Bind(8, now)
                    .Bind(9, daily)
                    .Bind(10, game.digest)
                    .BindBlob(11, replay)
                    .Step();
                // The id is the rowid SQLite just gave this connection; with AUTOINCREMENT ids
                // only grow, so a later result with an equal score ranks below an earlier one.
                p.row = {sqlite3_last_insert_rowid(db_->db()), game.skill, game.packing, game.score,
                         game.won, name, now, daily};
            }
            // Counting before COMMIT and under the lock makes place and total describe the table
            // exactly as this row entered it.
            Place(p);
            db_->Exec("COMMIT");
        } catch (...) {
            // The raw call's result is ignored so that a failing ROLLBACK cannot replace the
            // exception being rethrown.
            sqlite3_exec(db_->db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        return p;
    }

    // Places are counted again on each call, so a result's place can fall as better results arrive
    // after it.
    std::optional<VerifiedPlacement> Find(std::int64_t id) override {
        std::lock_guard lock(mutex_);
        Statement st(db_->db(), "SELECT id, skill, packing, score, won, name, received, daily "
                                "FROM verified_results WHERE id = ?1");
        if (!st.Bind(1, id).Step()) return std::nullopt;
        VerifiedPlacement p;
        p.row = Row(st);
        Place(p);
        return p;
    }

    std::vector<VerifiedRow> Top(int skill, int packing, int limit) override {
        std::lock_guard lock(mutex_);
        // A negative packing selects every packing. The first query names only ?1 and ?3, but ?3
        // makes SQLite number three parameters, so the Bind(2, ...) below still has a slot.
        Statement st(db_->db(), packing < 0
                                    ? "SELECT id, skill, packing, score, won, name, received, daily "
                                      "FROM verified_results WHERE skill = ?1 "
                                      "ORDER BY score DESC, id LIMIT ?3"
                                    : "SELECT id, skill, packing, score, won, name, received, daily "
                                      "FROM verified_results WHERE skill = ?1 AND packing = ?2 "
                                      "ORDER BY score DESC, id LIMIT ?3");
        st.Bind(1, std::int64_t{skill}).Bind(2, std::int64_t{packing}).Bind(3, std::int64_t{limit});
        std::vector<VerifiedRow> rows;
        while (st.Step()) rows.push_back(Row(st));
        return rows;
    }

    // The WHERE columns daily, packing, skill and the ORDER BY score DESC, id follow
    // verified_daily_rank column for column.
    std::vector<VerifiedRow> Daily(const std::string& date, int packing, int skill,
                                   int limit) override {
        std::lock_guard lock(mutex_);
        Statement st(db_->db(), "SELECT id, skill, packing, score, won, name, received, daily "
                                "FROM verified_results WHERE daily = ?1 AND packing = ?2 AND "
                                "skill = ?3 ORDER BY score DESC, id LIMIT ?4");
        st.Bind(1, date).Bind(2, std::int64_t{packing}).Bind(3, std::int64_t{skill}).Bind(
            4, std::int64_t{limit});
        std::vector<VerifiedRow> rows;
        while (st.Step()) rows.push_back(Row(st));
        return rows;
    }

    std::vector<std::string> DailyDates(int limit) override {
        std::lock_guard lock(mutex_);
        // Results stored with an empty daily belong to no board and are left out; dates sort as
        // text, descending.
        Statement st(db_->db(), "SELECT DISTINCT daily FROM verified_results WHERE daily <> '' "
                                "ORDER BY daily DESC LIMIT ?1");
        st.Bind(1, std::int64_t{limit});
        std::vector<std::string> dates;
        while (st.Step()) dates.push_back(st.Text(0));
        return dates;
    }

    std::optional<std::string> Replay(std::int64_t id) override {
        std::lock_guard lock(mutex_);
        Statement st(db_->db(), "SELECT replay FROM verified_results WHERE id = ?1");
        if (!st.Bind(1, id).Step()) return std::nullopt;
        return st.Blob(0);
    }

private:
    // Places as of this transaction.
    void Place(VerifiedPlacement& p) {
        const VerifiedRow& r = p.row;
        // The place is one plus the rows ranked above: a higher score, or an equal score with a
        // smaller id. With scores 900 (id 2), 700 (id 5), 700 (id 8), the row of id 8 counts two
        // above it: place 3 of 3. COALESCE turns the NULL that SUM gives over no rows into 0.
        auto count = [&](const char* sql, bool with_packing, bool with_daily) {
            Statement st(db_->db(), sql);
            st.Bind(1, std::int64_t{r.skill}).Bind(2, r.score).Bind(3, r.id);
            if (with_packing) st.Bind(4, std::int64_t{r.packing});
            if (with_daily) st.Bind(5, r.daily);
            // An aggregate without GROUP BY yields one row, so the step's result is not checked.
            st.Step();
            return std::pair{st.Int(0), st.Int(1)};
        };
        std::tie(p.place, p.total) = count(
            "SELECT COALESCE(SUM(score > ?2 OR (score = ?2 AND id < ?3)), 0) + 1, COUNT(*) "
            "FROM verified_results WHERE skill = ?1",
            false, false);
        std::tie(p.packing_place, p.packing_total) = count(
            "SELECT COALESCE(SUM(score > ?2 OR (score = ?2 AND id < ?3)), 0) + 1, COUNT(*) "
            "FROM verified_results WHERE skill = ?1 AND packing = ?4",
            true, false);
        // Without a daily board, daily_place and daily_total keep their defaults.
        if (!r.daily.empty())
            std::tie(p.daily_place, p.daily_total) = count(
                "SELECT COALESCE(SUM(score > ?2 OR (score = ?2 AND id < ?3)), 0) + 1, COUNT(*) "
                "FROM verified_results WHERE skill = ?1 AND packing = ?4 AND daily = ?5",
                true, true);
    }

    void Migrate() {
        Connection& c = *db_;
        c.Exec("BEGIN IMMEDIATE");
        try {
            c.Exec("CREATE TABLE IF NOT EXISTS verified_schema_version (version INTEGER NOT NULL)");
            std::int64_t version = 0;
            {
                Statement st(c.db(), "SELECT version FROM verified_schema_version");
                // An empty version table means a new file: 0 is stored, so every step runs.
                if (st.Step())
                    version = st.Int(0);
                else
                    Statement(c.db(), "INSERT INTO verified_schema_version (version) VALUES (0)")
                        .Step();
            }
            // A newer schema is refused rather than read with queries that may not match it.
            if (version > kVerifiedSchemaVersion)
                throw StorageError("the database's verified results were made by a newer server "
                                   "(schema " + std::to_string(version) + ")");
            // Stored version 0 runs step 0; stored version 1 runs none. The steps and the new
            // version commit together, or a failure rolls all of them back.
            for (auto v = version; v < kVerifiedSchemaVersion; ++v) c.Exec(kVerifiedSchemaSteps[v]);
            Statement(c.db(), "UPDATE verified_schema_version SET version = ?1")
                .Bind(1, std::int64_t{kVerifiedSchemaVersion})
                .Step();
            c.Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // Guards the single connection for every public method.
    std::mutex mutex_;
    std::unique_ptr<Connection> db_;
};

}  // namespace

std::unique_ptr<VerifiedStorage> OpenSqliteVerifiedStorage(const std::string& path) {
    return std::make_unique<SqliteVerifiedStorage>(path);
}

}  // namespace scores
