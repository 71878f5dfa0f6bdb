// AGameDrizzle and its two packings: the game screens' board, which runs the rules in the
// window's tick and shows them with ADrizzleBall sprites.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/board.h"
#include "game/rules.h"
#include "screen/game_window.h"

class OClip;

// The Squares game, and the base of the other two. The board's geometry is the packing's,
// which the rules hold (`rules.packing`), as a headless game does.
class AGameDrizzle : public AGameWindow, public DrizzleHost {
public:
    static constexpr int kMissPairs = 5;

    explicit AGameDrizzle(OWindow* parent = nullptr, PackingKind packing = PackingKind::Squares);
    ~AGameDrizzle() override = default;

    bool Start() override;
    bool Stop() override;
    void QueryClose(bool& allow) override;
    void Tick(std::uint32_t time) override;
    std::uint32_t NextChange(std::uint32_t now) override;
    void OnMouseMove(int x, int y) override;
    void OnPress(int code, int x, int y) override;
    // Removes every ball and starts over.
    void NewGame() override;
    void OnButton(OGraph* control, int code) override;

    // 0 Squares, 1 Hexagons, 2 Bubbles: the save file this screen reads and writes.
    virtual int GameKind() const { return 0; }
    // Places the static frame clips around the board.
    virtual void DrawBoardFrame();
    void ShowScoreAndSkill();

    DrizzleBall* MakeBall(int colour) override;
    void DestroyBall(DrizzleBall* ball) override;
    void BallBursting(const DrizzleBall& ball) override;
    void PlaySound(int effect, bool interrupt) override;
    void BallLookChanged(DrizzleBall& ball) override;
    void PostKeyPress() override;
    void PointerPosition(int& x, int& y) override;
    void ShowScore() override;
    void ShowMisses() override;

    DrizzleRules rules;
    // A game is under way; false only when the player left during the initial fill.
    bool inProgress = false;
    std::array<OClip*, kMissPairs> missBacks{};
    std::array<OClip*, kMissPairs> missBalls{};

protected:
    // One tick: the game logic, then the sprites it moves.
    void TickOnce(std::uint32_t time) override;
    struct FramePiece {
        OClip* const* table;
        int index;
        int x, y, depth;
    };
    void PlaceFrame(const std::vector<FramePiece>& pieces);
};

class AGameDrizzleHexagons : public AGameDrizzle {
public:
    explicit AGameDrizzleHexagons(OWindow* parent = nullptr)
        : AGameDrizzle(parent, PackingKind::Hexagons) {}
    int GameKind() const override { return 1; }
    void DrawBoardFrame() override;
};

class AGameDrizzleBubbles : public AGameDrizzle {
public:
    explicit AGameDrizzleBubbles(OWindow* parent = nullptr)
        : AGameDrizzle(parent, PackingKind::Bubbles) {}
    int GameKind() const override { return 2; }
    void DrawBoardFrame() override;
};
