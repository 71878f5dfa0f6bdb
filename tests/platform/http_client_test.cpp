// The game's HTTP client against a small server of the test's own on the loopback address:
// what it sends arrives, what comes back is handed over, and a server that is silent or absent
// ends the call within its time-out instead of holding the sender; over HTTPS, a certificate
// that is not trusted, or that names another host, ends it before anything is sent.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/http_client.h"

namespace {

class LocalServer : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Post("/api/replays", [this](const httplib::Request& req, httplib::Response& res) {
            received_ = req.body;
            type_ = req.get_header_value("Content-Type");
            name_ = req.get_param_value("name");
            res.status = 201;
            res.set_header("Location", "/verified/7");
            res.set_content("{\"verified\":true}", "application/json");
        });
        server_.Post("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::seconds(4));
            res.set_content("late", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void TearDown() override {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string received_, type_, name_;
};

TEST_F(LocalServer, APostArrivesWholeAndTheAnswerComesBack) {
    std::string bytes;
    for (int b = 0; b < 2048; ++b) bytes += char(b * 7);
    const platform::HttpAnswer answer = platform::HttpPost(
        Base() + "/api/replays?name=Ann%20B", bytes, "application/octet-stream", 5);
    ASSERT_TRUE(answer.reached) << answer.error;
    EXPECT_EQ(answer.status, 201);
    EXPECT_EQ(answer.body, "{\"verified\":true}");
    EXPECT_EQ(answer.contentType, "application/json");
    EXPECT_EQ(answer.location, "/verified/7");
    EXPECT_EQ(received_, bytes);
    EXPECT_EQ(type_, "application/octet-stream");
    EXPECT_EQ(name_, "Ann B");
}

TEST_F(LocalServer, ASilentOrAbsentServerEndsTheCallWithinItsTimeOut) {
    const auto start = std::chrono::steady_clock::now();
    const platform::HttpAnswer slow = platform::HttpPost(Base() + "/slow", "x", "text/plain", 1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(slow.reached);
    EXPECT_FALSE(slow.error.empty());
    EXPECT_LT(took, std::chrono::seconds(4));

    // Nothing listens on the port once the server has stopped.
    const std::string base = Base();
    TearDown();
    const platform::HttpAnswer absent = platform::HttpPost(base + "/api/replays", "x", "text/plain", 2);
    EXPECT_FALSE(absent.reached);
    EXPECT_FALSE(absent.error.empty());

    const platform::HttpAnswer refused = platform::HttpPost("ftp://127.0.0.1/x", "x", "text/plain", 1);
    EXPECT_FALSE(refused.reached);
    EXPECT_EQ(refused.error, "not an http or https address");
}

// HTTPS, against a server on the loopback address with certificates made for the test: the
// client trusts what the system trusts (OpenSSL's default paths, which SSL_CERT_FILE names
// here), and the certificate must name the host it is reached at.
class LocalHttpsServer {
public:
    explicit LocalHttpsServer(const std::string& name)
        : server_((kTls + name + ".crt").c_str(), (kTls + name + ".key").c_str()) {
        server_.Post("/api/replays", [this](const httplib::Request& req, httplib::Response& res) {
            received_ = req.body;
            res.status = 201;
            res.set_content("{\"verified\":true}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~LocalHttpsServer() {
        server_.stop();
        thread_.join();
    }
    bool valid() const { return server_.is_valid() && port_ > 0; }
    std::string Base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    static inline const std::string kTls = BDZ_SOURCE_DIR "/tests/platform/tls/";

    httplib::SSLServer server_;
    std::thread thread_;
    int port_ = 0;
    std::string received_;
};

TEST(HttpsClient, ChecksTheCertificateAgainstTheTrustedOnesAndTheHostItNames) {
    const char* before = std::getenv("SSL_CERT_FILE");
    const std::string kept = before ? before : "";
    const struct {
        const char* what;
        const char* server;   // its certificate and key
        const char* trusted;  // the certificate file the client trusts
        bool reached;
    } cases[] = {
        {"a certificate the system trusts, naming the host", "loopback", "loopback", true},
        {"a certificate nobody trusts", "loopback", "elsewhere", false},
        {"a trusted certificate of another host", "elsewhere", "elsewhere", false},
    };
    for (const auto& c : cases) {
        LocalHttpsServer server(c.server);
        ASSERT_TRUE(server.valid()) << c.what;
        setenv("SSL_CERT_FILE", (LocalHttpsServer::kTls + c.trusted + ".crt").c_str(), 1);
        const platform::HttpAnswer answer =
            platform::HttpPost(server.Base() + "/api/replays", "BDZR", "application/octet-stream", 5);
        EXPECT_EQ(answer.reached, c.reached) << c.what << ": " << answer.error;
        if (c.reached) {
            EXPECT_EQ(answer.status, 201) << c.what;
            EXPECT_EQ(server.received_, "BDZR") << c.what;
        } else {
            EXPECT_FALSE(answer.error.empty()) << c.what;
            EXPECT_TRUE(server.received_.empty()) << c.what << ": nothing sent to an unproven server";
        }
    }
    if (before) {
        setenv("SSL_CERT_FILE", kept.c_str(), 1);
    } else {
        unsetenv("SSL_CERT_FILE");
    }
}

}  // namespace
