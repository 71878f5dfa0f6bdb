// bubble-drizzler-scores: receives the results the game's Top10 window sends, checks them,
// keeps them and shows every player's place.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/stop_signals.h"
#include "scores/client_address.h"
#include "scores/server.h"
#include "scores/storage.h"
#include "scores/verified_storage.h"

namespace {

constexpr const char* kUsage =
    "usage: bubble-drizzler-scores [--listen ADDR:PORT] [--database ADDRESS] [--rate-limit N]\n"
    "                              [--trusted-proxy CIDR]... [--threads N] [--io-threads N]\n"
    "                              [--max-connections N] [--timeout SECONDS]\n"
    "                              [--replay-ticks N] [--replay-seconds N] [--check-threads N]\n"
    "                              [--check-queue N]\n"
    "  --listen           address to serve on (default 127.0.0.1:8080; port 0 picks a free one)\n"
    "  --database         where results are kept:\n"
    "                       sqlite:PATH      one file; one server (the default: in\n"
    "                                        $STATE_DIRECTORY when the service manager gives\n"
    "                                        one, else $XDG_DATA_HOME/bubble-drizzler-scores)\n"
    "                       postgresql://USER[:PASSWORD]@HOST:PORT/DATABASE   over TCP\n"
    "                       postgresql:///DATABASE?host=/SOCKET/FOLDER&user=USER\n"
    "                                        over a Unix socket; several servers may share it\n"
    "  --rate-limit       results from one client in any 60 seconds (default 30; 0 for no\n"
    "                     limit); with PostgreSQL counted in the database, across servers\n"
    "  --trusted-proxy    a proxy's address or range (as 127.0.0.1 or 10.0.0.0/8; repeatable;\n"
    "                     none by default): requests from it are counted for the first\n"
    "                     address of X-Forwarded-For, read from the right, that is not a proxy\n"
    "  --threads          storage work done at once (default 16)\n"
    "  --io-threads       threads reading and writing connections (default 1)\n"
    "  --max-connections  connections open at once (default 512); a new one closes the one\n"
    "                     idle the longest\n"
    "  --timeout          seconds a whole request may take to arrive, from its first byte or\n"
    "                     the previous answer, and an answer to be written (default 10)\n"
    "  --replay-ticks     the longest replay checked, in game ticks (default 20000000)\n"
    "  --replay-seconds   processor seconds one replay's check may take (default 15)\n"
    "  --check-threads    replays checked at once (default 1)\n"
    "  --check-queue      replays that may wait for a check (default 16; one more is\n"
    "                     answered 503)\n";

int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "bubble-drizzler-scores: %s\n", problem);
    std::fputs(kUsage, problem ? stderr : stdout);
    return problem ? 2 : 0;
}

std::string DefaultDatabase() {
    // systemd's StateDirectory= names the service's own folder.
    if (const char* state = std::getenv("STATE_DIRECTORY"); state && *state) {
        std::string first = state;
        first = first.substr(0, first.find(':'));
        return "sqlite:" + first + "/scores.db";
    }
    std::string data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        data = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        data = std::string(home) + "/.local/share";
    } else {
        return "";
    }
    return "sqlite:" + data + "/bubble-drizzler-scores/scores.db";
}

// "127.0.0.1:8080", "[::1]:8080", "localhost:0".
bool ParseListen(const std::string& text, std::string& host, int& port) {
    std::size_t colon;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return false;
        host = text.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = text.rfind(':');
        if (colon == std::string::npos || colon == 0) return false;
        host = text.substr(0, colon);
    }
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(digits);
    return port <= 65535;
}

