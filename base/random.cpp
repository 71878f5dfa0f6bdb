// The process's two pseudo-random generators; like the rest of the game state they are used
// under EngineLock only.
#include "base/random.h"

RandomGenerator& Random15() {
    static RandomGenerator generator(15);
    return generator;
}

RandomGenerator& Random31() {
    static RandomGenerator generator(31);
    return generator;
}

void SeedRandomGenerators(std::uint32_t seed) {
    Random15().Seed(seed);
    // A different stream for the second, so that the two never draw in lock-step.
    Random31().Seed(seed ^ 0x9E3779B9u);
}
