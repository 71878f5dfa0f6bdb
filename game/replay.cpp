// The replay file: writer, safe reader and the headless check.
#include "game/replay.h"

#include <memory>

#include "game/headless_game.h"
#include "game/saved_game.h"
#include "persistence/record_file.h"
#include "persistence/score_limit.h"

namespace {

// The 13-byte header is these four bytes, the format version (1 byte), the rules version (2), the
// packing (1), the skill (1) and the seed (4); ReadReplay reads those fields at offsets 4, 5, 7, 8
// and 9.
constexpr char kMagic[4] = {'B', 'D', 'Z', 'R'};
constexpr std::size_t kHeaderSize = 13;
constexpr std::size_t kChecksumSize = 4;
// Each record starts with one of these type bytes, then the tick as a varint delta from the
// previous record's tick.
constexpr std::uint8_t kClickRecord = 1, kEndRecord = 2, kRestoreRecord = 3, kSaveRecord = 4;
// Version 1 has clicks and the end only.
constexpr std::uint8_t kOldestFormatVersion = 1;
// Seven bits a byte: five bytes hold every value the caps allow.
constexpr int kMostVarintBytes = 5;
// Passed to ComputeCrc32 by every checksum here: the file's trailing one and SaveDigest.
constexpr std::uint32_t kCrcPolynomial = 0x04C11DB7u;

// Base-128, low seven bits first, with the high bit set on every byte but the last. For example,
// 300 is written as 0xAC then 0x02: 300 & 0x7F is 44, which becomes 0xAC with the flag, and 300 >>
// 7 leaves 2.
void PutVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out += char(std::uint8_t(v) | 0x80);
        v >>= 7;
    }
    out += char(std::uint8_t(v));
}

// Writes the low `bytes` bytes of `v`, least significant first; higher bits are dropped.
void PutLittle(std::string& out, std::uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out += char(std::uint8_t(v >> (8 * k)));
}

std::uint32_t Checksum(std::string_view bytes) {
    return ComputeCrc32(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                        std::int32_t(bytes.size()), kCrcPolynomial);
}

// The counterpart of PutLittle. The caller keeps `at + count` within `bytes`; ReadReplay's fixed
// offsets rely on its size check.
std::uint64_t Little(std::string_view bytes, std::size_t at, int count) {
    std::uint64_t v = 0;
    for (int k = 0; k < count; ++k) v |= std::uint64_t(std::uint8_t(bytes[at + std::size_t(k)])) << (8 * k);
    return v;
}

// Reads the records between the header and the checksum.
class RecordReader {
public:
    // `offset` is where `body` starts in the file, so Offset() and the messages give file
    // positions rather than body positions.
    explicit RecordReader(std::string_view body, std::size_t offset) : body_(body), base_(offset) {}
    bool AtEnd() const { return at_ >= body_.size(); }
    std::size_t Offset() const { return base_ + at_; }
    bool Byte(std::uint8_t& v) {
        if (AtEnd()) return false;
        v = std::uint8_t(body_[at_++]);
        return true;
    }
    // False with `reason` set when the number is cut off or longer than five bytes.
    bool Varint(std::uint64_t& v, std::string& reason) {
        v = 0;
        const std::size_t start = Offset();
        for (int k = 0; k < kMostVarintBytes; ++k) {
            std::uint8_t b = 0;
            if (!Byte(b)) {
                reason = "the file ends inside a number at byte " + std::to_string(start);
                return false;
            }
            v |= std::uint64_t(b & 0x7F) << (7 * k);
            if (!(b & 0x80)) return true;
        }
        reason = "the number at byte " + std::to_string(start) + " is longer than five bytes";
        return false;
    }

private:
    std::string_view body_;
    std::size_t base_;
    std::size_t at_ = 0;
};

}  // namespace

// Any kind other than Hexagons or Bubbles is named "squares".
const char* ReplayPackingName(PackingKind kind) {
    switch (kind) {
        case PackingKind::Hexagons:
            return "hexagons";
        case PackingKind::Bubbles:
            return "bubbles";
        default:
            return "squares";
    }
}

// Any skill other than Master or Expert is named "novice".
const char* ReplaySkillName(int skill) {
    return skill == Master ? "master" : skill == Expert ? "expert" : "novice";
}

// Uses the same checksum as the file trailer, so a save record's digest can be compared with the
// saved text.
std::uint32_t SaveDigest(std::string_view saveText) {
    return Checksum(saveText);
}

