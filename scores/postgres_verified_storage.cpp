// Verified results in the PostgreSQL database of the classic ones: tables and a schema version
// of their own, a small pool of connections of their own. Storing is one transaction that
// takes a lock on the digest, so that two servers given the same replay at once store it once.
#include <pqxx/pqxx>


#include "scores/postgres_pool.h"
#include "scores/storage.h"
#include "scores/verified_storage.h"

namespace scores {

namespace {

// Migrate runs kVerifiedSchemaSteps[v] for each v from the stored version up to this number, so
// step v takes the schema from version v to v+1; a new version means one new step at the end and
// this number raised by one.
constexpr int kVerifiedSchemaVersion = 1;
// Version 1: as the SQLite back end's.
constexpr const char* kVerifiedSchemaSteps[] = {
    "CREATE TABLE verified_results ("
    " id BIGSERIAL PRIMARY KEY,"
    " skill INTEGER NOT NULL CHECK (skill BETWEEN 1 AND 3),"
    " packing INTEGER NOT NULL CHECK (packing BETWEEN 0 AND 2),"
    " score BIGINT NOT NULL,"
    " won BOOLEAN NOT NULL,"
    " ticks BIGINT NOT NULL,"
    " seed BIGINT NOT NULL,"
    " name TEXT NOT NULL,"
    " received BIGINT NOT NULL,"
    " daily TEXT NOT NULL,"
    " digest TEXT NOT NULL UNIQUE,"
    " replay BYTEA NOT NULL);"
    "CREATE INDEX verified_rank ON verified_results (skill, score DESC, id);"
    "CREATE INDEX verified_packing_rank ON verified_results (skill, packing, score DESC, id);"
    "CREATE INDEX verified_daily_rank ON verified_results (daily, packing, skill, score DESC, id);",
};
// Stops the build when the count of steps and the version differ, which would make Migrate read
// past the array or stop short.
static_assert(std::size(kVerifiedSchemaSteps) == kVerifiedSchemaVersion);
// Taken while the schema is brought up to date: servers starting at once take turns.
constexpr std::int64_t kVerifiedMigrationLock = 0x62647a76;  // "bdzv"

// Row reads these columns by position (id at 0 through daily at 7), and every SELECT and the
// INSERT's RETURNING use this list, so a change here must be matched in Row.
constexpr const char* kColumns = "id, skill, packing, score, won, name, received, daily";

// Builds a VerifiedRow from a row selected with kColumns, in that order; each as<> converts one
// field to the type the row holds.
VerifiedRow Row(const pqxx::row& r) {
    return {r[0].as<std::int64_t>(), r[1].as<int>(),         r[2].as<int>(),
            r[3].as<std::int64_t>(), r[4].as<bool>(),        r[5].as<std::string>(),
            r[6].as<std::int64_t>(), r[7].as<std::string>()};
}

// Each public method borrows a connection through With and runs in a transaction of its own: Store
// writes, the rest only read.
class PostgresVerifiedStorage final : public VerifiedStorage {
    template <typename F>
    auto With(F&& work) {
        // Every public method goes through here and returns whatever its `work` returns.
        return pool_.With(std::forward<F>(work));
    }

public:
    // Opens `connections` connections, and the first one migrates the schema before it joins the
    // pool, so every query runs against the current tables. A pqxx failure while opening or
    // migrating becomes a StorageError carrying the driver's text.
    PostgresVerifiedStorage(const std::string& address, int connections) {
        try {
            for (int i = 0; i < connections; ++i) {
                auto c = std::make_unique<pqxx::connection>(address);
                // Later connections find the schema already current, so only the first migrates.
                if (i == 0) Migrate(*c);
                pool_.Add(std::move(c));
            }
        } catch (const pqxx::failure& e) {
            throw StorageError(std::string("PostgreSQL (verified results): ") + e.what());
        }
    }

