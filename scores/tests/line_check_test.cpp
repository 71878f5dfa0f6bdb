// The checks of received results: decoding with the game's scrambler, and every refused line
// with the reason a player reads.
#include <gtest/gtest.h>

#include "controls/edit.h"
#include "persistence/score_code.h"
#include "scores/line_check.h"
#include "scores/pages.h"

namespace scores {
namespace {

TEST(ScoreLine, WhatTheGameSendsIsAccepted) {
    // ScoreLine takes skill 1 here and the check reports 2, so the decoded line's skill field is
    // one above what the game's encoder was given.
    const std::string code = EncodeScoreLine(ScoreLine(4210, 1, "Ann"));
    const CheckOutcome got = CheckSend("bdz", code);
    ASSERT_TRUE(got.ok) << got.reason;
    EXPECT_EQ(got.submission.score, 4210);
    EXPECT_EQ(got.submission.skill, 2);
    EXPECT_EQ(got.submission.name, "Ann");
    EXPECT_EQ(got.submission.line, "4210\t2\tAnn\tbdz\texe");
}

// Covers score 0 with an empty name, the highest score, raw Latin-1 bytes, a 1,000-character name
// (1,001 is refused below) and markup, which is accepted as text.
TEST(ScoreLine, EdgesOfWhatTheGameSends) {
    struct Case {
        std::int32_t score;
        std::int32_t skill;
        std::string name;
        std::string shown;  // UTF-8
    } cases[] = {
        {0, 0, "", ""},
        {999'999'990, 2, "Zoë Ørsted", "Zo\xC3\xAB \xC3\x98rsted"},
        {10, 0, "\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        {50, 1, std::string(1000, 'x'), std::string(1000, 'x')},
        {70, 1, "<script>alert(1)</script>", "<script>alert(1)</script>"},
    };
    for (const Case& c : cases) {
        std::string latin1 = c.name;
        // The cases above are written in UTF-8 where the game sends Latin-1.
        if (c.name == "Zoë Ørsted") latin1 = "Zo\xEB \xD8rsted";
        const CheckOutcome got = CheckSend("bdz", EncodeScoreLine(ScoreLine(c.score, c.skill, latin1)));
        ASSERT_TRUE(got.ok) << c.score << ": " << got.reason;
        EXPECT_EQ(got.submission.score, c.score);
        EXPECT_EQ(got.submission.skill, c.skill + 1);
        EXPECT_EQ(got.submission.name, c.shown);
    }
}

TEST(ScoreLine, RefusedLinesSayWhy) {
    struct Case {
        std::string what;
        std::string game;
        std::string digits;
        std::string reason;  // a part of the sentence
    };
    const auto code = [](const std::string& line) { return EncodeScoreLine(line); };
    std::string flipped = code("4210\t2\tAnn\tbdz\texe");
    // Turns the digit at index 10 into '2' if it was '1', else into '1', so the code stays digits
    // and only the checksum check should catch it.
    flipped[10] = flipped[10] == '1' ? '2' : '1';
    const std::string good = code("4210\t2\tAnn\tbdz\texe");
    // Each case must be refused with a reason that holds the fragment and ends with a full stop.
    const Case cases[] = {
        {"another game", "xyz", good, "Bubble Drizzler only"},
        {"no code", "bdz", "", "holds no result"},
        {"a letter", "bdz", "12a456", "not a digit"},
        {"digits not in threes", "bdz", good.substr(0, good.size() - 1), "multiple of three"},
        {"a group above 255", "bdz", "999" + good.substr(3), "above 255"},
        {"one byte changed", "bdz", flipped, "checksum does not match"},
        {"too short", "bdz", "123", "too short"},
        {"longer than any", "bdz", std::string(kMaxCodeDigits + 3, '0'), "longer than any"},
        {"no suffix", "bdz", code("4210\t2\tAnn"), "does not end"},
        {"other suffix", "bdz", code("4210\t2\tAnn\tbdz\tzip"), "does not end"},
        {"one field", "bdz", code("4210\tbdz\texe"), "three fields"},
        {"no score", "bdz", code("\t2\tAnn\tbdz\texe"), "score is missing"},
        {"negative score", "bdz", code("-10\t2\tAnn\tbdz\texe"), "not a whole number"},
        {"fraction", "bdz", code("42.5\t2\tAnn\tbdz\texe"), "not a whole number"},
        {"blank in score", "bdz", code(" 4210\t2\tAnn\tbdz\texe"), "not a whole number"},
        {"leading zero", "bdz", code("04210\t2\tAnn\tbdz\texe"), "starts with a zero"},
        {"above the most", "bdz", code("1000000000\t2\tAnn\tbdz\texe"), "above 999,999,990"},
        {"huge", "bdz", code("99999999999999999999999\t2\tAnn\tbdz\texe"), "above 999,999,990"},
        {"not a multiple of 10", "bdz", code("4215\t2\tAnn\tbdz\texe"), "multiple of 10"},
        {"skill 0", "bdz", code("4210\t0\tAnn\tbdz\texe"), "skill is not"},
        {"skill 4", "bdz", code("4210\t4\tAnn\tbdz\texe"), "skill is not"},
        {"skill empty", "bdz", code("4210\t\tAnn\tbdz\texe"), "skill is not"},
        {"skill 02", "bdz", code("4210\t02\tAnn\tbdz\texe"), "skill is not"},
        {"name too long", "bdz", code("4210\t2\t" + std::string(1001, 'x') + "\tbdz\texe"),
         "longer than 1,000"},
        {"tab in name", "bdz", code("4210\t2\tA\tnn\tbdz\texe"), "character code 9 at position 2"},
        {"line feed in name", "bdz", code("4210\t2\tA\nn\tbdz\texe"), "character code 10"},
        {"zero byte in name", "bdz", code(std::string("4210\t2\tA\0n\tbdz\texe", 18)),
         "character code 0"},
        {"Latin-1 control", "bdz", code("4210\t2\tA\x85n\tbdz\texe"), "character code 133"},
        {"delete", "bdz", code("4210\t2\tA\x7Fn\tbdz\texe"), "character code 127"},
    };
    for (const Case& c : cases) {
        const CheckOutcome got = CheckSend(c.game, c.digits);
        EXPECT_FALSE(got.ok) << c.what;
        EXPECT_NE(got.reason.find(c.reason), std::string::npos)
            << c.what << ": \"" << got.reason << "\" lacks \"" << c.reason << "\"";
        EXPECT_TRUE(!got.reason.empty() && got.reason.back() == '.') << c.what;
    }
}

TEST(ScoreLine, NameBytesAreExactlyThoseTheNameFieldTakes) {
    // Every one of the 256 byte values must be accepted or refused exactly as the game's name
    // field takes it.
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(IsNameByte(static_cast<unsigned char>(byte)), OEdit::IsTextChar(byte)) << byte;
}

TEST(ScoreLine, Latin1BecomesUtf8) {
    EXPECT_EQ(Latin1ToUtf8("abc"), "abc");
    // Bytes from 0x80 up become two UTF-8 bytes each; ASCII and the empty string pass unchanged.
    EXPECT_EQ(Latin1ToUtf8("\xE9\xFF\xA0"), "\xC3\xA9\xC3\xBF\xC2\xA0");
    EXPECT_EQ(Latin1ToUtf8(""), "");
}

TEST(Pages, NumbersHaveThousandsSeparators) {
    for (const auto& [number, shown] : std::vector<std::pair<std::int64_t, std::string>>{
             {0, "0"}, {10, "10"}, {999, "999"}, {1000, "1,000"}, {4210, "4,210"},
             {100000, "100,000"}, {999999990, "999,999,990"}, {-1234, "-1,234"}})
        EXPECT_EQ(Grouped(number), shown) << number;
    Placement p;
    p.result = {7, 3, 1234560, "Ann", 0};
    p.place = 1234;
    p.total = 56789;
    const std::string page = ResultPage(p, {p.result});
    // Skill 3 is shown as Master, and every number on the page is grouped in thousands.
    EXPECT_NE(page.find("Ann</span>, 1,234,560 points, Master: place 1,234 of 56,789"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"score\">1,234,560</td>"), std::string::npos);
    EXPECT_NE(LeaderboardPage({{{p.result}, {}, {}}}).find("<td class=\"score\">1,234,560</td>"),
              std::string::npos);
}

TEST(Pages, OutsideTextIsEscaped) {
    EXPECT_EQ(HtmlEscape("<b>x</b> & \"q\" 'a'"),
              "&lt;b&gt;x&lt;/b&gt; &amp; &quot;q&quot; &#39;a&#39;");
    EXPECT_EQ(JsonString("a\"b\\c</script>\x01"),
              "\"a\\\"b\\\\c\\u003c/script\\u003e\\u0001\"");
    Placement p;
    p.result = {7, 2, 4210, "<script>alert(1)</script>", 0};
    p.place = 1;
    p.total = 1;
    const std::string page = ResultPage(p, {p.result});
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;</span>, 4,210 points, Expert: place 1 of 1"),
              std::string::npos);
    // The refusal reason is outside text too and must be escaped.
    EXPECT_EQ(RefusedPage("<img src=x>").find("<img src=x>"), std::string::npos);
}

TEST(Pages, ResultPageMarksTheNewResultEvenBelowTheTop) {
    std::vector<StoredResult> top;
    for (int i = 0; i < 10; ++i) top.push_back({i + 1, 1, 1000 - i * 10, std::string(1, 'P').append(std::to_string(i)), 0});
    Placement p;
    // Received 86400 * 365 seconds after 1970 is 1971-01-01, as 1970 had 365 days; place 40 lies
    // below the ten listed rows, so it is shown after a gap.
    p.result = {99, 1, 10, "", 86400 * 365};
    p.place = 40;
    p.total = 41;
    const std::string page = ResultPage(p, top);
    EXPECT_NE(page.find("Anonymous</span>, 10 points, Novice: place 40 of 41"), std::string::npos);
    EXPECT_NE(page.find("<tr class=\"mine\"><td class=\"place\">40</td>"), std::string::npos);
    EXPECT_NE(page.find("1971-01-01"), std::string::npos);
    EXPECT_NE(page.find("class=\"gap\""), std::string::npos);
    // Within the top, the row itself is marked and listed once.
    p.result = top[3];
    p.place = 4;
    const std::string inside = ResultPage(p, top);
    EXPECT_NE(inside.find("<tr class=\"mine\"><td class=\"place\">4</td><td class=\"name\">P3"),
              std::string::npos);
    EXPECT_EQ(inside.find("class=\"gap\""), std::string::npos);
}

}  // namespace
}  // namespace scores
