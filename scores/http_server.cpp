/*
 * Serves HTTP over Boost.Beast. Bind opens the listening socket and starts the accept loop, Run
 * drives the I/O context on the configured number of threads, and Stop posts a graceful shutdown.
 * Each accepted socket becomes a Session on its own strand. It reads the header, picks a body
 * limit, reads the body, hands an HttpRequest to the handler, writes whatever the handler's
 * callback returns, and loops while the connection is kept alive. Sessions list raw pointers of
 * themselves in Impl under the mutex. Admit caps their number by shedding the longest-idle one,
 * and BeginStop sheds idle ones and polls until the list is empty.
 */
#include "scores/http_server.h"

// Boost 1.74's Asio uses std::exchange without including its header.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

namespace scores {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

namespace {
class Session;
}

struct HttpServer::Impl {
    Impl(HttpLimits l, HttpHandler h, HttpErrorPage e,
         std::vector<std::pair<std::string, std::string>> headers)
        : limits(l), handler(std::move(h)), error_page(std::move(e)),
          every_answer(std::move(headers)) {}

    // Every accepted socket gets a fresh strand from make_strand, so one session's handlers never
    // run at the same time even with several I/O threads.
    void Accept();
    void OnAccept(beast::error_code ec, tcp::socket socket);
    // Takes `session` into the registry, shedding the oldest idle connection when the cap is
    // reached; false when every connection is busy (the new one is then refused).
    bool Admit(const std::shared_ptr<Session>& session);
    // On the I/O context: no new connections, idle ones closed, the requests in progress
    // answered; then (or after the time-out) the context stops.
    void BeginStop();
    // Polls every 20 ms instead of being woken, re-arming itself until the registry is empty or
    // stop_deadline passes; stopping the context is what makes Run return.
    void WatchStop();

    const HttpLimits limits;
    const HttpHandler handler;
    const HttpErrorPage error_page;
    const std::vector<std::pair<std::string, std::string>> every_answer;

    // The registry outlives the I/O context below: handlers destroyed with the context end
    // sessions, which leave the registry as they go.
    mutable std::mutex mutex;
    std::list<Session*> sessions;
    // Set once by Stop; Read, the write completion and OnAccept check it, so no new request or
    // connection starts after it.
    std::atomic<bool> stopped{false};
    // Large bodies being read now.
    std::atomic<std::size_t> large_bodies{0};
    // Written by BeginStop on the I/O context and read only by WatchStop's handler there.
    SteadyClock::time_point stop_deadline;

    net::io_context ioc;
    tcp::acceptor acceptor{ioc};
    net::steady_timer retry{ioc};
    net::steady_timer stop_watch{ioc};
};

namespace {

// One connection. Everything it does runs on its own strand; the registry fields are guarded
// by the server's mutex.
class Session : public std::enable_shared_from_this<Session> {
public:
    // The flat_buffer's argument is its maximum size, not a first allocation.
    Session(tcp::socket&& socket, HttpServer::Impl& server)
        : stream_(std::move(socket)),
          server_(server),
          buffer_(server.limits.header_limit + server.limits.body_limit + 1024) {
        beast::error_code ec;
        const auto remote = stream_.socket().remote_endpoint(ec);
        // When the remote endpoint cannot be read, peer_ stays empty.
        if (!ec) {
            const auto address = remote.address();
            peer_ = address.is_v6() && address.to_v6().is_v4_mapped()
                        ? net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_string()
                        : address.to_string();
        }
    }

    ~Session() {
        std::lock_guard lock(server_.mutex);
        // Admit may already have erased a shed victim and cleared registered_; erasing its
        // iterator a second time would corrupt the list.
        if (registered_) server_.sessions.erase(where_);
    }

    void Start() {
        // Called only after Admit registered the session; dispatch makes the first Read run on the
        // session's strand.
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Read(); });
    }

    // Closes the connection from any thread; it leaves the registry at once.
    void Shed() {
        // Posting onto the strand keeps the close from racing the session's own handlers; closing
        // aborts the pending read, whose handler then closes and drops the last references.
        net::post(stream_.get_executor(), [self = shared_from_this()] {
            beast::error_code ec;
            self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
            self->stream_.close();
        });
    }

