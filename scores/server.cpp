#include "scores/server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>

#include "scores/line_check.h"
#include "scores/pages.h"
#include "scores/rate_limit.h"
#include "scores/web_assets.h"

namespace scores {

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJson = "application/json; charset=utf-8";
// The longest request target the server reads: the longest code and a little room.
constexpr std::size_t kMaxTarget = kMaxCodeDigits + 256;

std::int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double Monotonic() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Html(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, kHtml);
}

void JsonError(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content("{\"error\":" + JsonString(message) + "}\n", kJson);
}

}  // namespace

ScoreServer::ScoreServer(ScoreStorage& storage, ServerOptions options)
    : storage_(storage),
      options_(std::move(options)),
      http_(std::make_unique<httplib::Server>()),
      limiter_(std::make_unique<RateLimiter>(options_.rate_limit)),
      clock_(SystemNow) {
    const int threads = options_.threads < 1 ? 1 : options_.threads;
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http_->set_read_timeout(options_.timeout_seconds, 0);
    http_->set_write_timeout(options_.timeout_seconds, 0);
    // An idle kept-alive connection holds a worker: let it go soon.
    http_->set_keep_alive_timeout(2);
    http_->set_keep_alive_max_count(100);
    http_->set_payload_max_length(4096);
    http_->set_tcp_nodelay(true);
    // Scripts and outside resources are refused whatever a page holds; a name is only text.
    http_->set_default_headers({
        {"Content-Security-Policy",
         "default-src 'none'; img-src 'self'; style-src 'self'; base-uri 'none'; "
         "form-action 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
    });
    Routes();
}

ScoreServer::~ScoreServer() = default;

int ScoreServer::Bind() {
    if (options_.port == 0) return http_->bind_to_any_port(options_.host);
    return http_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
}

bool ScoreServer::Run() { return http_->listen_after_bind(); }

void ScoreServer::Stop() { http_->stop(); }

void ScoreServer::Routes() {
    http_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.target.size() > kMaxTarget) {
            Html(res, 414, MessagePage("Address too long",
                                       "The address is longer than any this server answers."));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    http_->Get("/cgi-bin/gameres.pl", [this](const httplib::Request& req,
                                              httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        if (!limiter_->Allow(req.remote_addr, Monotonic())) {
            res.set_header("Retry-After", "60");
            Html(res, 429, MessagePage("Too many results",
                                       "This address has sent more results in the last minute "
                                       "than the server takes. Please try again in a minute."));
            return;
        }
        const CheckOutcome checked =
            CheckSend(req.get_param_value("g"), req.get_param_value("e"));
        if (!checked.ok) {
            Html(res, 400, RefusedPage(checked.reason));
            return;
        }
        const Placement placement = storage_.Submit(checked.submission, clock_());
        Html(res, 200, ResultPage(placement, storage_.Top(placement.result.skill,
                                                          kResultPageRows)));
    });

    http_->Get("/", [this](const httplib::Request&, httplib::Response& res) {
        std::array<std::vector<StoredResult>, 3> boards;
        for (int skill = 1; skill <= 3; ++skill)
            boards[skill - 1] = storage_.Top(skill, kLeaderboardRows);
        res.set_header("Cache-Control", "no-cache");
        Html(res, 200, LeaderboardPage(boards));
    });

    http_->Get("/api/scores", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "no-cache");
        const int skill = SkillFromKey(req.get_param_value("skill"));
        if (skill == 0) {
            JsonError(res, 400, "skill must be novice, expert or master");
            return;
        }
        int limit = 10;
        if (req.has_param("limit")) {
            const std::string text = req.get_param_value("limit");
            limit = 0;
            for (const char c : text) {
                if (c < '0' || c > '9' || limit > kLeaderboardRows) {
                    limit = 0;
                    break;
                }
                limit = limit * 10 + (c - '0');
            }
            if (limit < 1 || limit > kLeaderboardRows) {
                JsonError(res, 400, "limit must be a whole number from 1 to " +
                                        std::to_string(kLeaderboardRows));
                return;
            }
        }
        res.status = 200;
        res.set_content(ScoresJson(skill, storage_.Top(skill, limit)), kJson);
    });

    http_->Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        storage_.Count();
        res.status = 200;
        res.set_content("ok\n", "text/plain; charset=utf-8");
    });

    for (const WebAsset* asset = WebAssets(); !asset->path.empty(); ++asset) {
        http_->Get(std::string(asset->path),
                   [asset](const httplib::Request&, httplib::Response& res) {
                       res.set_header("Cache-Control", "public, max-age=86400");
                       res.set_content(reinterpret_cast<const char*>(asset->data), asset->size,
                                       std::string(asset->type).c_str());
                   });
    }

    http_->set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
            std::string why = "unknown error";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                why = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "bubble-drizzler-scores: %s %s: %s\n", req.method.c_str(),
                         req.path.c_str(), why.c_str());
            res.set_header("Retry-After", "10");
            if (req.path == "/api/scores") {
                JsonError(res, 503, "the score store cannot be reached");
            } else {
                Html(res, 503, MessagePage("Scores unavailable",
                                           "The score store cannot be reached just now; "
                                           "nothing was stored. Please try again later."));
            }
        });

    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 404)
            Html(res, 404, MessagePage("Not found", "There is no page at this address."));
        else if (res.status == 405)
            Html(res, 405, MessagePage("Not allowed", "This server only answers GET requests."));
        else
            Html(res, res.status, MessagePage("Bad request", "The request could not be read."));
    });
}

}  // namespace scores
