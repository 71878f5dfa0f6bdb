// Picking the back end from the address.
#include "scores/storage.h"
#include "scores/verified_storage.h"

namespace scores {

std::unique_ptr<ScoreStorage> OpenStorage(const std::string& address, int connections) {
    // rfind with position 0 only compares at the start, so this is a prefix test; substr(7) drops
    // the seven characters of "sqlite:", so "sqlite:/var/s.db" opens "/var/s.db".
    if (address.rfind("sqlite:", 0) == 0) {
        const std::string path = address.substr(7);
        if (path.empty()) throw StorageError("sqlite: needs a file, as in sqlite:/path/scores.db");
        return OpenSqliteStorage(path);
    }
    // Both schemes pass the whole address on, with connections bounding the pool.
    if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
        return OpenPostgresStorage(address, connections);
    throw StorageError("unknown database '" + address +
                       "': use sqlite:PATH or postgresql://USER@HOST:PORT/DATABASE");
}

// Reads addresses by the same rules as OpenStorage, so one address serves both stores; with SQLite
// that is one file.
std::unique_ptr<VerifiedStorage> OpenVerifiedStorage(const std::string& address,
                                                     int connections) {
    if (address.rfind("sqlite:", 0) == 0) {
        const std::string path = address.substr(7);
        if (path.empty()) throw StorageError("sqlite: needs a file, as in sqlite:/path/scores.db");
        return OpenSqliteVerifiedStorage(path);
    }
    if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
        return OpenPostgresVerifiedStorage(address, connections);
    throw StorageError("unknown database '" + address +
                       "': use sqlite:PATH or postgresql://USER@HOST:PORT/DATABASE");
}

}  // namespace scores
