// The three packings' geometry and group search.
#include "game/board.h"

#include <cmath>

namespace {

// Truncation toward zero, then the engine's "add 31 if negative" before the shift, so that a
// point less than a cell left of or above the board still lands in column or row 0.
int CellSpan(double offset) {
    // Example: -10.5 truncates to -10, becomes 21 and gives 0; -40 becomes -9 and the arithmetic
    // shift gives -1; 40 gives 1. The shift by 5 divides by the 32-pixel pitch.
    int d = static_cast<int>(offset);
    if (d < 0) d += 31;
    return d >> 5;
}

// Refill sizes by colours in play for the five-colour game; the six-colour games use the same
// list one place later.
constexpr int kRefill[] = {0, 259, 230, 206, 115, 57};

// No colours, or an index past the table, give zero; an index below one gives the first entry,
// 259. Example: three colours give 206 in Squares (index 3) and 230 in the six-colour packings
// (index 2).
int RefillFromTable(int coloursInPlay, int shift) {
    int index = coloursInPlay - shift;
    if (coloursInPlay < 1 || index >= 6) return 0;
    if (index < 1) return kRefill[1];
    return kRefill[index];
}

}  // namespace

// The visited flag is set before the search goes on, which stops the recursion at cells already
// reached; nothing here clears it, so every ball stays marked after the search.
bool DrizzlePacking::MarkCell(const Cells& cells, int column, int row, int colour,
                              std::vector<int>& out) const {
    if (column < 0 || column == kBoardWidth || row < 0 || row == kBoardHeight) return false;
    const int cell = column + row * kBoardWidth;
    DrizzleBall* ball = cells[cell];
    if (!ball || ball->visited || ball->colour != colour) return false;
    ball->visited = true;
    out.push_back(cell);
    return true;
}

// Right, left, down and up in that order; each step recurses at once, so the search runs depth
// first and the order of cells in out follows it.
void DrizzlePacking::FloodOrthogonal(const Cells& cells, int column, int row, int colour,
                                     std::vector<int>& out) const {
    FloodMark(cells, column + 1, row, colour, out);
    FloodMark(cells, column - 1, row, colour, out);
    FloodMark(cells, column, row + 1, colour, out);
    FloodMark(cells, column, row - 1, colour, out);
}

// Spreads to the neighbours only when this cell joined the group; the recursion can go as deep as
// the group is large.
void DrizzlePacking::FloodMark(const Cells& cells, int column, int row, int colour,
                               std::vector<int>& out) const {
    if (!MarkCell(cells, column, row, colour, out)) return;
    FloodOrthogonal(cells, column, row, colour, out);
}

// No bounds check, so a column or row off the board gives a point outside it.
BoardPoint DrizzlePacking::ColumnRowPosition(int column, int row) const {
    return {BoardLeft() + column * kCellPitch, BoardTop() + row * kCellPitch};
}

// Example: cell 18 is column 1, row 1, at (61, 45) in Squares.
BoardPoint DrizzlePacking::CellPosition(int cell) const {
    return ColumnRowPosition(cell % kBoardWidth, cell / kBoardWidth);
}

// Any direction but straight up reports not free; a point in row 0 gives a negative cell above,
// also not free.
bool DrizzlePacking::IsFree(const Cells& cells, double x, double y, int direction) const {
    if (direction != kUp) return false;
    const int above = CellAt(x, y) - kBoardWidth;
    return above >= 0 && above < kCellCount && !cells[above];
}

int DrizzlePacking::CellAt(double x, double y) const {
    return CellSpan(x - BoardLeft()) + CellSpan(y - BoardTop()) * kBoardWidth;
}

// x is unused; y = 50 gives (37 / 32) * 32 + 13 = 45, and a y just above the board truncates to
// the board top.
int DrizzlePacking::RowTop(int, int y) const {
    return BoardTop() + ((y - BoardTop()) / kCellPitch) * kCellPitch;
}

// Squares has no such neighbours: every direction gives -1.
int DrizzlePacking::NeighbourIndex(int, int) const {
    return -1;
}

int DrizzlePacking::RefillCount(int coloursInPlay) const {
    return RefillFromTable(coloursInPlay, 0);
}

// Hexagons: odd columns sit half a cell lower.

void HexagonsPacking::FloodMark(const Cells& cells, int column, int row, int colour,
                                std::vector<int>& out) const {
    // The two extra neighbours lie in the side columns, one row below from an odd column and one
    // row above from an even one: from (3, 5) they are (2, 6) and (4, 6).
    if (!MarkCell(cells, column, row, colour, out)) return;
    FloodOrthogonal(cells, column, row, colour, out);
    const int side = (column & 1) ? row + 1 : row - 1;
    FloodMark(cells, column - 1, side, colour, out);
    FloodMark(cells, column + 1, side, colour, out);
}

