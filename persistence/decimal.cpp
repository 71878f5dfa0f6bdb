// Decimal text to number with the C library's atol rules, fixed to a 32-bit result.
#include "persistence/decimal.h"

#include <limits>

std::int32_t AtolValue(std::string_view text) {
    std::size_t p = 0;
    // The C locale's white space: blank, tab, line feed, vertical tab, form feed, return.
    while (p < text.size() && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r'))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        magnitude = magnitude * 10 + (text[p] - '0');
        if (magnitude > kLimit) magnitude = kLimit;  // keeps the sum small; the result saturates
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}
