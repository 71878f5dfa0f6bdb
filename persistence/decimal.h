// Decimal text to number with the C library's atol rules, fixed to a 32-bit result.
#pragma once

#include <cstdint>
#include <string_view>

// Skips leading white space, takes an optional sign and the decimal digits that follow, and
// stops at the first other character; no digits give 0. A value outside the signed 32-bit
// range saturates, as a 32-bit atol does on platforms that clamp, instead of being undefined.
std::int32_t AtolValue(std::string_view text);