// Ticks are delta-coded against `last`, which restores and clicks share. Each delta is unsigned,
// so record ticks must not go backwards in the order written.
std::string WriteReplay(const Replay& replay) {
    std::string out(kMagic, sizeof kMagic);
    out += char(kReplayFormatVersion);
    PutLittle(out, replay.rulesVersion, 2);
    out += char(std::uint8_t(replay.packing));
    out += char(std::uint8_t(replay.skill));
    PutLittle(out, replay.seed, 4);
    std::uint64_t last = 0;
    std::size_t nextRestore = 0;
    // Emits every restore whose clicksBefore is at most `clicks`, so a restore recorded before
    // click k is written just ahead of it. Called once more after the loop, this writes the
    // restores that follow the last click.
    auto restoresBefore = [&](std::size_t clicks) {
        for (; nextRestore < replay.restores.size() &&
               replay.restores[nextRestore].clicksBefore <= clicks;
             ++nextRestore) {
            const ReplayRestore& restore = replay.restores[nextRestore];
            out += char(kRestoreRecord);
            PutVarint(out, restore.tick - last);
            PutLittle(out, restore.seed, 4);
            last = restore.tick;
        }
    };
    for (std::size_t k = 0; k < replay.clicks.size(); ++k) {
        restoresBefore(k);
        const ReplayClick& click = replay.clicks[k];
        out += char(kClickRecord);
        PutVarint(out, click.tick - last);
        PutVarint(out, std::uint64_t(click.cell));
        last = click.tick;
    }
    restoresBefore(replay.clicks.size());
    // A save record takes the place of the end record: when both are set, only the save is
    // written.
    if (replay.save) {
        out += char(kSaveRecord);
        PutVarint(out, replay.save->tick - last);
        PutLittle(out, replay.save->digest, 4);
    } else if (replay.end) {
        out += char(kEndRecord);
        PutVarint(out, replay.end->tick - last);
        PutVarint(out, std::uint64_t(replay.end->score));
        out += char(replay.end->outcome);
    }
    // The checksum covers the header and every record, and is appended as four little-endian
    // bytes.
    PutLittle(out, Checksum(out), 4);
    return out;
}

