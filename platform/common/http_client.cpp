// The score server's client over cpp-httplib (its HTTPS through OpenSSL).
#include "platform/http_client.h"

#include <httplib.h>

namespace platform {

// Posts once and never follows a redirect; Location is returned for the caller instead. A
// transport failure fills only error. Any HTTP reply, error statuses included, sets reached and
// copies the status, body, Content-Type and Location.
HttpAnswer HttpPost(const std::string& url, const std::string& body,
                    const std::string& contentType, int seconds) {
    HttpAnswer answer;
    std::size_t at = 0;
    if (url.rfind("https://", 0) == 0) at = 8;
    else if (url.rfind("http://", 0) == 0) at = 7;
    // A scheme with nothing after it is rejected, as is any other scheme.
    if (at == 0 || url.size() == at) {
        answer.error = "not an http or https address";
        return answer;
    }
    // scheme://host[:port] to the client, the rest (at least "/") to the request.
    const std::size_t slash = url.find('/', at);
    const std::string origin = url.substr(0, slash);
    const std::string target = slash == std::string::npos ? "/" : url.substr(slash);
    httplib::Client client(origin);
    client.set_connection_timeout(seconds, 0);
    client.set_read_timeout(seconds, 0);
    client.set_write_timeout(seconds, 0);
    client.enable_server_certificate_verification(true);
    client.set_follow_location(false);
    const httplib::Result result = client.Post(target, body, contentType);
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
