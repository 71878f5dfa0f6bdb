/*
 * Builds the HTML pages and JSON answers for verified results from rows the storage has already
 * ranked. Every place shown is only a row's position in the vector passed in, counted from 1. The
 * HTML is assembled from shared helpers: Row writes one line, Head and Table write a board, and
 * PackingLinks writes the packing navigation; each page then hands its body and title to Page. The
 * JSON writers number rows the same way through ResultsJson, so a board's HTML and JSON agree on
 * places. Packings are indexes 0 to 2 throughout.
 */
#include "scores/verified_pages.h"

#include "scores/line_check.h"
#include "scores/pages.h"

namespace scores {

namespace {

// Writes one table row. `mine` adds a class and a tag, and `show_packing` adds the packing's name
// for boards that mix packings. The place comes from the caller's count, not from the row itself,
// and the score cell links the row's replay by its id.
std::string Row(std::int64_t place, const VerifiedRow& r, bool mine, bool show_packing) {
    std::string row = mine ? "<tr class=\"mine\">" : "<tr>";
    row += "<td class=\"place\">" + Grouped(place) + "</td>";
    row += "<td class=\"name\">" + HtmlEscape(ShownName(r.name));
    if (mine) row += " <span class=\"tag\">this result</span>";
    if (show_packing) row += " <span class=\"tag packing\">" + std::string(PackingName(r.packing)) + "</span>";
    row += "</td><td class=\"score\"><a href=\"" + ReplayAddress(r.id) +
           "\" title=\"Download the replay\">" + Grouped(r.score) + "</a></td>";
    row += "<td class=\"date\">" + DateOf(r.received) + "</td></tr>\n";
    return row;
}

// Opens the table and its body; each caller closes both after its rows.
std::string Head() {
    return "<table>\n<thead><tr><th class=\"place\">#</th><th class=\"name\">Name</th>"
           "<th class=\"score\">Score</th><th class=\"date\">Date</th></tr></thead>\n"
           "<tbody>\n";
}

// Numbers the rows 1, 2, 3 and so on in the order given, so the vector must already be ranked. An
// empty board gives a short note instead of an empty table.
std::string Table(const std::vector<VerifiedRow>& rows, bool show_packing) {
    if (rows.empty()) return "<p class=\"empty\">No verified results yet.</p>\n";
    std::string out = Head();
    std::int64_t place = 0;
    for (const VerifiedRow& row : rows) out += Row(++place, row, false, show_packing);
    return out + "</tbody></table>\n";
}

// A `current` of 0 to 2 bolds that packing and -1 bolds All packings. Any other value, such as the
// -2 of a result page, bolds nothing and links every entry. The line always ends with the daily
// and unverified links.
std::string PackingLinks(int current) {
    std::string out = "<p class=\"more\">";
    out += current == -1 ? "<strong>All packings</strong>" : "<a href=\"/verified\">All packings</a>";
    for (int p = 0; p < 3; ++p) {
        out += " \xC2\xB7 ";
        if (p == current)
            out += "<strong>" + std::string(PackingName(p)) + "</strong>";
        else
            out += "<a href=\"/verified?packing=" + std::string(PackingKey(p)) + "\">" +
                   PackingName(p) + "</a>";
    }
    return out + " \xC2\xB7 <a href=\"/daily\">Daily boards</a> \xC2\xB7 <a href=\"/\">Unverified</a></p>\n";
}

}  // namespace

// Any value outside 0 to 2 gives an empty caption.
const char* PackingName(int packing) {
    return packing == 0 ? "Squares" : packing == 1 ? "Hexagons" : packing == 2 ? "Bubbles" : "";
}

// Outside 0 to 2 this gives "all", which is what VerifiedJson writes for a board covering every
// packing.
const char* PackingKey(int packing) {
    return packing == 0 ? "squares" : packing == 1 ? "hexagons" : packing == 2 ? "bubbles" : "all";
}

// Compares the key against each of the three packing keys; both "all" and unknown keys give -1.
int PackingFromKey(std::string_view key) {
    for (int p = 0; p < 3; ++p)
        if (key == PackingKey(p)) return p;
    return -1;
}

std::string ResultAddress(std::int64_t id) { return "/verified/" + std::to_string(id); }
std::string ReplayAddress(std::int64_t id) { return "/replays/" + std::to_string(id) + ".bdzr"; }

// A negative packing leaves the packing out of the title and tags each row with its packing,
// because the boards then mix packings. There is one card per skill 1 to 3, read from boards[skill
// - 1].
std::string VerifiedPage(int packing, const std::array<std::vector<VerifiedRow>, 3>& boards) {
    const std::string what = packing < 0 ? std::string("Verified results")
                                         : std::string("Verified results: ") + PackingName(packing);
    std::string main = "<h1 class=\"title\">" + HtmlEscape(what) + "</h1>\n"
                       "<p class=\"note\">Each result here was played again by the server from its "
                       "replay, with the game's own rules. A score links its replay.</p>\n" +
                       PackingLinks(packing);
    for (int skill = 1; skill <= 3; ++skill) {
        main += "<section class=\"card\" id=\"" + std::string(SkillKey(skill)) + "\">\n<h2>" +
                BallImage(SkillBall(skill)) + SkillName(skill) + "</h2>\n" +
                Table(boards[skill - 1], packing < 0) + "</section>\n";
    }
    return Page(what, main);
}

std::string VerifiedResultPage(const VerifiedPlacement& p, const std::vector<VerifiedRow>& top) {
    const VerifiedRow& r = p.row;
    const std::string skill = SkillName(r.skill);
    std::string main = "<section class=\"card result\">\n<h1>" + BallImage(SkillBall(r.skill)) +
                       "<span class=\"name\">" + HtmlEscape(ShownName(r.name)) + "</span>, " +
                       Grouped(r.score) + " points, " + skill + ", " + PackingName(r.packing) +
                       ": verified</h1>\n<p>Place " + Grouped(p.place) + " of " + Grouped(p.total) +
                       " among verified " + skill + " results; place " + Grouped(p.packing_place) +
                       " of " + Grouped(p.packing_total) + " in " + PackingName(r.packing) + ".";
    // The daily-board sentence appears only for results played on a daily board.
    if (!r.daily.empty())
        main += " On the daily board of " + HtmlEscape(r.daily) + ": place " +
                Grouped(p.daily_place) + " of " + Grouped(p.daily_total) + ".";
    main += "</p>\n<p class=\"more\"><a href=\"" + ReplayAddress(r.id) +
            "\">Download the replay</a></p>\n</section>\n<section class=\"card\">\n<h2>" +
            BallImage(SkillBall(r.skill)) + skill + ": the best verified results</h2>\n" + Head();
    // Rows are matched to this result by id. If the result is not among `top`, it is appended
    // after the listed rows at its real place.
    bool listed = false;
    std::int64_t place = 0;
    for (const VerifiedRow& row : top) {
        const bool mine = row.id == r.id;
        listed = listed || mine;
        main += Row(++place, row, mine, true);
    }
    // After the loop, `place` is the number of listed rows. With ten rows, place 11 is appended
    // directly, while place 15 first gets a gap row standing for places 11 to 14.
    if (!listed) {
        if (p.place > place + 1) main += "<tr class=\"gap\"><td colspan=\"4\">\xE2\x80\xA6</td></tr>\n";
        main += Row(p.place, r, true, true);
    }
    // -2 matches no packing, so every packing entry is a live link.
    main += "</tbody></table>\n" + PackingLinks(-2) + "</section>\n";
    return Page(ShownName(r.name) + ", verified place " + Grouped(p.place), main);
}

std::string DailyPage(const std::string& date, const std::string& today,
                      const std::array<std::array<std::vector<VerifiedRow>, 3>, 3>& boards,
                      const std::vector<std::string>& dates) {
    // The page shows nine cards, one for each packing with each skill. The date list bolds the
    // date shown and links each other date, escaping it both in the text and in the query.
    std::string main = "<h1 class=\"title\">Daily boards: " + HtmlEscape(date) +
                       (date == today ? " (today)" : "") + "</h1>\n"
                       "<p class=\"note\">Everyone plays the same board on the same UTC date, "
                       "for each packing and skill. Only verified results are listed.</p>\n";
    if (!dates.empty()) {
        main += "<p class=\"more\">";
        bool first = true;
        for (const std::string& d : dates) {
            // A separator goes before every date except the first.
            if (!first) main += " \xC2\xB7 ";
            first = false;
            main += d == date ? "<strong>" + HtmlEscape(d) + "</strong>"
                              : "<a href=\"/daily?date=" + HtmlEscape(d) + "\">" + HtmlEscape(d) +
                                    "</a>";
        }
        main += "</p>\n";
    }
    for (int packing = 0; packing < 3; ++packing) {
        for (int skill = 1; skill <= 3; ++skill) {
            // Card ids join the packing key and the skill key, so each of the nine boards has its
            // own anchor.
            main += "<section class=\"card\" id=\"" + std::string(PackingKey(packing)) + "-" +
                    SkillKey(skill) + "\">\n<h2>" + BallImage(SkillBall(skill)) +
                    PackingName(packing) + ", " + SkillName(skill) + "</h2>\n" +
                    Table(boards[packing][skill - 1], false) + "</section>\n";
        }
    }
    return Page("Daily boards " + date, main);
}

namespace {

// The results of one board as JSON, placed from 1 in the order given.
std::string ResultsJson(const std::vector<VerifiedRow>& rows) {
    std::string out = "[";
    std::int64_t place = 0;
    for (const VerifiedRow& r : rows) {
        // A comma goes before every object after the first, and an empty board gives an empty
        // array.
        if (place > 0) out += ',';
        out += "{\"place\":" + std::to_string(++place) + ",\"name\":" + JsonString(r.name) +
               ",\"score\":" + std::to_string(r.score) + ",\"packing\":" +
               JsonString(PackingKey(r.packing)) + ",\"won\":" + (r.won ? "true" : "false") +
               ",\"date\":" + JsonString(DateOf(r.received)) + ",\"daily\":" + JsonString(r.daily) +
               ",\"replay\":" + JsonString(ReplayAddress(r.id)) + "}";
    }
    return out + "]";
}

}  // namespace

// A `packing` outside 0 to 2 is written as "all".
std::string VerifiedJson(int skill, int packing, const std::vector<VerifiedRow>& rows) {
    return "{\"skill\":" + JsonString(SkillKey(skill)) + ",\"packing\":" +
           JsonString(PackingKey(packing)) + ",\"verified\":true,\"results\":" +
           ResultsJson(rows) + "}\n";
}

std::string DailyJson(const std::string& date, const std::string& today,
                      const std::array<std::array<std::vector<VerifiedRow>, 3>, 3>& boards,
                      const std::vector<std::string>& dates) {
    std::string out = "{\"date\":" + JsonString(date) + ",\"today\":" +
                      (date == today ? "true" : "false") + ",\"verified\":true,\"boards\":[";
    for (int packing = 0; packing < 3; ++packing) {
        for (int skill = 1; skill <= 3; ++skill) {
            // A comma goes before every board except the first (packing 0, skill 1); the nine
            // boards come in packing-major order.
            if (packing > 0 || skill > 1) out += ',';
            out += "{\"packing\":" + JsonString(PackingKey(packing)) + ",\"skill\":" +
                   JsonString(SkillKey(skill)) + ",\"results\":" +
                   ResultsJson(boards[packing][skill - 1]) + "}";
        }
    }
    out += "],\"dates\":[";
    for (std::size_t i = 0; i < dates.size(); ++i)
        out += (i > 0 ? "," : "") + JsonString(dates[i]);
    return out + "]}\n";
}

std::string StoredReplayJson(const VerifiedPlacement& p) {
    const VerifiedRow& r = p.row;
    std::string out = "{\"verified\":true,\"repeated\":" + std::string(p.repeated ? "true" : "false") +
                      ",\"id\":" + std::to_string(r.id) + ",\"name\":" + JsonString(r.name) +
                      ",\"score\":" + std::to_string(r.score) + ",\"won\":" +
                      (r.won ? "true" : "false") + ",\"skill\":" + JsonString(SkillKey(r.skill)) +
                      ",\"packing\":" + JsonString(PackingKey(r.packing)) +
                      ",\"place\":" + std::to_string(p.place) + ",\"total\":" +
                      std::to_string(p.total) + ",\"packing_place\":" +
                      std::to_string(p.packing_place) + ",\"packing_total\":" +
                      std::to_string(p.packing_total) + ",\"daily\":" + JsonString(r.daily);
    // "daily" is always written and is empty for a non-daily result. Its place and total are added
    // only for daily results, so readers must check whether those keys are present.
    if (!r.daily.empty())
        out += ",\"daily_place\":" + std::to_string(p.daily_place) + ",\"daily_total\":" +
               std::to_string(p.daily_total);
    out += ",\"page\":" + JsonString(ResultAddress(r.id)) + ",\"replay\":" +
           JsonString(ReplayAddress(r.id)) + "}\n";
    return out;
}

}  // namespace scores