bool ParseCount(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    scores::ServerOptions options;
    std::string database;
    std::string listen = "127.0.0.1:8080";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return Usage(nullptr);
        if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--listen") {
            listen = value;
        } else if (arg == "--database") {
            database = value;
        } else if (arg == "--rate-limit") {
            if (!ParseCount(value, 0, 1000000, options.rate_limit))
                return Usage("--rate-limit takes a whole number from 0 to 1000000");
        } else if (arg == "--threads") {
            if (!ParseCount(value, 1, 1024, options.threads))
                return Usage("--threads takes a whole number from 1 to 1024");
        } else if (arg == "--io-threads") {
            if (!ParseCount(value, 1, 64, options.io_threads))
                return Usage("--io-threads takes a whole number from 1 to 64");
        } else if (arg == "--max-connections") {
            if (!ParseCount(value, 1, 1000000, options.max_connections))
                return Usage("--max-connections takes a whole number from 1 to 1000000");
        } else if (arg == "--trusted-proxy") {
            options.trusted_proxies.push_back(value);
        } else if (arg == "--timeout") {
            if (!ParseCount(value, 1, 3600, options.timeout_seconds))
                return Usage("--timeout takes a whole number of seconds from 1 to 3600");
        } else if (arg == "--replay-ticks") {
            int ticks = 0;
            if (!ParseCount(value, 1, 1000000000, ticks))
                return Usage("--replay-ticks takes a whole number from 1 to 1000000000");
            options.replay_budget.ticks = static_cast<std::uint64_t>(ticks);
        } else if (arg == "--replay-seconds") {
            int seconds = 0;
            if (!ParseCount(value, 1, 3600, seconds))
                return Usage("--replay-seconds takes a whole number from 1 to 3600");
            options.replay_budget.cpu_seconds = seconds;
        } else if (arg == "--check-threads") {
            if (!ParseCount(value, 1, 256, options.check_threads))
                return Usage("--check-threads takes a whole number from 1 to 256");
        } else if (arg == "--check-queue") {
            if (!ParseCount(value, 0, 100000, options.check_queue))
                return Usage("--check-queue takes a whole number from 0 to 100000");
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    if (!ParseListen(listen, options.host, options.port))
        return Usage("--listen takes ADDRESS:PORT, as in 127.0.0.1:8080 or [::1]:8080");
    for (const std::string& range : options.trusted_proxies) {
        scores::TrustedProxies check;
        if (!check.Add(range))
            return Usage(("--trusted-proxy takes an address or ADDRESS/BITS, not '" + range + "'")
                             .c_str());
    }
    if (database.empty()) database = DefaultDatabase();
    if (database.empty()) return Usage("no HOME to keep the results in: give --database");

    // SIGINT and SIGTERM end the server by a thread of its own, between requests.
    platform::BlockStopSignals();

    std::unique_ptr<scores::ScoreStorage> storage;
    std::unique_ptr<scores::VerifiedStorage> verified;
    try {
        storage = scores::OpenStorage(database, options.threads);
        verified = scores::OpenVerifiedStorage(database, options.check_threads + 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bubble-drizzler-scores: %s\n", e.what());
        return 1;
    }
    // One SQLite file has one server; PostgreSQL may be shared, and what another server stores
    // must show at once.
    options.cache_boards = database.rfind("sqlite:", 0) == 0;
    std::unique_ptr<scores::ScoreServer> made;
    try {
        made = std::make_unique<scores::ScoreServer>(*storage, options, verified.get());
    } catch (const std::invalid_argument& e) {
        return Usage(e.what());
    }
    scores::ScoreServer& server = *made;
    const int port = server.Bind();
    if (port < 0) {
        std::fprintf(stderr, "bubble-drizzler-scores: cannot listen on %s: %s\n", listen.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const bool v6 = options.host.find(':') != std::string::npos;
    std::printf("bubble-drizzler-scores: listening on http://%s%s%s:%d/ (%s)\n", v6 ? "[" : "",
                options.host.c_str(), v6 ? "]" : "", port, storage->Describe().c_str());
    std::fflush(stdout);

    std::atomic<bool> finished{false};
    std::thread stopper([&] {
        platform::WaitForStopSignal();
        // A signal that comes before the server has started listening finds nothing to stop
        // yet: ask again until it has ended.
        while (!finished) {
            server.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const bool served = server.Run();
    finished = true;
    // Run may also end without a signal (the socket failed): wake the waiting thread.
    platform::WakeStopSignalWaiter(stopper);
    stopper.join();
    if (!served) {
        std::fprintf(stderr, "bubble-drizzler-scores: stopped serving\n");
        return 1;
    }
    return 0;
}
