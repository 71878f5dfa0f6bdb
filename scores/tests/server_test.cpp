// The HTTP side on a SQLite store: what a refused send leaves behind (nothing), the rate limit,
// the size limit, the headers every answer carries, the JSON's own errors.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <thread>

#include "persistence/score_code.h"
#include "scores/server.h"

namespace scores {
namespace {

class Server : public ::testing::Test {
protected:
    void Start(int rate_limit) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("bdz-scores-server-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        storage_ = OpenStorage("sqlite:" + (folder_ / "scores.db").string());
        ServerOptions options;
        options.port = 0;
        options.rate_limit = rate_limit;
        options.threads = 4;
        server_ = std::make_unique<ScoreServer>(*storage_, options);
        port_ = server_->Bind();
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_->Run(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    }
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

    std::filesystem::path folder_;
    std::unique_ptr<ScoreStorage> storage_;
    std::unique_ptr<ScoreServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(Server, ARefusedSendStoresNothingAndSaysWhy) {
    Start(0);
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
    EXPECT_NE(res->body.find("Ann</span>, 4210 points, Expert: place 1 of 1"), std::string::npos);
    EXPECT_EQ(storage_->Count(), 1);
}

TEST_F(Server, EveryAnswerForbidsScriptsAndOutsideResources) {
    Start(0);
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
    EXPECT_EQ(ball->body.substr(1, 3), "PNG");
}

TEST_F(Server, SendsAboveTheRateLimitAreRefusedWith429) {
    Start(5);
    for (int i = 0; i < 5; ++i) {
        auto res = Send(std::to_string(10 * (i + 1)) + "\t1\tAnn\tbdz\texe");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << i;
    }
    auto res = Send("990\t1\tAnn\tbdz\texe");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 429);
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
        EXPECT_EQ(res->body.rfind(c.body, 0), 0u) << c.path << ": " << res->body;
    }
}

}  // namespace
}  // namespace scores
