// AGameDrizzle and its two packings: the game screens' board, which runs the rules in the
// window's tick and shows them with ADrizzleBall sprites.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/board.h"
#include "game/daily.h"
#include "game/replay.h"
#include "game/rules.h"
#include "screen/board_cursor.h"
#include "screen/game_window.h"

class OClip;

// A replay to be watched on the next game screen that starts, instead of a game of its own,
// and the screen to open once it has been watched.
struct WatchRequest {
    Replay replay;
    int returnScreen = -1;
    // The game kind to give back then: watching is no game of the player's.
    int returnGameKind = -1;
};
// The one pending request; read and written under EngineLock.
std::optional<WatchRequest>& PendingWatch();
// The next game screen that starts plays today's board (chosen in the main menu); read and
// written under EngineLock.
bool& PendingDaily();
// The screen code of a packing's game screen.
int ScreenOfPacking(PackingKind packing);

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
    // The program ends without asking: the game is saved as leaving it through the menu saves
    // it (with autosave on); a turn under way is first played on, unseen and unheard, until
    // the board is quiet. A game in its first fill is left as the menu leaves it; a game in
    // its finale is not saved.
    void OnEndSession() override;
    // The game is over and its result entered while the program ends: it is kept as over, so
    // that its next start is a new game (a save of the board before the last move would give
    // the finished game back).
    void KeepFinishedGame();
    // A game over with nobody to answer its result window: the result goes in under the name
    // the window would offer, and the game is kept as over.
    void EnterUnansweredResult();
    void Tick(std::uint32_t time) override;
    std::uint32_t NextChange(std::uint32_t now) override;
    void OnMouseMove(int x, int y) override;
    // The pointer's group goes out when the pointer leaves the window; a keyboard cursor
    // keeps its own.
    void OnMouseLeave() override;
    // A dialog over the board puts the lit group out; closed, it lights what is chosen now.
    void OnDisabledChanged() override;
    void OnPress(int code, int x, int y) override;
    // The pause captions stand over the board.
    double PauseCentreX() const override;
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
    void BallWoke(DrizzleBall& ball) override;
    void PostKeyPress() override;
    void PointerPosition(int& x, int& y) override;
    int CursorCell() const override { return cursor.shown && !watched ? cursor.cell : -1; }
    void ShowScore() override;
    void ShowMisses() override;

    // What the panel's buttons do, also reached by their keyboard shortcuts.
    enum class PanelCommand { Options, Web, Help, Quit, Minimise, Top10, NewGame, Menu };
    void RunPanelCommand(PanelCommand command);

    // P: pauses the game with the pause display, or continues it.
    void TogglePause();
    // The cursor's ring on `cell` and its group highlighted, as the keyboard leaves them.
    void ShowCursorAt(int cell);

    // The game's own generators: its rules draw from nothing else, so that a game is its seed,
    // skill and packing and the player's clicks, whatever the speed, the pauses and the
    // drawing. Explosions and captions draw from the process's generators.
    RandomGenerator gameRandom15{15}, gameRandom31{31};
    // The seed the game on the board started from (a restored game: its draws since the
    // restore); a headless game of this seed plays the same game.
    std::uint32_t gameSeed = 0;
    // The seed the next game takes; without one it is drawn from the process's generators.
    std::optional<std::uint32_t> nextSeed;
    // Seeds the game's generators for the game about to start (or be restored).
    void SeedNewGame();

    // The replay of the game on the board: how it started, every click taken with the game
    // tick it was taken on (mouse and keyboard alike), and its end. None while the game plays
    // unrecorded: a restored game whose replay beside the save was missing or belonged to
    // another save, or a game whose skill changed under it.
    std::optional<Replay> replay;
    // The rules' ticks of this game so far, counting on from the save for a restored game:
    // the count moves with the rules only, whatever the speed, the pauses and the zoom.
    std::uint64_t gameTicks = 0;
    // Records a new game from its first tick.
    void StartRecording();
    // A restored game continues the replay kept beside its save when that replay belongs to
    // `savedText`; otherwise it plays on unrecorded.
    void ContinueRecording(const std::string& savedText);
    // The click that bursts the lit group, from the mouse or the keyboard; recorded when the
    // rules took it.
    void ClickBoard();
    // Writes the save file and, for a game in progress that is recorded, its replay so far
    // beside it, bound to it by the save's digest.
    void SaveBoard(bool inProgress);

    // Watching: the screen plays this replay's clicks on their ticks; the player's input is
    // off (P pauses, 1 to 5 set the speed, Esc stops), nothing is saved, recorded or entered.
    std::optional<WatchRequest> watched;
    std::size_t watchedClicks = 0, watchedRestores = 0;
    // The tick the watched game announced its end on; 0 before.
    std::uint64_t watchedEndTick = 0;
    bool Watching() const { return watched.has_value(); }
    // Leaves the watched replay for the screen it came from.
    void StopWatching();

    // The game on the board is this day's daily board: its end is kept as the day's result.
    std::optional<DailyDate> dailyDate;
    bool dailyKept = false;

    DrizzleRules rules;
    // A game is under way; false only when the player left during the initial fill.
    bool inProgress = false;
    // The most clock passes OnEndSession plays to reach a quiet board: a turn takes a few
    // thousand at most.
    static constexpr int kMostSettlingTicks = 200000;
    // True while OnEndSession plays a turn on: the rules' calls show and sound nothing.
    bool endingSession = false;
    // OnEndSession has kept the game; the screen keeps nothing more.
    bool keptForEnd = false;
    // The keyboard's cell on the board and the ring that shows it.
    BoardCursor cursor;
    OClip* cursorRing = nullptr;
    static constexpr int kCursorRingDepth = -3;
    std::array<OClip*, kMissPairs> missBacks{};
    std::array<OClip*, kMissPairs> missBalls{};

protected:
    // The watched replay's restores and clicks due on this tick, before its game logic.
    void FeedWatchedReplay();
    // The keys of a watched replay.
    void OnWatchPress(int code, int x, int y);
    // One game tick ran: counted, and the end recorded when it was announced.
    void CountGameTick();
    void RecordEnd();
    // Keys of the board and the shortcuts; true when the key was one of them.
    bool OnGameKey(int code);
    void HideCursor();
    void PlaceCursorRing();
    bool OverBoard(int x, int y) const;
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