    // Registry fields, under the server's mutex.
    std::list<Session*>::iterator where_;
    bool registered_ = false;
    bool busy_ = false;
    SteadyClock::time_point waiting_since_ = SteadyClock::now();

private:
    std::chrono::seconds Timeout() const { return std::chrono::seconds(server_.limits.timeout_seconds); }

    // Admit sheds the non-busy session with the oldest waiting_since_, and BeginStop sheds every
    // non-busy one; both transitions restart the clock.
    void SetBusy(bool busy) {
        std::lock_guard lock(server_.mutex);
        busy_ = busy;
        waiting_since_ = SteadyClock::now();
    }

    void Read() {
        // A connection that finishes a response after Stop closes instead of waiting for another
        // request.
        if (server_.stopped) return Close();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.limits.header_limit));
        // The parser holds a declared length against its limit as soon as the headers are
        // in, before OnHeader knows what the request is: it gets the larger limit here, and
        // OnHeader sets the one that applies.
        parser_->body_limit(server_.limits.takes_large_body
                                ? std::max(server_.limits.body_limit, server_.limits.large_body_limit)
                                : server_.limits.body_limit);
        // Idle while waiting for the next request, so Admit or BeginStop may shed it.
        SetBusy(false);
        // One deadline for everything up to the request's last byte, however it trickles in.
        stream_.expires_after(Timeout());
        http::async_read_header(stream_, buffer_, *parser_,
                                beast::bind_front_handler(&Session::OnHeader, shared_from_this()));
    }

    // The request line and headers are in: the body's limit depends on what the request is.
    void OnHeader(beast::error_code ec, std::size_t) {
        // Header-phase failures such as a deadline, the header limit or the end of the stream are
        // sorted by OnRead; no large-body slot is held yet.
        if (ec) return OnRead(ec, 0);
        const auto& head = parser_->get();
        const auto length = parser_->content_length();
        // Example: body_limit 64 KiB and large_body_limit 8 MiB. A declared 1 MiB on a route
        // takes_large_body accepts takes a slot, a declared 16 MiB gets 413, and 1 MiB elsewhere
        // gets 413. A body without Content-Length keeps body_limit.
        if (length && *length > server_.limits.body_limit && server_.limits.takes_large_body &&
            server_.limits.takes_large_body(
                std::string_view(head.method_string().data(), head.method_string().size()),
                std::string_view(head.target().data(), head.target().size()))) {
            if (*length > server_.limits.large_body_limit) return Refuse(413);
            // The increment reserves a slot atomically. With a cap of 2 and the counter at 2,
            // fetch_add returns 2, the reservation is undone and the request gets 503.
            if (server_.large_bodies.fetch_add(1) >= server_.limits.large_bodies_at_once) {
                server_.large_bodies.fetch_sub(1);
                return Refuse(503);
            }
            large_body_ = true;
            parser_->body_limit(server_.limits.large_body_limit);
        } else {
            if (length && *length > server_.limits.body_limit) return Refuse(413);
            parser_->body_limit(server_.limits.body_limit);
        }
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&Session::OnRead, shared_from_this()));
    }

    // The flag gives the slot back once, whichever path ends the read.
    void ReleaseLargeBody() {
        if (large_body_) server_.large_bodies.fetch_sub(1);
        large_body_ = false;
    }

    void OnRead(beast::error_code ec, std::size_t) {
        ReleaseLargeBody();
        // The client closed cleanly between requests.
        if (ec == http::error::end_of_stream) return Close();
        if (ec == http::error::header_limit) return Refuse(431);
        if (ec == http::error::body_limit) return Refuse(413);
        if (ec) {
            // A request that cannot be parsed is answered; a deadline passed, a reset or a shed
            // connection is only closed.
            if (ec.category() == http::make_error_code(http::error::bad_target).category() &&
                ec != http::error::partial_message)
                return Refuse(400);
            return Close();
        }
        // Busy while the handler works, so neither Admit nor BeginStop sheds it before the
        // response is written.
        SetBusy(true);
        // Shared because the header lambda keeps the request alive after OnRead returns, for as
        // long as the handler holds r.header.
        auto request = std::make_shared<http::request<http::string_body>>(parser_->release());
        parser_.reset();
        keep_alive_ = request->keep_alive();
        version_ = request->version();
        HttpRequest r;
        r.method = std::string(request->method_string());
        r.target = std::string(request->target());
        r.peer = peer_;
        r.body = std::move(request->body());
        // Repeated fields come back joined with ", "; an absent field gives "".
        r.header = [request](const char* name) {
            std::string joined;
            const auto range = request->equal_range(name);
            for (auto it = range.first; it != range.second; ++it) {
                if (!joined.empty()) joined += ", ";
                joined += std::string(it->value());
            }
            return joined;
        };
        // No deadline while the handler works; Write sets one again.
        stream_.expires_never();
        server_.handler(std::move(r), [self = shared_from_this()](HttpResponse response) {
            // Whatever thread the handler answers on, the post brings Write back onto the
            // session's strand, where the stream's other operations run.
            net::post(self->stream_.get_executor(),
                      [self, response = std::move(response)]() mutable {
                          self->Write(std::move(response), false);
                      });
        });
    }

    void Refuse(int status) {
        // Busy so the error answer is not shed midway; close ends the connection after it.
        SetBusy(true);
        Write(server_.error_page(status), true);
    }

    void Write(HttpResponse in, bool close) {
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(in.status), version_);
        // set replaces a field, so a response header overrides a same-named default from
        // every_answer.
        for (const auto& [name, value] : server_.every_answer) res->set(name, value);
        if (!in.content_type.empty()) res->set(http::field::content_type, in.content_type);
        for (const auto& [name, value] : in.headers) res->set(name, value);
        // Taken before the move, so a HEAD answer still carries the full Content-Length with no
        // body.
        const std::size_t length = in.body.size();
        if (!in.head_only) res->body() = std::move(in.body);
        res->content_length(length);
        // keep_alive_ is false until a request is parsed, so a refusal of the first request closes
        // in any case.
        res->keep_alive(keep_alive_ && !close);
        stream_.expires_after(Timeout());
        http::async_write(stream_, *res,
                          [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
                              if (ec) return self->Close();
                              // need_eof is true when the response says close; after Stop no
                              // further request is read.
                              if (res->need_eof() || self->server_.stopped) return self->Close();
                              self->Read();
                          });
    }

    void Close() {
        beast::error_code ec;
        // Only sending is shut down before the close; the destructor unregisters once the last
        // handler drops its reference.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.close();
    }

    beast::tcp_stream stream_;
    HttpServer::Impl& server_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string peer_;
    bool keep_alive_ = false;
    bool large_body_ = false;
    unsigned version_ = 11;
};

}  // namespace

