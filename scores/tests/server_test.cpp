// The HTTP side on a SQLite store: what a refused send leaves behind (nothing), the rate limit,
// the size limits, the headers every answer carries, the JSON's own errors; and what the open
// internet does to a server: clients that trickle, floods of headers, pipelined requests,
// more connections than it keeps, methods it does not answer.
#include <gtest/gtest.h>
#include <boost/asio.hpp>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "persistence/score_code.h"
#include "scores/server.h"

namespace scores {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// A plain TCP connection to the server, for what an HTTP client library would not send; over
// Asio, the server's own network library.
class Raw {
public:
    // io_ is declared before socket_, so it is constructed first and the socket can be built on
    // it.
    explicit Raw(int port) : socket_(io_) {
        namespace ip = boost::asio::ip;
        boost::system::error_code error;
        // Errors are returned rather than thrown, so a refused connection shows as connected()
        // being false.
        socket_.connect({ip::address_v4::loopback(), static_cast<std::uint16_t>(port)}, error);
        connected_ = !error;
        // Without delay, so that each one-byte write of the trickle test leaves at once instead of
        // being held and merged.
        socket_.set_option(ip::tcp::no_delay(true), error);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    bool connected() const { return connected_; }
    // False once the server has closed (or reset) the connection.
    bool Write(const std::string& bytes) {
        boost::system::error_code error;
        // Writes all the bytes or stops at the first error; an error here means the server has
        // closed or reset.
        boost::asio::write(socket_, boost::asio::buffer(bytes), error);
        return !error;
    }
    // Everything until the server closes or `limit` passes.
    std::string ReadToEnd(std::chrono::milliseconds limit) {
        // Each pass starts one asynchronous read and runs the context until it completes or the
        // time left runs out.
        std::string out;
        const auto end = SteadyClock::now() + limit;
        while (!closed_ && SteadyClock::now() < end) {
            char buffer[4096];
            bool done = false;
            boost::system::error_code error;
            std::size_t n = 0;
            socket_.async_read_some(boost::asio::buffer(buffer),
                                    [&](const boost::system::error_code& e, std::size_t k) {
                                        error = e;
                                        n = k;
                                        done = true;
                                    });
            // run_for leaves the context stopped, so it must be restarted before each run.
            io_.restart();
            io_.run_for(end - SteadyClock::now());
            if (!done) {
                // Out of time: the read is called off and its handler run before the buffer goes.
                socket_.cancel();
                io_.restart();
                io_.run();
                break;
            }
            // Any error, end of stream included, marks the connection closed; closed_ stays set,
            // so later reads return at once.
            if (error) {
                closed_ = true;
                break;
            }
            out.append(buffer, n);
        }
        return out;
    }
    // Whether the server has closed the connection within `limit`, reading what it sends.
    bool ClosedWithin(std::chrono::milliseconds limit) {
        ReadToEnd(limit);
        return closed_;
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    bool connected_ = false;
    bool closed_ = false;
};

// A name of this run's own for the files a test writes in the temporary folder.
std::string RunTag() {
    // Static, so every call in one run gives the same tag; the modulo keeps it short.
    static const std::string tag =
        std::to_string(SteadyClock::now().time_since_epoch().count() % 1000000007);
    return tag;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Searching again from at + 1 counts overlapping matches too.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class Server : public ::testing::Test {
protected:
    // Four server threads for the tests that start with a rate limit alone.
    void Start(int rate_limit) {
        ServerOptions options;
        options.rate_limit = rate_limit;
        options.threads = 4;
        Start(options);
    }
    void Start(ServerOptions options) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("bdz-scores-server-" + RunTag());
        std::filesystem::remove_all(folder_);
        // Storage is opened only when a test has not already installed its own, such as TopFails
        // or SlowSubmit.
        if (!storage_) storage_ = OpenStorage("sqlite:" + (folder_ / "scores.db").string());
        options.port = 0;
        server_ = std::make_unique<ScoreServer>(*storage_, options);
        port_ = server_->Bind();
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_->Run(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    }
    // TearDown can run twice, once from a test and once from the framework; the checks and resets
    // make the second call do nothing.
    void TearDown() override {
        if (server_) server_->Stop();
        if (thread_.joinable()) thread_.join();
        server_.reset();
        storage_.reset();
        std::filesystem::remove_all(folder_);
    }
    httplib::Result Send(const std::string& line) {
        return client_->Get("/cgi-bin/gameres.pl?g=bdz&e=" + EncodeScoreLine(line));
    }
    // Only the path and query, for requests sent over Raw or with extra headers; the line's
    // tab-separated fields are encoded by EncodeScoreLine.
    static std::string SendTarget(const std::string& line) {
        return "/cgi-bin/gameres.pl?g=bdz&e=" + EncodeScoreLine(line);
    }

    std::filesystem::path folder_;
    std::unique_ptr<ScoreStorage> storage_;
    std::unique_ptr<ScoreServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(Server, ARefusedSendStoresNothingAndSaysWhy) {
    Start(0);
    // 4215 is refused for not being a multiple of 10, and the undecodable e=000111 below is
    // refused too; neither is stored.
    auto res = Send("4215\t2\tAnn\tbdz\texe");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find("not a multiple of 10"), std::string::npos);
    EXPECT_NE(res->body.find("Nothing was stored"), std::string::npos);
    res = client_->Get("/cgi-bin/gameres.pl?g=bdz&e=000111");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(storage_->Count(), 0);
    res = Send("4210\t2\tAnn\tbdz\texe");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The answer shows the name, the score with thousands separators, the skill given as 2 shown
    // as Expert, and the place.
    EXPECT_NE(res->body.find("Ann</span>, 4,210 points, Expert: place 1 of 1"), std::string::npos);
    EXPECT_EQ(storage_->Count(), 1);
}

TEST_F(Server, EveryAnswerForbidsScriptsAndOutsideResources) {
    Start(0);
    // The same two headers are checked on a page, the health check, the API, a 404, a send and the
    // stylesheet.
    for (const char* path : {"/", "/healthz", "/api/scores?skill=novice", "/no/such/page",
                             "/cgi-bin/gameres.pl?g=bdz&e=1", "/style.css"}) {
        auto res = client_->Get(path);
        ASSERT_TRUE(res) << path;
        const std::string csp = res->get_header_value("Content-Security-Policy");
        EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << path;
        EXPECT_EQ(csp.find("script-src"), std::string::npos) << path;
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << path;
    }
    auto missing = client_->Get("/no/such/page");
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(missing->body.find("There is no page at this address."), std::string::npos);
    auto ball = client_->Get("/balls/ball6.png");
    ASSERT_TRUE(ball);
    EXPECT_EQ(ball->status, 200);
    EXPECT_EQ(ball->get_header_value("Content-Type"), "image/png");
    // A PNG file's signature has the letters PNG right after its first byte.
    EXPECT_EQ(ball->body.substr(1, 3), "PNG");
}

TEST_F(Server, SendsAboveTheRateLimitAreRefusedWith429) {
    Start(5);
    for (int i = 0; i < 5; ++i) {
        // Scores 10, 20, up to 50: each valid and distinct.
        auto res = Send(std::to_string(10 * (i + 1)) + "\t1\tAnn\tbdz\texe");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << i;
    }
    auto res = Send("990\t1\tAnn\tbdz\texe");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 429);
    // The refused sixth send is not stored, so five are counted.
    EXPECT_EQ(res->get_header_value("Retry-After"), "60");
    EXPECT_EQ(storage_->Count(), 5);
    // Reading pages is not limited.
    EXPECT_EQ(client_->Get("/")->status, 200);
}

TEST_F(Server, OverlongAddressesAreRefused) {
    Start(0);
    auto res = client_->Get("/cgi-bin/gameres.pl?g=bdz&e=" + std::string(4000, '0'));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 414);
    EXPECT_EQ(storage_->Count(), 0);
}

TEST_F(Server, TheJsonTellsWhatItCannotAnswer) {
    Start(0);
    Send("4210\t3\t<b>x</b>\tbdz\texe");
    struct Case {
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        {"/api/scores?skill=master", 200,
         "{\"skill\":\"master\",\"results\":[{\"place\":1,\"name\":\"\\u003cb\\u003ex\\u003c/b\\u003e\","
         "\"score\":4210,\"date\":"},
        {"/api/scores?skill=master&limit=100", 200, "{\"skill\":\"master\""},
        {"/api/scores?skill=Master", 400, "{\"error\":\"skill must be"},
        {"/api/scores", 400, "{\"error\":\"skill must be"},
        {"/api/scores?skill=novice&limit=0", 400, "{\"error\":\"limit must be"},
        {"/api/scores?skill=novice&limit=101", 400, "{\"error\":\"limit must be"},
        {"/api/scores?skill=novice&limit=-1", 400, "{\"error\":\"limit must be"},
        {"/api/scores?skill=novice&limit=99999999999999", 400, "{\"error\":\"limit must be"},
        {"/api/scores?skill=novice&limit=", 400, "{\"error\":\"limit must be"},
    };
    for (const Case& c : cases) {
        auto res = client_->Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        // rfind at position 0 equals 0 only when the body starts with the expected prefix.
        EXPECT_EQ(res->body.rfind(c.body, 0), 0u) << c.path << ": " << res->body;
    }
}


TEST_F(Server, SixtyOneQuickSendsFromOneClientTheLastIs429) {
    Start(60);
    for (int i = 0; i < 60; ++i) {
        auto res = Send(std::to_string(10 * (i + 1)) + "\t1\tAnn\tbdz\texe");
        ASSERT_TRUE(res);
        // ASSERT stops at the first refusal, so a failure points at the send that went wrong.
        ASSERT_EQ(res->status, 200) << "send " << i + 1;
    }
    auto res = Send("990\t2\tAnn\tbdz\texe");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 429);
    EXPECT_EQ(storage_->Count(), 60);
}

TEST_F(Server, ForwardedForCountsOnlyFromATrustedProxy) {
    // 127.0.0.1 is the proxy here: every test client comes from it.
    ServerOptions options;
    options.rate_limit = 2;
    // Rate limit of 2 per client; the loopback range is trusted, so the header counts.
    options.trusted_proxies = {"127.0.0.0/8"};
    Start(options);
    int score = 0;
    auto send_as = [&](const char* forwarded) {
        httplib::Headers headers;
        // An empty string sends no header at all.
        if (*forwarded) headers.emplace("X-Forwarded-For", forwarded);
        // Each send adds 10 to the score, so every one is a new valid multiple of 10.
        score += 10;
        auto res = client_->Get(SendTarget(std::to_string(score) + "\t1\tAnn\tbdz\texe"), headers);
        return res ? res->status : -1;
    };
    EXPECT_EQ(send_as("203.0.113.1"), 200);
    EXPECT_EQ(send_as("203.0.113.1"), 200);
    EXPECT_EQ(send_as("203.0.113.1"), 429);
    // Another player behind the same proxy has an allowance of their own...
    EXPECT_EQ(send_as("203.0.113.2"), 200);
    // ...and what a player writes in front of the proxy's entry changes nothing.
    EXPECT_EQ(send_as("198.51.100.9, 203.0.113.1"), 429);
    // Stopping and starting again gives a new server with a fresh store and fresh counts.
    TearDown();
    storage_.reset();

    // Without a trusted proxy the header is the client's own word: everyone shares 127.0.0.1's.
    options.trusted_proxies.clear();
    Start(options);
    EXPECT_EQ(send_as("203.0.113.1"), 200);
    EXPECT_EQ(send_as("203.0.113.2"), 200);
    EXPECT_EQ(send_as("203.0.113.3"), 429);
}

TEST_F(Server, PipelinedRequestsAreAllAnsweredInOrderAndStored) {
    Start(0);
    Raw raw(port_);
    ASSERT_TRUE(raw.connected());
    // Three requests in one write; the last asks for Connection: close, so the server closes after
    // it and ReadToEnd returns without waiting out its 10 seconds.
    const std::string pipelined =
        "GET " + SendTarget("4210\t2\tAnn\tbdz\texe") + " HTTP/1.1\r\nHost: x\r\n\r\n" +
        "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n" +
        "GET " + SendTarget("5000\t2\tBob\tbdz\texe") + " HTTP/1.1\r\nHost: x\r\n" +
        "Connection: close\r\n\r\n";
    ASSERT_TRUE(raw.Write(pipelined));
    const std::string answers = raw.ReadToEnd(10s);
    EXPECT_EQ(Count(answers, "HTTP/1.1 200 OK"), 3u) << answers.substr(0, 400);
    const auto ann = answers.find("Ann</span>, 4,210 points, Expert: place 1 of 1");
    // The health check's body, right after its headers' blank line.
    const auto ok = answers.find("\r\n\r\nok\n");
    const auto bob = answers.find("Bob</span>, 5,000 points, Expert: place 1 of 2");
    ASSERT_NE(ann, std::string::npos);
    ASSERT_NE(ok, std::string::npos);
    ASSERT_NE(bob, std::string::npos);
    // The three answers come back in the order sent; Bob's place 1 of 2 also shows Ann's send was
    // stored first.
    EXPECT_LT(ann, ok);
    EXPECT_LT(ok, bob);
    EXPECT_EQ(storage_->Count(), 2);
}

TEST_F(Server, MethodsItDoesNotAnswerAre405WithAllow) {
    Start(0);
    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* allow;
    } cases[] = {
        {"POST", "/", 405, "GET, HEAD"},
        {"PUT", "/api/scores?skill=novice", 405, "GET, HEAD"},
        {"DELETE", "/style.css", 405, "GET, HEAD"},
        {"BREW", "/healthz", 405, "GET, HEAD"},
        {"POST", "/cgi-bin/gameres.pl?g=bdz&e=1", 405, "GET"},
        // HEAD would store nothing, so a send is not one of its methods.
        {"HEAD", "/cgi-bin/gameres.pl?g=bdz&e=1", 405, "GET"},
        {"HEAD", "/", 200, ""},
        {"POST", "/no/such/page", 404, ""},
    };
    for (const Case& c : cases) {
        Raw raw(port_);
        // Content-Length 0 and Connection: close let the server answer at once and close, which
        // ends the read.
        ASSERT_TRUE(raw.Write(std::string(c.method) + " " + c.path +
                              " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        const std::string answer = raw.ReadToEnd(10s);
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u)
            << c.method << " " << c.path << ": " << answer.substr(0, 60);
        if (*c.allow) {
            EXPECT_NE(answer.find(std::string("\r\nAllow: ") + c.allow + "\r\n"), std::string::npos)
                << c.method << " " << c.path;
        }
        EXPECT_NE(answer.find("X-Content-Type-Options: nosniff"), std::string::npos) << c.method;
        if (std::string(c.method) == "HEAD" && c.status == 200) {
            // Everything after the first blank line is body, and a HEAD answer must have none.
            EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), "") << "HEAD has no body";
        }
    }
    EXPECT_EQ(storage_->Count(), 0);
}

