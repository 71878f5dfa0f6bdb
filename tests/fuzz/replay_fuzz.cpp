// Fuzz target: any bytes through the replay reader; what it takes writes back to a file that
// reads the same, and a short replay it takes plays on the headless rules without breaking
// them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/replay.h"
#include "persistence/score_limit.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Past this a check idles through ticks that tell the fuzzer nothing new.
constexpr std::uint64_t kMostCheckedTicks = 20000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    const std::optional<Replay> replay = ReadReplay(bytes, reason);
    if (!replay) {
        Check(!reason.empty());
        return 0;
    }
    Check(reason.empty());
    Check(replay->clicks.size() <= ReplayCaps::kMostClicks);
    std::uint64_t last = 0;
    for (const ReplayClick& click : replay->clicks) {
        Check(click.tick > last && click.tick <= ReplayCaps::kMostTicks);
        Check(click.cell >= 0 && click.cell < kCellCount);
        last = click.tick;
    }
    std::string again;
    const std::optional<Replay> back = ReadReplay(WriteReplay(*replay), again);
    Check(back && *back == *replay);
    const std::uint64_t lastTick = replay->end ? replay->end->tick : last;
    if (lastTick <= kMostCheckedTicks) {
        const ReplayCheck check = CheckReplay(*replay);
        Check(check.played == check.failure.empty());
        Check(check.score >= 0 && check.score <= kMaxScore);
        Check(!check.matchesEnd || (replay->end && check.ticks == replay->end->tick));
    }
    return 0;
}
