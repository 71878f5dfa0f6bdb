// Sending to the score server from the game itself: one HTTP or HTTPS request, with a time-out
// for the whole of it. It blocks, so it is called off the UI thread.
#pragma once

#include <string>

namespace platform {

struct HttpAnswer {
    // The server answered (any status); otherwise `error` says why nothing came back.
    bool reached = false;
    int status = 0;
    std::string body;
    std::string contentType;
    std::string location;  // the Location header, when the answer has one
    std::string error;
};

// POSTs `body` to `url` (http:// or https://, certificates checked against the system's).
// `seconds` bounds connecting, and each read and write. The caller has checked the address
// (a player's setting); anything but http and https is refused here all the same.
HttpAnswer HttpPost(const std::string& url, const std::string& body,
                    const std::string& contentType, int seconds);

}  // namespace platform
