// Small boards for the rules tests: a headless game loaded from a picture of its rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/headless_game.h"

// Rows given top first; missing rows and row ends are empty.
inline std::string BoardFromRows(const std::vector<std::string>& rows) {
    std::string text(kCellCount, '.');
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) text[r * kBoardWidth + c] = rows[r][c];
    return text;
}

// The same rows at the bottom of the board.
inline std::string BoardFromBottomRows(const std::vector<std::string>& rows) {
    std::vector<std::string> all(kBoardHeight - rows.size(), "");
    all.insert(all.end(), rows.begin(), rows.end());
    return BoardFromRows(all);
}

inline int Cell(int column, int row) {
    return column + row * kBoardWidth;
}

// A headless game on a loaded board, stepped until input is enabled.
inline std::unique_ptr<HeadlessGame> QuietGame(PackingKind kind, const std::string& board,
                                               int skill = Novice, std::uint32_t seed = 1) {
    auto game = std::make_unique<HeadlessGame>(kind, skill, seed);
    std::string error;
    EXPECT_TRUE(game->LoadBoard(board, &error)) << error;
    EXPECT_TRUE(game->RunUntilQuiet(100000));
    return game;
}
