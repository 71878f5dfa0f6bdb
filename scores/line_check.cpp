// The checks every received result passes before anything is stored.
#include "scores/line_check.h"

#include <cstdio>

#include "persistence/score_code.h"

namespace scores {

namespace {

constexpr std::string_view kSuffix = "\tbdz\texe";

CheckOutcome Refuse(std::string reason) {
    CheckOutcome outcome;
    outcome.reason = std::move(reason);
    return outcome;
}

std::string WithThousands(std::int64_t v) {
    std::string digits = std::to_string(v), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

bool IsNameByte(unsigned char byte) {
    // Below 32 and 127 are the ASCII controls, 128 to 159 the Latin-1 ones: the name field
    // takes none of them.
    return byte >= 32 && byte != 127 && !(byte >= 128 && byte < 160);
}

std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

CheckOutcome CheckLine(std::string_view line) {
    if (line.size() < kSuffix.size() || line.substr(line.size() - kSuffix.size()) != kSuffix)
        return Refuse("The result does not end the way the game ends every result it sends.");
    const std::string_view body = line.substr(0, line.size() - kSuffix.size());
    const std::size_t tab1 = body.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : body.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos)
        return Refuse("The result does not hold its three fields: score, skill and name.");
    const std::string_view score = body.substr(0, tab1);
    const std::string_view skill = body.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string_view name = body.substr(tab2 + 1);

    if (score.empty()) return Refuse("The score is missing.");
    for (const char c : score)
        if (c < '0' || c > '9')
            return Refuse("The score is not a whole number of points.");
    if (score.size() > 1 && score[0] == '0')
        return Refuse("The score starts with a zero, which the game never writes.");
    if (score.size() > 9 || std::stoll(std::string(score)) > kMaxScore)
        return Refuse("The score is above " + WithThousands(kMaxScore) +
                      " points, the most the game counts.");
    const std::int64_t points = std::stoll(std::string(score));
    if (points % 10 != 0)
        return Refuse("The score is not a multiple of 10, as every score earned in play is.");

    if (skill != "1" && skill != "2" && skill != "3")
        return Refuse("The skill is not 1 (Novice), 2 (Expert) or 3 (Master).");

    if (name.size() > kMaxNameBytes)
        return Refuse("The name is longer than " + WithThousands(kMaxNameBytes) +
                      " characters.");
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (!IsNameByte(byte)) {
            char code[8];
            std::snprintf(code, sizeof code, "%u", byte);
            return Refuse("The name holds a character the game's name field does not take "
                          "(character code " + std::string(code) + " at position " +
                          std::to_string(i + 1) + ").");
        }
    }

    CheckOutcome outcome;
    outcome.ok = true;
    outcome.submission.score = points;
    outcome.submission.skill = skill[0] - '0';
    outcome.submission.name = Latin1ToUtf8(name);
    outcome.submission.line = Latin1ToUtf8(line);
    return outcome;
}

CheckOutcome CheckSend(std::string_view game, std::string_view digits) {
    if (game != "bdz")
        return Refuse("This address takes results of Bubble Drizzler only (g=bdz).");
    if (digits.empty()) return Refuse("The address holds no result (e= is empty or missing).");
    if (digits.size() > kMaxCodeDigits)
        return Refuse("The result is longer than any result the game sends.");
    const ScoreDecoding decoding = DecodeScoreDigits(digits);
    if (!decoding.ok) return Refuse("The result is damaged: " + decoding.error + ".");
    return CheckLine(decoding.line);
}

const char* SkillName(int skill) {
    switch (skill) {
        case 1: return "Novice";
        case 2: return "Expert";
        case 3: return "Master";
        default: return "";
    }
}

const char* SkillKey(int skill) {
    switch (skill) {
        case 1: return "novice";
        case 2: return "expert";
        case 3: return "master";
        default: return "";
    }
}

int SkillFromKey(std::string_view key) {
    for (int skill = 1; skill <= 3; ++skill)
        if (key == SkillKey(skill)) return skill;
    return 0;
}

}  // namespace scores