    // Stores a verified game once per digest and returns its row with its places. In one
    // transaction it locks on the digest, looks the digest up, inserts only when it is absent,
    // counts places and commits. When anything throws first, the transaction is dropped
    // uncommitted and nothing is stored.
    VerifiedPlacement Store(const VerifiedGame& game, const std::string& name,
                            const std::string& daily, const std::string& replay,
                            std::int64_t now) override {
        return With([&](pqxx::connection& c) {
            pqxx::work w(c);
            // A second transaction with the same digest waits here until the first commits, then
            // finds its row instead of hitting the UNIQUE constraint. The lock belongs to the
            // transaction and is let go at commit or rollback; hashtext maps digests to 32-bit
            // keys, so two different digests may share a key and only wait on each other.
            w.exec_params("SELECT pg_advisory_xact_lock(hashtext($1))", game.digest);
            VerifiedPlacement p;
            const pqxx::result found = w.exec_params(
                std::string("SELECT ") + kColumns + " FROM verified_results WHERE digest = $1",
                game.digest);
            // A repeat keeps the first store's row: its name, received time and daily board stay
            // those of the original, not of this call.
            if (!found.empty()) {
                p.row = Row(found[0]);
                p.repeated = true;
            } else {
                // The replay is sent as binary, so every byte reaches the BYTEA column as it is,
                // zero bytes included.
                const pqxx::binarystring bytes(replay.data(), replay.size());
                // RETURNING gives back the new row, id included, in the kColumns shape, so Place
                // can rank it without another read; ticks and seed are cast to int64 for the
                // BIGINT columns.
                const pqxx::result inserted = w.exec_params(
                    std::string("INSERT INTO verified_results (skill, packing, score, won, ticks, "
                                "seed, name, received, daily, digest, replay) VALUES "
                                "($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) RETURNING ") +
                        kColumns,
                    game.skill, game.packing, game.score, game.won,
                    static_cast<std::int64_t>(game.ticks), static_cast<std::int64_t>(game.seed),
                    name, now, daily, game.digest, bytes);
                p.row = Row(inserted[0]);
            }
            // Places are counted inside the same transaction, so they include the row just
            // inserted.
            Place(w, p);
            w.commit();
            return p;
        });
    }

    // Returns the stored row with places counted as of now, or nullopt for an unknown id, all in
    // one read-only transaction.
    std::optional<VerifiedPlacement> Find(std::int64_t id) override {
        return With([&](pqxx::connection& c) -> std::optional<VerifiedPlacement> {
            pqxx::read_transaction w(c);
            const pqxx::result r = w.exec_params(
                std::string("SELECT ") + kColumns + " FROM verified_results WHERE id = $1", id);
            if (r.empty()) return std::nullopt;
            VerifiedPlacement p;
            p.row = Row(r[0]);
            Place(w, p);
            return p;
        });
    }

    // Best rows of one skill, by score descending and then by id, so equal scores keep the order
    // they were stored in. A negative packing means every packing; the two queries follow the
    // verified_rank and verified_packing_rank indexes.
    std::vector<VerifiedRow> Top(int skill, int packing, int limit) override {
        return With([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            std::vector<VerifiedRow> rows;
            const pqxx::result r =
                packing < 0
                    ? w.exec_params(std::string("SELECT ") + kColumns +
                                        " FROM verified_results WHERE skill = $1"
                                        " ORDER BY score DESC, id LIMIT $2",
                                    skill, limit)
                    : w.exec_params(std::string("SELECT ") + kColumns +
                                        " FROM verified_results WHERE skill = $1 AND packing = $2"
                                        " ORDER BY score DESC, id LIMIT $3",
                                    skill, packing, limit);
            for (const auto& row : r) rows.push_back(Row(row));
            return rows;
        });
    }

    // One daily board, in the same order as Top: only rows with this date, packing and skill.
    std::vector<VerifiedRow> Daily(const std::string& date, int packing, int skill,
                                   int limit) override {
        return With([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            std::vector<VerifiedRow> rows;
            for (const auto& row :
                 w.exec_params(std::string("SELECT ") + kColumns +
                                   " FROM verified_results WHERE daily = $1 AND packing = $2 AND"
                                   " skill = $3 ORDER BY score DESC, id LIMIT $4",
                               date, packing, skill, limit))
                rows.push_back(Row(row));
            return rows;
        });
    }

    // The newest `limit` distinct dates that hold daily results, latest first; rows with an empty
    // daily (games on no daily board) are left out. The dates are YYYY-MM-DD text, so ordering
    // them as text orders them by date.
    std::vector<std::string> DailyDates(int limit) override {
        return With([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            std::vector<std::string> dates;
            for (const auto& row : w.exec_params("SELECT DISTINCT daily FROM verified_results "
                                                 "WHERE daily <> '' ORDER BY daily DESC LIMIT $1",
                                                 limit))
                dates.push_back(row[0].as<std::string>());
            return dates;
        });
    }

