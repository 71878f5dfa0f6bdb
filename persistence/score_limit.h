// The highest score the game keeps anywhere: in play, in a saved game, in the Top10 table.
#pragma once

#include <cstdint>

// Nine digits, as the score box shows, and a multiple of 10, as every score earned in play
// is. Scores and bonuses stop there rather than overflow.
inline constexpr std::int32_t kMaxScore = 999'999'990;
