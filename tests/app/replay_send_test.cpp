// Sending a replay from the game: what each answer of the server means to the player, the
// name as the address carries it, and a send that runs on its own thread and hands its
// outcome to the UI thread through the message loop.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "app/replay_send.h"
#include "engine/ui_tasks.h"
#include "persistence/score_code.h"
#include "platform/headless/headless_backend.h"
#include "platform/messages.h"

namespace {

using Kind = ReplaySendOutcome::Kind;

TEST(ReplayAnswer, EachAnswerMeansOneThingToThePlayer) {
    // Relative pages in the answers are joined to this base: "/verified/12" becomes the base
    // followed by "/verified/12".
    const std::string server = "https://scores.example.org";
    // These statuses count as unreachable, so the replay is kept: 429, 503, a body that is not the
    // expected JSON, and a page that points elsewhere, carries a query or climbs with "..".
    // Statuses 422 and 400 are refusals. A broken escape still gives a refusal, but without the
    // server's reason.
    const struct {
        const char* what;
        bool reached;
        int status;
        std::string body;
        Kind kind;
        const char* page_or_message;
    } cases[] = {
        {"stored", true, 201, R"({"verified":true,"page":"/verified/12"})", Kind::kStored,
         "https://scores.example.org/verified/12"},
        {"stored before", true, 200, R"({"verified":true,"repeated":true,"page":"/verified/3"})",
         Kind::kStored, "https://scores.example.org/verified/3"},
        {"refused, with the server's reason", true, 422,
         R"({"error":"the game ends at tick 9 with 40 points \u003cwon\u003e; nothing was stored"})",
         Kind::kRefused, "did not take the replay: the game ends at tick 9 with 40 points <won>"},
        {"refused without a reason", true, 400, "<html>", Kind::kRefused, "did not take"},
        {"too many sends: later", true, 429, R"({"error":"slow down"})", Kind::kUnreachable,
         "kept to send later"},
        {"busy: later", true, 503, R"({"error":"busy"})", Kind::kUnreachable, "kept to send later"},
        {"not a score server", true, 200, "<html>hello</html>", Kind::kUnreachable, "kept"},
        {"a page elsewhere is not opened", true, 201, R"({"verified":true,"page":"//evil.example/x"})",
         Kind::kUnreachable, "kept"},
        {"a page with a query is not opened", true, 201,
         R"({"verified":true,"page":"/verified/1?u=javascript:x"})", Kind::kUnreachable, "kept"},
        {"a page going up is not opened", true, 201, R"({"verified":true,"page":"/../../x"})",
         Kind::kUnreachable, "kept"},
        {"a broken escape", true, 422, R"({"error":"bad \u00zz"})", Kind::kRefused, "did not take"},
        {"no answer", false, 0, "", Kind::kUnreachable, "could not be reached"},
    };
    for (const auto& c : cases) {
        const ReplaySendOutcome outcome = ReadReplayAnswer(server, c.reached, c.status, c.body);
        EXPECT_EQ(outcome.kind, c.kind) << c.what;
        // Only one text is checked per case, chosen by the expected kind: the page for a stored
        // replay, the message otherwise. It is checked only as a substring.
        const std::string& text = c.kind == Kind::kStored ? outcome.page : outcome.message;
        EXPECT_NE(text.find(c.page_or_message), std::string::npos) << c.what << ": " << text;
    }
}

// Spaces become %20, and a Latin-1 byte is turned into its two UTF-8 bytes before escaping, so
// 0xE9 gives %C3%A9. The characters &, =, ?, #, + and % are escaped too, and an empty name stays
// empty.
TEST(ReplayAnswer, TheNameTravelsAsUtf8InTheQuery) {
    EXPECT_EQ(NameQuery("Ann"), "Ann");
    EXPECT_EQ(NameQuery("Ann B"), "Ann%20B");
    EXPECT_EQ(NameQuery("Z\xE9"), "Z%C3%A9");  // Latin-1 e acute
    EXPECT_EQ(NameQuery("a&b=c?d#e+f%"), "a%26b%3Dc%3Fd%23e%2Bf%25");
    EXPECT_EQ(NameQuery(""), "");
}

TEST(ReplaySendThread, TheOutcomeReachesTheUiThreadThroughTheMessageLoop) {
    auto installed = std::make_unique<platform::HeadlessBackend>();
    platform::HeadlessBackend* backend = installed.get();
    platform::Install(std::move(installed));

    httplib::Server server;
    std::string received, name;
    server.Post("/api/replays", [&](const httplib::Request& req, httplib::Response& res) {
        received = req.body;
        name = req.get_param_value("name");
        res.status = 201;
        res.set_content(R"({"verified":true,"page":"/verified/5"})", "application/json");
    });
    // This picks a free loopback port. httplib returns a negative number when binding fails, and
    // the ASSERT catches that before any thread starts.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(SetScoreServerAddress(base));

    bool done = false;
    ReplaySendOutcome got;
    const std::thread::id ui = std::this_thread::get_id();
    std::thread::id ranOn;
    // The payload is built with an explicit length, so the NUL byte and the byte after it are part
    // of it. The callback records the outcome and the thread it ran on.
    SendReplayInBackground(std::string("BDZR\0\x01", 6), "Z\xE9", [&](const ReplaySendOutcome& o) {
        got = o;
        done = true;
        ranOn = std::this_thread::get_id();
    });
    // The UI thread's loop: only a message for window 0 brings the outcome.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Only WM_APP_TASKS messages addressed to window 0 run the queued UI tasks. Any other message
    // is taken off the queue and dropped, and an empty queue sleeps 5 ms.
    while (!done && std::chrono::steady_clock::now() < deadline) {
        platform::Message msg;
        if (backend->GetMessage(msg)) {
            if (msg.window == 0 && msg.message == platform::WM_APP_TASKS) RunUiTasks();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The server and the backend are shut down before the assertions. An ASSERT that returned
    // early would leave `serving` joinable, and destroying a joinable std::thread ends the
    // program.
    server.stop();
    serving.join();
    SetScoreServerAddress("");
    platform::Uninstall();

    ASSERT_TRUE(done);
    // The callback ran on the test thread, which plays the UI thread here, and not on the sending
    // thread.
    EXPECT_EQ(ranOn, ui);
    EXPECT_EQ(got.kind, Kind::kStored);
    EXPECT_EQ(got.page, base + "/verified/5");
    EXPECT_EQ(received, std::string("BDZR\0\x01", 6));
    // The server's query parsing decodes the escapes, so the Latin-1 name arrives as its UTF-8
    // bytes.
    EXPECT_EQ(name, "Z\xC3\xA9");
}

}  // namespace
