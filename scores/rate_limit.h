// Sends per client address: a bucket per address that holds a minute's allowance and refills
// evenly, so a burst of the whole allowance passes and a steady stream above it does not.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

namespace scores {

class RateLimiter {
public:
    // `per_minute` 0 lets everything through.
    explicit RateLimiter(int per_minute) : per_minute_(per_minute) {}
    // Takes one send from `address`'s allowance at `now` (seconds); false when none is left.
    bool Allow(const std::string& address, double now);

private:
    struct Bucket {
        double tokens = 0;
        double updated = 0;
    };
    int per_minute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace scores
