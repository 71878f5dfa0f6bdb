// The saved game's text: writing it from the rules and reading it back within range.
#include "game/saved_game.h"

#include <algorithm>
#include <charconv>

#include "game/rules.h"
#include "persistence/data_path.h"
#include "persistence/scores_table.h"
#include "persistence/settings.h"

namespace {

void Put(std::string& text, std::int64_t value) {
    text += std::to_string(value);
    text += '\t';
}

// A whole token as a signed 32-bit decimal; anything else (a sign alone, trailing bytes, a
// value past 32 bits) is not a value of this game.
bool ParseValue(std::string_view token, std::int32_t& value) {
    const char* first = token.data();
    const char* last = token.data() + token.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc{} && end == last;
}

std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t tab = text.find('\t', start);
        if (tab == std::string_view::npos) {
            tokens.push_back(text.substr(start));
            break;
        }
        tokens.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    return tokens;
}

constexpr int kHeaderValues = 8;

}  // namespace

SavedGame SavedGameOf(const DrizzleRules& rules) {
    SavedGame game;
    game.speed = rules.speed;
    game.skill = rules.skill;
    game.score = rules.score;
    game.bonus = rules.bonus;
    game.colours = rules.coloursInPlay;
    game.missesLeft = rules.missesLeft;
    game.missReload = rules.missReload;
    return game;
}

std::string SavedGameText(const DrizzleRules& rules, bool inProgress) {
    std::string text;
    Put(text, inProgress ? 1 : 0);
    for (const std::int32_t v : {rules.speed, rules.skill, rules.score, rules.bonus,
                                 rules.coloursInPlay, rules.missesLeft, rules.missReload})
        Put(text, v);
    const int n = rules.coloursInPlay;
    for (int s = 0; s < n; ++s) Put(text, rules.inPlayColours[static_cast<std::size_t>(s)]);
    for (const DrizzleBall* ball : rules.cells) {
        int slot = -1;
        // The first slot of the ball's colour, as a later duplicate slot cannot be told apart.
        for (int s = 0; ball && s < n && slot < 0; ++s)
            if (rules.inPlayColours[static_cast<std::size_t>(s)] == ball->colour) slot = s;
        Put(text, slot);
    }
    return text;
}

bool ParseSavedGame(std::string_view text, int colourCount, SavedGame& game) {
    const std::vector<std::string_view> tokens = Tokens(text);
    for (int i = 0; i < kHeaderValues; ++i) {
        // A short text keeps what it held; the count test below then fails it.
        if (i >= static_cast<int>(tokens.size())) break;
        if (tokens[static_cast<std::size_t>(i)].empty()) continue;
        std::int32_t v = 0;
        if (!ParseValue(tokens[static_cast<std::size_t>(i)], v)) return false;
        switch (i) {
            case 0:
                game.inProgress = v != 0;
                break;
            case 1:
                game.speed = (v < 0 || v > 4) ? 1 : v;
                break;
            case 2:
                game.skill = (v < 0 || v > 2) ? 0 : v;
                break;
            case 3:
                game.score = std::clamp(v, 0, kMaxScore);
                break;
            case 4:
                game.bonus = std::clamp(v, 0, kMaxScore);
                break;
            case 5:
                game.colours = (v < 0 || v >= colourCount) ? colourCount : v;
                break;
            case 6:
                game.missesLeft = (v < 0 || v > 3) ? 4 : v;
                break;
            case 7:
                game.missReload = v > 3 ? 4 : (v < 1 ? 1 : v);
                break;
        }
    }
    const std::size_t n = static_cast<std::size_t>(game.colours);
    // Exactly the values the header announces: a save of a packing with another colour count
    // does not line up and is refused rather than read one value out of step.
    if (tokens.size() != kHeaderValues + n + kCellCount) return false;
    std::vector<std::int32_t> colourList(n);
    for (std::size_t s = 0; s < n; ++s) {
        std::int32_t v = 0;
        if (!ParseValue(tokens[kHeaderValues + s], v) || v < 0 || v >= colourCount) return false;
        colourList[s] = v;
    }
    std::array<std::int32_t, kCellCount> cells{};
    for (std::size_t i = 0; i < kCellCount; ++i) {
        std::int32_t v = 0;
        if (!ParseValue(tokens[kHeaderValues + n + i], v) || v < -1 ||
            v >= static_cast<std::int32_t>(n))
            return false;
        cells[i] = v;
    }
    game.colourList = std::move(colourList);
    game.cells = cells;
    return true;
}

void ApplySavedHeader(const SavedGame& game, DrizzleRules& rules) {
    rules.speed = game.speed;
    rules.skill = game.skill;
    rules.score = game.score;
    rules.bonus = game.bonus;
    rules.coloursInPlay = game.colours;
    rules.missesLeft = game.missesLeft;
    rules.missReload = game.missReload;
}

int PlaceSavedBoard(const SavedGame& game, DrizzleRules& rules) {
    for (std::size_t s = 0; s < game.colourList.size(); ++s)
        rules.inPlayColours[s] = game.colourList[s];
    int placed = 0;
    for (int i = 0; i < kCellCount; ++i) {
        const std::int32_t slot = game.cells[static_cast<std::size_t>(i)];
        if (slot < 0) continue;
        rules.PlaceBall(i, game.colourList[static_cast<std::size_t>(slot)]);
        ++placed;
    }
    return placed;
}

std::string SaveFileName(int gameKind) {
    return "save" + std::to_string(gameKind) + ".dat";
}

bool SaveGame(const DrizzleRules& rules, int gameKind, bool inProgress) {
    if (!autoSave) return false;
    return SaveRecordFile(ResolveDataPath(SaveFileName(gameKind)),
                          SavedGameText(rules, inProgress));
}

bool RestoreGame(DrizzleRules& rules, int gameKind, std::string* applied) {
    const TScoresTable file;
    std::string text;
    // A file that fails its checksum gives nothing, not even a header value: a new game
    // starts, and the file is kept aside before the next save takes its name.
    if (!file.ReadText(ResolveDataPathForReading(SaveFileName(gameKind)), text)) return false;
    if (text.empty()) return false;
    if (!autoSave) return true;
    if (applied) *applied = text;
    return ApplySavedText(rules, text);
}

bool ApplySavedText(DrizzleRules& rules, std::string_view text) {
    SavedGame saved = SavedGameOf(rules);
    if (!ParseSavedGame(text, rules.packing.ColourCount(), saved)) {
        // A refused save starts the new game as any new game starts: a damaged header's score,
        // bonus or miss counters would carry into it and be saved on. Skill and speed, which
        // are stored nowhere else, are kept, already held in range by the read-back rules.
        rules.speed = saved.speed;
        rules.skill = saved.skill;
        return false;
    }
    ApplySavedHeader(saved, rules);
    const int placed = PlaceSavedBoard(saved, rules);
    if (saved.inProgress) {
        if (placed == 0) {
            rules.NewGame();
        } else {
            rules.EnableInput();
            rules.instantFill = false;
        }
    } else {
        for (DrizzleBall*& ball : rules.cells) {
            if (ball) rules.host.DestroyBall(ball);
            ball = nullptr;
        }
        rules.StartNewGame();
    }
    rules.host.ShowScore();
    return true;
}
