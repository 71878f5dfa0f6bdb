// The game screens' board: the rules in the window's tick, the balls as sprites.
#include "game/game_drizzle.h"

#include <algorithm>

#include "game/drizzle_ball.h"
#include "graphics/kill_ball.h"
#include "graphics/prototype_tables.h"
#include "platform/messages.h"
#include "sound/sound.h"

namespace {

// The burst step's fragments start on this frame.
constexpr int kFragmentStartFrame = 6;

// PackingOf returns the HexagonsPacking instance for this kind, so the downcast holds; Bubbles
// below likewise.
const HexagonsPacking& Hexagons() {
    return static_cast<const HexagonsPacking&>(PackingOf(PackingKind::Hexagons));
}
const BubblesPacking& Bubbles() {
    return static_cast<const BubblesPacking&>(PackingOf(PackingKind::Bubbles));
}

}  // namespace

// rules gets this object for both of its references.
AGameDrizzle::AGameDrizzle(OWindow* parent) : OWindow(parent), rules(*this, *this) {}

// The base starts first and a failure stops here; the board frame is placed before the rules start
// a game.
bool AGameDrizzle::Start() {
    if (!OWindow::Start()) return false;
    frameRate = 40;
    DrawBoardFrame();
    rules.ResetState();
    rules.StartNewGame();
    return true;
}

// The base's result is returned, and the rules are reset whether it succeeded or not.
bool AGameDrizzle::Stop() {
    // The window releases its drawables, the balls among them.
    const bool stopped = OWindow::Stop();
    rules.ResetState();
    return stopped;
}

void AGameDrizzle::NewGame() {
    rules.NewGame();
}

void AGameDrizzle::Tick(std::uint32_t time) {
    if (suspended || IsClosing()) return;
    // Game logic keeps the window's pace, so that it and the sprite pass always run together.
    if (static_cast<std::uint32_t>(time - lastTickTime) * static_cast<std::uint32_t>(frameRate) <
        1000u)
        return;
    // While paused the rules do not run, but the window's own pass below still does.
    if (!paused) {
        // Keeps speed a valid index of kSpeedRates before it is used below.
        rules.speed = std::clamp(rules.speed, 0, int(DrizzleRules::kSpeedRates.size()) - 1);
        // When the rules' tick returns false, the window's pass is skipped for this call: the time
        // is stamped here and the new rate takes effect at once.
        if (!rules.GameTick()) {
            lastTickTime = time;
            frameRate = DrizzleRules::kSpeedRates[std::size_t(rules.speed)];
            return;
        }
    }
    // The counter starts from zero on each call that reaches the window's pass.
    fragmentUpdates = 0;
    OWindow::Tick(time);
    // The new rate applies from the next pass: changed before the sprite pass, a slower rate
    // could make the window skip the sprites of a pass whose game logic already ran.
    if (!paused) frameRate = DrizzleRules::kSpeedRates[std::size_t(rules.speed)];
}

// The rules see the move before the window does.
void AGameDrizzle::OnMouseMove(int x, int y) {
    rules.PointerMoved(x, y);
    OWindow::OnMouseMove(x, y);
}

void AGameDrizzle::OnPress(int code, int x, int y) {
    // Only code 1 reaches the rules, and not while suspended or closing; the window gets every
    // press.
    if (!suspended && !IsClosing() && code == 1) rules.Click();
    OWindow::OnPress(code, x, y);
}

// A colour with a live prototype gets a clone of it; a clone that is not an ADrizzleBall falls
// back to a bare ball. The rule fields are then set afresh, whatever the clone carried, and the
// window takes the ball as one of its drawables.
DrizzleBall* AGameDrizzle::MakeBall(int colour) {
    ADrizzleBall* ball = nullptr;
    if (colour >= 0 && colour < int(BallPrototypes.size()) &&
        OGraph::IsLive(BallPrototypes[std::size_t(colour)])) {
        ball = dynamic_cast<ADrizzleBall*>(BallPrototypes[std::size_t(colour)]->Clone());
    }
    // Without its prototype the ball still plays, unseen.
    if (!ball) ball = new ADrizzleBall;
    ball->owner = this;
    ball->colour = colour;
    ball->tickCounter = 0;
    ball->targetCell = 0;
    ball->visited = false;
    // Qualified to set DrizzleBall's state field by name.
    ball->DrizzleBall::state = Resting;
    ball->SetVisible(true);
    AddGraph(ball);
    return ball;
}

// Assumes the ball came from MakeBall; the liveness check makes a second call for a released ball
// do nothing.
void AGameDrizzle::DestroyBall(DrizzleBall* ball) {
    auto* clip = static_cast<ADrizzleBall*>(ball);
    if (!OGraph::IsLive(clip)) return;
    RemoveGraph(clip);
    OGraph::Release(clip);
}

void AGameDrizzle::BallBursting(const DrizzleBall& ball) {
    // The ball's rule position is truncated to whole pixels for the burst.
    SpawnBurst(this, Trunc(ball.x), Trunc(ball.y), kFragmentStartFrame, ball.colour, 0);
}

void AGameDrizzle::PlaySound(int effect, bool interrupt) {
    if (interrupt) {
        PlayEffectNow(effect);
    } else {
        PlayEffect(effect);
    }
}

