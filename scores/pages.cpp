// The pages: the game's colours and ball pictures, one style sheet from this server, no
// scripts, no outside resources.
#include "scores/pages.h"

#include <cstdio>
#include <ctime>

namespace scores {

namespace {

}  // namespace

int SkillBall(int skill) { return skill == 1 ? 2 : skill == 2 ? 0 : 5; }

std::string BallImage(int colour, const char* cls) {
    return "<img class=\"" + std::string(cls) + "\" src=\"/balls/ball" + std::to_string(colour) +
           ".png\" alt=\"\" width=\"32\" height=\"32\">";
}

std::string Page(const std::string& title, const std::string& main) {
    std::string balls;
    for (int colour = 0; colour < 7; ++colour) balls += BallImage(colour);
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" + HtmlEscape(title) + " \xE2\x80\x94 Bubble Drizzler scores</title>\n"
           "<link rel=\"stylesheet\" href=\"/style.css\">\n"
           "<link rel=\"icon\" type=\"image/png\" href=\"/icon.png\">\n</head>\n<body>\n"
           "<header><div class=\"balls\">" + balls + "</div>\n"
           "<p class=\"game\"><a href=\"/\">Bubble Drizzler</a></p></header>\n<main>\n" +
           main + "</main>\n<footer>Results sent from the game's Top10 window. "
           "<a href=\"/verified\">Verified results</a> are played again from their replays.</footer>\n"
           "</body>\n</html>\n";
}

namespace {

std::string ResultRow(std::int64_t place, const StoredResult& r, bool mine) {
    std::string row = mine ? "<tr class=\"mine\">" : "<tr>";
    row += "<td class=\"place\">" + Grouped(place) + "</td>";
    row += "<td class=\"name\">" + HtmlEscape(ShownName(r.name));
    if (mine) row += " <span class=\"tag\">this result</span>";
    row += "</td><td class=\"score\">" + Grouped(r.score) + "</td>";
    row += "<td class=\"date\">" + DateOf(r.received) + "</td></tr>\n";
    return row;
}

std::string TableHead() {
    return "<table>\n<thead><tr><th class=\"place\">#</th><th class=\"name\">Name</th>"
           "<th class=\"score\">Score</th><th class=\"date\">Date</th></tr></thead>\n<tbody>\n";
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Grouped(std::int64_t number) {
    const bool negative = number < 0;
    std::string digits = std::to_string(number);
    if (negative) digits.erase(0, 1);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string ShownName(const std::string& name) { return name.empty() ? "Anonymous" : name; }

std::string DateOf(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
    return text;
}

std::string ResultPage(const Placement& p, const std::vector<StoredResult>& top, bool top_read) {
    const StoredResult& r = p.result;
    const std::string skill = SkillName(r.skill);
    std::string main = "<section class=\"card result\">\n<h1>" + BallImage(SkillBall(r.skill)) +
                       "<span class=\"name\">" + HtmlEscape(ShownName(r.name)) + "</span>, " +
                       Grouped(r.score) + " points, " + skill + ": place " + Grouped(p.place) +
                       " of " + Grouped(p.total) + "</h1>\n";
    if (p.repeated)
        main += "<p class=\"note\">This result had already arrived today; it is counted once.</p>\n";
    if (!top_read)
        main += "<p class=\"note\">Your result was stored. The best results cannot be read just "
                "now; the leaderboards show them later.</p>\n";
    main += "</section>\n<section class=\"card\">\n<h2>" + BallImage(SkillBall(r.skill)) + skill +
            ": the best results</h2>\n" + TableHead();
    bool listed = false;
    std::int64_t place = 0;
    for (const StoredResult& row : top) {
        const bool mine = row.id == r.id;
        listed = listed || mine;
        main += ResultRow(++place, row, mine);
    }
    if (!listed) {
        if (p.place > place + 1) main += "<tr class=\"gap\"><td colspan=\"4\">\xE2\x80\xA6</td></tr>\n";
        main += ResultRow(p.place, r, true);
    }
    main += "</tbody></table>\n<p class=\"more\"><a href=\"/\">Every skill's leaderboard</a></p>\n"
            "</section>\n";
    return Page(ShownName(r.name) + ", place " + Grouped(p.place), main);
}

std::string RefusedPage(const std::string& reason) {
    return Page("Result not accepted",
                "<section class=\"card refused\">\n<h1>This result was not accepted</h1>\n<p>" +
                    HtmlEscape(reason) +
                    "</p>\n<p>Nothing was stored. Results are sent by the game's Top10 window; "
                    "an address that was cut short or changed on the way cannot be read.</p>\n"
                    "<p class=\"more\"><a href=\"/\">The leaderboards</a></p>\n</section>\n");
}

std::string LeaderboardPage(const std::array<std::vector<StoredResult>, 3>& boards) {
    std::string main = "<h1 class=\"title\">Leaderboards</h1>\n"
                       "<p class=\"note\">Unverified: score lines sent from the Top10, taken as "
                       "they are. <a href=\"/verified\">Verified results</a> are proven by "
                       "their replays.</p>\n";
    for (int skill = 1; skill <= 3; ++skill) {
        const auto& rows = boards[skill - 1];
        main += "<section class=\"card\" id=\"" + std::string(SkillKey(skill)) + "\">\n<h2>" +
                BallImage(SkillBall(skill)) + SkillName(skill) + "</h2>\n";
        if (rows.empty()) {
            main += "<p class=\"empty\">No results yet.</p>\n";
        } else {
            main += TableHead();
            std::int64_t place = 0;
            for (const StoredResult& row : rows) main += ResultRow(++place, row, false);
            main += "</tbody></table>\n";
        }
        main += "</section>\n";
    }
    return Page("Leaderboards", main);
}

std::string MessagePage(const std::string& title, const std::string& text) {
    return Page(title, "<section class=\"card refused\">\n<h1>" + HtmlEscape(title) +
                           "</h1>\n<p>" + HtmlEscape(text) +
                           "</p>\n<p class=\"more\"><a href=\"/\">The leaderboards</a></p>\n"
                           "</section>\n");
}

std::string ScoresJson(int skill, const std::vector<StoredResult>& rows) {
    std::string out = "{\"skill\":" + JsonString(SkillKey(skill)) + ",\"results\":[";
    std::int64_t place = 0;
    for (const StoredResult& r : rows) {
        if (place > 0) out += ',';
        out += "{\"place\":" + std::to_string(++place) + ",\"name\":" + JsonString(r.name) +
               ",\"score\":" + std::to_string(r.score) + ",\"date\":" +
               JsonString(DateOf(r.received)) + "}";
    }
    return out + "]}\n";
}

}  // namespace scores
