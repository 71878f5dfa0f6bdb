// The score server's client over cpp-httplib (its HTTPS through OpenSSL).
#include "platform/http_client.h"

#include <httplib.h>

#include <cctype>

namespace platform {

namespace {

struct Address {
    std::string origin;  // scheme://host[:port]
    std::string path;    // from the first '/' on, at least "/"
};

bool SplitAddress(const std::string& url, Address& out) {
    std::size_t at = 0;
    if (url.rfind("https://", 0) == 0) at = 8;
    else if (url.rfind("http://", 0) == 0) at = 7;
    else return false;
    const std::size_t slash = url.find('/', at);
    const std::string authority = url.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (authority.empty()) return false;
    // Host: letters, digits, dots and hyphens (or an IPv6 address in brackets); then a port.
    std::size_t p = 0;
    if (authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos || close < 3) return false;
        for (std::size_t i = 1; i < close; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(authority[i])) && authority[i] != ':' &&
                authority[i] != '.')
                return false;
        p = close + 1;
    } else {
        while (p < authority.size() && (std::isalnum(static_cast<unsigned char>(authority[p])) ||
                                         authority[p] == '.' || authority[p] == '-'))
            ++p;
        if (p == 0) return false;
    }
    if (p < authority.size()) {
        if (authority[p] != ':' || p + 1 == authority.size() || authority.size() - p - 1 > 5)
            return false;
        long port = 0;
        for (std::size_t i = p + 1; i < authority.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(authority[i]))) return false;
            port = port * 10 + (authority[i] - '0');
        }
        if (port < 1 || port > 65535) return false;
    }
    out.origin = url.substr(0, at) + authority;
    out.path = slash == std::string::npos ? "/" : url.substr(slash);
    for (const char c : out.path) {
        const auto byte = static_cast<unsigned char>(c);
        if (!(std::isalnum(byte) || c == '/' || c == '.' || c == '_' || c == '~' || c == '-'))
            return false;
    }
    return true;
}

}  // namespace

bool IsServerAddress(const std::string& url) {
    Address address;
    return SplitAddress(url, address);
}

HttpAnswer HttpPost(const std::string& url, const std::string& body,
                    const std::string& contentType, int seconds) {
    HttpAnswer answer;
    // The address's path may carry a query of the caller's own after it.
    const std::size_t query = url.find('?');
    Address address;
    if (!SplitAddress(url.substr(0, query), address)) {
        answer.error = "not an http or https address";
        return answer;
    }
    if (query != std::string::npos) address.path += url.substr(query);
    httplib::Client client(address.origin);
    client.set_connection_timeout(seconds, 0);
    client.set_read_timeout(seconds, 0);
    client.set_write_timeout(seconds, 0);
    client.enable_server_certificate_verification(true);
    client.set_follow_location(false);
    const httplib::Result result = client.Post(address.path, body, contentType);
    if (!result) {
        answer.error = httplib::to_string(result.error());
        return answer;
    }
    answer.reached = true;
    answer.status = result->status;
    answer.body = result->body;
    answer.contentType = result->get_header_value("Content-Type");
    answer.location = result->get_header_value("Location");
    return answer;
}

}  // namespace platform
