// The score line and its scrambler: hand-worked codes, the line of the Top10 window, round
// trips of random lines, and the refusal of damaged digits.
#include "persistence/score_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

// True when every character is a decimal digit, and also for an empty string, since all_of holds
// on an empty range.
bool AllDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST(ScoreCodeTest, HandWorkedCodes) {
    struct Case {
        const char* what;
        ScoreCodeKey key;
        std::string line;
        std::string digits;
    };
    ScoreCodeKey wrap{};
    wrap.table[0] = 0xFF;
    // Each code has three digits per byte of the line plus two checksum groups. "Ab" gives 12
    // digits, which is 4 groups. Nine bytes of 'a' give 33 digits, which is 11 groups. The empty
    // line gives just the two groups 016 and 000.
    const Case cases[] = {
        // c1 = 163, c2 = (65 ^ 15) + (98 ^ 15) = 187; each byte XOR the plain byte before it
        // (the start value for the first) and its table byte.
        {"mask, start and table",
         {0x0F, 0x10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
         "Ab",
         "178026249039"},
        // Eleven bytes: the eleventh takes table byte 0 again.
        {"the table wraps after ten bytes", wrap, std::string(9, 'a'),
         "150000008" + std::string(21, '0') + "255"},
        {"an empty line is its two checksums", {0x0F, 0x10, {}}, "", "016000"},
    };
    // Each case is checked both ways: the line must encode to its digits under its key, and those
    // digits must decode under the same key to the same line with no error.
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeScoreLine(c.line, c.key), c.digits) << c.what;
        const ScoreDecoding back = DecodeScoreDigits(c.digits, c.key);
        EXPECT_TRUE(back.ok) << c.what << ": " << back.error;
        EXPECT_EQ(back.line, c.line) << c.what;
    }
}

TEST(ScoreCodeTest, ResultLineOfTheTop10Window) {
    // The second argument 1 is written as 2 after the score, then the name, then two fixed fields,
    // all tab-separated.
    const std::string line = ScoreLine(4210, 1, "Ann");
    EXPECT_EQ(line, "4210\t2\tAnn\tbdz\texe");
    EXPECT_EQ(line.size(), 18u);
    const std::string digits = EncodeScoreLine(line);
    // 18 bytes plus two checksum groups make 20 groups of three digits, so 60 digits.
    EXPECT_EQ(digits.size(), 60u);
    EXPECT_TRUE(AllDigits(digits)) << digits;
    EXPECT_EQ(DecodeScoreDigits(digits).line, line);
}

TEST(ScoreCodeTest, ScorePageIsTheServerFollowedByTheFixedPath) {
    // The project's build names no server by default; a player's setting gives one.
    ASSERT_TRUE(SetScoreServerAddress("https://scores.example.org"));
    const std::string page = ScorePageAddress();
    // The page is the server address with a fixed path and query appended, ending in an empty e=
    // parameter.
    EXPECT_EQ(page, "https://scores.example.org/cgi-bin/gameres.pl?g=bdz&e=");
    // Clearing the setting with an empty address brings back the build's default, as the last test
    // shows, so later tests do not see this server.
    SetScoreServerAddress("");
}

TEST(ScoreCodeTest, RandomLinesComeBackWithEveryByteValue) {
    // A fixed seed means every run draws the same 500 lines, so a failure repeats.
    std::mt19937 random(2026);
    for (int n = 0; n < 500; ++n) {
        // Names are 0 to 39 bytes long, and each byte can take any value, including NUL, tab and
        // bytes above 127. Each line has any 32-bit score and a second argument of 0, 1 or 2.
        std::string name(random() % 40, '\0');
        for (char& c : name) c = static_cast<char>(random() % 256);
        const std::string line =
            ScoreLine(static_cast<std::int32_t>(random()), int(random() % 3), name);
        const std::string digits = EncodeScoreLine(line);
        // Three digits per byte plus two checksum groups, so a 20-byte line gives 66 digits.
        ASSERT_EQ(digits.size(), 3 * (line.size() + 2));
        ASSERT_TRUE(AllDigits(digits));
        const ScoreDecoding back = DecodeScoreDigits(digits);
        ASSERT_TRUE(back.ok) << back.error;
        ASSERT_EQ(back.line, line);
    }
}

