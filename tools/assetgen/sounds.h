// Synthesised sound effects of the game, numbered as the game plays them.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 22050;

// Effect 0 to 9 as 16-bit mono samples at kSampleRate.
std::vector<std::int16_t> SoundEffect(int number);

}  // namespace assetgen
