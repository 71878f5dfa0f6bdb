// Fuzz target: the score-code decoder on any digits, and the encoder on any line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "persistence/score_code.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // As digits: what decodes must encode back to the same digits.
    const ScoreDecoding decoded = DecodeScoreDigits(input);
    if (decoded.ok) {
        Check(EncodeScoreLine(decoded.line) == input);
    } else {
        Check(!decoded.error.empty());
    }
    // As a line: its digits always decode to it.
    const std::string digits = EncodeScoreLine(input);
    Check(digits.size() == 3 * (input.size() + 2));
    const ScoreDecoding back = DecodeScoreDigits(digits);
    Check(back.ok && back.line == input);
    return 0;
}
