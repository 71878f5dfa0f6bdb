// Fuzz target: any saved-game text through the game's own restore on a headless game, then a
// little play on whatever it restored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/headless_game.h"
#include "game/saved_game.h"
#include "persistence/settings.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// What no text may break, restored or refused.
void CheckInRange(const DrizzleRules& r) {
    Check(r.speed >= 0 && r.speed <= 4);
    Check(r.skill >= 0 && r.skill <= 2);
    Check(r.score >= 0 && r.score <= kMaxScore);
    Check(r.bonus >= 0 && r.bonus <= kMaxScore);
    Check(r.coloursInPlay >= 0 && r.coloursInPlay <= r.packing.ColourCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the packing; the rest is the deciphered text of a save file.
    const PackingKind kinds[] = {PackingKind::Squares, PackingKind::Hexagons,
                                 PackingKind::Bubbles};
    const PackingKind kind = kinds[data[0] % 3];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    autoSave = true;

    HeadlessGame game(kind, Novice, 1);
    game.rules.ResetState();
    // RestoreGame reads the file and hands its text here; an empty text is "nothing to
    // restore" before this point.
    const bool restored = !text.empty() && ApplySavedText(game.rules, text);
    CheckInRange(game.rules);
    if (!restored) {
        // As the game screen does: a new game over whatever the refusal left.
        game.rules.NewGame();
        Check(game.rules.score == 0);
    } else if (!game.rules.instantFill) {
        // A board in progress saves back to a text that restores whole.
        SavedGame again = SavedGameOf(game.rules);
        Check(ParseSavedGame(SavedGameText(game.rules, true), game.rules.packing.ColourCount(),
                             again));
        Check(again.score == game.rules.score && again.bonus == game.rules.bonus);
    }
    // A few turns on a restored board (a new game's fill is the same for every input and
    // would cost more than all the rest): every tick must keep the rules sound.
    if (restored && !game.rules.instantFill) {
        for (int turn = 0; turn < 3 && !game.rules.endPosted; ++turn) {
            if (!game.RunUntilQuiet(20000)) break;
            if (game.ClickLargestGroup() == 0) break;
        }
        CheckInRange(game.rules);
    }
    return 0;
}
