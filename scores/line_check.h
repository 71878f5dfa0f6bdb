// What the score server accepts as a result: the digits the Top10 window sends, decoded with
// the game's own scrambler, and the line they hold checked field by field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace scores {

// The most a name may hold, in bytes of the game's 8-bit text.
inline constexpr std::size_t kMaxNameBytes = 1000;
// The highest score the game counts to.
inline constexpr std::int64_t kMaxScore = 999'999'990;
// The longest code a line within those limits makes: score, skill, name and suffix, with the
// two checksums, three digits a byte.
inline constexpr std::size_t kMaxCodeDigits = 3 * (2 + 9 + 1 + 1 + 1 + kMaxNameBytes + 8);

// A result as the server keeps it.
struct Submission {
    std::int64_t score = 0;
    int skill = 0;             // 1 Novice, 2 Expert, 3 Master
    std::string name;          // UTF-8, as typed (may be empty)
    std::string line;          // the whole decoded line in UTF-8: the duplicate rule's key
};

struct CheckOutcome {
    bool ok = false;
    Submission submission;  // when ok
    std::string reason;     // when not: a sentence for the player
};

// A byte the game's name field lets a player type: printable ASCII and printable Latin-1.
bool IsNameByte(unsigned char byte);

// The game's 8-bit Latin-1 text as UTF-8.
std::string Latin1ToUtf8(std::string_view text);

// Checks a decoded line: score, tab, skill, tab, name, tab, "bdz", tab, "exe".
CheckOutcome CheckLine(std::string_view line);

// The query of a send: g must be "bdz", e the digits. Decodes e and checks the line.
CheckOutcome CheckSend(std::string_view game, std::string_view digits);

// "Novice", "Expert", "Master" for 1 to 3.
const char* SkillName(int skill);
// 1 to 3 from "novice", "expert", "master" (as the address writes them), 0 otherwise.
int SkillFromKey(std::string_view key);
const char* SkillKey(int skill);

}  // namespace scores
