/*
 * Checks a sent replay by reading it and playing it again on the game's rules, then takes a
 * SHA-256 of its bytes; it also finds which daily board a game's seed belongs to. VerifyReplay
 * fills a VerifiedGame step by step and returns at the first refusal with its reason, so fields
 * set before that point (packing, skill, seed, score) may be filled even when ok is false. Work is
 * bounded twice: by the recorded last tick before any play, then by this thread's processor time
 * while playing.
 */
#include "scores/replay_verify.h"

#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <string>

#include "game/daily.h"
#include "game/replay.h"
#include "platform/cpu_clock.h"

namespace scores {

// Hashes with OpenSSL's one-shot EVP_Digest, then writes two lower-case hex digits per byte, high
// nibble first, so 32 bytes give 64 characters. An empty string means the digest failed, and
// VerifyReplay refuses the replay then.
std::string Sha256Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string DailyBoardOf(const VerifiedGame& game, std::int64_t now) {
    // Packing outside 0..2 or skill outside 1..3 gets no board before any seed is computed.
    if (game.packing < 0 || game.packing > 2 || game.skill < 1 || game.skill > 3) return {};
    // Tries the day of `now` first, then the day before, then the day after, and returns the first
    // date whose daily seed equals the game's; each day is a whole 86400-second UTC step from
    // `now`.
    for (const std::int64_t day : {0, -1, 1}) {
        using namespace std::chrono;
        const year_month_day ymd{floor<days>(sys_seconds{seconds{now + day * 86400}})};
        const DailyDate date{int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
        // DailySeed takes the skill counted from 0, so skill 2 is passed as 1.
        if (DailySeed(date, static_cast<PackingKind>(game.packing), game.skill - 1) == game.seed)
            return DailyDateText(date);
    }
    return {};
}

VerifiedGame VerifyReplay(std::string_view bytes, const ReplayBudget& budget) {
    VerifiedGame game;
    std::string reason;
    const std::optional<Replay> replay = ReadReplay(bytes, reason);
    if (!replay) {
        game.reason = "the replay cannot be read: " + reason;
        return game;
    }
    game.packing = static_cast<int>(replay->packing);
    game.skill = replay->skill + 1;  // the server counts skills from 1, as the score line does
    game.seed = replay->seed;
    // Only a finished game is a result: without its end there is nothing to rank.
    if (!replay->end) {
        game.reason = "the replay has no end: only a finished game is a result";
        return game;
    }
    game.score = replay->end->score;
    game.won = replay->end->outcome == ReplayOutcome::Won;
    game.ticks = replay->end->tick;
    if (replay->end->tick > budget.ticks) {
        game.over_budget = true;
        game.reason = "the replay is longer than this server checks (" +
                      std::to_string(replay->end->tick) + " ticks; at most " +
                      std::to_string(budget.ticks) + ")";
        return game;
    }
    const double start = platform::ThreadCpuSeconds();
    // The callback is asked during play and stops it once this thread has used more than
    // budget.cpu_seconds of processor time since `start`.
    const ReplayCheck check = CheckReplay(*replay, [&](std::uint64_t) {
        return platform::ThreadCpuSeconds() - start <= budget.cpu_seconds;
    });
    if (!check.played) {
        // A stop by the callback is told apart from a rules failure by the prefix of the failure
        // text, and only the former sets over_budget.
        if (check.failure.rfind("the check was stopped", 0) == 0) {
            game.over_budget = true;
            game.reason = "the replay takes more work to check than this server allows";
        } else {
            game.reason = "the replay is not a game the rules allow: " + check.failure;
        }
        return game;
    }
    // A replay that plays legally but ends somewhere other than where it records is refused; the
    // reason gives both ends, or the tick where play stopped without an end.
    if (!check.matchesEnd) {
        game.reason = check.ended
                          ? "the game ends at tick " + std::to_string(check.ticks) + " with " +
                                std::to_string(check.score) + " points (" +
                                (check.won ? "won" : "lost") + "), not as the replay says (tick " +
                                std::to_string(replay->end->tick) + ", " +
                                std::to_string(replay->end->score) + " points, " +
                                (game.won ? "won" : "lost") + ")"
                          : "the game has not ended at tick " + std::to_string(check.ticks) +
                                ", where the replay says it ends";
        return game;
    }
    // The digest is taken only for a replay that passed, over the exact bytes sent, so the same
    // file always gives the same digest and is stored once.
    game.digest = Sha256Hex(bytes);
    if (game.digest.empty()) {
        game.reason = "the replay could not be digested";
        return game;
    }
    game.ok = true;
    return game;
}

}  // namespace scores
