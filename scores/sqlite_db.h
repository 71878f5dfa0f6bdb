// A thin layer over SQLite's C interface for the score server's back ends: a statement that
// throws StorageError on failure, and a connection that owns its statements.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scores/storage.h"

namespace scores {

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Rewinds the statement and clears its bindings, so a reused statement starts with every
    // parameter NULL; returning *this lets Bind calls chain after it.
    Statement& Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return *this;
    }
    // Parameter indexes start at 1, matching ?1, ?2 in the SQL; a failed bind throws StorageError.
    Statement& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    Statement& BindBlob(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be destroyed right after
        // the call.
        Check(sqlite3_bind_blob(stmt_, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int index, const std::string& value) {
        Check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        // Anything other than ROW or DONE, such as BUSY once the busy timeout runs out, throws
        // with the connection's message.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    // Column indexes start at 0, unlike parameter indexes.
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Blob(int column) const {
        // A NULL value gives a null pointer and so an empty string; the length comes from
        // sqlite3_column_bytes, so zero bytes inside the blob are kept.
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return data ? std::string(data, sqlite3_column_bytes(stmt_, column)) : std::string();
    }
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

// One SQLite connection, used by one thread at a time (its owner holds a lock).
class Connection {
public:
    Connection(const std::string& path, bool create) {
        // NOMUTEX drops SQLite's own per-connection lock, which is why one thread at a time must
        // use it; without create, opening a missing file fails.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // A failed open can still leave a handle that must be closed; a null handle means none
            // could be allocated.
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StorageError("cannot open " + path + ": " + why);
        }
        // Waits up to 5000 ms for another connection's lock before a step fails with BUSY.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Connection() {
        // Statements are finalized before the connection closes.
        statements_.clear();
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return db_; }
    // Each Statement lives in its own heap object, so the returned reference stays valid as more
    // are prepared, until the connection is destroyed.
    Statement& Prepare(const char* sql) {
        statements_.push_back(std::make_unique<Statement>(db_, sql));
        return *statements_.back();
    }
    void ResetAll() {
        for (auto& st : statements_) st->Reset();
    }
    void Exec(const char* sql) {
        char* error = nullptr;
        // sqlite3_exec runs every statement in the string in turn; its error text is allocated by
        // SQLite and must be freed with sqlite3_free.
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string why = error ? error : "unknown error";
            sqlite3_free(error);
            throw StorageError("SQLite: " + why);
        }
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<std::unique_ptr<Statement>> statements_;
};

}  // namespace scores
