// The board's cells, the rule data of one ball and the three packings' geometry.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

inline constexpr int kBoardWidth = 17;
inline constexpr int kBoardHeight = 17;
inline constexpr int kCellCount = kBoardWidth * kBoardHeight;
inline constexpr int kCellPitch = 32;

// Motion states of a ball; the values are those the saved game stores.
enum BallState : std::uint8_t {
    Resting = 0,
    Flying = 1,
    Waiting = 2,
    Rising = 3,
    Hopping = 5,
    HexWaiting = 6,
};

// Directions of IsFree and NeighbourIndex: 0 straight up (Squares, Hexagons); 9 up-right,
// 14 up-left and 15 two rows up (Bubbles).
inline constexpr int kUp = 0, kUpRight = 9, kUpLeft = 14, kTwoRowsUp = 15;

struct BoardPoint {
    int x = 0, y = 0;
    bool operator==(const BoardPoint&) const = default;
};

// What the rules know of one ball. Position and velocity are the rules' own: a screen ball
// shows this position, so the rules give the same result with or without a window.
struct DrizzleBall {
    std::int32_t tickCounter = 0;
    std::int32_t targetCell = 0;
    bool visited = false;
    std::int32_t colour = 0;
    std::uint8_t state = Resting;
    double x = 0, y = 0, z = 0;
    double vx = 0, vy = 0, vz = 0;
    // The clip frame and frame rate the rules ask for (9 rest, 7 highlighted, 0 new).
    std::int32_t lookFrame = 9;
    std::int32_t lookRate = 0;
    // Kept by a headless board to tell live balls from recycled ones, and the ball's place in
    // that board's pool.
    bool live = true;
    std::int32_t slot = -1;
};

using Cells = std::array<DrizzleBall*, kCellCount>;

// The geometry of a packing. This base is the Squares packing; the other two override.
class DrizzlePacking {
public:
    virtual ~DrizzlePacking() = default;
    // Appends the cells of the group through (column, row) of `colour` to `out` and marks
    // their balls visited.
    virtual void FloodMark(const Cells& cells, int column, int row, int colour,
                           std::vector<int>& out) const;
    virtual BoardPoint CellPosition(int cell) const;
    virtual bool IsFree(const Cells& cells, double x, double y, int direction) const;
    virtual int CellAt(double x, double y) const;
    virtual int RowTop(int x, int y) const;
    virtual int BoardTop() const { return 13; }
    virtual int BoardLeft() const { return 29; }
    virtual int BoardBottom() const { return 556; }
    virtual int BoardRight() const { return 567; }
    virtual int NeighbourIndex(int cell, int direction) const;
    virtual int ColourCount() const { return 5; }
    virtual int RefillCount(int coloursInPlay) const;
    // Balls climb by hops (HexWaiting, Hopping) instead of straight up (Waiting, Rising).
    virtual bool ClimbsByHops() const { return false; }
    // The screen position of a column and row, also outside the board.
    virtual BoardPoint ColumnRowPosition(int column, int row) const;

protected:
    // The four orthogonal steps of every packing's group search.
    void FloodOrthogonal(const Cells& cells, int column, int row, int colour,
                         std::vector<int>& out) const;
    // Marks and appends the ball of (column, row) when it belongs to the group.
    bool MarkCell(const Cells& cells, int column, int row, int colour, std::vector<int>& out) const;
};

class HexagonsPacking final : public DrizzlePacking {
public:
    void FloodMark(const Cells& cells, int column, int row, int colour,
                   std::vector<int>& out) const override;
    int CellAt(double x, double y) const override;
    int RowTop(int x, int y) const override;
    int BoardBottom() const override { return 572; }
    int ColourCount() const override { return 6; }
    int RefillCount(int coloursInPlay) const override;
    BoardPoint ColumnRowPosition(int column, int row) const override;
};

class BubblesPacking final : public DrizzlePacking {
public:
    void FloodMark(const Cells& cells, int column, int row, int colour,
                   std::vector<int>& out) const override;
    bool IsFree(const Cells& cells, double x, double y, int direction) const override;
    int CellAt(double x, double y) const override;
    int BoardLeft() const override { return 13; }
    int NeighbourIndex(int cell, int direction) const override;
    int ColourCount() const override { return 6; }
    int RefillCount(int coloursInPlay) const override;
    bool ClimbsByHops() const override { return true; }
    BoardPoint ColumnRowPosition(int column, int row) const override;
};

enum class PackingKind { Squares = 0, Hexagons = 1, Bubbles = 2 };

// One shared, stateless instance per packing.
const DrizzlePacking& PackingOf(PackingKind kind);