TEST(ScoreCodeTest, DamagedDigitsAreRefusedWithTheirReason) {
    const std::string good = EncodeScoreLine(ScoreLine(4210, 1, "Ann"));
    // Returns the good code with one three-digit group raised by one and padded back to three
    // digits, so 039 becomes 040. 255 goes down to 254 instead, so the group stays a valid byte
    // and only a checksum can catch the change.
    auto bumped = [&](std::size_t group) {
        std::string d = good;
        int v = std::stoi(d.substr(group * 3, 3));
        v = v == 255 ? 254 : v + 1;
        const std::string text = std::to_string(v);
        d.replace(group * 3, 3, std::string(3 - text.size(), '0') + text);
        return d;
    };
    struct Case {
        std::string digits;
        std::string reason;  // part of the message
    };
    // Each case breaks one rule. The breaks are a length not divisible by three, a group above
    // 255, fewer than two groups, and a character that is not a digit. The last two cases change
    // the last group or drop it, so the first checksum no longer matches.
    const Case cases[] = {
        {good.substr(0, good.size() - 1), "multiple of three"},
        {good + "0", "multiple of three"},
        {"256" + good.substr(3), "above 255"},
        {good.substr(0, 3), "too short"},
        {"", "too short"},
        {good.substr(0, 6) + "0x1" + good.substr(9), "not a digit"},
        // Only the last byte changes: its sum cannot match, whatever the key.
        {bumped(good.size() / 3 - 1), "first checksum"},
        {good.substr(0, good.size() - 3), "first checksum"},
    };
    for (const Case& c : cases) {
        const ScoreDecoding back = DecodeScoreDigits(c.digits);
        EXPECT_FALSE(back.ok) << c.digits;
        EXPECT_NE(back.error.find(c.reason), std::string::npos) << c.digits << ": " << back.error;
        // A refused code gives no line at all, not a partial one.
        EXPECT_TRUE(back.line.empty());
    }
}

TEST(ScoreServerSetting, OnlyPlainHttpAndHttpsAddressesAreTakenAndThePlayersWins) {
    const struct {
        const char* address;
        bool taken;
    } cases[] = {
        {"https://scores.example.net", true},
        {"http://127.0.0.1:8080", true},
        {"https://host-1.example.org:443/a/b_c~d.e", true},
        {"", false},
        {"ftp://example.net", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https://user@example.net", false},
        {"https://example.net:0", false},
        {"https://example.net:65536", false},
        {"https://example.net:123456", false},
        {"https://example.net:", false},
        {"https://example.net/", false},
        {"https://example.net//a", false},
        {"https://example.net/a b", false},
        {"https://example.net/a?q=1", false},
        {"https://example.net#top", false},
        {"https://example.net/\"onclick", false},
        {"javascript:alert(1)", false},
    };
    // Only http and https addresses with a host are taken. They may add a port above 0 and below
    // 65536, and a path of plain segments. User info, an empty or zero port, a trailing or doubled
    // slash, blanks, queries, fragments and quotes are refused.
    for (const auto& c : cases) EXPECT_EQ(IsScoreServerAddress(c.address), c.taken) << c.address;

    // Kept to check that clearing the setting restores exactly this value.
    const std::string buildDefault = ScoreServerAddress();
    EXPECT_TRUE(SetScoreServerAddress("http://127.0.0.1:9"));
    EXPECT_EQ(ScoreServerAddress(), "http://127.0.0.1:9");
    EXPECT_EQ(ScorePageAddress(), "http://127.0.0.1:9/cgi-bin/gameres.pl?g=bdz&e=");
    // A refused address changes nothing; clearing the setting brings back the build's.
    EXPECT_FALSE(SetScoreServerAddress("ftp://x"));
    EXPECT_EQ(ScoreServerAddress(), "http://127.0.0.1:9");
    EXPECT_TRUE(SetScoreServerAddress(""));
    EXPECT_EQ(ScoreServerAddress(), buildDefault);
}

}  // namespace
