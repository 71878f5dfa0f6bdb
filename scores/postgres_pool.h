// The connections of one PostgreSQL store, shared by the server's threads: a piece of work
// waits for a free connection, and a database failure reaches the caller as a StorageError.
#pragma once

#include <pqxx/pqxx>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "scores/storage.h"

namespace scores {

class PostgresPool {
public:
    // Before the first With: each connection is added once, made and prepared by the store.
    void Add(std::unique_ptr<pqxx::connection> connection) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }

    // Runs `work` on a free connection. libpqxx opens a lost connection again on its next use.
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
            PostgresPool* self;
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

private:
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace scores