    // Returns the replay file as stored, or nullopt for an unknown id; binarystring turns the
    // BYTEA field back into raw bytes.
    std::optional<std::string> Replay(std::int64_t id) override {
        return With([&](pqxx::connection& c) -> std::optional<std::string> {
            pqxx::read_transaction w(c);
            const pqxx::result r =
                w.exec_params("SELECT replay FROM verified_results WHERE id = $1", id);
            if (r.empty()) return std::nullopt;
            const pqxx::binarystring bytes(r[0][0]);
            return bytes.str();
        });
    }

private:
    // Places as of the transaction `w`.
    static void Place(pqxx::transaction_base& w, VerifiedPlacement& p) {
        // One query counts all six figures over the rows of the same skill. A place is one plus
        // the rows ranked above: a higher score, or the same score and a lower id. For scores 90
        // (id 4), 80 (id 2) and 80 (id 7), the row with id 7 is place 3 of 3. The packing figures
        // add a packing filter, and the daily ones also skip rows with an empty daily.
        const VerifiedRow& r = p.row;
        const pqxx::result places = w.exec_params(
            "SELECT"
            " COUNT(*) FILTER (WHERE score > $2 OR (score = $2 AND id < $3)) + 1,"
            " COUNT(*),"
            " COUNT(*) FILTER (WHERE packing = $4 AND (score > $2 OR (score = $2 AND id < $3))) + 1,"
            " COUNT(*) FILTER (WHERE packing = $4),"
            " COUNT(*) FILTER (WHERE packing = $4 AND daily = $5 AND daily <> '' AND"
            "  (score > $2 OR (score = $2 AND id < $3))) + 1,"
            " COUNT(*) FILTER (WHERE packing = $4 AND daily = $5 AND daily <> '')"
            " FROM verified_results WHERE skill = $1",
            r.skill, r.score, r.id, r.packing, r.daily);
        p.place = places[0][0].as<std::int64_t>();
        p.total = places[0][1].as<std::int64_t>();
        p.packing_place = places[0][2].as<std::int64_t>();
        p.packing_total = places[0][3].as<std::int64_t>();
        // A game on no daily board keeps daily_place and daily_total as VerifiedPlacement starts
        // them.
        if (!r.daily.empty()) {
            p.daily_place = places[0][4].as<std::int64_t>();
            p.daily_total = places[0][5].as<std::int64_t>();
        }
    }

    // Brings the schema up to kVerifiedSchemaVersion in one transaction under an advisory lock, so
    // a second server waits and then sees the first one's committed version. The version table
    // holds a single row; a database with no row starts at 0 and runs every step.
    static void Migrate(pqxx::connection& c) {
        pqxx::work w(c);
        w.exec_params("SELECT pg_advisory_xact_lock($1)", kVerifiedMigrationLock);
        w.exec("CREATE TABLE IF NOT EXISTS verified_schema_version (version INTEGER NOT NULL)");
        const pqxx::result r = w.exec("SELECT version FROM verified_schema_version");
        std::int64_t version = 0;
        if (r.empty())
            w.exec("INSERT INTO verified_schema_version (version) VALUES (0)");
        else
            version = r[0][0].as<std::int64_t>();
        // Tables made by a newer schema are refused at start rather than used by code that does
        // not know them.
        if (version > kVerifiedSchemaVersion)
            throw StorageError("the database's verified results were made by a newer server "
                               "(schema " + std::to_string(version) + ")");
        // Runs each missing step in order: from version 0 it runs step 0 and ends at 1.
        for (auto v = version; v < kVerifiedSchemaVersion; ++v) w.exec(kVerifiedSchemaSteps[v]);
        w.exec_params("UPDATE verified_schema_version SET version = $1", kVerifiedSchemaVersion);
        w.commit();
    }

    PostgresPool pool_;
};

}  // namespace

// Fewer than one connection is raised to one, so the constructor always opens and migrates at
// least one.
std::unique_ptr<VerifiedStorage> OpenPostgresVerifiedStorage(const std::string& address,
                                                             int connections) {
    return std::make_unique<PostgresVerifiedStorage>(address, connections < 1 ? 1 : connections);
}

}  // namespace scores
