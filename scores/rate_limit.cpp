#include "scores/rate_limit.h"

#include <cmath>

namespace scores {

bool RateLimiter::Allow(const std::string& client, double now) {
    if (per_minute_ <= 0) return true;
    const auto second = static_cast<std::int64_t>(std::floor(now));
    constexpr std::int64_t slots = kRateWindowSeconds + 1;
    std::lock_guard lock(mutex_);
    auto it = windows_.find(client);
    if (it == windows_.end()) {
        if (windows_.size() >= max_clients_) {
            windows_.erase(recent_.back());
            recent_.pop_back();
        }
        recent_.push_front(client);
        it = windows_.emplace(client, Window{}).first;
        it->second.lru = recent_.begin();
        it->second.last_second = second;
    } else {
        recent_.splice(recent_.begin(), recent_, it->second.lru);
    }
    Window& w = it->second;
    // Seconds that have left the window since the last send are emptied. A clock that went
    // back keeps the counts (they only refuse sooner).
    if (second > w.last_second) {
        const std::int64_t gone = std::min(second - w.last_second, slots);
        for (std::int64_t s = 1; s <= gone; ++s) w.per_second[(w.last_second + s) % slots] = 0;
        w.last_second = second;
    }
    // The sends of seconds last_second-60 .. last_second: every send less than 60 s ago is
    // among them.
    std::uint64_t in_window = 0;
    for (const std::uint32_t n : w.per_second) in_window += n;
    if (in_window >= static_cast<std::uint64_t>(per_minute_)) return false;
    ++w.per_second[w.last_second % slots];
    return true;
}

std::size_t RateLimiter::Clients() const {
    std::lock_guard lock(mutex_);
    return windows_.size();
}

}  // namespace scores