BoardPoint HexagonsPacking::ColumnRowPosition(int column, int row) const {
    BoardPoint p = DrizzlePacking::ColumnRowPosition(column, row);
    if (column & 1) p.y += kCellPitch / 2;
    return p;
}

// The column is found first to know whether y moves up half a cell; the clamp keeps the top
// half-cell of an odd column in row 0.
int HexagonsPacking::CellAt(double x, double y) const {
    const int c = static_cast<int>(x - BoardLeft()) / kCellPitch;
    if (c & 1) {
        y -= kCellPitch / 2;
        if (y < BoardTop()) y = BoardTop();
    }
    return DrizzlePacking::CellAt(x, y);
}

// Example: x = 69, y = 79 gives column 1, odd, so e = 79 - 16 - 13 = 50, masked down to 32, and 13
// + 32 + 16 = 61.
int HexagonsPacking::RowTop(int x, int y) const {
    int a = x - BoardLeft();
    if (a < 0) a += 31;
    const bool odd = ((a / kCellPitch) & 1) != 0;
    int e = odd ? y - kCellPitch / 2 : y;
    e -= BoardTop();
    if (e < 0) e += 31;
    return BoardTop() + (e & ~(kCellPitch - 1)) + (odd ? kCellPitch / 2 : 0);
}

int HexagonsPacking::RefillCount(int coloursInPlay) const {
    return RefillFromTable(coloursInPlay, 1);
}

// Bubbles: odd rows sit half a cell to the right.

void BubblesPacking::FloodMark(const Cells& cells, int column, int row, int colour,
                               std::vector<int>& out) const {
    // From an odd row the extra neighbours are one column right in the rows above and below, from
    // an even row one column left: from (4, 3) they are (5, 2) and (5, 4).
    if (!MarkCell(cells, column, row, colour, out)) return;
    FloodOrthogonal(cells, column, row, colour, out);
    const int side = (row & 1) ? column + 1 : column - 1;
    FloodMark(cells, side, row - 1, colour, out);
    FloodMark(cells, side, row + 1, colour, out);
}

BoardPoint BubblesPacking::ColumnRowPosition(int column, int row) const {
    BoardPoint p = DrizzlePacking::ColumnRowPosition(column, row);
    if (row & 1) p.x += kCellPitch / 2;
    return p;
}

int BubblesPacking::CellAt(double x, double y) const {
    int r = static_cast<int>(y - BoardTop());
    if (r < 0) r += 31;
    const int row = r >> 5;
    // For a nonnegative r the 32 bit is the row's low bit, so it flags an odd row, whose x moves
    // left half a cell.
    if (r & 32) {
        x -= kCellPitch / 2;
        if (x < BoardLeft()) x = BoardLeft();
    }
    int column = CellSpan(x - BoardLeft());
    // The cap keeps a point past the right edge in column 16.
    if (column > kBoardWidth - 1) column = kBoardWidth - 1;
    return column + row * kBoardWidth;
}

// In an even row up-right is straight above and in an odd row one column right, with up-left the
// reverse; leaving the board sideways gives -1, while row 0 gives a negative index that IsFree's
// range check turns away.
int BubblesPacking::NeighbourIndex(int cell, int direction) const {
    const int column = cell % kBoardWidth;
    const bool oddRow = ((cell / kBoardWidth) & 1) != 0;
    switch (direction) {
        case kUpRight:
            if (!oddRow) return cell - kBoardWidth;
            return column == kBoardWidth - 1 ? -1 : cell - kBoardWidth + 1;
        case kUpLeft:
            if (oddRow) return cell - kBoardWidth;
            return column == 0 ? -1 : cell - kBoardWidth - 1;
        case kTwoRowsUp:
            return cell - 2 * kBoardWidth;
        default:
            return -1;
    }
}

bool BubblesPacking::IsFree(const Cells& cells, double x, double y, int direction) const {
    const int n = NeighbourIndex(CellAt(x, y), direction);
    return n >= 0 && n < kCellCount && !cells[n];
}

int BubblesPacking::RefillCount(int coloursInPlay) const {
    return RefillFromTable(coloursInPlay, 1);
}

// Any kind other than Hexagons or Bubbles gives Squares.
const DrizzlePacking& PackingOf(PackingKind kind) {
    static const DrizzlePacking squares;
    static const HexagonsPacking hexagons;
    static const BubblesPacking bubbles;
    switch (kind) {
        case PackingKind::Hexagons:
            return hexagons;
        case PackingKind::Bubbles:
            return bubbles;
        default:
            return squares;
    }
}
