// Results in one SQLite file: WAL mode, every send committed with a full sync before the page
// answers, one connection behind a lock (SQLite writes one at a time anyway). The places come
// from a ranking kept in memory beside the file (one server owns the file), not from counting
// the table.
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <sqlite3.h>

#include <array>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

#include "scores/sqlite_db.h"
#include "scores/storage.h"

namespace scores {

namespace {

constexpr int kSchemaVersion = 1;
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

// One skill's results in ranking order, (-score, id), each node knowing the size of its subtree:
// a place is found in O(log n).
using Ranking = __gnu_pbds::tree<std::pair<std::int64_t, std::int64_t>, __gnu_pbds::null_type,
                                 std::less<>, __gnu_pbds::rb_tree_tag,
                                 __gnu_pbds::tree_order_statistics_node_update>;

StoredResult Row(const Statement& st) {
    return {st.Int(0), static_cast<int>(st.Int(1)), st.Int(2), st.Text(3), st.Int(4)};
}

class SqliteStorage final : public ScoreStorage {
public:
    explicit SqliteStorage(const std::string& path) : path_(path) {
        std::error_code ec;
        const auto folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        writer_ = std::make_unique<Connection>(path, true);
        writer_->Exec("PRAGMA journal_mode=WAL;");
        // A commit reaches the disk before the answer goes out.
        writer_->Exec("PRAGMA synchronous=FULL;");
        Migrate();
        begin_ = &writer_->Prepare("BEGIN IMMEDIATE");
        commit_ = &writer_->Prepare("COMMIT");
        insert_ = &writer_->Prepare(
            "INSERT INTO results (skill, score, name, line, received) VALUES (?1, ?2, ?3, ?4, ?5)");
        repeated_ = &writer_->Prepare(
            "SELECT id, skill, score, name, received FROM results "
            "WHERE line = ?1 AND received > ?2 ORDER BY id DESC LIMIT 1");
        {
            Statement all(writer_->db(), "SELECT skill, score, id FROM results");
            while (all.Step()) {
                const auto skill = all.Int(0);
                if (skill >= 1 && skill <= 3) ranking_[skill - 1].insert({-all.Int(1), all.Int(2)});
            }
        }
        // Pages read through a connection of their own: in WAL mode they need not wait for a
        // commit's sync.
        reader_ = std::make_unique<Connection>(path, false);
        top_ = &reader_->Prepare(
            "SELECT id, skill, score, name, received FROM results WHERE skill = ?1 "
            "ORDER BY score DESC, id ASC LIMIT ?2");
        count_ = &reader_->Prepare("SELECT COUNT(*) FROM results");
    }

    // Sends that arrive while a commit is under way are stored together in the next one: one
    // sync for many results, each still committed before its answer.
    Placement Submit(const Submission& s, std::int64_t now) override {
        Pending pending{&s, now, {}, {}, false};
        std::unique_lock lock(queue_mutex_);
        queue_.push_back(&pending);
        while (!pending.done) {
            if (committing_) {
                committed_.wait(lock);
                continue;
            }
            committing_ = true;
            std::vector<Pending*> batch;
            batch.swap(queue_);
            lock.unlock();
            CommitBatch(batch);
            lock.lock();
            for (Pending* p : batch) p->done = true;
            committing_ = false;
            committed_.notify_all();
        }
        if (pending.error) std::rethrow_exception(pending.error);
        return pending.placement;
    }

    std::vector<StoredResult> Top(int skill, int limit) override {
        std::lock_guard lock(reader_mutex_);
        std::vector<StoredResult> rows;
        top_->Reset().Bind(1, std::int64_t{skill}).Bind(2, std::int64_t{limit});
        while (top_->Step()) rows.push_back(Row(*top_));
        top_->Reset();
        return rows;
    }

    std::int64_t Count() override {
        std::lock_guard lock(reader_mutex_);
        count_->Reset().Step();
        const std::int64_t n = count_->Int(0);
        count_->Reset();
        return n;
    }

    std::string Describe() const override { return "sqlite:" + path_; }

private:
    struct Pending {
        const Submission* submission;
        std::int64_t now;
        Placement placement;
        std::exception_ptr error;
        bool done = false;
    };

    // The batch in one transaction; when that fails, each send in a transaction of its own, so
    // that one bad send fails alone.
    void CommitBatch(const std::vector<Pending*>& batch) {
        try {
            Transaction(batch);
            return;
        } catch (...) {
            if (batch.size() == 1) {
                batch[0]->error = std::current_exception();
                return;
            }
        }
        for (Pending* p : batch) {
            try {
                Transaction({p});
            } catch (...) {
                p->error = std::current_exception();
            }
        }
    }

    void Transaction(const std::vector<Pending*>& batch) {
        begin_->Reset().Step();
        try {
            for (Pending* p : batch) p->placement = Store(*p->submission, p->now);
            commit_->Reset().Step();
        } catch (...) {
            writer_->ResetAll();
            sqlite3_exec(writer_->db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        // Committed: now the ranking holds them, and every place is as of this commit.
        for (Pending* p : batch) {
            const StoredResult& r = p->placement.result;
            if (!p->placement.repeated) ranking_[r.skill - 1].insert({-r.score, r.id});
        }
        for (Pending* p : batch) {
            const StoredResult& r = p->placement.result;
            const Ranking& ranking = ranking_[r.skill - 1];
            p->placement.place = static_cast<std::int64_t>(ranking.order_of_key({-r.score, r.id})) + 1;
            p->placement.total = static_cast<std::int64_t>(ranking.size());
        }
    }

    Placement Store(const Submission& s, std::int64_t now) {
        Placement placement;
        if (repeated_->Reset().Bind(1, s.line).Bind(2, now - kDuplicateWindowSeconds).Step()) {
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
            placement.result = {sqlite3_last_insert_rowid(writer_->db()), s.skill, s.score, s.name,
                                now};
        }
        return placement;
    }

    void Migrate() {
        Connection& c = *writer_;
        c.Exec("BEGIN IMMEDIATE");
        try {
            c.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            std::int64_t version = 0;
            {
                Statement st(c.db(), "SELECT version FROM schema_version");
                if (st.Step())
                    version = st.Int(0);
                else
                    Statement(c.db(), "INSERT INTO schema_version (version) VALUES (0)").Step();
            }
            if (version > kSchemaVersion)
                throw StorageError("the database was made by a newer server (schema " +
                                   std::to_string(version) + ")");
            for (auto v = version; v < kSchemaVersion; ++v) c.Exec(kSchemaSteps[v]);
            Statement(c.db(), "UPDATE schema_version SET version = ?1")
                .Bind(1, std::int64_t{kSchemaVersion})
                .Step();
            c.Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::string path_;
    std::unique_ptr<Connection> writer_, reader_;
    Statement *begin_ = nullptr, *commit_ = nullptr, *insert_ = nullptr, *repeated_ = nullptr;
    // Touched only by the thread committing a batch (and the constructor).
    std::array<Ranking, 3> ranking_;
    Statement *top_ = nullptr, *count_ = nullptr;
    std::mutex reader_mutex_;
    std::mutex queue_mutex_;
    std::condition_variable committed_;
    std::vector<Pending*> queue_;
    bool committing_ = false;
};

}  // namespace

std::unique_ptr<ScoreStorage> OpenSqliteStorage(const std::string& path) {
    return std::make_unique<SqliteStorage>(path);
}

}  // namespace scores
