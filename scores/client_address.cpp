#include "scores/client_address.h"

// Boost 1.74's Asio uses std::exchange without including its header.
#include <utility>

#include <boost/asio/ip/address.hpp>

#include <charconv>

namespace scores {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::array<unsigned char, 16>> TrustedProxies::Parse(std::string_view text) {
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    if (address.is_v4())
        return boost::asio::ip::make_address_v6(boost::asio::ip::v4_mapped, address.to_v4())
            .to_bytes();
    const auto v6 = address.to_v6();
    if (v6.scope_id() != 0) return std::nullopt;
    return v6.to_bytes();
}

bool TrustedProxies::Add(std::string_view cidr) {
    const std::size_t slash = cidr.find('/');
    const auto bytes = Parse(cidr.substr(0, slash));
    if (!bytes) return false;
    const bool v4 = cidr.substr(0, slash).find(':') == std::string_view::npos;
    int bits = 128;
    if (slash != std::string_view::npos) {
        const std::string_view digits = cidr.substr(slash + 1);
        int value = -1;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc() || end != digits.data() + digits.size() || value < 0 ||
            value > (v4 ? 32 : 128))
            return false;
        bits = v4 ? 96 + value : value;
    }
    ranges_.push_back({*bytes, bits});
    return true;
}

bool TrustedProxies::Contains(std::string_view address) const {
    const auto bytes = Parse(Trim(address));
    if (!bytes) return false;
    for (const Range& r : ranges_) {
        bool inside = true;
        for (int bit = 0; bit < r.bits && inside; bit += 8) {
            const int take = std::min(8, r.bits - bit);
            const auto mask = static_cast<unsigned char>(0xFF << (8 - take));
            inside = ((*bytes)[bit / 8] & mask) == (r.bytes[bit / 8] & mask);
        }
        if (inside) return true;
    }
    return false;
}

std::string TrustedProxies::ClientOf(const std::string& peer,
                                     std::string_view forwarded_for) const {
    if (ranges_.empty() || !Contains(peer)) return peer;
    // Each proxy appends the address it was reached from: walk back from the nearest one.
    std::string client = peer;
    std::string_view rest = forwarded_for;
    while (!rest.empty()) {
        const std::size_t comma = rest.rfind(',');
        const std::string_view entry =
            Trim(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        // Something that is not an address was not written by a proxy we trust: what lies
        // to its left cannot be believed, so the proxy that handed it on is the client.
        if (!Parse(entry)) return client;
        if (!Contains(entry)) {
            boost::system::error_code ec;
            return boost::asio::ip::make_address(std::string(entry), ec).to_string();
        }
        client = std::string(entry);
    }
    // Every hop was a trusted proxy: the farthest one is the client.
    return client;
}

}  // namespace scores
