// The score line and its scrambler, shared by the Top10 window and the scorecode tool.
#include "persistence/score_code.h"

#include <cstdio>

namespace {

// Appended after the name by ScoreLine, so it counts in both checksums like the rest of the line.
constexpr std::string_view kLineSuffix = "\tbdz\texe";
constexpr std::string_view kPagePath = "/cgi-bin/gameres.pl?g=bdz&e=";

struct Checksums {
    std::uint8_t plain = 0, masked = 0;
};

// Both sums wrap modulo 256; for example "AB" (65, 66) gives a plain sum of 131, and with a mask
// of 32 a masked sum of 97 + 98 = 195.
Checksums ChecksumsOf(std::string_view line, std::uint8_t mask) {
    Checksums sums;
    for (const char c : line) {
        const auto byte = static_cast<std::uint8_t>(c);
        sums.plain = static_cast<std::uint8_t>(sums.plain + byte);
        sums.masked = static_cast<std::uint8_t>(sums.masked + (byte ^ mask));
    }
    return sums;
}

}  // namespace

const ScoreCodeKey& BuildScoreCodeKey() {
    // Built once, on first use, from the build settings; the braces fill the ten table bytes.
    static const ScoreCodeKey key{BDZ_SCORE_MASK, BDZ_SCORE_START, {BDZ_SCORE_TABLE}};
    return key;
}

namespace {

// The player's setting and the command line's; set before the game's windows open, read on
// the UI thread.
std::string& PlayerScoreServer() {
    // Function-local statics exist before their first use, whatever order other files' statics are
    // built in.
    static std::string address;
    return address;
}

std::string& CommandLineScoreServer() {
    static std::string address;
    return address;
}

bool Alphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool IsScoreServerAddress(std::string_view address) {
    std::size_t p = 0;
    // A scheme is required; afterwards p points at the first host character.
    if (address.substr(0, 8) == "https://") p = 8;
    else if (address.substr(0, 7) == "http://") p = 7;
    else return false;
    const std::size_t hostStart = p;
    while (p < address.size() && (Alphanumeric(address[p]) || address[p] == '.' || address[p] == '-'))
        ++p;
    if (p == hostStart) return false;
    if (p < address.size() && address[p] == ':') {
        const std::size_t portStart = ++p;
        long port = 0;
        while (p < address.size() && address[p] >= '0' && address[p] <= '9' && p - portStart < 5)
            port = port * 10 + (address[p++] - '0');
        // A colon with no digits, ":0", and values above 65535 are refused.
        if (p == portStart || port < 1 || port > 65535) return false;
    }
    // Path segments, each one character at least: no empty one, so no trailing slash.
    while (p < address.size()) {
        if (address[p] != '/') return false;
        const std::size_t segmentStart = ++p;
        while (p < address.size() && (Alphanumeric(address[p]) || address[p] == '.' ||
                                      address[p] == '_' || address[p] == '~' || address[p] == '-'))
            ++p;
        if (p == segmentStart) return false;
    }
    return true;
}

bool SetScoreServerAddress(std::string_view address) {
    // An empty address is always taken; it clears the setting, so ScoreServerAddress falls back to
    // the build default.
    if (!address.empty() && !IsScoreServerAddress(address)) return false;
    PlayerScoreServer() = std::string(address);
    return true;
}

void SetCommandLineScoreServer(std::string_view address) {
    // An address that fails the check is ignored, and any earlier one stays in place.
    if (address.empty() || IsScoreServerAddress(address))
        CommandLineScoreServer() = std::string(address);
}

// The command line wins, then the player setting, then the build default; the returned reference
// points at one of these statics.
const std::string& ScoreServerAddress() {
    static const std::string buildDefault = BDZ_SCORE_SERVER;
    const std::string& run = CommandLineScoreServer();
    if (!run.empty()) return run;
    const std::string& player = PlayerScoreServer();
    return player.empty() ? buildDefault : player;
}

std::string ScorePageAddress() {
    return ScoreServerAddress() + std::string(kPagePath);
}

std::string ScoreLine(std::int32_t score, std::int32_t skill, std::string_view name) {
    // For example ScoreLine(1200, 0, "Ann") gives "1200\t1\tAnn\tbdz\texe": the skill is written
    // one-based.
    std::string line = std::to_string(score);
    line += '\t';
    line += std::to_string(skill + 1);
    line += '\t';
    line += name;
    line += kLineSuffix;
    return line;
}

std::string EncodeScoreLine(std::string_view line, const ScoreCodeKey& key) {
    const Checksums sums = ChecksumsOf(line, key.mask);
    std::string plain;
    plain.reserve(line.size() + 2);
    plain += static_cast<char>(sums.plain);
    plain += static_cast<char>(sums.masked);
    plain += line;
    std::string digits;
    digits.reserve(plain.size() * 3);
    // key.start stands in for the byte before the first; DecodeScoreDigits starts its chain from
    // the same value.
    std::uint8_t previous = key.start;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(plain[i]);
        // Three bytes XORed together stay within 0..255, so "%03u" always gives three digits (7
        // becomes "007"); the table index repeats every ten bytes.
        const unsigned v = previous ^ byte ^ key.table[i % key.table.size()];
        char group[4];
        std::snprintf(group, sizeof group, "%03u", v);
        digits.append(group, 3);
        // Chained on the plain byte: a damaged group spoils every byte after it.
        previous = byte;
    }
    return digits;
}

// The checks run in order: only digits, a length that is a multiple of three, at least two groups,
// each group at most 255, then the two checksums; the first one that fails sets the error.
ScoreDecoding DecodeScoreDigits(std::string_view digits, const ScoreCodeKey& key) {
    ScoreDecoding result;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            result.error = "the code holds a character that is not a digit";
            return result;
        }
    }
    if (digits.size() % 3 != 0) {
        result.error = "the number of digits (" + std::to_string(digits.size()) +
                       ") is not a multiple of three";
        return result;
    }
    // Six digits decode to the two checksum bytes alone, which is accepted as an empty line when
    // both bytes are 0.
    if (digits.size() < 6) {
        result.error = "the code is too short to hold its two checksums";
        return result;
    }
    std::string plain;
    plain.reserve(digits.size() / 3);
    std::uint8_t previous = key.start;
    for (std::size_t g = 0; g < digits.size() / 3; ++g) {
        const std::string_view group = digits.substr(g * 3, 3);
        const int v = (group[0] - '0') * 100 + (group[1] - '0') * 10 + (group[2] - '0');
        // Three digits can reach 999, so groups from 256 to 999 are refused before the narrowing
        // cast.
        if (v > 255) {
            result.error =
                "group " + std::to_string(g + 1) + " (" + std::string(group) + ") is above 255";
            return result;
        }
        // Undoes the encoder's XOR; the recovered plain byte becomes the next chain value, as in
        // the encoder.
        const auto byte = static_cast<std::uint8_t>(v ^ previous ^ key.table[g % key.table.size()]);
        plain += static_cast<char>(byte);
        previous = byte;
    }
    // The first two decoded bytes are the stored checksums, which are checked against sums
    // recomputed over the rest.
    const std::string_view line = std::string_view(plain).substr(2);
    const Checksums sums = ChecksumsOf(line, key.mask);
    if (static_cast<std::uint8_t>(plain[0]) != sums.plain) {
        result.error = "the first checksum does not match";
        return result;
    }
    if (static_cast<std::uint8_t>(plain[1]) != sums.masked) {
        result.error = "the second checksum does not match";
        return result;
    }
    result.ok = true;
    result.line = std::string(line);
    return result;
}
