// The keyboard's cursor on the board: a cell index the arrow keys move and Space bursts at.
// It is the player's interface state, not a rule: the rules only ask which cell it names.
#pragma once

#include "game/board.h"

struct BoardCursor {
    // Where the first arrow key shows the cursor: column 8, row 8.
    static constexpr int kMiddleCell = 8 + 8 * kBoardWidth;

    // The cell an arrow key (a virtual-key code) moves `cell` to, by index in every packing:
    // Left/Right one cell along the row, Up/Down one row (17 cells); it stops at the edges.
    // Any other key leaves the cell as it is.
    static int Moved(int cell, int key);
    static bool IsArrow(int key);

    // An arrow key: the first one shows the cursor where it is, the later ones move it.
    // True when the cell changed or the cursor came into view.
    bool Arrow(int key);

    int cell = kMiddleCell;
    bool shown = false;
};
