// Results in one SQLite file: WAL mode, every send committed with a full sync before the page
// answers, one connection behind a lock (SQLite writes one at a time anyway).
#include <sqlite3.h>

#include <filesystem>
#include <mutex>

#include "scores/storage.h"

namespace scores {

namespace {

// Version 1: the results and the two ways they are looked up (ranking, duplicates).
constexpr const char* kSchemaSteps[] = {
    "CREATE TABLE results ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " skill INTEGER NOT NULL CHECK (skill BETWEEN 1 AND 3),"
    " score INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " line TEXT NOT NULL,"
    " received INTEGER NOT NULL);"
    "CREATE INDEX results_rank ON results (skill, score DESC, id);"
    "CREATE INDEX results_line ON results (line, received);",
};
static_assert(std::size(kSchemaSteps) == kSchemaVersion);

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    Statement& Bind(int index, const std::string& value) {
        Check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(stmt_, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  sqlite3_column_bytes(stmt_, column))
                    : std::string();
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteStorage final : public ScoreStorage {
public:
    explicit SqliteStorage(const std::string& path) : path_(path) {
        std::error_code ec;
        const auto folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StorageError("cannot open " + path + ": " + why);
        }
        try {
            sqlite3_busy_timeout(db_, 5000);
            Exec("PRAGMA journal_mode=WAL;");
            // A commit reaches the disk before the answer goes out.
            Exec("PRAGMA synchronous=FULL;");
            Exec("PRAGMA foreign_keys=ON;");
            Migrate();
            insert_ = std::make_unique<Statement>(
                db_, "INSERT INTO results (skill, score, name, line, received) "
                     "VALUES (?1, ?2, ?3, ?4, ?5)");
            repeated_ = std::make_unique<Statement>(
                db_, "SELECT id, skill, score, name, received FROM results "
                     "WHERE line = ?1 AND received > ?2 ORDER BY id DESC LIMIT 1");
            above_ = std::make_unique<Statement>(
                db_, "SELECT COUNT(*) FROM results WHERE skill = ?1 AND "
                     "(score > ?2 OR (score = ?2 AND id < ?3))");
            total_ = std::make_unique<Statement>(db_,
                                                 "SELECT COUNT(*) FROM results WHERE skill = ?1");
            top_ = std::make_unique<Statement>(
                db_, "SELECT id, skill, score, name, received FROM results WHERE skill = ?1 "
                     "ORDER BY score DESC, id ASC LIMIT ?2");
            count_ = std::make_unique<Statement>(db_, "SELECT COUNT(*) FROM results");
            begin_ = std::make_unique<Statement>(db_, "BEGIN IMMEDIATE");
            commit_ = std::make_unique<Statement>(db_, "COMMIT");
        } catch (...) {
            Close();
            throw;
        }
    }
    ~SqliteStorage() override { Close(); }

    Placement Submit(const Submission& s, std::int64_t now) override {
        std::lock_guard lock(mutex_);
        begin_->Reset().Step();
        try {
            Placement placement;
            if (repeated_->Reset()
                    .Bind(1, s.line)
                    .Bind(2, now - kDuplicateWindowSeconds)
                    .Step()) {
                placement.result = Row(*repeated_);
                placement.repeated = true;
                repeated_->Reset();
            } else {
                insert_->Reset()
                    .Bind(1, std::int64_t{s.skill})
                    .Bind(2, s.score)
                    .Bind(3, s.name)
                    .Bind(4, s.line)
                    .Bind(5, now)
                    .Step();
                placement.result = {sqlite3_last_insert_rowid(db_), s.skill, s.score, s.name, now};
            }
            Place(placement);
            commit_->Reset().Step();
            return placement;
        } catch (...) {
            for (auto* st : {repeated_.get(), insert_.get(), above_.get(), total_.get()})
                st->Reset();
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::vector<StoredResult> Top(int skill, int limit) override {
        std::lock_guard lock(mutex_);
        std::vector<StoredResult> rows;
        top_->Reset().Bind(1, std::int64_t{skill}).Bind(2, std::int64_t{limit});
        while (top_->Step()) rows.push_back(Row(*top_));
        top_->Reset();
        return rows;
    }

    std::int64_t Count() override {
        std::lock_guard lock(mutex_);
        count_->Reset().Step();
        const std::int64_t n = count_->Int(0);
        count_->Reset();
        return n;
    }

    std::string Describe() const override { return "sqlite:" + path_; }

private:
    static StoredResult Row(const Statement& st) {
        return {st.Int(0), static_cast<int>(st.Int(1)), st.Int(2), st.Text(3), st.Int(4)};
    }

    void Place(Placement& p) {
        above_->Reset()
            .Bind(1, std::int64_t{p.result.skill})
            .Bind(2, p.result.score)
            .Bind(3, p.result.id)
            .Step();
        p.place = above_->Int(0) + 1;
        above_->Reset();
        total_->Reset().Bind(1, std::int64_t{p.result.skill}).Step();
        p.total = total_->Int(0);
        total_->Reset();
    }

    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string why = error ? error : "unknown error";
            sqlite3_free(error);
            throw StorageError("SQLite: " + why);
        }
    }

    void Migrate() {
        Exec("BEGIN IMMEDIATE");
        try {
            Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            std::int64_t version = 0;
            {
                Statement st(db_, "SELECT version FROM schema_version");
                if (st.Step()) {
                    version = st.Int(0);
                } else {
                    Statement(db_, "INSERT INTO schema_version (version) VALUES (0)").Step();
                }
            }
            if (version > kSchemaVersion)
                throw StorageError("the database was made by a newer server (schema " +
                                   std::to_string(version) + ")");
            for (auto v = version; v < kSchemaVersion; ++v) Exec(kSchemaSteps[v]);
            Statement(db_, "UPDATE schema_version SET version = ?1")
                .Bind(1, std::int64_t{kSchemaVersion})
                .Step();
            Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void Close() {
        insert_.reset();
        repeated_.reset();
        above_.reset();
        total_.reset();
        top_.reset();
        count_.reset();
        begin_.reset();
        commit_.reset();
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

    std::string path_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::unique_ptr<Statement> insert_, repeated_, above_, total_, top_, count_, begin_, commit_;
};

}  // namespace

std::unique_ptr<ScoreStorage> OpenSqliteStorage(const std::string& path) {
    return std::make_unique<SqliteStorage>(path);
}

}  // namespace scores