// The checks run in order: size cap, minimum size and magic, format version, checksum, then the
// header fields. Only after all of these is a single record read. On failure `reason` is set and
// nothing is returned; on success `reason` is cleared.
std::optional<Replay> ReadReplay(std::string_view bytes, std::string& reason) {
    auto refuse = [&](std::string why) -> std::optional<Replay> {
        reason = std::move(why);
        return std::nullopt;
    };
    if (bytes.size() > ReplayCaps::kMostBytes)
        return refuse("the file is larger than " + std::to_string(ReplayCaps::kMostBytes) +
                      " bytes");
    // The minimum is a header plus a checksum with no records, 13 + 4 = 17 bytes.
    if (bytes.size() < kHeaderSize + kChecksumSize || bytes.substr(0, 4) != std::string_view(kMagic, 4))
        return refuse("not a replay file");
    const std::uint8_t format = std::uint8_t(bytes[4]);
    if (format < kOldestFormatVersion || format > kReplayFormatVersion)
        return refuse("replay format version " + std::to_string(format) +
                      " is not one this build reads (it reads " +
                      std::to_string(kOldestFormatVersion) + " to " +
                      std::to_string(kReplayFormatVersion) + ")");
    const std::size_t bodyEnd = bytes.size() - kChecksumSize;
    // The last four bytes must equal the checksum of everything before them.
    if (Little(bytes, bodyEnd, 4) != Checksum(bytes.substr(0, bodyEnd)))
        return refuse("the file is damaged (its checksum does not match)");
    Replay replay;
    replay.rulesVersion = std::uint16_t(Little(bytes, 5, 2));
    if (replay.rulesVersion != kRulesVersion)
        return refuse("recorded by rules version " + std::to_string(replay.rulesVersion) +
                      "; this build plays rules version " + std::to_string(kRulesVersion));
    const std::uint8_t packing = std::uint8_t(bytes[7]);
    if (packing > 2) return refuse("unknown packing " + std::to_string(packing));
    replay.packing = PackingKind(packing);
    const std::uint8_t skill = std::uint8_t(bytes[8]);
    if (skill > 2) return refuse("unknown skill " + std::to_string(skill));
    replay.skill = skill;
    replay.seed = std::uint32_t(Little(bytes, 9, 4));

    // The body excludes the trailing checksum, so AtEnd() is reached just before it.
    RecordReader in(bytes.substr(kHeaderSize, bodyEnd - kHeaderSize), kHeaderSize);
    std::uint64_t tick = 0;
    // A restored game waits for a click from its first tick: a click may share the restore's.
    bool afterRestore = false;
    while (!in.AtEnd()) {
        const std::size_t at = in.Offset();
        std::uint8_t type = 0;
        // This read cannot fail, since the loop condition has just seen a byte remaining.
        in.Byte(type);
        if (replay.end) return refuse("a record follows the end, at byte " + std::to_string(at));
        if (replay.save)
            return refuse("a record follows the save, at byte " + std::to_string(at));
        // Format 1 files knew only clicks and the end, so the newer types read as unknown there.
        if (format < 2 && (type == kRestoreRecord || type == kSaveRecord))
            return refuse("unknown record type " + std::to_string(type) + " at byte " +
                          std::to_string(at));
        std::uint64_t delta = 0;
        // Restore and save records share one layout: a varint delta, then a four-byte
        // little-endian value (a seed or a digest).
        if (type == kRestoreRecord || type == kSaveRecord) {
            // Varint fills `reason` itself, so there is nothing more to set.
            if (!in.Varint(delta, reason)) return std::nullopt;
            std::uint32_t value = 0;
            for (int k = 0; k < 4; ++k) {
                std::uint8_t b = 0;
                if (!in.Byte(b)) return refuse("the file ends inside the record at byte " +
                                                std::to_string(at));
                value |= std::uint32_t(b) << (8 * k);
            }
            tick += delta;
            if (tick > ReplayCaps::kMostTicks)
                return refuse("the record at byte " + std::to_string(at) + " comes after tick " +
                              std::to_string(ReplayCaps::kMostTicks));
            if (type == kRestoreRecord) {
                // Restores are capped by the same count as clicks.
                if (replay.restores.size() >= ReplayCaps::kMostClicks)
                    return refuse("more than " + std::to_string(ReplayCaps::kMostClicks) +
                                  " restores");
                // clicksBefore is the number of clicks read so far, which WriteReplay uses to
                // place the record back in the same spot.
                replay.restores.push_back({replay.clicks.size(), tick, value});
                afterRestore = true;
            } else {
                replay.save = ReplaySave{tick, value};
            }
            continue;
        }
        if (type == kClickRecord) {
            if (replay.clicks.size() >= ReplayCaps::kMostClicks)
                return refuse("more than " + std::to_string(ReplayCaps::kMostClicks) + " clicks");
            std::uint64_t cell = 0;
            // Both numbers are read before any check on them, so a truncated record is reported as
            // such.
            if (!in.Varint(delta, reason) || !in.Varint(cell, reason)) return std::nullopt;
            // A click disables input until a later tick enables it: two clicks never share
            // one tick, and the first needs the board filled.
            if (delta == 0 && !afterRestore)
                return refuse("the click at byte " + std::to_string(at) +
                              " is not later than the one before");
            // Only the first click after a restore may share the restore's tick.
            afterRestore = false;
            if (cell >= std::uint64_t(kCellCount))
                return refuse("the click at byte " + std::to_string(at) + " is on cell " +
                              std::to_string(cell) + ", off the board");
            tick += delta;
            if (tick > ReplayCaps::kMostTicks)
                return refuse("a click comes after tick " + std::to_string(ReplayCaps::kMostTicks));
            replay.clicks.push_back({tick, std::int32_t(cell)});
        } else if (type == kEndRecord) {
            std::uint64_t score = 0;
            std::uint8_t outcome = 0;
            // The score and outcome are range-checked only after the tick has been added and
            // capped.
            if (!in.Varint(delta, reason) || !in.Varint(score, reason)) return std::nullopt;
            if (!in.Byte(outcome)) return refuse("the file ends inside the end record");
            tick += delta;
            if (tick > ReplayCaps::kMostTicks)
                return refuse("the end comes after tick " + std::to_string(ReplayCaps::kMostTicks));
            if (score > std::uint64_t(kMaxScore))
                return refuse("the end's score " + std::to_string(score) + " is out of range");
            if (outcome != std::uint8_t(ReplayOutcome::Won) &&
                outcome != std::uint8_t(ReplayOutcome::Lost))
                return refuse("the end's outcome " + std::to_string(outcome) + " is unknown");
            replay.end = ReplayEnd{tick, std::int32_t(score), ReplayOutcome(outcome)};
        } else {
            return refuse("unknown record type " + std::to_string(type) + " at byte " +
                          std::to_string(at));
        }
    }
    reason.clear();
    return replay;
}

// Runs the check with no keepGoing callback, so it only stops at the end or at the tick cap.
ReplayCheck CheckReplay(const Replay& replay) { return CheckReplay(replay, nullptr); }

