#include "scores/rate_limit.h"

#include <algorithm>

namespace scores {

namespace {
// Past this many addresses, the full buckets (no sends for a minute) are forgotten: they hold
// nothing a new bucket would not.
constexpr std::size_t kForgetAbove = 10000;
}  // namespace

bool RateLimiter::Allow(const std::string& address, double now) {
    if (per_minute_ <= 0) return true;
    const double capacity = per_minute_;
    const double per_second = capacity / 60.0;
    std::lock_guard lock(mutex_);
    if (buckets_.size() > kForgetAbove) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            if (now - it->second.updated >= 60.0)
                it = buckets_.erase(it);
            else
                ++it;
        }
    }
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{capacity, now});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(capacity, b.tokens + std::max(0.0, now - b.updated) * per_second);
        b.updated = now;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace scores
