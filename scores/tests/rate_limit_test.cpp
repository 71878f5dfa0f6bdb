// The rate limit on an injected clock: at most N sends in any 60 seconds whatever their
// spacing, room again once the window has slid past, bounded memory; and which address a
// request is counted for when proxies stand in front.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "scores/client_address.h"
#include "scores/rate_limit.h"

namespace scores {
namespace {

// Sends allowed at `times` (seconds) by a limiter of `per_minute`.
std::vector<double> Allowed(int per_minute, const std::vector<double>& times) {
    RateLimiter limiter(per_minute);
    std::vector<double> allowed;
    for (const double t : times)
        if (limiter.Allow("198.51.100.7", t)) allowed.push_back(t);
    return allowed;
}

// The most allowed sends in any window of 60 seconds.
std::size_t MostInAWindow(const std::vector<double>& allowed) {
    std::size_t most = 0;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        const auto end = std::upper_bound(allowed.begin(), allowed.end(), allowed[i] + 59.999);
        most = std::max<std::size_t>(most, end - (allowed.begin() + i));
    }
    return most;
}

TEST(RateLimit, SixtyOneSendsInSixtySecondsWhateverTheirSpacing) {
    struct Case {
        const char* spacing;
        std::vector<double> times;  // 61 sends within 60 s
    };
    std::vector<Case> cases = {{"at once", {}}, {"evenly", {}}, {"half, then half at the end", {}},
                               {"one, then the rest at the end", {}}};
    for (int i = 0; i < 61; ++i) {
        cases[0].times.push_back(1000.0);
        cases[1].times.push_back(1000.0 + i * (59.9 / 60));
        cases[2].times.push_back(i < 30 ? 1000.0 : 1059.5 + i * 0.001);
        cases[3].times.push_back(i == 0 ? 1000.0 : 1059.9);
    }
    for (const Case& c : cases) {
        RateLimiter limiter(60);
        for (int i = 0; i < 60; ++i)
            EXPECT_TRUE(limiter.Allow("198.51.100.7", c.times[i])) << c.spacing << ", send " << i + 1;
        EXPECT_FALSE(limiter.Allow("198.51.100.7", c.times[60])) << c.spacing << ": the 61st";
        // Another client has its own allowance.
        EXPECT_TRUE(limiter.Allow("198.51.100.8", c.times[60])) << c.spacing;
    }
}

TEST(RateLimit, TheWindowSlides) {
    // A bucket refilled at 30 a minute let 60 through in 60.6 s; the window lets 30.
    std::vector<double> steady;
    for (int i = 0; i < 200; ++i) steady.push_back(i * 0.303);
    EXPECT_EQ(Allowed(30, steady).size(), 30u);

    RateLimiter limiter(3);
    for (const double t : {0.0, 10.0, 20.0}) EXPECT_TRUE(limiter.Allow("a", t));
    EXPECT_FALSE(limiter.Allow("a", 59.0));
    // The send at 0 leaves the window after 60 s (counted by whole seconds: by 61 at the latest),
    // the one at 10 only after 70.
    EXPECT_TRUE(limiter.Allow("a", 61.0));
    EXPECT_FALSE(limiter.Allow("a", 62.0));
    EXPECT_TRUE(limiter.Allow("a", 71.0));
    // A refused send takes nothing from the allowance.
    EXPECT_FALSE(limiter.Allow("a", 75.0));
    EXPECT_TRUE(limiter.Allow("a", 81.0));
}

TEST(RateLimit, NeverMoreThanTheFigureInAnyMinuteAndNeverRefusedWithRoom) {
    std::mt19937 random(7);
    for (const int per_minute : {1, 5, 30}) {
        std::vector<double> times;
        double t = 500;
        for (int i = 0; i < 3000; ++i) {
            // Bursts, pauses and everything between.
            t += std::uniform_int_distribution<int>(0, 3)(random) == 0
                     ? std::uniform_real_distribution<double>(0, 70)(random)
                     : std::uniform_real_distribution<double>(0, 0.5)(random);
            times.push_back(t);
        }
        RateLimiter limiter(per_minute);
        std::vector<double> allowed;
        for (const double when : times) {
            const bool ok = limiter.Allow("x", when);
            if (ok) allowed.push_back(when);
            // Refused only when the last minute (and at most one second more) is full.
            const auto from = std::lower_bound(allowed.begin(), allowed.end(), when - 61.0);
            if (!ok) {
                EXPECT_GE(allowed.end() - from, per_minute) << "refused at " << when;
            }
        }
        EXPECT_LE(MostInAWindow(allowed), static_cast<std::size_t>(per_minute)) << per_minute;
        EXPECT_GT(allowed.size(), 10u * per_minute) << per_minute;
    }
}

TEST(RateLimit, MemoryIsBoundedWhateverTheNumberOfClients) {
    RateLimiter limiter(2, 1000);
    for (int i = 0; i < 100000; ++i) limiter.Allow("client " + std::to_string(i), 100.0 + i * 1e-4);
    EXPECT_EQ(limiter.Clients(), 1000u);
    // A client heard from recently is kept, and its count with it.
    EXPECT_TRUE(limiter.Allow("client 99999", 111.0));
    EXPECT_FALSE(limiter.Allow("client 99999", 111.0));
}

TEST(ClientAddress, ForwardedForIsBelievedOnlyFromTrustedProxies) {
    TrustedProxies none;
    TrustedProxies proxies;
    ASSERT_TRUE(proxies.Add("127.0.0.1"));
    ASSERT_TRUE(proxies.Add("10.0.0.0/8"));
    ASSERT_TRUE(proxies.Add("fd00::/8"));
    struct Case {
        const TrustedProxies* trusted;
        const char* peer;
        const char* forwarded;
        const char* client;
    } cases[] = {
        // No proxy trusted: the header is whatever the client wrote.
        {&none, "127.0.0.1", "203.0.113.9", "127.0.0.1"},
        // From a stranger: ignored.
        {&proxies, "198.51.100.4", "203.0.113.9", "198.51.100.4"},
        {&proxies, "127.0.0.1", "203.0.113.9", "203.0.113.9"},
        {&proxies, "127.0.0.1", "", "127.0.0.1"},
        // What the client put in front of the proxy's entry does not count.
        {&proxies, "127.0.0.1", "1.2.3.4, 203.0.113.9", "203.0.113.9"},
        // Through two trusted proxies.
        {&proxies, "10.1.2.3", "1.2.3.4, 203.0.113.9, 10.9.9.9", "203.0.113.9"},
        {&proxies, "127.0.0.1", "2001:db8::1", "2001:db8::1"},
        {&proxies, "fd12::5", " 2001:DB8::1 ", "2001:db8::1"},
        // Garbage where a proxy's entry should be: the proxy itself is the client.
        {&proxies, "127.0.0.1", "203.0.113.9, nonsense", "127.0.0.1"},
        {&proxies, "10.1.2.3", "203.0.113.9, 10.9.9.9, unknown", "10.1.2.3"},
        // Every hop a trusted proxy.
        {&proxies, "127.0.0.1", "10.0.0.1", "10.0.0.1"},
        // Just outside a range.
        {&proxies, "11.0.0.1", "203.0.113.9", "11.0.0.1"},
        {&proxies, "fe00::1", "203.0.113.9", "fe00::1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.trusted->ClientOf(c.peer, c.forwarded), c.client)
            << c.peer << " / " << c.forwarded;
}

TEST(ClientAddress, RangesThatCannotBeReadAreRefused) {
    TrustedProxies p;
    for (const char* bad : {"", "localhost", "10.0.0.0/33", "10.0.0.0/", "10.0.0.0/x", "::1/129",
                            "10.0.0.300", "10.0.0.0/8/8"})
        EXPECT_FALSE(p.Add(bad)) << bad;
    EXPECT_TRUE(p.Empty());
    EXPECT_TRUE(p.Add("0.0.0.0/0"));
    EXPECT_TRUE(p.Contains("8.8.8.8"));
    EXPECT_FALSE(p.Contains("2001:db8::1"));
}

}  // namespace
}  // namespace scores