TEST_F(Server, AHugeHeaderIsRefusedWhileItIsRead) {
    Start(0);
    struct Case {
        const char* what;
        std::string request;
    } cases[] = {
        {"a 1 MB header line", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n"},
        {"a 1 MB request line without its end", "GET /" + std::string(1 << 20, 'a')},
        {"many small headers", [] {
             std::string r = "GET / HTTP/1.1\r\nHost: x\r\n";
             for (int i = 0; i < 20000; ++i) r += "X-" + std::to_string(i) + ": y\r\n";
             return r + "\r\n";
         }()},
    };
    for (const Case& c : cases) {
        Raw raw(port_);
        // The server may close before all of it is written: that is an answer too.
        raw.Write(c.request);
        const std::string answer = raw.ReadToEnd(10s);
        // Either the server closed without a word or it answered 431.
        EXPECT_TRUE(answer.empty() || answer.rfind("HTTP/1.1 431", 0) == 0)
            << c.what << ": " << answer.substr(0, 60);
    }
    // The server is still there for everyone else.
    auto res = client_->Get("/healthz");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(Server, ClientsTricklingAByteASecondNeitherBlockOthersNorStay) {
    ServerOptions options;
    options.rate_limit = 0;
    // Two threads against 50 slow clients and a 6-second request deadline.
    options.threads = 2;
    options.timeout_seconds = 6;
    Start(options);
    constexpr int kSlow = 50;
    std::vector<std::unique_ptr<Raw>> slow;
    for (int i = 0; i < kSlow; ++i) {
        slow.push_back(std::make_unique<Raw>(port_));
        ASSERT_TRUE(slow.back()->connected());
    }
    const auto started = SteadyClock::now();
    std::atomic<bool> done{false};
    std::atomic<int> dropped{0};
    std::thread trickle([&] {
        const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n";
        // The trickle ends when the test is done or when every one of the 50 writes failed in one
        // round; dropped is reset each round so it counts that round's failures only.
        for (std::size_t i = 0; !done && dropped < kSlow; ++i) {
            dropped = 0;
            for (auto& raw : slow)
                if (!raw->Write(std::string(1, request[i % request.size()]))) ++dropped;
            std::this_thread::sleep_for(1s);
        }
    });
    // A prober's sends go through while they trickle.
    int answered = 0;
    double slowest_ms = 0;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = SteadyClock::now();
        auto res = Send(std::to_string(10 * (i + 1)) + "\t3\tProbe\tbdz\texe");
        slowest_ms = std::max(slowest_ms, std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count());
        if (res && res->status == 200) ++answered;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(answered, 20);
    // Well before the slow clients' deadline: nothing waited for them to go.
    EXPECT_LT(slowest_ms, 3000.0);
    // Each is dropped when its request's deadline passes, however steadily it sends.
    for (auto& raw : slow) EXPECT_TRUE(raw->ClosedWithin(20s));
    const double dropped_after =
        std::chrono::duration<double>(SteadyClock::now() - started).count();
    // All closed within 16 seconds of starting: the 6-second deadline plus 10 seconds of slack.
    EXPECT_LT(dropped_after, 6 + 10.0);
    // The trickle thread may be asleep for up to a second before it sees done.
    done = true;
    trickle.join();
    // All 20 probe sends were stored.
    EXPECT_EQ(storage_->Count(), 20);
}

TEST_F(Server, AtTheConnectionCapTheOldestIdleOneMakesRoom) {
    ServerOptions options;
    options.rate_limit = 0;
    options.max_connections = 4;
    Start(options);
    std::vector<std::unique_ptr<Raw>> idle;
    // Four idle connections fill the cap of 4; the health check is a fifth and must still be
    // answered.
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<Raw>(port_));
        ASSERT_TRUE(idle.back()->connected());
        // One at a time, so that their ages are known.
        std::this_thread::sleep_for(100ms);
    }
    auto res = client_->Get("/healthz");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(idle[0]->ClosedWithin(5s)) << "the oldest was kept";
    // The three younger idle connections are still open after 200 ms each.
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(idle[i]->ClosedWithin(200ms)) << i;
}

