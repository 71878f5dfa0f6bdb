/*
 * Sends a replay to the score server and turns the answer into an outcome for the player.
 * SendReplayInBackground reads the server address and, on a detached thread, posts the bytes with
 * the name encoded by NameQuery. It classifies the reply with ReadReplayAnswer and posts the
 * outcome to the UI thread; with no server it posts a kNoServer outcome and starts no thread.
 * ReadReplayAnswer pulls string fields from the body with JsonText and accepts only a page that
 * IsPagePath allows before joining it to the server address.
 */
#include "app/replay_send.h"

#include <thread>

#include "engine/ui_tasks.h"
#include "persistence/score_code.h"
#include "platform/http_client.h"

namespace {

// The string value of "key" in a flat JSON object the server wrote; empty when absent.
std::string JsonText(const std::string& body, const std::string& key) {
    const std::string quoted = "\"" + key + "\":\"";
    const std::size_t at = body.find(quoted);
    if (at == std::string::npos) return {};
    std::string out;
    for (std::size_t i = at + quoted.size(); i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"') return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= body.size()) break;
        const char e = body[i];
        if (e == 'u') {
            unsigned code = 0;
            for (int k = 0; k < 4; ++k) {
                const char h = ++i < body.size() ? body[i] : 'x';
                const int digit = h >= '0' && h <= '9'   ? h - '0'
                                  : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                  : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                         : -1;
                if (digit < 0) return {};
                code = code * 16 + unsigned(digit);
            }
            // The server escapes only ASCII this way ('<', '>', '&' and controls).
            if (code < 0x80) out += static_cast<char>(code);
        } else {
            out += e == 'n' ? '\n' : e;
        }
    }
    return {};
}

// A page path the server gave: only the characters its own addresses use, so that what the
// browser is asked to open is an address on the player's server and nothing else.
bool IsPagePath(const std::string& path) {
    // Length 2 to 200, a leading '/', only letters, digits and "/._-". Refusing ".." and "//"
    // stops "/a/../b" from climbing and "//host" from naming another host once it is appended.
    // "/r/abc.html" passes.
    if (path.size() < 2 || path[0] != '/' || path.size() > 200) return false;
    for (const char c : path) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '/' || c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return path.find("..") == std::string::npos && path.find("//") == std::string::npos;
}

}  // namespace

// Unreserved characters pass as they are and other ASCII bytes become %XX. A Latin-1 byte of 0x80
// or more becomes its two UTF-8 bytes, each escaped: 'é' (0xE9) gives C3 A9, written "%C3%A9", and
// a space gives "%20".
std::string NameQuery(const std::string& latin1Name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    auto escape = [&](unsigned char byte) {
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    for (const char c : latin1Name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' || byte == '~') {
            out += c;
        } else if (byte < 0x80) {
            escape(byte);
        } else {
            escape(static_cast<unsigned char>(0xC0 | (byte >> 6)));
            escape(static_cast<unsigned char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

ReplaySendOutcome ReadReplayAnswer(const std::string& server, bool reached, int status,
                                   const std::string& body) {
    ReplaySendOutcome outcome;
    if (!reached) {
        outcome.kind = ReplaySendOutcome::Kind::kUnreachable;
        outcome.message = "The score server could not be reached; the replay is kept to send "
                          "later.";
        return outcome;
    }
    // A result is stored only with a 2xx status, the literal "verified":true and a page that
    // passes IsPagePath. A 2xx missing any of these is not a 4xx either, so it ends as
    // kUnreachable below.
    if (status >= 200 && status < 300 && body.find("\"verified\":true") != std::string::npos) {
        const std::string page = JsonText(body, "page");
        if (IsPagePath(page)) {
            outcome.kind = ReplaySendOutcome::Kind::kStored;
            outcome.page = server + page;
            return outcome;
        }
    }
    // A 4xx other than 429 (too many requests) is final, with the server's error text when it gave
    // one.
    if (status >= 400 && status < 500 && status != 429) {
        const std::string error = JsonText(body, "error");
        outcome.kind = ReplaySendOutcome::Kind::kRefused;
        outcome.message = error.empty() ? "The score server did not take the replay."
                                        : "The score server did not take the replay: " + error + ".";
        return outcome;
    }
    // Busy, limited, failing or not a score server at all: worth another try later.
    outcome.kind = ReplaySendOutcome::Kind::kUnreachable;
    outcome.message = "The score server could not take the replay just now; it is kept to send "
                      "later.";
    return outcome;
}

void SendReplayInBackground(std::string replay, std::string name,
                            std::function<void(const ReplaySendOutcome&)> done) {
    // The address is read once on the calling thread, and the thread gets its own copy.
    const std::string server = ScoreServerAddress();
    if (server.empty()) {
        ReplaySendOutcome none;
        none.kind = ReplaySendOutcome::Kind::kNoServer;
        none.message = kNoScoreServerText;
        // Even with no server, `done` runs through the UI thread and never inside this call.
        PostToUiThread([done = std::move(done), none] { done(none); });
        return;
    }
    // The thread owns everything it uses; the program may end before it does, and then what
    // it found is never run.
    std::thread([server, replay = std::move(replay), name = std::move(name),
                 done = std::move(done)]() mutable {
        // The time-out kReplaySendSeconds bounds the connection and each read and write.
        const platform::HttpAnswer answer =
            platform::HttpPost(server + "/api/replays?name=" + NameQuery(name), replay,
                               "application/octet-stream", kReplaySendSeconds);
        const ReplaySendOutcome outcome =
            ReadReplayAnswer(server, answer.reached, answer.status, answer.body);
        PostToUiThread([done = std::move(done), outcome] { done(outcome); });
    }).detach();
}
