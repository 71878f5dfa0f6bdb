// The score line a Top10 result is sent as, and the scrambler that turns it into digits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The constants the score server shares with the game (build settings).
struct ScoreCodeKey {
    std::uint8_t mask = 0;   // XORed into every byte of the second checksum
    std::uint8_t start = 0;  // stands in for the byte before the first
    std::array<std::uint8_t, 10> table{};
};

// The key of this build.
const ScoreCodeKey& BuildScoreCodeKey();

// The score server results are sent to, without a trailing slash: the command line's, else
// the player's setting, else this build's default; empty when none names one.
const std::string& ScoreServerAddress();
// The address given on the command line: it wins over the window preferences' for the run.
void SetCommandLineScoreServer(std::string_view address);
// The player's setting (from the window preferences); "" clears it.
// False, and nothing changed, for an address IsScoreServerAddress does not take.
bool SetScoreServerAddress(std::string_view address);

// An address results can be sent to: http:// or https://, a host name of letters, digits, dots
// and hyphens, an optional port from 1 to 65535, optional path segments of letters, digits and
// ._~- ; no user, query, fragment, spaces or trailing slash (the page's path follows it).
bool IsScoreServerAddress(std::string_view address);

// The page a result is sent to; the digits of the encoded line follow it.
std::string ScorePageAddress();

// score, tab, skill + 1, tab, name, then "\tbdz\texe": the game kind is not part of it.
std::string ScoreLine(std::int32_t score, std::int32_t skill, std::string_view name);

// Two checksum bytes and the line, each byte XORed with the plain byte before it and a table
// byte, written as three decimal digits: 3 * (line length + 2) digits.
std::string EncodeScoreLine(std::string_view line, const ScoreCodeKey& key = BuildScoreCodeKey());

struct ScoreDecoding {
    bool ok = false;
    std::string line;   // the line when ok
    std::string error;  // why not, for a person to read
};

// The line back from its digits; refused when the digits are not groups of three, a group is
// above 255, there are fewer than the two checksum bytes, or a checksum does not match.
ScoreDecoding DecodeScoreDigits(std::string_view digits,
                                const ScoreCodeKey& key = BuildScoreCodeKey());
