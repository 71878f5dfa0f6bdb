// Who a request comes from, for the rate limit: the socket's address, or, when that address is
// one of the trusted proxies, the first address of X-Forwarded-For (read from the right) that
// is not a trusted proxy. A client can put anything in the header; only the entries that trusted
// proxies appended are believed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scores {

class TrustedProxies {
public:
    // Adds "ADDRESS/BITS" or a single address (IPv4 or IPv6); false when it cannot be read.
    bool Add(std::string_view cidr);
    bool Contains(std::string_view address) const;
    bool Empty() const { return ranges_.empty(); }

    // The client of a request that came from `peer` carrying `forwarded_for` ("" when absent).
    std::string ClientOf(const std::string& peer, std::string_view forwarded_for) const;

private:
    struct Range {
        std::array<unsigned char, 16> bytes{};  // IPv4 as IPv4-mapped IPv6
        int bits = 0;                           // of the 128
    };
    static std::optional<std::array<unsigned char, 16>> Parse(std::string_view address);
    std::vector<Range> ranges_;
};

}  // namespace scores