void HttpServer::Impl::Accept() {
    acceptor.async_accept(net::make_strand(ioc),
                          beast::bind_front_handler(&Impl::OnAccept, this));
}

void HttpServer::Impl::BeginStop() {
    // Runs on the I/O context through Stop's post. Busy sessions are left to finish: their write
    // completion sees stopped and closes.
    beast::error_code ec;
    acceptor.close(ec);
    retry.cancel();
    std::vector<std::shared_ptr<Session>> idle;
    {
        std::lock_guard lock(mutex);
        for (Session* s : sessions)
            if (!s->busy_)
                if (auto live = s->weak_from_this().lock()) idle.push_back(std::move(live));
    }
    // Shed is called outside the mutex.
    for (auto& s : idle) s->Shed();
    stop_deadline = SteadyClock::now() + std::chrono::seconds(limits.timeout_seconds);
    WatchStop();
}

void HttpServer::Impl::WatchStop() {
    stop_watch.expires_after(std::chrono::milliseconds(20));
    stop_watch.async_wait([this](beast::error_code) {
        bool empty;
        {
            std::lock_guard lock(mutex);
            empty = sessions.empty();
        }
        if (empty || SteadyClock::now() > stop_deadline)
            ioc.stop();
        else
            WatchStop();
    });
}

