// Frame rates as the engine honours them, and the one "is a tick due" test that windows,
// clips, groups and the frame clock share.
#pragma once

#include <cstdint>

// The fastest game speed asks for 1000 frames a second; the clock counts whole milliseconds,
// so a faster rate could only make it spin.
inline constexpr std::int32_t kMaxFramesPerSecond = 1000;

// The clock always sleeps at least this long between passes, so that the UI thread, which
// may be queued on EngineLock, gets it even when a pass overruns its frame.
inline constexpr unsigned kMinClockWaitMs = 1;

// A requested rate brought into 0 .. kMaxFramesPerSecond (0: never due).
constexpr std::int32_t ClampFrameRate(std::int64_t rate) {
    if (rate <= 0) return 0;
    return rate >= kMaxFramesPerSecond ? kMaxFramesPerSecond : std::int32_t(rate);
}

// Milliseconds from `now` until TickDue(…, last, rate) holds; 0 when it holds already.
constexpr std::uint32_t TimeUntilDue(std::uint32_t now, std::uint32_t last, std::int64_t rate) {
    const std::int32_t r = ClampFrameRate(rate);
    if (r <= 0) return 0xFFFFFFFFu;
    const std::uint32_t period = std::uint32_t((1000 + r - 1) / r);
    const std::uint32_t elapsed = std::uint32_t(now - last);
    return elapsed >= period ? 0 : period - elapsed;
}

// True when a period of `rate` frames per second has passed since `last`. The millisecond
// counter wraps, so the difference is taken in 32 bits; the product is taken in 64 bits so that
// a long pause cannot wrap it back below one period.
constexpr bool TickDue(std::uint32_t now, std::uint32_t last, std::int64_t rate) {
    const std::uint64_t elapsed = std::uint32_t(now - last);
    return elapsed * std::uint64_t(ClampFrameRate(rate)) >= 1000u;
}
