// scores_load: a bounded load on a score server on the loopback address. A fixed number of
// sends (each a distinct result line, encoded as the game encodes it), then a fixed number of
// leaderboard page reads, spread over a number of keep-alive connections. Prints requests per
// second, p50 and p99 latency and the errors of each phase, and stops by itself.
//   scores_load PORT [--sends N] [--reads N] [--connections N] [--tag TEXT] [--path PATH]
// The server must take that many sends from one address: start it with --rate-limit 0.
// The reads are of PATH (default /): any HTTP server's file can be read the same way, for
// comparison. scores/tests/load.sh starts a server on SQLite or PostgreSQL, runs this and
// counts the rows; bench/scores_vs_nginx.sh runs it on the server and on nginx side by side.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "persistence/score_code.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Phase {
    const char* name;
    std::vector<std::string> targets;
};

struct Outcome {
    std::vector<double> latencies_ms;
    long errors = 0;
    double seconds = 0;
};

Outcome Run(int port, const std::vector<std::string>& targets, int connections) {
    Outcome outcome;
    std::atomic<std::size_t> next{0};
    std::atomic<long> errors{0};
    std::vector<std::vector<double>> latencies(connections);
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_connection_timeout(10, 0);
            client.set_read_timeout(30, 0);
            for (std::size_t i = next++; i < targets.size(); i = next++) {
                const auto t0 = Clock::now();
                const auto res = client.Get(targets[i]);
                const auto t1 = Clock::now();
                if (!res || res->status != 200) ++errors;
                latencies[c].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        });
    }
    for (auto& t : threads) t.join();
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& l : latencies) outcome.latencies_ms.insert(outcome.latencies_ms.end(), l.begin(), l.end());
    std::sort(outcome.latencies_ms.begin(), outcome.latencies_ms.end());
    outcome.errors = errors;
    return outcome;
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const std::size_t i = std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()));
    return sorted[i];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scores_load PORT [--sends N] [--reads N] [--connections N] [--tag TEXT] [--path PATH]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    long sends = 20000, reads = 20000;
    int connections = 32;
    std::string path = "/";
    std::string tag = std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 1000000);
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sends")) sends = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--reads")) reads = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--connections")) connections = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--tag")) tag = argv[i + 1];
        else if (!std::strcmp(argv[i], "--path")) path = argv[i + 1];
    }
    if (port <= 0 || port > 65535 || sends < 0 || reads < 0 || connections < 1 || connections > 1024) {
        std::fprintf(stderr, "scores_load: bad arguments\n");
        return 2;
    }
    Phase phases[2] = {{"sends", {}}, {"page reads", {}}};
    for (long i = 0; i < sends; ++i) {
        // Distinct lines: every send is a new result, as from many players.
        const std::string line =
            ScoreLine(static_cast<std::int32_t>(10 * (i % 99'999'999 + 1)), static_cast<std::int32_t>(i % 3),
                      "load " + tag + " " + std::to_string(i));
        phases[0].targets.push_back("/cgi-bin/gameres.pl?g=bdz&e=" + EncodeScoreLine(line));
    }
    for (long i = 0; i < reads; ++i) phases[1].targets.push_back(path);
    int status = 0;
    for (const Phase& phase : phases) {
        if (phase.targets.empty()) continue;
        const Outcome o = Run(port, phase.targets, connections);
        std::printf("%-10s %6zu requests, %2d connections: %8.0f/s  p50 %6.2f ms  p99 %6.2f ms  max %7.2f ms  errors %ld\n",
                    phase.name, phase.targets.size(), connections, phase.targets.size() / o.seconds,
                    Percentile(o.latencies_ms, 0.50), Percentile(o.latencies_ms, 0.99),
                    o.latencies_ms.empty() ? 0 : o.latencies_ms.back(), o.errors);
        if (o.errors) status = 1;
    }
    return status;
}
