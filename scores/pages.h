// The pages and the JSON the score server answers with. Every text that came from outside is
// escaped where it is put in.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "scores/storage.h"

namespace scores {

// Text for HTML element content and quoted attribute values.
std::string HtmlEscape(std::string_view text);
// A JSON string literal, quotes included; '<', '>' and '&' as \u escapes as well.
std::string JsonString(std::string_view text);
// The name as pages show it: "Anonymous" when empty.
std::string ShownName(const std::string& name);
// A whole number with thousands separators: 1234567 as "1,234,567".
std::string Grouped(std::int64_t number);
// YYYY-MM-DD (UTC) of seconds since 1970.
std::string DateOf(std::int64_t seconds);

// A whole page around `main`: the header of balls, the style sheet, the footer.
std::string Page(const std::string& title, const std::string& main);
// The ball picture of `colour` (0 to 6), 32 pixels.
std::string BallImage(int colour, const char* cls = "ball");
// The ball colour each skill's heading shows.
int SkillBall(int skill);

// How many results the result page lists under the new one's headline.
inline constexpr int kResultPageRows = 10;

// "NAME, SCORE points, SKILL: place N of M" and the skill's best results, `placement`
// marked (listed after them when it is further down). `top_read` false: the result was stored
// but the best results could not be read, and the page says so.
std::string ResultPage(const Placement& placement, const std::vector<StoredResult>& top,
                       bool top_read = true);
// Why a send was refused, in plain words; nothing was stored.
std::string RefusedPage(const std::string& reason);
// The three skills' leaderboards, `boards[skill - 1]`.
std::string LeaderboardPage(const std::array<std::vector<StoredResult>, 3>& boards);
// A page for other failures (404, 429, 503...).
std::string MessagePage(const std::string& title, const std::string& text);
// {"skill":"expert","results":[{"place":1,"name":"...","score":4210,"date":"2026-12-17"}]}
std::string ScoresJson(int skill, const std::vector<StoredResult>& rows);

}  // namespace scores
