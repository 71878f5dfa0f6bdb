// The score server's HTTP side: routes, limits and headers, over one storage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "scores/storage.h"

namespace httplib {
class Server;
}

namespace scores {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;               // 0 picks a free one
    int rate_limit = 30;           // sends a minute per client address; 0 for no limit
    int threads = 16;              // connections served at once
    int timeout_seconds = 10;      // reading a request, writing an answer
};

class RateLimiter;

class ScoreServer {
public:
    ScoreServer(ScoreStorage& storage, ServerOptions options);
    ~ScoreServer();
    ScoreServer(const ScoreServer&) = delete;
    ScoreServer& operator=(const ScoreServer&) = delete;

    // Binds the address; returns the port, or -1 when it cannot be bound.
    int Bind();
    // Serves until Stop; false when it could not.
    bool Run();
    // From any thread.
    void Stop();

    // The clock of received results (seconds since 1970); tests set their own.
    void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

private:
    void Routes();

    ScoreStorage& storage_;
    ServerOptions options_;
    std::unique_ptr<httplib::Server> http_;
    std::unique_ptr<RateLimiter> limiter_;
    std::function<std::int64_t()> clock_;
};

}  // namespace scores
