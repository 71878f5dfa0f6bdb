/*
 * Serves the score site over HTTP: static assets, the leaderboard page and its JSON, results sent
 * by GET, replays sent by POST and the verified-result pages. Handle answers on the I/O thread
 * whatever needs no storage and posts the rest to pool_; replay checks go to a separate checks_
 * pool behind a counter that bounds how many may wait. Sends are counted either by the in-process
 * RateLimiter or by the storage, when the storage shares one count among servers. BoardCache keeps
 * the leaderboards between requests, updated by Send as results are committed, or checks them on
 * every read when other servers may write the same storage.
 */
#include "scores/server.h"

// Boost 1.74's Asio uses std::exchange without including its header.
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "scores/client_address.h"
#include "scores/http_server.h"
#include "scores/line_check.h"
#include "scores/pages.h"
#include "scores/rate_limit.h"
#include "scores/replay_verify.h"
#include "scores/verified_pages.h"
#include "scores/verified_storage.h"
#include "scores/web_assets.h"

namespace scores {

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kSendPath = "/cgi-bin/gameres.pl";
// The longest request target the server reads: the longest code and a little room.
constexpr std::size_t kMaxTarget = kMaxCodeDigits + 256;

// Wall-clock seconds since the Unix epoch, used for stored times and for daily dates.
std::int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Steady-clock seconds for the rate limiter, which needs a clock that does not jump when the wall
// clock is set.
double Monotonic() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

HttpResponse Html(int status, std::string body) {
    HttpResponse res;
    res.status = status;
    res.content_type = kHtml;
    res.body = std::move(body);
    return res;
}

// The body is one object with an error field, followed by a newline; SendReplay depends on that
// ending when it adds a field.
HttpResponse JsonError(int status, const std::string& message) {
    HttpResponse res;
    res.status = status;
    res.content_type = kJson;
    res.body = "{\"error\":" + JsonString(message) + "}\n";
    return res;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one query component: '+' becomes a space, and '%' with two hex digits becomes that byte;
// a '%' without two hex digits after it is kept as it is. For example "a%2Fb+c" gives "a/b c".
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The first value of `key` in the query of `target`; nullopt when it is not there.
std::optional<std::string> QueryValue(std::string_view target, std::string_view key) {
    // With no '?' there is no query, and every key is absent.
    const std::size_t mark = target.find('?');
    if (mark == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(mark + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // The last pair has no '&' after it, so the rest of the query becomes empty and the loop
        // ends.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        // The pair is split before anything is decoded, so an encoded '=' or '&' does not split
        // it; a key with no '=' gives an empty value.
        if (Unescape(pair.substr(0, eq)) == key)
            return eq == std::string_view::npos ? std::string() : Unescape(pair.substr(eq + 1));
    }
    return std::nullopt;
}

constexpr const char* kReplaysPath = "/api/replays";

// A player's name as sent with a replay (UTF-8): kept when every character is one the game's
// name field lets a player type, within its length.
std::optional<std::string> CheckedName(std::string_view utf8) {
    // Characters are counted, not bytes, so a two-byte é counts as one toward kMaxNameBytes.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        unsigned code = byte;
        if (byte >= 0x80) {
            // Latin-1 is all the field types: two-byte sequences up to U+00FF only.
            if ((byte != 0xC2 && byte != 0xC3) || i + 1 >= utf8.size()) return std::nullopt;
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            // The second byte must be a continuation byte, of the form 10xxxxxx.
            if ((next & 0xC0) != 0x80) return std::nullopt;
            // For example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            code = ((byte & 0x1Fu) << 6) | (next & 0x3Fu);
            i += 2;
        } else {
            ++i;
        }
        // The decoded code is tested with IsNameByte; the counter is raised before it is compared,
        // so a name fails on the first character past the limit.
        if (!IsNameByte(static_cast<unsigned char>(code)) || ++characters > kMaxNameBytes)
            return std::nullopt;
    }
    // The name is kept as sent, still in UTF-8.
    return std::string(utf8);
}

// A whole number from 1 to `most` in the query; `fallback` when absent, 0 when wrong.
int QueryCount(std::string_view target, std::string_view key, int fallback, int most) {
    // Digits are read only while the value so far is at most `most`, so the int cannot overflow:
    // with most 100, "12345" reads 1, 12, 123 and fails at its fourth digit. An empty value stays
    // 0 and fails the range test.
    const auto text = QueryValue(target, key);
    if (!text) return fallback;
    int value = 0;
    for (const char c : *text) {
        if (c < '0' || c > '9' || value > most) return 0;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= most ? value : 0;
}

}  // namespace

// One snapshot of the leaderboards, shared as const: a reader keeps its snapshot while the cache
// moves on to a newer one.
struct ScoreServer::Boards {
    std::array<std::vector<StoredResult>, 3> rows;  // the best kLeaderboardRows of each skill
    std::string page;                               // the leaderboard page of them
    std::optional<std::int64_t> version;            // the storage's, when it keeps one
};

// The leaderboards as the storage last gave them, each new result put in its place as soon as
// it is committed (before its page answers), so that what is served is never older than an
// answered send. A reader that started before a result was stored never puts back what it read.
class ScoreServer::BoardCache {
public:
    // Returns the snapshot with the generation it was taken at; a reader that builds a new
    // snapshot hands that generation back to Put.
    std::pair<std::shared_ptr<const Boards>, std::uint64_t> Get() {
        std::lock_guard lock(mutex_);
        return {boards_, generation_};
    }
    void Put(std::uint64_t generation, std::shared_ptr<const Boards> boards) {
        std::lock_guard lock(mutex_);
        // A Put with an old generation is dropped: a result was added after that reader's Get, and
        // its snapshot would lack it.
        if (generation == generation_) boards_ = std::move(boards);
    }
    // A result just committed.
    void Added(const StoredResult& result) {
        std::lock_guard lock(mutex_);
        // Raised even when nothing is cached, so a reader that started before this result cannot
        // store boards read without it.
        ++generation_;
        if (!boards_) return;
        const auto& rows = boards_->rows[result.skill - 1];
        // Finds the first row ranked below the new result (score descending, then id ascending),
        // the order the rows are kept in. For scores 90, 80 and 70, a new 80 with a higher id than
        // the old one lands between 80 and 70.
        const auto after = std::upper_bound(
            rows.begin(), rows.end(), result, [](const StoredResult& a, const StoredResult& b) {
                return a.score != b.score ? a.score > b.score : a.id < b.id;
            });
        if (after == rows.end() && rows.size() >= static_cast<std::size_t>(kLeaderboardRows))
            return;  // below every board
        // A new snapshot is built instead of changing the old one, which readers may still hold;
        // only the one skill's rows change, trimmed back to kLeaderboardRows.
        auto next = std::make_shared<Boards>();
        next->rows = boards_->rows;
        auto& changed = next->rows[result.skill - 1];
        changed.insert(changed.begin() + (after - rows.begin()), result);
        if (changed.size() > static_cast<std::size_t>(kLeaderboardRows)) changed.pop_back();
        // The page is made again by the next reader.
        boards_ = std::move(next);
    }

    // Where other servers write to the same storage nothing can be kept unread: the boards are
    // read each time, and the last ones read keep their page while they stay the same.
    std::shared_ptr<const Boards> LastRead() {
        std::lock_guard lock(mutex_);
        return last_read_;
    }
    void SetLastRead(std::shared_ptr<const Boards> boards) {
        std::lock_guard lock(mutex_);
        last_read_ = std::move(boards);
    }

private:
    std::mutex mutex_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<const Boards> boards_;
    std::shared_ptr<const Boards> last_read_;
};

// A thread pool, of at least one thread, for work taken off the I/O threads; Join waits for its
// threads to finish the work posted.
class ScoreServer::Pool {
public:
    explicit Pool(int threads) : pool_(static_cast<std::size_t>(threads < 1 ? 1 : threads)) {}
    template <typename F>
    void Post(F&& work) {
        boost::asio::post(pool_, std::forward<F>(work));
    }
    void Join() { pool_.join(); }

private:
    boost::asio::thread_pool pool_;
};

// Connects the HTTP server to Handle and builds both pools. A trusted proxy range that cannot be
// read throws, so the server never starts with only part of the list.
ScoreServer::ScoreServer(ScoreStorage& storage, ServerOptions options, VerifiedStorage* verified)
    : storage_(storage),
      options_(std::move(options)),
      limiter_(std::make_unique<RateLimiter>(options_.rate_limit)),
      proxies_(std::make_unique<TrustedProxies>()),
      cache_(std::make_unique<BoardCache>()),
      clock_(SystemNow),
      verified_(verified) {
    for (const std::string& range : options_.trusted_proxies)
        if (!proxies_->Add(range))
            throw std::invalid_argument("cannot read the trusted proxy range '" + range + "'");
    HttpLimits limits;
    limits.io_threads = options_.io_threads < 1 ? 1 : options_.io_threads;
    limits.timeout_seconds = options_.timeout_seconds;
    limits.max_connections = static_cast<std::size_t>(options_.max_connections);
    // Only when verified storage is given is a POST to the replays path, with or without a query,
    // marked as taking a large body.
    if (verified_) {
        limits.takes_large_body = [](std::string_view method, std::string_view target) {
            return method == "POST" && target.substr(0, target.find('?')) == kReplaysPath;
        };
    }
    // Scripts and outside resources are refused whatever a page holds; a name is only text.
    std::vector<std::pair<std::string, std::string>> every_answer = {
        {"Content-Security-Policy",
         "default-src 'none'; img-src 'self'; style-src 'self'; base-uri 'none'; "
         "form-action 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
    };
    // The second callback makes the answers for requests the HTTP layer refuses on its own: 431
    // and 413 as pages, 503 as the same busy JSON a full check queue gets, anything else as a bad
    // request.
    http_ = std::make_unique<HttpServer>(
        limits,
        [this](HttpRequest request, std::function<void(HttpResponse)> reply) {
            Handle(std::move(request), std::move(reply));
        },
        [](int status) {
            if (status == 431)
                return Html(431, MessagePage("Request too large",
                                             "The request's address and headers are longer "
                                             "than this server reads."));
            if (status == 503) {
                HttpResponse res = JsonError(503, "the server is checking as many replays as it "
                                                  "can; please send it again in a minute");
                res.headers.emplace_back("Retry-After", "60");
                return res;
            }
            if (status == 413)
                return Html(413, MessagePage("Request too large",
                                             "The request's body is larger than this server "
                                             "reads."));
            return Html(status, MessagePage("Bad request", "The request could not be read."));
        },
        std::move(every_answer));
    pool_ = std::make_unique<Pool>(options_.threads);
    // check_threads sets how many replays are played at once, apart from the threads that serve
    // storage reads and sends.
    checks_ = std::make_unique<Pool>(options_.check_threads);
}

// Stops taking requests first, so nothing new is posted, then waits for the replay checks and then
// for the storage work already posted.
ScoreServer::~ScoreServer() {
    http_->Stop();
    checks_->Join();
    pool_->Join();
}

int ScoreServer::Bind() { return http_->Bind(options_.host, options_.port); }

bool ScoreServer::Run() { return http_->Run(); }

void ScoreServer::Stop() { http_->Stop(); }

// Returns the leaderboards, with the page made when with_page is set. With cache_boards off, other
// servers may write the storage, so the boards are checked against it on every call; with it on,
// the cached snapshot is trusted and the storage is read only when nothing is cached.
std::shared_ptr<const ScoreServer::Boards> ScoreServer::CurrentBoards(bool with_page) {
    if (!options_.cache_boards) {
        // The storage's version (one small round trip) tells whether the last boards read still
        // hold; without one, the boards are read and compared.
        const auto last = cache_->LastRead();
        // When the storage gives a version equal to the one kept with the last boards read, those
        // boards are still current, and only their page may be missing.
        if (last && last->version) {
            const std::optional<std::int64_t> now = storage_.BoardsVersion();
            if (now && *now == *last->version) {
                if (!with_page || !last->page.empty()) return last;
                // The page is added on a copy, since other readers may still hold the old
                // snapshot.
                auto paged = std::make_shared<Boards>(*last);
                paged->page = LeaderboardPage(paged->rows);
                cache_->SetLastRead(paged);
                return paged;
            }
        }
        auto fresh = std::make_shared<Boards>();
        fresh->rows = storage_.TopOfEachSkill(kLeaderboardRows, &fresh->version);
        // Without a version, rows read again that equal the last ones keep the last snapshot and
        // its page, so the page is not made again.
        if (last && !fresh->version && last->rows == fresh->rows &&
            (!with_page || !last->page.empty()))
            return last;
        if (with_page) fresh->page = LeaderboardPage(fresh->rows);
        cache_->SetLastRead(fresh);
        return fresh;
    }
    auto [boards, generation] = cache_->Get();
    if (boards && (!with_page || !boards->page.empty())) return boards;
    auto fresh = std::make_shared<Boards>();
    // A cached snapshot without a page is reused for its rows; the storage is read only when
    // nothing is cached.
    fresh->rows = boards ? boards->rows : storage_.TopOfEachSkill(kLeaderboardRows);
    if (with_page) fresh->page = LeaderboardPage(fresh->rows);
    // Put drops this snapshot when a result was added after Get, and the cache keeps whatever
    // Added left; this call still returns its own.
    cache_->Put(generation, fresh);
    return fresh;
}

// Runs on an I/O thread: refuses long targets, unknown paths and wrong methods at once, serves
// assets and a cached front page directly, and posts whatever needs the storage to pool_. Every
// answer passes through `answer`, which marks it head_only for a HEAD request.
void ScoreServer::Handle(HttpRequest request, std::function<void(HttpResponse)> reply) {
    const std::string_view target = request.target;
    const std::string_view path = target.substr(0, target.find('?'));
    const bool head = request.method == "HEAD";
    const bool get = request.method == "GET";
    auto answer = [reply = std::move(reply), head](HttpResponse res) {
        res.head_only = head;
        reply(std::move(res));
    };

    if (target.size() > kMaxTarget)
        return answer(Html(414, MessagePage("Address too long",
                                            "The address is longer than any this server answers.")));

    // What is known without the storage is answered here, on the I/O thread.
    const WebAsset* asset = nullptr;
    // The asset list ends at an entry with an empty path; when two entries match, the later one is
    // used.
    for (const WebAsset* a = WebAssets(); !a->path.empty(); ++a)
        if (a->path == path) asset = a;
    const bool replays = verified_ && path == kReplaysPath;
    const bool verified_page =
        verified_ && (path == "/verified" || path == "/daily" || path == "/api/verified" ||
                      path == "/api/daily" || path.rfind("/verified/", 0) == 0 || path.rfind("/replays/", 0) == 0);
    const bool known = asset || path == kSendPath || path == "/" || path == "/api/scores" ||
                       path == "/healthz" || replays || verified_page;
    if (!known)
        return answer(Html(404, MessagePage("Not found", "There is no page at this address.")));
    // Replays are checked off the I/O thread by SendReplay, which answers through `answer` itself;
    // only POST is taken.
    if (replays) {
        if (request.method != "POST") {
            HttpResponse res = JsonError(405, "replays are sent with POST");
            res.headers.emplace_back("Allow", "POST");
            return answer(std::move(res));
        }
        return SendReplay(std::move(request), std::move(answer));
    }
    // A send stores something: HEAD, which must not, is not one of its methods.
    const bool send = path == kSendPath;
    // GET is allowed at every path, and HEAD at every path but the send path; a 405 lists the
    // allowed methods in Allow.
    if (!(get || (head && !send))) {
        HttpResponse res = Html(405, MessagePage("Not allowed",
                                                 send ? "Results are sent with GET only."
                                                      : "This address answers GET and HEAD only."));
        res.headers.emplace_back("Allow", send ? "GET" : "GET, HEAD");
        return answer(std::move(res));
    }
    if (asset) {
        HttpResponse res;
        res.content_type = std::string(asset->type);
        res.body.assign(reinterpret_cast<const char*>(asset->data), asset->size);
        res.headers.emplace_back("Cache-Control", "public, max-age=86400");
        return answer(std::move(res));
    }
    if (path == "/") {
        // Only the cache_boards mode fills this cache, so otherwise, or before any page is made,
        // the front page is made on the pool below.
        if (auto [boards, generation] = cache_->Get(); boards && !boards->page.empty()) {
            HttpResponse res = Html(200, boards->page);
            res.headers.emplace_back("Cache-Control", "no-cache");
            return answer(std::move(res));
        }
    }

    // The rest needs the storage: off the I/O threads.
    std::string path_text(path);
    // The task owns the request, the answer and its own copy of the path, since `target` and
    // `path` are views into the request being moved.
    pool_->Post([this, request = std::move(request), answer = std::move(answer),
                 path = std::move(path_text)]() mutable {
        const bool is_send = path == kSendPath;
        try {
            if (is_send) return answer(Send(request));
            if (path == "/verified" || path == "/daily" || path == "/api/verified" ||
                path == "/api/daily" || path.rfind("/verified/", 0) == 0 || path.rfind("/replays/", 0) == 0)
                return answer(Verified(request, path));
            if (path == "/") {
                HttpResponse res = Html(200, CurrentBoards(true)->page);
                res.headers.emplace_back("Cache-Control", "no-cache");
                return answer(std::move(res));
            }
            // One storage call, so the health check fails through the catch below when the storage
            // cannot be reached.
            if (path == "/healthz") {
                storage_.Count();
                HttpResponse res;
                res.content_type = "text/plain; charset=utf-8";
                res.body = "ok\n";
                res.headers.emplace_back("Cache-Control", "no-store");
                return answer(std::move(res));
            }
            // /api/scores
            const int skill = SkillFromKey(QueryValue(request.target, "skill").value_or(""));
            HttpResponse res;
            if (skill == 0) {
                res = JsonError(400, "skill must be novice, expert or master");
            } else {
                // Parsed like QueryCount: digits only, stopping once the value passes
                // kLeaderboardRows so the int cannot overflow; 0, an empty value or anything past
                // the board is a 400.
                int limit = 10;
                bool ok = true;
                if (const auto text = QueryValue(request.target, "limit")) {
                    limit = 0;
                    for (const char c : *text) {
                        if (c < '0' || c > '9' || limit > kLeaderboardRows) {
                            limit = 0;
                            break;
                        }
                        limit = limit * 10 + (c - '0');
                    }
                    ok = limit >= 1 && limit <= kLeaderboardRows;
                }
                if (!ok) {
                    res = JsonError(400, "limit must be a whole number from 1 to " +
                                             std::to_string(kLeaderboardRows));
                } else {
                    // The boards come from memory or from CurrentBoards' read, cut to `limit`
                    // rows.
                    const auto& rows = CurrentBoards(false)->rows[skill - 1];
                    const std::vector<StoredResult> shown(
                        rows.begin(), rows.begin() + std::min<std::size_t>(rows.size(), limit));
                    res.content_type = kJson;
                    res.body = ScoresJson(skill, shown);
                }
            }
            res.headers.emplace_back("Cache-Control", "no-cache");
            return answer(std::move(res));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bubble-drizzler-scores: %s %s: %s\n", request.method.c_str(),
                         path.c_str(), e.what());
            HttpResponse res = path.rfind("/api/", 0) == 0
                                   ? JsonError(503, "the score store cannot be reached")
                                   : Html(503, MessagePage("Scores unavailable",
                                                           is_send ? "The score store cannot be reached just now; nothing was stored. Please try again later."
                                                                   : "The score store cannot be reached just now. Please try again later."));
            res.headers.emplace_back("Retry-After", "10");
            if (is_send) res.headers.emplace_back("Cache-Control", "no-store");
            return answer(std::move(res));
        }
    });
}

// Checks and stores one result sent by GET and answers with its page; every answer carries
// no-store, as each send changes the storage.
HttpResponse ScoreServer::Send(const HttpRequest& request) {
    auto finish = [](HttpResponse res) {
        res.headers.emplace_back("Cache-Control", "no-store");
        return res;
    };
    const std::string client =
        proxies_->ClientOf(request.peer, request.header("X-Forwarded-For"));
    auto too_many = [&finish] {
        HttpResponse res = Html(429, MessagePage("Too many results",
                                                 "This address has sent more results in the last "
                                                 "minute than the server takes. Please try again "
                                                 "in a minute."));
        res.headers.emplace_back("Retry-After", "60");
        return finish(std::move(res));
    };
    // Every send counts, refused or not. Where the storage keeps the count (every server on
    // it shares it), a good send is counted in the same round trip as it is stored.
    const bool shared = storage_.SharesRateLimit() && options_.rate_limit > 0;
    // With the local limiter a send is counted before it is checked, so malformed sends use up the
    // allowance too.
    if (!shared && !limiter_->Allow(client, Monotonic())) return too_many();
    const CheckOutcome checked = CheckSend(QueryValue(request.target, "g").value_or(""),
                                           QueryValue(request.target, "e").value_or(""));
    if (!checked.ok) {
        // A refused send is still counted in the shared count, and a full allowance turns the
        // refusal into a 429.
        if (shared && !storage_.CountSend(client, options_.rate_limit)) return too_many();
        return finish(Html(400, RefusedPage(checked.reason)));
    }
    // A failure here stored nothing: the caller says so.
    const std::optional<Placement> stored =
        shared ? storage_.SubmitWithin(checked.submission, clock_(), client, options_.rate_limit)
               : storage_.Submit(checked.submission, clock_());
    // An empty placement is answered as too many sends.
    if (!stored) return too_many();
    const Placement& placement = *stored;
    // A repeated result is already on the boards; a new one goes into the cache before its page is
    // answered.
    if (!placement.repeated) cache_->Added(placement.result);
    // From here on the result is stored, whatever fails.
    std::vector<StoredResult> top;
    bool listed = true;
    try {
        // The rows shown come from the placement when the storage gave them, else from the cached
        // boards cut to kResultPageRows, else from a storage read.
        if (placement.best) {
            top = *placement.best;
        } else if (auto [boards, generation] = cache_->Get(); boards) {
            const auto& rows = boards->rows[placement.result.skill - 1];
            top.assign(rows.begin(), rows.begin() + std::min<std::size_t>(rows.size(), kResultPageRows));
        } else {
            top = storage_.Top(placement.result.skill, kResultPageRows);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bubble-drizzler-scores: after storing a result: %s\n", e.what());
        // The result stays stored, and its page is made without the list.
        listed = false;
    }
    return finish(Html(200, ResultPage(placement, top, listed)));
}

// Checks the name and the body type on the I/O thread, then counts, plays and stores the replay on
// checks_. checks_waiting_ counts replays queued or being checked: it is raised before the post
// and lowered by Done when the task ends, also when it returns early or throws.
void ScoreServer::SendReplay(HttpRequest request, std::function<void(HttpResponse)> answer) {
    auto finish = [answer](HttpResponse res) {
        res.headers.emplace_back("Cache-Control", "no-store");
        answer(std::move(res));
    };
    const auto name = CheckedName(QueryValue(request.target, "name").value_or(""));
    if (!name)
        return finish(JsonError(400, "the name holds a character the game's name field does "
                                     "not take, or is too long"));
    const std::string type = request.header("Content-Type");
    // A missing Content-Type is accepted; any other must begin with application/octet-stream, so
    // parameters after it still pass.
    if (!type.empty() && type.rfind("application/octet-stream", 0) != 0)
        return finish(JsonError(415, "a replay is sent as application/octet-stream"));
    // Checks wait in a queue of bounded length: a flood of long replays is refused early
    // instead of starving everyone's sends of memory.
    if (checks_waiting_.fetch_add(1) >= options_.check_queue) {
        checks_waiting_.fetch_sub(1);
        HttpResponse res = JsonError(503, "the server is checking as many replays as it can; "
                                          "please send it again in a minute");
        res.headers.emplace_back("Retry-After", "60");
        return finish(std::move(res));
    }
    // The task holds its own copy of `finish`, and with it the reply; each way out of the task
    // calls it once.
    checks_->Post([this, request = std::move(request), name = *name, finish]() mutable {
        struct Done {
            std::atomic<int>& waiting;
            ~Done() { waiting.fetch_sub(1); }
        } done{checks_waiting_};
        try {
            // Every replay sent counts against the sender's allowance, verified or not.
            const std::string client =
                proxies_->ClientOf(request.peer, request.header("X-Forwarded-For"));
            const bool shared = storage_.SharesRateLimit() && options_.rate_limit > 0;
            // Counted before the replay is played, so the processor time of a check is spent only
            // within the sender's allowance.
            const bool allowed = shared ? storage_.CountSend(client, options_.rate_limit)
                                        : limiter_->Allow(client, Monotonic());
            if (!allowed) {
                HttpResponse res = JsonError(429, "this address has sent more results in the "
                                                  "last minute than the server takes");
                res.headers.emplace_back("Retry-After", "60");
                return finish(std::move(res));
            }
            const VerifiedGame game = VerifyReplay(request.body, options_.replay_budget);
            if (!game.ok) {
                HttpResponse res = JsonError(422, game.reason + "; nothing was stored");
                // over_budget is added as a field by cutting the newline and closing brace
                // JsonError ends with, so a client can tell a replay too long to check from one
                // that breaks the rules.
                if (game.over_budget) {
                    res.body.pop_back();  // the newline
                    res.body.pop_back();  // the closing brace
                    res.body += ",\"over_budget\":true}\n";
                }
                return finish(std::move(res));
            }
            // The daily board a replay was played on is known from its seed.
            const std::string daily = DailyBoardOf(game, clock_());
            // Store keeps one row per digest: a replay already stored is answered 200 with the
            // first row, a new one 201, and Location points at the row's page either way.
            const VerifiedPlacement placement =
                verified_->Store(game, name, daily, request.body, clock_());
            HttpResponse res;
            res.status = placement.repeated ? 200 : 201;
            res.content_type = kJson;
            res.body = StoredReplayJson(placement);
            res.headers.emplace_back("Location", ResultAddress(placement.row.id));
            return finish(std::move(res));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bubble-drizzler-scores: POST %s: %s\n", kReplaysPath, e.what());
            HttpResponse res =
                JsonError(503, "the score store cannot be reached just now; nothing was stored");
            res.headers.emplace_back("Retry-After", "10");
            return finish(std::move(res));
        }
    });
}

// Answers the verified pages and their JSON straight from verified_, with no cache.
HttpResponse ScoreServer::Verified(const HttpRequest& request, const std::string& path) {
    auto page = [](HttpResponse res) {
        res.headers.emplace_back("Cache-Control", "no-cache");
        return res;
    };
    // A negative packing means every packing to Top, so it is accepted only when the text is "all"
    // or absent; any other unknown packing is refused.
    const int packing = PackingFromKey(QueryValue(request.target, "packing").value_or("all"));
    const bool packing_ok =
        packing >= 0 || QueryValue(request.target, "packing").value_or("all") == "all";
    if (path == "/verified") {
        if (!packing_ok)
            return Html(404, MessagePage("Not found", "There is no such packing."));
        std::array<std::vector<VerifiedRow>, 3> boards;
        for (int skill = 1; skill <= 3; ++skill)
            boards[skill - 1] = verified_->Top(skill, packing, kLeaderboardRows);
        return page(Html(200, VerifiedPage(packing, boards)));
    }
    if (path == "/api/verified") {
        const int skill = SkillFromKey(QueryValue(request.target, "skill").value_or(""));
        if (skill == 0) return JsonError(400, "skill must be novice, expert or master");
        if (!packing_ok)
            return JsonError(400, "packing must be squares, hexagons, bubbles or all");
        const int limit = QueryCount(request.target, "limit", 10, kLeaderboardRows);
        if (limit == 0)
            return JsonError(400, "limit must be a whole number from 1 to " +
                                      std::to_string(kLeaderboardRows));
        HttpResponse res;
        res.content_type = kJson;
        res.body = VerifiedJson(skill, packing, verified_->Top(skill, packing, limit));
        return page(std::move(res));
    }
    if (path == "/daily" || path == "/api/daily") {
        const bool json = path == "/api/daily";
        const std::string today = DateOf(clock_());
        const std::string date = QueryValue(request.target, "date").value_or(today);
        // Only the shape is checked, digits with dashes at 4 and 7; a date of that shape that no
        // calendar has is looked up as it is.
        bool date_ok = date.size() == 10 && date[4] == '-' && date[7] == '-';
        for (std::size_t i = 0; date_ok && i < date.size(); ++i)
            date_ok = i == 4 || i == 7 || (date[i] >= '0' && date[i] <= '9');
        if (!date_ok)
            return json ? JsonError(400, "date must be written as YYYY-MM-DD")
                        : Html(404, MessagePage("Not found", "A date is written as YYYY-MM-DD."));
        std::array<std::array<std::vector<VerifiedRow>, 3>, 3> boards;
        // Nine reads, one per packing and skill, each cut to kResultPageRows, and the 30 latest
        // dates with results alongside.
        for (int p = 0; p < 3; ++p)
            for (int skill = 1; skill <= 3; ++skill)
                boards[p][skill - 1] = verified_->Daily(date, p, skill, kResultPageRows);
        const std::vector<std::string> dates = verified_->DailyDates(30);
        if (!json) return page(Html(200, DailyPage(date, today, boards, dates)));
        HttpResponse res;
        res.content_type = kJson;
        res.body = DailyJson(date, today, boards, dates);
        return page(std::move(res));
    }
    // /verified/ID and /replays/ID.bdzr
    const bool replay = path.rfind("/replays/", 0) == 0;
    // The id starts after "/replays/" (9 characters) or after "/verified/" (10).
    std::string_view id_text = std::string_view(path).substr(replay ? 9 : 10);
    if (replay) {
        // A replay path must end in ".bdzr" with at least one character before it; anything else
        // clears the id, so it is answered as missing.
        if (id_text.size() < 6 || id_text.substr(id_text.size() - 5) != ".bdzr") id_text = {};
        else id_text.remove_suffix(5);
    }
    std::int64_t id = 0;
    // At most 18 digits keeps the id within int64: 10^18 - 1 is below the maximum of about 9.22 ×
    // 10^18. Any character that is not a digit makes the address missing.
    bool id_ok = !id_text.empty() && id_text.size() <= 18;
    for (const char c : id_text) {
        if (c < '0' || c > '9') id_ok = false;
        else id = id * 10 + (c - '0');
    }
    const auto missing = [] {
        return Html(404, MessagePage("Not found", "There is no verified result at this address."));
    };
    if (!id_ok) return missing();
    if (replay) {
        const std::optional<std::string> bytes = verified_->Replay(id);
        if (!bytes) return missing();
        HttpResponse res;
        res.content_type = "application/x-bubble-drizzler-replay";
        res.body = *bytes;
        res.headers.emplace_back("Content-Disposition",
                                 "attachment; filename=\"bubble-drizzler-" + std::to_string(id) +
                                     ".bdzr\"");
        res.headers.emplace_back("Cache-Control", "public, max-age=86400");
        return res;
    }
    // A stored result's page: its places as of now.
    const std::optional<VerifiedPlacement> placement = verified_->Find(id);
    if (!placement) return missing();
    // The page shows the places Find counted, next to the top kResultPageRows of its skill over
    // every packing (-1).
    return page(Html(200, VerifiedResultPage(*placement, verified_->Top(placement->row.skill, -1,
                                                                        kResultPageRows))));
}

}  // namespace scores