// Plays the recorded seed headlessly, making each click at its tick and each restore through saved
// text. It stops at the first click or restore the game could not have accepted, with `failure`
// describing it and the state reached at that point.
ReplayCheck CheckReplay(const Replay& replay,
                        const std::function<bool(std::uint64_t ticks)>& keepGoing) {
    ReplayCheck check;
    auto game = std::make_unique<HeadlessGame>(replay.packing, replay.skill, replay.seed);
    game->rules.NewGame();
    // Fills the result from whichever game is current, with -1 for an empty cell. "Won" means the
    // end was announced without overflow.
    auto stop = [&](std::string why) {
        check.failure = std::move(why);
        check.ticks = game->ticks;
        check.score = game->rules.score;
        check.ended = game->rules.endPosted;
        check.won = game->rules.endPosted && !game->rules.overflow;
        check.board.clear();
        for (const DrizzleBall* b : game->rules.cells) check.board.push_back(b ? b->colour : -1);
        return check;
    };
    // Plays on to `tick` (or the end; with `toQuiet`, also to a board waiting for a click),
    // asking keepGoing at every stride; false when it says stop.
    auto playTo = [&](std::uint64_t tick, bool toQuiet = false) {
        // With `toQuiet`, the loop also stops as soon as input is enabled, which is the board
        // waiting for a click.
        while (game->ticks < tick && !game->rules.endPosted &&
               (!toQuiet || !game->rules.inputEnabled)) {
            // keepGoing is asked every kCheckStride ticks, but never at tick 0.
            if (keepGoing && game->ticks % kCheckStride == 0 && game->ticks != 0 &&
                !keepGoing(game->ticks))
                return false;
            game->Tick();
        }
        return true;
    };
    const std::string stopped = "the check was stopped: the replay needs more work than allowed";
    std::size_t nextRestore = 0;
    // The restores due before click `k`: the board is saved as the window saves it (a quiet
    // board waiting for a click) and the game starts again from that text, as a restored
    // game starts, its ticks counting on.
    auto restoresBefore = [&](std::size_t k) -> bool {
        for (; nextRestore < replay.restores.size() &&
               replay.restores[nextRestore].clicksBefore <= k;
             ++nextRestore) {
            const ReplayRestore& restore = replay.restores[nextRestore];
            // The comma operator fills `check` through stop, then returns false so that the caller
            // returns that `check`.
            if (!playTo(restore.tick)) return stop(stopped), false;
            const std::string at = "the restore at tick " + std::to_string(restore.tick);
            if (game->rules.endPosted)
                return stop("the game ended at tick " + std::to_string(game->ticks) + ", before " +
                            at),
                       false;
            // The window saves only a quiet board that is waiting for a click, so a restore at any
            // other moment cannot be reproduced.
            if (!game->rules.inputEnabled || !game->rules.AtRest())
                return stop(at + " comes while the board is not quiet"), false;
            const std::string saved = SavedGameText(game->rules, true);
            // The restored game gets the restore's own seed and continues the tick count. It
            // replaces `game`, so stop and playTo see it from here on.
            auto restored = std::make_unique<HeadlessGame>(replay.packing, replay.skill, restore.seed);
            restored->rules.ResetState();
            // A restored board must come back waiting for a click, as the quiet board it was saved
            // from did.
            if (!ApplySavedText(restored->rules, saved) || !restored->rules.inputEnabled)
                return stop(at + " does not continue the saved board"), false;
            restored->ticks = restore.tick;
            game = std::move(restored);
        }
        return true;
    };
    for (std::size_t k = 0; k < replay.clicks.size(); ++k) {
        if (!restoresBefore(k)) return check;
        const ReplayClick& click = replay.clicks[k];
        // This reference is taken after restoresBefore because that call may have replaced `game`.
        DrizzleRules& rules = game->rules;
        if (!playTo(click.tick)) return stop(stopped);
        const std::string at = "the click at tick " + std::to_string(click.tick);
        if (rules.endPosted)
            return stop("the game ended at tick " + std::to_string(game->ticks) + ", before " + at);
        if (!rules.inputEnabled) return stop(at + " comes while the board does not wait for one");
        rules.HoverCell(click.cell);
        // A click on an empty cell selects no group, so Click would take nothing.
        if (rules.HoverGroup.empty()) return stop(at + " is on an empty cell");
        rules.Click();
        // An accepted click disables input. If input is still enabled, the click did nothing.
        if (rules.inputEnabled) return stop(at + " was not taken");
    }
    if (!restoresBefore(replay.clicks.size())) return check;
    check.played = true;
    // Without a recorded end: to the quiet board the player left (or to an end it reached).
    const std::uint64_t limit = replay.end ? replay.end->tick : ReplayCaps::kMostTicks;
    if (!playTo(limit, !replay.end)) {
        check.played = false;
        return stop(stopped);
    }
    // An empty failure still fills the final ticks, score, outcome and board.
    stop("");
    // matchesEnd holds only when an end was recorded and the game reached that same tick, score
    // and outcome.
    check.matchesEnd = replay.end && check.ended && check.ticks == replay.end->tick &&
                       check.score == replay.end->score &&
                       check.won == (replay.end->outcome == ReplayOutcome::Won);
    return check;
}
