// The game's two pseudo-random generators, one with 15-bit and one with 31-bit draws, seeded
// once at start-up; tests seed them to make a run repeatable.
#pragma once

#include <cstdint>
#include <random>

class RandomGenerator {
public:
    explicit RandomGenerator(int bits) : mask_((std::uint32_t(1) << bits) - 1) {}
    void Seed(std::uint32_t seed) { engine_.seed(seed); }
    // A draw from 0 to 2^bits - 1.
    std::uint32_t Next() { return std::uint32_t(engine_()) & mask_; }

private:
    std::uint32_t mask_;
    std::mt19937 engine_;
};

// Draws from 0 to 32767.
RandomGenerator& Random15();
// Draws from 0 to 2147483647.
RandomGenerator& Random31();
// Seeds both generators (each from its own value derived from `seed`).
void SeedRandomGenerators(std::uint32_t seed);
