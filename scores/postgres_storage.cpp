// Results in PostgreSQL, through libpqxx: a small pool of connections, the statements prepared
// on each, every send in its own committed transaction.
#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>
#include <regex>

#include "scores/storage.h"

namespace scores {

namespace {

// Version 1: the same table as the SQLite back end's, in PostgreSQL's types.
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

StoredResult Row(const pqxx::row& r) {
    return {r[0].as<std::int64_t>(), r[1].as<int>(), r[2].as<std::int64_t>(),
            r[3].as<std::string>(), r[4].as<std::int64_t>()};
}

class PostgresStorage final : public ScoreStorage {
    // Runs `work` on a connection of the pool (waiting for one to be free). libpqxx opens a
    // lost connection again on its next use.
    template <typename F>
    auto With(F&& work) {
        std::unique_ptr<pqxx::connection> c;
        {
            std::unique_lock lock(mutex_);
            available_.wait(lock, [&] { return !idle_.empty(); });
            c = std::move(idle_.back());
            idle_.pop_back();
        }
        struct Return {
            PostgresStorage* self;
            std::unique_ptr<pqxx::connection>& c;
            ~Return() {
                {
                    std::lock_guard lock(self->mutex_);
                    self->idle_.push_back(std::move(c));
                }
                self->available_.notify_one();
            }
        } give_back{this, c};
        try {
            return work(*c);
        } catch (const pqxx::broken_connection& e) {
            // The server went away or restarted: this connection is tried afresh next time.
            throw StorageError(std::string("PostgreSQL connection lost: ") + e.what());
        } catch (const pqxx::failure& e) {
            throw StorageError(std::string("PostgreSQL: ") + e.what());
        }
    }

public:
    PostgresStorage(const std::string& address, int connections)
        : description_(WithoutPassword(address)) {
        try {
            auto first = std::make_unique<pqxx::connection>(address);
            Migrate(*first);
            Prepare(*first);
            idle_.push_back(std::move(first));
            for (int i = 1; i < connections; ++i) {
                auto c = std::make_unique<pqxx::connection>(address);
                Prepare(*c);
                idle_.push_back(std::move(c));
            }
        } catch (const pqxx::failure& e) {
            throw StorageError("PostgreSQL " + description_ + ": " + e.what());
        }
    }

    Placement Submit(const Submission& s, std::int64_t now) override {
        return With([&](pqxx::connection& c) {
            pqxx::work w(c);
            // Two sends of one line at once: the second waits and then finds the first.
            w.exec_prepared("line_lock", s.line);
            Placement p;
            const pqxx::result repeated =
                w.exec_prepared("repeated", s.line, now - kDuplicateWindowSeconds);
            if (!repeated.empty()) {
                p.result = Row(repeated[0]);
                p.repeated = true;
            } else {
                const pqxx::result id =
                    w.exec_prepared("insert", s.skill, s.score, s.name, s.line, now);
                p.result = {id[0][0].as<std::int64_t>(), s.skill, s.score, s.name, now};
            }
            p.place =
                w.exec_prepared("above", p.result.skill, p.result.score, p.result.id)[0][0]
                    .as<std::int64_t>() +
                1;
            p.total = w.exec_prepared("total", p.result.skill)[0][0].as<std::int64_t>();
            w.commit();
            return p;
        });
    }

    std::vector<StoredResult> Top(int skill, int limit) override {
        return With([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            std::vector<StoredResult> rows;
            for (const auto& r : w.exec_prepared("top", skill, limit)) rows.push_back(Row(r));
            return rows;
        });
    }

    std::int64_t Count() override {
        return With([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            return w.exec_prepared("count")[0][0].as<std::int64_t>();
        });
    }

    std::string Describe() const override { return description_; }

private:
    static void Prepare(pqxx::connection& c) {
        c.prepare("line_lock", "SELECT pg_advisory_xact_lock(hashtext($1))");
        c.prepare("repeated",
                  "SELECT id, skill, score, name, received FROM results "
                  "WHERE line = $1 AND received > $2 ORDER BY id DESC LIMIT 1");
        c.prepare("insert",
                  "INSERT INTO results (skill, score, name, line, received) "
                  "VALUES ($1, $2, $3, $4, $5) RETURNING id");
        c.prepare("above",
                  "SELECT COUNT(*) FROM results WHERE skill = $1 AND "
                  "(score > $2 OR (score = $2 AND id < $3))");
        c.prepare("total", "SELECT COUNT(*) FROM results WHERE skill = $1");
        c.prepare("top",
                  "SELECT id, skill, score, name, received FROM results WHERE skill = $1 "
                  "ORDER BY score DESC, id ASC LIMIT $2");
        c.prepare("count", "SELECT COUNT(*) FROM results");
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
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace

std::unique_ptr<ScoreStorage> OpenPostgresStorage(const std::string& address, int connections) {
    return std::make_unique<PostgresStorage>(address, connections < 1 ? 1 : connections);
}

}  // namespace scores
