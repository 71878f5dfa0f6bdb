// AGameDrizzle and its two packings: the game screens' board, which runs the rules in the
// window's tick and shows them with ADrizzleBall sprites.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/window.h"
#include "game/board.h"
#include "game/rules.h"

class OClip;

// The Squares game; its geometry operations are the packing's, overridden by the other two.
class AGameDrizzle : public OWindow, public DrizzlePacking, public DrizzleHost {
public:
    explicit AGameDrizzle(OWindow* parent = nullptr);
    ~AGameDrizzle() override = default;

    bool Start() override;
    bool Stop() override;
    void Tick(std::uint32_t time) override;
    void OnMouseMove(int x, int y) override;
    void OnPress(int code, int x, int y) override;
    // Removes every ball and starts over.
    virtual void NewGame();

    // Places the static frame clips around the board.
    virtual void DrawBoardFrame();

    DrizzleBall* MakeBall(int colour) override;
    void DestroyBall(DrizzleBall* ball) override;
    void BallBursting(const DrizzleBall& ball) override;
    void PlaySound(int effect, bool interrupt) override;
    void BallLookChanged(DrizzleBall& ball) override;
    void PostKeyPress() override;
    void PointerPosition(int& x, int& y) override;

    DrizzleRules rules;
    // No game logic while set (a dialog is open over the game).
    bool paused = false;

protected:
    struct FramePiece {
        OClip* const* table;
        int index;
        int x, y, depth;
    };
    void PlaceFrame(const std::vector<FramePiece>& pieces);
};

class AGameDrizzleHexagons : public AGameDrizzle {
public:
    using AGameDrizzle::AGameDrizzle;
    void DrawBoardFrame() override;
    void FloodMark(const Cells& cells, int column, int row, int colour,
                   std::vector<int>& out) const override;
    int CellAt(double x, double y) const override;
    int RowTop(int x, int y) const override;
    int BoardBottom() const override;
    int ColourCount() const override;
    int RefillCount(int coloursInPlay) const override;
    BoardPoint ColumnRowPosition(int column, int row) const override;
};

class AGameDrizzleBubbles : public AGameDrizzle {
public:
    using AGameDrizzle::AGameDrizzle;
    void DrawBoardFrame() override;
    void FloodMark(const Cells& cells, int column, int row, int colour,
                   std::vector<int>& out) const override;
    bool IsFree(const Cells& cells, double x, double y, int direction) const override;
    int CellAt(double x, double y) const override;
    int BoardLeft() const override;
    int NeighbourIndex(int cell, int direction) const override;
    int ColourCount() const override;
    int RefillCount(int coloursInPlay) const override;
    bool ClimbsByHops() const override;
    BoardPoint ColumnRowPosition(int column, int row) const override;
};
