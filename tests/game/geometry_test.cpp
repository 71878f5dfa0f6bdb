// The packings' geometry: positions, cells under a point, row tops, neighbours and groups.
#include <gtest/gtest.h>

#include "game/board.h"
#include "tests/game/game_fixture.h"

namespace {

struct PositionCase {
    PackingKind kind;
    int column, row;
    BoardPoint expected;
};

// Squares step 32 pixels per cell from (29, 13), so column 16, row 16 lands at 29 + 16 * 32 = 541
// and 13 + 16 * 32 = 525. Hexagons lower each odd column by 16, putting column 1, row 0 at y 29.
// Bubbles start at (13, 13) and shift each odd row right by 16, putting column 0, row 1 at x 29, y
// 45.
TEST(PackingGeometry, CellPositionCarriesEachPackingsOffset) {
    const PositionCase cases[] = {
        {PackingKind::Squares, 0, 0, {29, 13}},    {PackingKind::Squares, 16, 16, {541, 525}},
        {PackingKind::Hexagons, 0, 16, {29, 525}}, {PackingKind::Hexagons, 1, 16, {61, 541}},
        {PackingKind::Hexagons, 1, 0, {61, 29}},   {PackingKind::Bubbles, 0, 0, {13, 13}},
        {PackingKind::Bubbles, 0, 1, {29, 45}},    {PackingKind::Bubbles, 16, 15, {541, 493}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackingOf(c.kind).CellPosition(Cell(c.column, c.row)), c.expected)
            << int(c.kind) << " " << c.column << "," << c.row;
    }
}

struct CellAtCase {
    PackingKind kind;
    double x, y;
    int expected;
    const char* what;
};

// Squares cell 0 covers x from 29 up to, but not including, 61, so 60.9 still maps to it and 61
// moves one cell along. Points a little outside the board, such as x 20, still map to the edge
// cell beside them, and the Hexagons and Bubbles margins resolve the same way.
TEST(PackingGeometry, CellAtMapsPointsIncludingMargins) {
    const CellAtCase cases[] = {
        {PackingKind::Squares, 29, 13, 0, "top-left corner"},
        {PackingKind::Squares, 60.9, 44.9, 0, "last pixel of cell 0"},
        {PackingKind::Squares, 61, 45, Cell(1, 1), "first pixel of the next cell"},
        {PackingKind::Squares, 20, 13, 0, "less than a cell left of the board"},
        {PackingKind::Squares, 566, 555, 288, "last pixel inside the bounds"},
        {PackingKind::Hexagons, 66, 34, Cell(1, 0), "odd column, lowered half a cell"},
        {PackingKind::Hexagons, 66, 20, Cell(1, 0), "odd column above its first cell"},
        {PackingKind::Hexagons, 66, 571, Cell(1, 16), "odd column, bottom row"},
        {PackingKind::Hexagons, 34, 541, Cell(0, 16), "even column, bottom row"},
        {PackingKind::Bubbles, 20, 50, Cell(0, 1), "left margin of an odd row"},
        {PackingKind::Bubbles, 560, 20, Cell(16, 0), "right margin of an even row"},
        {PackingKind::Bubbles, 50, 50, Cell(0, 1), "odd row, shifted right"},
        {PackingKind::Bubbles, 62, 50, Cell(1, 1), "odd row, second cell"},
    };
    // Each case names its own point in the failure message, since several cases expect the same
    // cell.
    for (const auto& c : cases) EXPECT_EQ(PackingOf(c.kind).CellAt(c.x, c.y), c.expected) << c.what;
}

// RowTop returns the top edge of the row holding y. Squares rows begin at 13, 45 and 77, so y 44
// gives 13 and y 45 gives 45. Bubbles rows follow the same 32-pixel step, so y 80 gives 77.
TEST(PackingGeometry, RowTopSnapsToTheRowAPointIsIn) {
    const DrizzlePacking& squares = PackingOf(PackingKind::Squares);
    const DrizzlePacking& hexagons = PackingOf(PackingKind::Hexagons);
    EXPECT_EQ(squares.RowTop(40, 44), 13);
    EXPECT_EQ(squares.RowTop(40, 45), 45);
    EXPECT_EQ(hexagons.RowTop(30, 40), 13);  // even column
    // An odd Hexagons column's rows begin at 29, so even y 28, above its first row, still snaps to
    // 29.
    EXPECT_EQ(hexagons.RowTop(66, 40), 29);  // odd column: rows start 16 lower
    EXPECT_EQ(hexagons.RowTop(66, 28), 29);  // just above an odd column's first row
    EXPECT_EQ(PackingOf(PackingKind::Bubbles).RowTop(500, 80), 77);
}

// Bubbles rows interleave. From an even row, up-right is the same column one row up and up-left is
// the column before. From an odd row, up-right is the column after and up-left is the same column.
// A neighbour past the left or right edge is -1, as is kUp, which Bubbles does not answer.
TEST(PackingGeometry, BubblesNeighboursStopAtTheEdges) {
    const DrizzlePacking& bubbles = PackingOf(PackingKind::Bubbles);
    struct Case {
        int cell, direction, expected;
    } cases[] = {
        {Cell(3, 2), kUpRight, Cell(3, 1)},
        {Cell(3, 2), kUpLeft, Cell(2, 1)},
        {Cell(3, 1), kUpRight, Cell(4, 0)},
        {Cell(3, 1), kUpLeft, Cell(3, 0)},
        {Cell(16, 1), kUpRight, -1},
        {Cell(16, 0 + 2), kUpRight, Cell(16, 1)},
        {Cell(0, 2), kUpLeft, -1},
        {Cell(0, 1), kUpLeft, Cell(0, 0)},
        {Cell(3, 2), kTwoRowsUp, Cell(3, 0)},
        {Cell(3, 2), kUp, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bubbles.NeighbourIndex(c.cell, c.direction), c.expected)
            << c.cell << " dir " << c.direction;
    // Squares and Hexagons answer kUpRight with -1.
    EXPECT_EQ(PackingOf(PackingKind::Squares).NeighbourIndex(Cell(3, 2), kUpRight), -1);
    EXPECT_EQ(PackingOf(PackingKind::Hexagons).NeighbourIndex(Cell(3, 2), kUpRight), -1);
}

// IsFree takes a pixel point and a direction, and is true only when the neighbouring cell that way
// is on the board and holds no ball.
TEST(PackingGeometry, IsFreeLooksOnlyInsideTheBoard) {
    Cells cells{};
    DrizzleBall ball;
    const DrizzlePacking& squares = PackingOf(PackingKind::Squares);
    const DrizzlePacking& bubbles = PackingOf(PackingKind::Bubbles);
    // Top row: nothing above.
    EXPECT_FALSE(squares.IsFree(cells, 29, 13, kUp));
    EXPECT_TRUE(squares.IsFree(cells, 29, 45, kUp));
    // With a ball in cell 0, the same query from the row below now finds its neighbour taken.
    cells[0] = &ball;
    EXPECT_FALSE(squares.IsFree(cells, 29, 45, kUp));
    // Squares knows no other direction.
    EXPECT_FALSE(squares.IsFree(cells, 61, 77, kUpRight));
    // Bubbles: from row 1 the cell two rows up is outside the board.
    EXPECT_FALSE(bubbles.IsFree(cells, 61, 45, kTwoRowsUp));
    // Two rows up from column 1, row 2 is cell 1, which is still empty.
    EXPECT_TRUE(bubbles.IsFree(cells, 61, 77, kTwoRowsUp));
    // Column 16 of an odd row has no up-right neighbour, even with the board empty above.
    EXPECT_FALSE(bubbles.IsFree(Cells{}, 541, 45, kUpRight));
}

// RefillCount is indexed by the number of colours in play, and is zero both for no colours and
// past the packing's own colour count. The six-colour tables repeat their first nonzero count
// once, so each Squares value sits one place earlier than in them.
TEST(PackingGeometry, RefillCountByColoursInPlay) {
    const int squares[] = {0, 259, 230, 206, 115, 57, 0, 0};
    const int sixColours[] = {0, 259, 259, 230, 206, 115, 57, 0};
    for (int colours = 0; colours < 8; ++colours) {
        EXPECT_EQ(PackingOf(PackingKind::Squares).RefillCount(colours), squares[colours]);
        EXPECT_EQ(PackingOf(PackingKind::Hexagons).RefillCount(colours), sixColours[colours]);
        EXPECT_EQ(PackingOf(PackingKind::Bubbles).RefillCount(colours), sixColours[colours]);
    }
    EXPECT_EQ(PackingOf(PackingKind::Squares).ColourCount(), 5);
    EXPECT_EQ(PackingOf(PackingKind::Hexagons).ColourCount(), 6);
    EXPECT_EQ(PackingOf(PackingKind::Bubbles).ColourCount(), 6);
}

// The group through a cell, as the hover computes it, sorted.
std::vector<int> GroupAt(PackingKind kind, const std::vector<std::string>& rows, int column,
                         int row) {
    // Each call loads a fresh quiet game, so the cases share no board state.
    auto game = QuietGame(kind, BoardFromRows(rows));
    const BoardPoint p = game->rules.packing.ColumnRowPosition(column, row);
    // The pointer goes 16 pixels right of and below the cell's position, inside the cell for a
    // 32-pixel step, so the hover resolves to that cell.
    game->MovePointer(p.x + 16, p.y + 16);
    return game->rules.HoverGroup;
}

// Groups are board indices. With Cell(1, 1) being 18, a row is 17 cells wide, so column 0 of row 1
// is 17 and column 2 of row 1 is 19.
TEST(GroupSearch, NeighboursFollowThePacking) {
    struct Case {
        std::vector<std::string> rows;
        int column, row;
        std::vector<int> squares, hexagons, bubbles;
    } cases[] = {
        // Touching only diagonally: one group in no packing here.
        {{"01", "10"}, 0, 0, {0}, {0}, {0}},
        // An odd column reaches down-left; an even row of Bubbles reaches down-left.
        {{"10", "01"}, 0, 0, {0}, {0}, {0}},
        {{".0", "0."}, 1, 0, {1}, {1, 17}, {1, 17}},
        // An odd row of Bubbles reaches up-right and down-right; an odd column of Hexagons
        // down-left and down-right.
        {{"..0", ".0."}, 2, 0, {2}, {2}, {2, 18}},
        {{"0.0", ".0."}, 1, 1, {18}, {18}, {2, 18}},
        {{".0.", "0.0"}, 1, 0, {1}, {1, 17, 19}, {1, 17}},
        // A lone ball among other colours.
        {{"121", "202", "121"}, 1, 1, {18}, {18}, {18}},
        {{"001", "101", "111"}, 0, 0, {0, 1, 18}, {0, 1, 18}, {0, 1, 18}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GroupAt(PackingKind::Squares, c.rows, c.column, c.row), c.squares)
            << c.rows[0] << "/" << c.rows[1];
        EXPECT_EQ(GroupAt(PackingKind::Hexagons, c.rows, c.column, c.row), c.hexagons)
            << c.rows[0] << "/" << c.rows[1];
        EXPECT_EQ(GroupAt(PackingKind::Bubbles, c.rows, c.column, c.row), c.bubbles)
            << c.rows[0] << "/" << c.rows[1];
    }
}

TEST(GroupSearch, HexagonsNeighboursOfTheSpecimenCells) {
    // The cell and one other cell in colour 0, the rest colour 1: the group holds both
    // exactly when they touch.
    auto neighbours = [](int column, int row, std::vector<std::pair<int, int>> around) {
        std::vector<std::string> rows(4, std::string(5, '1'));
        rows[row][column] = '0';
        for (auto [c, r] : around) rows[r][c] = '0';
        return rows;
    };
    // Cell (1, 0) is in an odd column, lowered half a cell. It touches the cells beside it in row
    // 0, the two diagonal cells in row 1 and the cell straight below, and has nothing above on the
    // top row.
    const std::vector<std::pair<int, int>> of10 = {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {1, 1}};
    for (auto n : of10) {
        auto group = GroupAt(PackingKind::Hexagons, neighbours(1, 0, {n}), 1, 0);
        EXPECT_EQ(group.size(), 2u) << n.first << "," << n.second;
    }
    // Cell (2, 1) is in an even column. It touches the diagonal cells of the row above, the cells
    // on either side, and the cells straight above and below.
    const std::vector<std::pair<int, int>> of21 = {{1, 0}, {3, 0}, {1, 1}, {3, 1}, {2, 0}, {2, 2}};
    for (auto n : of21) {
        auto group = GroupAt(PackingKind::Hexagons, neighbours(2, 1, {n}), 2, 1);
        EXPECT_EQ(group.size(), 2u) << n.first << "," << n.second;
    }
    // And not the cells that only Squares' corners would touch.
    for (auto n : std::vector<std::pair<int, int>>{{1, 2}, {3, 2}}) {
        auto group = GroupAt(PackingKind::Hexagons, neighbours(2, 1, {n}), 2, 1);
        EXPECT_EQ(group.size(), 1u) << n.first << "," << n.second;
    }
}

}  // namespace
