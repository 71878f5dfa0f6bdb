// The score server's HTTP side: routes, limits and headers, over one storage. The connections
// themselves are HttpServer's; the storage work runs on a pool of its own threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scores/replay_verify.h"
#include "scores/storage.h"

namespace scores {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;                   // 0 picks a free one
    int rate_limit = 30;               // sends in any 60 s per client; 0 for no limit
    int threads = 16;                  // storage work done at once
    int io_threads = 1;                // threads reading and writing the connections
    int timeout_seconds = 10;          // a whole request; writing an answer
    int max_connections = 512;         // open at once; the oldest idle one makes room
    std::vector<std::string> trusted_proxies;  // CIDR ranges whose X-Forwarded-For is believed
    // Keep the leaderboards in memory, replaced by every new result. Only right when no other
    // server writes to the same storage; otherwise every request asks the storage whether they
    // changed (its version of them, or the boards themselves) before the last ones are used.
    bool cache_boards = true;
    // Replays sent to be verified: what one may cost, how many are checked at once, and how
    // many more may wait (one more is answered 503).
    ReplayBudget replay_budget;
    int check_threads = 1;
    int check_queue = 16;
};

class VerifiedStorage;

class RateLimiter;
class TrustedProxies;
class HttpServer;
struct HttpRequest;
struct HttpResponse;

class ScoreServer {
public:
    // Throws std::invalid_argument for a trusted proxy range that cannot be read.
    // `verified` keeps the results proven by replays; without it, replays are not taken.
    ScoreServer(ScoreStorage& storage, ServerOptions options, VerifiedStorage* verified = nullptr);
    ~ScoreServer();
    ScoreServer(const ScoreServer&) = delete;
    ScoreServer& operator=(const ScoreServer&) = delete;

    // Binds the address; returns the port, or -1 (errno set) when it cannot be bound.
    int Bind();
    // Serves until Stop; false when it could not.
    bool Run();
    // From any thread.
    void Stop();

    // The clock of received results (seconds since 1970); tests set their own.
    void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

private:
    struct Boards;
    class BoardCache;
    class Pool;
    void Handle(HttpRequest request, std::function<void(HttpResponse)> reply);
    HttpResponse Send(const HttpRequest& request);
    // A replay sent: counted, then checked on the check pool and stored.
    void SendReplay(HttpRequest request, std::function<void(HttpResponse)> answer);
    // The verified pages, JSON and replays (storage work).
    HttpResponse Verified(const HttpRequest& request, const std::string& path);
    // The boards from the cache, or read (and kept) when it has none; `with_page` also the
    // leaderboard page of them.
    std::shared_ptr<const Boards> CurrentBoards(bool with_page);

    ScoreStorage& storage_;
    ServerOptions options_;
    std::unique_ptr<RateLimiter> limiter_;
    std::unique_ptr<TrustedProxies> proxies_;
    std::unique_ptr<BoardCache> cache_;
    std::function<std::int64_t()> clock_;
    VerifiedStorage* verified_;
    std::atomic<int> checks_waiting_{0};
    std::unique_ptr<HttpServer> http_;
    // Last: their threads finish before anything they use goes.
    std::unique_ptr<Pool> pool_;
    std::unique_ptr<Pool> checks_;
};

}  // namespace scores