void AGameDrizzle::BallLookChanged(DrizzleBall& ball) {
    static_cast<ADrizzleBall&>(ball).ShowRules();
}

// Posts a key-down message with zero parameters to this window; without a window nothing is
// posted.
void AGameDrizzle::PostKeyPress() {
    if (osWindow) platform::Current().PostMessage(osWindow, platform::WM_KEYDOWN, 0, 0);
}

void AGameDrizzle::PointerPosition(int& x, int& y) {
    GetMousePos(x, y);
}

// Each piece is a clone of a table entry placed at its position and depth; a dead source or a
// failed clone skips that piece without stopping the others.
void AGameDrizzle::PlaceFrame(const std::vector<FramePiece>& pieces) {
    for (const FramePiece& piece : pieces) {
        OClip* source = piece.table[piece.index];
        if (!OGraph::IsLive(source)) continue;
        auto* copy = static_cast<OClip*>(source->Clone());
        if (!copy) continue;
        copy->SetPosition(piece.x, piece.y, piece.depth);
        copy->SetVisible(true);
        copy->framesPerSecond = 0;
        AddGraph(copy);
    }
}

void AGameDrizzle::DrawBoardFrame() {
    // Seven pieces of the Squares frame; the Hexagons and Bubbles versions below differ in
    // positions, depths and the last clip.
    PlaceFrame({{MenuClips.data(), 0, 580, 0, 1},
                {MenuClips.data(), 1, 16, 0, 1},
                {MenuClips.data(), 2, 23, 0, 2},
                {MenuClips.data(), 3, 562, 0, 1},
                {GameScreenClips.data(), 0, 576, 24, 2},
                {GameScreenClips.data(), 4, 17, 24, 2},
                {CommonClips.data(), 16, 0, 547, 0}});
}

// ---- Hexagons ----------------------------------------------------------------------------

void AGameDrizzleHexagons::DrawBoardFrame() {
    PlaceFrame({{MenuClips.data(), 0, 580, 0, 0},
                {MenuClips.data(), 1, 16, 0, 0},
                {MenuClips.data(), 2, 23, 0, 1},
                {MenuClips.data(), 3, 562, 0, 0},
                {GameScreenClips.data(), 0, 576, 24, 1},
                {GameScreenClips.data(), 4, 17, 24, 1},
                {CommonClips.data(), 17, 16, 564, 0}});
}
// Each override hands the call to the shared HexagonsPacking, so the screen board and that packing
// keep one geometry.
void AGameDrizzleHexagons::FloodMark(const Cells& cells, int column, int row, int colour,
                                     std::vector<int>& out) const {
    Hexagons().FloodMark(cells, column, row, colour, out);
}
int AGameDrizzleHexagons::CellAt(double x, double y) const {
    return Hexagons().CellAt(x, y);
}
int AGameDrizzleHexagons::RowTop(int x, int y) const {
    return Hexagons().RowTop(x, y);
}
int AGameDrizzleHexagons::BoardBottom() const {
    return Hexagons().BoardBottom();
}
int AGameDrizzleHexagons::ColourCount() const {
    return Hexagons().ColourCount();
}
int AGameDrizzleHexagons::RefillCount(int coloursInPlay) const {
    return Hexagons().RefillCount(coloursInPlay);
}
BoardPoint AGameDrizzleHexagons::ColumnRowPosition(int column, int row) const {
    return Hexagons().ColumnRowPosition(column, row);
}

// ---- Bubbles -----------------------------------------------------------------------------

void AGameDrizzleBubbles::DrawBoardFrame() {
    PlaceFrame({{MenuClips.data(), 0, 580, 0, 1},
                {MenuClips.data(), 1, 0, 0, 1},
                {MenuClips.data(), 2, 24, 0, 2},
                {MenuClips.data(), 3, 562, 0, 1},
                {GameScreenClips.data(), 0, 576, 24, 2},
                {GameScreenClips.data(), 4, 1, 24, 2},
                {CommonClips.data(), 18, 0, 547, 0}});
}
// As for Hexagons, each override here hands the call to the shared BubblesPacking.
void AGameDrizzleBubbles::FloodMark(const Cells& cells, int column, int row, int colour,
                                    std::vector<int>& out) const {
    Bubbles().FloodMark(cells, column, row, colour, out);
}
bool AGameDrizzleBubbles::IsFree(const Cells& cells, double x, double y, int direction) const {
    return Bubbles().IsFree(cells, x, y, direction);
}
int AGameDrizzleBubbles::CellAt(double x, double y) const {
    return Bubbles().CellAt(x, y);
}
int AGameDrizzleBubbles::BoardLeft() const {
    return Bubbles().BoardLeft();
}
int AGameDrizzleBubbles::NeighbourIndex(int cell, int direction) const {
    return Bubbles().NeighbourIndex(cell, direction);
}
int AGameDrizzleBubbles::ColourCount() const {
    return Bubbles().ColourCount();
}
int AGameDrizzleBubbles::RefillCount(int coloursInPlay) const {
    return Bubbles().RefillCount(coloursInPlay);
}
// Gives true itself, the same as BubblesPacking::ClimbsByHops.
bool AGameDrizzleBubbles::ClimbsByHops() const {
    return true;
}
BoardPoint AGameDrizzleBubbles::ColumnRowPosition(int column, int row) const {
    return Bubbles().ColumnRowPosition(column, row);
}
