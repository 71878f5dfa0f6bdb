// Sends per client: at most N in any 60 seconds, a sliding window (not a bucket that refills,
// which lets twice its figure through in a minute). Each client's window is kept as a count per
// second, so a client costs the same small memory whatever N is, and the number of clients kept
// is capped: past it the client heard from least recently is forgotten.
//
// A send counts from the second it came in until that whole second has left the window: a
// refusal may come up to a second early, never a send too many.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace scores {

inline constexpr int kRateWindowSeconds = 60;

class RateLimiter {
public:
    // `per_minute` 0 lets everything through.
    explicit RateLimiter(int per_minute, std::size_t max_clients = 50000)
        : per_minute_(per_minute), max_clients_(max_clients < 1 ? 1 : max_clients) {}
    // Counts one send from `client` at `now` (seconds, any steady origin) when the window has
    // room; false (and nothing counted) when it has none.
    bool Allow(const std::string& client, double now);
    std::size_t Clients() const;

private:
    struct Window {
        // Sends per second, indexed by second modulo the array's size.
        std::array<std::uint32_t, kRateWindowSeconds + 1> per_second{};
        std::int64_t last_second = 0;  // the latest second counted
        std::list<std::string>::iterator lru;
    };
    int per_minute_;
    std::size_t max_clients_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Window> windows_;
    std::list<std::string> recent_;  // most recently heard from first
};

}  // namespace scores