void HttpServer::Impl::OnAccept(beast::error_code ec, tcp::socket socket) {
    // After Stop the accept loop ends here without re-arming.
    if (stopped || !acceptor.is_open()) return;
    if (ec) {
        // Out of descriptors and the like: try again shortly instead of spinning.
        retry.expires_after(std::chrono::milliseconds(50));
        retry.async_wait([this](beast::error_code wait) {
            if (!wait) Accept();
        });
        return;
    }
    // A failure to set no-delay is ignored; the connection works without it.
    socket.set_option(tcp::no_delay(true), ec);
    auto session = std::make_shared<Session>(std::move(socket), *this);
    if (Admit(session)) session->Start();
    Accept();
}

bool HttpServer::Impl::Admit(const std::shared_ptr<Session>& session) {
    Session* victim = nullptr;
    std::shared_ptr<Session> keep;
    {
        std::lock_guard lock(mutex);
        // Example: max_connections 100 and 100 listed, all busy, gives no victim. The unregistered
        // new session is then dropped and its socket closes with it.
        if (sessions.size() >= limits.max_connections) {
            for (Session* s : sessions) {
                if (!s->busy_ && (!victim || s->waiting_since_ < victim->waiting_since_))
                    victim = s;
            }
            if (!victim) return false;
            // The victim may be ending on its own strand right now; only a live one is shed.
            keep = victim->weak_from_this().lock();
            // The victim is erased here even if it is ending, and registered_ false keeps its
            // destructor from erasing it again.
            sessions.erase(victim->where_);
            victim->registered_ = false;
        }
        session->where_ = sessions.insert(sessions.end(), session.get());
        session->registered_ = true;
    }
    // Shed is called outside the lock; it only posts the close.
    if (keep) keep->Shed();
    return true;
}

HttpServer::HttpServer(HttpLimits limits, HttpHandler handler, HttpErrorPage error_page,
                       std::vector<std::pair<std::string, std::string>> every_answer_headers)
    : impl_(std::make_unique<Impl>(limits, std::move(handler), std::move(error_page),
                                   std::move(every_answer_headers))) {}

HttpServer::~HttpServer() { Stop(); }

// Only the first resolved endpoint is used. Failures set errno from the error and return -1. The
// returned port is the bound one, so port 0 gives the system's choice. Accepting starts now but
// runs only under Run.
int HttpServer::Bind(const std::string& host, int port) {
    beast::error_code ec;
    tcp::resolver resolver(impl_->ioc);
    const auto found = resolver.resolve(host, std::to_string(port),
                                        tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) {
        errno = ec ? ec.value() : EADDRNOTAVAIL;
        return -1;
    }
    const tcp::endpoint endpoint = found.begin()->endpoint();
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        errno = ec.value();
        beast::error_code ignored;
        acceptor.close(ignored);
        return -1;
    }
    impl_->Accept();
    return acceptor.local_endpoint().port();
}

bool HttpServer::Run() {
    // Without a bound acceptor Run returns at once: true if Stop already ran, false otherwise. An
    // io_threads of 1 or less runs on the caller alone.
    if (!impl_->acceptor.is_open()) return impl_->stopped;
    std::vector<std::thread> more;
    for (int i = 1; i < impl_->limits.io_threads; ++i)
        more.emplace_back([impl = impl_.get()] { impl->ioc.run(); });
    impl_->ioc.run();
    for (auto& t : more) t.join();
    return true;
}

void HttpServer::Stop() {
    // exchange makes Stop idempotent; the destructor calls it too. BeginStop only happens if
    // something is running the context.
    if (impl_->stopped.exchange(true)) return;
    net::post(impl_->ioc, [impl = impl_.get()] { impl->BeginStop(); });
}

std::size_t HttpServer::Connections() const {
    // Counts every registered session, busy or idle.
    std::lock_guard lock(impl_->mutex);
    return impl_->sessions.size();
}

}  // namespace scores
