// The board cursor's moves.
#include "screen/board_cursor.h"

#include "platform/messages.h"

bool BoardCursor::IsArrow(int key) {
    return key == platform::VK_LEFT || key == platform::VK_RIGHT || key == platform::VK_UP ||
           key == platform::VK_DOWN;
}

// Returns `cell` unchanged when it is off the board, when the key is not an arrow, or when the
// move would cross an edge. Left and Right check the column, so they never wrap onto the next row.
int BoardCursor::Moved(int cell, int key) {
    if (cell < 0 || cell >= kCellCount) return cell;
    const int column = cell % kBoardWidth;
    switch (key) {
        case platform::VK_LEFT:
            return column > 0 ? cell - 1 : cell;
        case platform::VK_RIGHT:
            return column < kBoardWidth - 1 ? cell + 1 : cell;
        case platform::VK_UP:
            return cell >= kBoardWidth ? cell - kBoardWidth : cell;
        case platform::VK_DOWN:
            // This check keeps a cell on the last row where it is.
            return cell + kBoardWidth < kCellCount ? cell + kBoardWidth : cell;
        default:
            return cell;
    }
}

// The first arrow only reveals the cursor at its stored cell without moving it. Later, an arrow
// pressed at an edge returns false, because nothing changed.
bool BoardCursor::Arrow(int key) {
    if (!IsArrow(key)) return false;
    if (!shown) {
        shown = true;
        return true;
    }
    const int next = Moved(cell, key);
    if (next == cell) return false;
    cell = next;
    return true;
}
