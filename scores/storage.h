// Where results are kept: one interface, two back ends (SQLite for one machine, PostgreSQL for
// a host that outgrows it), one schema and the same queries in both.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "scores/line_check.h"

namespace scores {

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How many results each leaderboard of the front page lists.
inline constexpr int kLeaderboardRows = 100;

// The same line again within this many seconds is the same result.
inline constexpr std::int64_t kDuplicateWindowSeconds = 24 * 60 * 60;

struct StoredResult {
    std::int64_t id = 0;
    int skill = 0;
    std::int64_t score = 0;
    std::string name;           // UTF-8
    std::int64_t received = 0;  // seconds since 1970, UTC
    bool operator==(const StoredResult&) const = default;
};

struct Placement {
    StoredResult result;
    std::int64_t place = 0;  // 1 for the best of its skill
    std::int64_t total = 0;  // results of its skill
    bool repeated = false;   // the same line had been stored within the day: nothing new stored
    // The best results of its skill (kResultPageRows) as of the store, when the back end read
    // them with it; otherwise the caller reads them.
    std::optional<std::vector<StoredResult>> best;
};

// Ranking: a higher score first; of equal scores the one received first.
class ScoreStorage {
public:
    virtual ~ScoreStorage() = default;
    // Stores a checked result received at `now` (seconds since 1970) unless the same line came
    // within kDuplicateWindowSeconds before it, and tells its place. The result is committed
    // when this returns. Throws StorageError.
    virtual Placement Submit(const Submission& submission, std::int64_t now) = 0;
    // The best `limit` results of a skill, best first.
    virtual std::vector<StoredResult> Top(int skill, int limit) = 0;
    // The best `limit` of each skill, [skill - 1]; a back end may read them at once. With
    // `version`, also the leaderboards' version as of the same moment (see BoardsVersion).
    virtual std::array<std::vector<StoredResult>, 3> TopOfEachSkill(
        int limit, std::optional<std::int64_t>* version = nullptr) {
        if (version) *version = std::nullopt;
        return {Top(1, limit), Top(2, limit), Top(3, limit)};
    }
    // A number that grows whenever a result enters the best kLeaderboardRows of its skill, in
    // the transaction that stores it; nullopt when the back end keeps none. Equal numbers read
    // at two moments: the leaderboards did not change between them.
    virtual std::optional<std::int64_t> BoardsVersion() { return std::nullopt; }
    // Every stored result of every skill.
    virtual std::int64_t Count() = 0;
    // "sqlite:PATH" or the PostgreSQL address without its password.
    virtual std::string Describe() const = 0;

    // Whether the rate limit is kept in the storage, where every server on it shares it. Then
    // the two calls below count the sends; otherwise each server counts its own.
    virtual bool SharesRateLimit() const { return false; }
    // Submit, with the send counted in `client`'s window of 60 s in the same round trip:
    // nullopt (and nothing stored) when the window already holds `per_minute` sends.
    virtual std::optional<Placement> SubmitWithin(const Submission& submission, std::int64_t now,
                                                  const std::string& client, int per_minute) {
        (void)client;
        (void)per_minute;
        return Submit(submission, now);
    }
    // Counts a send that stores nothing (it was refused) in `client`'s window; false when the
    // window was already full.
    virtual bool CountSend(const std::string& client, int per_minute) {
        (void)client;
        (void)per_minute;
        return true;
    }
};

// Opens (and creates or migrates the schema of) "sqlite:PATH" or "postgresql://..."
// ("postgres://..." too). `connections` bounds a PostgreSQL pool. Throws StorageError.
std::unique_ptr<ScoreStorage> OpenStorage(const std::string& address, int connections = 8);

std::unique_ptr<ScoreStorage> OpenSqliteStorage(const std::string& path);
std::unique_ptr<ScoreStorage> OpenPostgresStorage(const std::string& address, int connections);

// Schema steps, one per version, are each back end's own: it runs the steps after its stored
// version, in one transaction, at start.

}  // namespace scores