// Stores into SQLite, but cannot read the best results back.
class TopFails final : public ScoreStorage {
public:
    // Submit and Count go to a real SQLite store; only Top fails.
    explicit TopFails(const std::string& path) : inner_(OpenStorage("sqlite:" + path)) {}
    Placement Submit(const Submission& s, std::int64_t now) override { return inner_->Submit(s, now); }
    // Every read of a board throws, including the one a send needs after its result is committed.
    std::vector<StoredResult> Top(int, int) override { throw StorageError("the reader is gone"); }
    std::int64_t Count() override { return inner_->Count(); }
    std::string Describe() const override { return "failing"; }

private:
    std::unique_ptr<ScoreStorage> inner_;
};

TEST_F(Server, AFailureAfterTheCommitSaysTheResultWasStored) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("bdz-scores-topfails-" + RunTag() + ".db");
    // Installed before Start, so Start keeps it; its file lies outside folder_, so it and its WAL
    // and SHM side files are removed by hand.
    storage_ = std::make_unique<TopFails>(path.string());
    Start(0);
    auto res = Send("4210\t2\tAnn\tbdz\texe");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("Ann</span>, 4,210 points, Expert: place 1 of 1"), std::string::npos);
    EXPECT_NE(res->body.find("Your result was stored"), std::string::npos);
    EXPECT_EQ(res->body.find("nothing was stored"), std::string::npos);
    EXPECT_EQ(storage_->Count(), 1);
    // A page that needs what cannot be read says so, and nothing about storing.
    res = client_->Get("/");
    ASSERT_TRUE(res);
    // The front page needs the board, so it answers 503.
    EXPECT_EQ(res->status, 503);
    // The server and store are closed before their files are removed.
    TearDown();
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + end);
}

