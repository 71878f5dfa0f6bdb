// The score server's connections, made to stand on the open internet: asynchronous (a
// connection costs a little memory and no thread), one deadline for the whole of each
// request, the request line and headers capped while they are read, a cap on connections that
// sheds the oldest idle ones first, pipelined requests answered one after another in order,
// and the answers' work handed to whoever the handler gives it to (the storage runs off the
// I/O threads).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scores {

struct HttpLimits {
    int io_threads = 1;
    int timeout_seconds = 10;           // a whole request, from its first byte (or the end of
                                        // the previous answer) to its last; writing an answer
    std::size_t max_connections = 512;  // above it the oldest idle connection is shed
    std::size_t header_limit = 8192;    // request line and headers, bytes
    std::size_t body_limit = 4096;      // bytes
    // Requests this says yes to (by method and target, asked once the headers are read) may
    // carry a body up to large_body_limit; at most large_bodies_at_once are read at a time,
    // and one more is answered 503, so that large bodies cannot add up to much memory.
    std::function<bool(std::string_view method, std::string_view target)> takes_large_body;
    std::size_t large_body_limit = 256 * 1024;
    std::size_t large_bodies_at_once = 8;
};

struct HttpRequest {
    std::string method;  // as sent: "GET", "POST", "BREW"...
    std::string target;  // "/path?query", as sent
    std::string peer;    // the socket's remote address, as text
    // Header values by name (case-insensitive); "" when absent. Repeated headers are joined
    // with ", " as HTTP says they may be.
    std::function<std::string(const char*)> header;
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool head_only = false;  // answer to HEAD: the length of the body, not the body
};

// Called on an I/O thread; `reply` may be called once from any thread.
using HttpHandler =
    std::function<void(HttpRequest request, std::function<void(HttpResponse)> reply)>;

// What the connection layer itself answers (431, 413, 400): the handler's look for it.
using HttpErrorPage = std::function<HttpResponse(int status)>;

class HttpServer {
public:
    HttpServer(HttpLimits limits, HttpHandler handler, HttpErrorPage error_page,
               std::vector<std::pair<std::string, std::string>> every_answer_headers);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; returns the port, or -1 (errno set) when it cannot.
    int Bind(const std::string& host, int port);
    // Serves until Stop; false when it could not.
    bool Run();
    // From any thread, also before Run: takes no new connections, closes the idle ones, and
    // lets Run return once the requests in progress are answered (at most the time-out later).
    void Stop();

    // Connections open now (for tests and the shedding check).
    std::size_t Connections() const;

    struct Impl;  // the connections' side, in the source file

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace scores
