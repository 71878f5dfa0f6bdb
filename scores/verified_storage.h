// Where results proven by their replays are kept: beside the classic results, in the same
// database, in tables of their own with a schema version of their own, each with the replay it
// came from. One interface, the same two back ends as the classic results.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scores/replay_verify.h"

namespace scores {

struct VerifiedRow {
    std::int64_t id = 0;
    int skill = 0;
    int packing = 0;
    std::int64_t score = 0;
    bool won = false;
    std::string name;           // UTF-8
    std::int64_t received = 0;  // seconds since 1970, UTC
    std::string daily;          // YYYY-MM-DD of the daily board it was played on, or empty
    bool operator==(const VerifiedRow&) const = default;
};

struct VerifiedPlacement {
    VerifiedRow row;
    std::int64_t place = 0;          // among the verified results of its skill
    std::int64_t total = 0;
    std::int64_t packing_place = 0;  // among those of its skill and packing
    std::int64_t packing_total = 0;
    std::int64_t daily_place = 0;    // among those of its daily board (when it is one)
    std::int64_t daily_total = 0;
    bool repeated = false;  // the same replay was stored before: this is that result
};

// Ranking as the classic boards: a higher score first; of equal scores the one received first.
class VerifiedStorage {
public:
    virtual ~VerifiedStorage() = default;
    // Stores a verified game with its replay, once: the same replay again gives the stored
    // result back. Committed when this returns. Throws StorageError.
    virtual VerifiedPlacement Store(const VerifiedGame& game, const std::string& name,
                                    const std::string& daily, const std::string& replay,
                                    std::int64_t now) = 0;
    // A stored result with its places as of now.
    virtual std::optional<VerifiedPlacement> Find(std::int64_t id) = 0;
    // The best `limit` of a skill; of one packing only when `packing` is 0 to 2 (-1: any).
    virtual std::vector<VerifiedRow> Top(int skill, int packing, int limit) = 0;
    // The best `limit` of a daily board: one date, packing and skill.
    virtual std::vector<VerifiedRow> Daily(const std::string& date, int packing, int skill,
                                           int limit) = 0;
    // The dates with daily results, latest first.
    virtual std::vector<std::string> DailyDates(int limit) = 0;
    // The replay file of a stored result.
    virtual std::optional<std::string> Replay(std::int64_t id) = 0;
};

// On the same storage address as the classic results ("sqlite:PATH" or a PostgreSQL address).
std::unique_ptr<VerifiedStorage> OpenVerifiedStorage(const std::string& address,
                                                     int connections = 4);
std::unique_ptr<VerifiedStorage> OpenSqliteVerifiedStorage(const std::string& path);
std::unique_ptr<VerifiedStorage> OpenPostgresVerifiedStorage(const std::string& address,
                                                             int connections);

}  // namespace scores