// Stores into SQLite, slowly.
class SlowSubmit final : public ScoreStorage {
public:
    explicit SlowSubmit(const std::string& path) : inner_(OpenStorage("sqlite:" + path)) {}
    Placement Submit(const Submission& s, std::int64_t now) override {
        // The 600 ms delay keeps a send inside the store long enough to stop the server during it.
        std::this_thread::sleep_for(600ms);
        return inner_->Submit(s, now);
    }
    std::vector<StoredResult> Top(int skill, int limit) override { return inner_->Top(skill, limit); }
    std::int64_t Count() override { return inner_->Count(); }
    std::string Describe() const override { return "slow"; }

private:
    std::unique_ptr<ScoreStorage> inner_;
};

TEST_F(Server, StoppingAnswersTheRequestsInProgressAndClosesTheIdle) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("bdz-scores-slow-" + RunTag() + ".db");
    storage_ = std::make_unique<SlowSubmit>(path.string());
    Start(0);
    Raw idle(port_);
    ASSERT_TRUE(idle.connected());
    int status = 0;
    std::string body;
    std::thread sender([&] {
        if (auto res = Send("4210\t2\tAnn\tbdz\texe")) {
            status = res->status;
            body = res->body;
        }
    });
    // 200 ms into the 600 ms delay.
    std::this_thread::sleep_for(200ms);  // the send is in the storage now
    const auto stopping = SteadyClock::now();
    server_->Stop();
    thread_.join();
    sender.join();
    // Stop waits for the send in progress but returns within 5 seconds.
    EXPECT_LT(SteadyClock::now() - stopping, 5s);
    EXPECT_EQ(status, 200);
    EXPECT_NE(body.find("Ann</span>, 4,210 points"), std::string::npos);
    EXPECT_TRUE(idle.ClosedWithin(1s));
    // No new connection is taken.
    Raw late(port_);
    // After Stop, a new connection is either refused or closed within a second.
    EXPECT_TRUE(!late.connected() || late.ClosedWithin(1s));
    TearDown();
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + end);
}

TEST_F(Server, TheLeaderboardIsNeverOlderThanAnAnsweredSend) {
    Start(0);
    for (int i = 1; i <= 30; ++i) {
        // Read (and so keep) the boards, then send: the next read must show the send.
        ASSERT_TRUE(client_->Get("/"));
        ASSERT_TRUE(client_->Get("/api/scores?skill=master&limit=100"));
        std::string name = "Player ";
        name += std::to_string(i);
        // Scores of 1000 times i rise each round, so the newest send is always the top result on
        // the Master board.
        auto res = Send(std::to_string(1000 * i) + "\t3\t" + name + "\tbdz\texe");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        auto page = client_->Get("/");
        ASSERT_TRUE(page);
        // The name must appear in a name cell of the front page's table right after the send is
        // answered.
        EXPECT_NE(page->body.find("<td class=\"name\">" + name + "</td>"), std::string::npos) << name;
        auto json = client_->Get("/api/scores?skill=master&limit=1");
        ASSERT_TRUE(json);
        // With limit 1 only the top result is returned, which must be this round's send.
        EXPECT_NE(json->body.find("\"name\":\"" + name + "\""), std::string::npos) << json->body;
    }
}

}  // namespace
}  // namespace scores
