// The game screens' board: the rules in the window's tick, the balls as sprites.
#include "screen/game_drizzle.h"

#include <algorithm>
#include <utility>

#include "controls/button.h"
#include "engine/engine_lock.h"
#include "engine/frame_rate.h"
#include "engine/key_message.h"
#include "screen/drizzle_ball.h"
#include "game/replay_files.h"
#include "game/saved_game.h"
#include "graphics/kill_ball.h"
#include "graphics/prototype_tables.h"
#include "persistence/data_path.h"
#include "persistence/settings.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "screen/screen_switch.h"
#include "sound/sound.h"

namespace {

// The burst step's fragments start on this frame.
constexpr int kFragmentStartFrame = 6;
constexpr int kBackgroundX = 595, kBackgroundY = 435;
constexpr int kMissBackClip = 4;
constexpr std::size_t kMissBallColour = 6;
constexpr std::size_t kCursorRingClip = 0;
// The ring is wider than a cell and centred on it.
constexpr int kCursorRingInset = 4;

// A clone of a loaded clip, or an empty clip where the clip could not be loaded, so that the
// screen's sprites always exist.
OClip* CloneOrBlank(OClip* source) {
    OClip* copy = OGraph::IsLive(source) ? dynamic_cast<OClip*>(source->Clone()) : nullptr;
    return copy ? copy : new OClip;
}

}  // namespace

std::optional<WatchRequest>& PendingWatch() {
    static std::optional<WatchRequest> pending;
    return pending;
}

bool& PendingDaily() {
    static bool pending = false;
    return pending;
}

int ScreenOfPacking(PackingKind packing) {
    switch (packing) {
        case PackingKind::Hexagons:
            return kScreenHexagons;
        case PackingKind::Bubbles:
            return kScreenBubbles;
        default:
            return kScreenSquares;
    }
}

AGameDrizzle::AGameDrizzle(OWindow* parent, PackingKind packing)
    : AGameWindow(parent), rules(PackingOf(packing), *this) {
    rules.random15 = &gameRandom15;
    rules.random31 = &gameRandom31;
}

void AGameDrizzle::SeedNewGame() {
    if (nextSeed) {
        gameSeed = *nextSeed;
        nextSeed.reset();
    } else {
        // 31 bits and 15 more: every 32-bit seed can come up.
        gameSeed = (Random31().Next() << 1) ^ Random15().Next();
    }
    SeedGameGenerators(gameSeed, gameRandom15, gameRandom31);
}

bool AGameDrizzle::Start() {
    rules.saveAndLeave = false;
    frameRate = 40;
    PlaceFrame({{CommonClips.data(), 19 + GameKind(), kBackgroundX, kBackgroundY, -1}});
    DrawBoardFrame();
    OClip* ballPrototype = BallPrototypes[kMissBallColour];
    for (int i = 0; i < kMissPairs; ++i) {
        OClip* back = CloneOrBlank(CommonClips[kMissBackClip]);
        back->SetPosition(688 + 25 * i, 388, -1);
        missBacks[std::size_t(i)] = back;
        OClip* ball = CloneOrBlank(ballPrototype);
        if (auto* sprite = dynamic_cast<ADrizzleBall*>(ball)) sprite->owner = nullptr;
        ball->SetPosition(690 + 25 * i - ADrizzleBall::kSocketInset,
                          390 - ADrizzleBall::kSocketInset, -2);
        if (ball->ValidIndex(ADrizzleBall::kSocketFrame)) ball->Show(ADrizzleBall::kSocketFrame, true);
        missBalls[std::size_t(i)] = ball;
        for (OClip* sprite : {back, ball}) {
            sprite->SetVisible(false);
            sprite->framesPerSecond = 0;
            AddGraph(sprite);
        }
    }
    cursorRing = CloneOrBlank(KeyboardClips[kCursorRingClip]);
    cursorRing->framesPerSecond = 0;
    cursorRing->SetVisible(false);
    PlaceCursorRing();
    AddGraph(cursorRing);
    if (!AGameWindow::Start()) return false;
    rules.ResetState();
    if (PendingWatch() && PendingWatch()->replay.packing == PackingKind(GameKind())) {
        watched = std::move(PendingWatch());
        PendingWatch().reset();
        watchedClicks = watchedRestores = 0;
        watchedEndTick = 0;
        rules.skill = watched->replay.skill;
        nextSeed = watched->replay.seed;
        SeedNewGame();
        rules.StartNewGame();
        replay.reset();
        gameTicks = 0;
        inProgress = true;
        ShowScoreAndSkill();
        return true;
    }
    SeedNewGame();
    std::string savedText;
    const bool restored = RestoreGame(rules, GameKind(), &savedText);
    if (!autoSave || !restored) rules.StartNewGame();
    // A save of a game under way gives a board waiting for its next click; anything else
    // started a new game.
    if (autoSave && restored && !rules.instantFill && rules.inputEnabled) {
        ContinueRecording(savedText);
    } else {
        StartRecording();
    }
    if (PendingDaily()) {
        // Today's board at the skill the packing's game had: a new game from the day's seed.
        PendingDaily() = false;
        const DailyDate today = TodayUtc();
        nextSeed = DailySeed(today, PackingKind(GameKind()), rules.skill);
        NewGame();
        dailyDate = today;
    }
    inProgress = true;
    ShowScoreAndSkill();
    return true;
}

bool AGameDrizzle::Stop() {
    // The window releases its drawables, the balls among them.
    const bool stopped = AGameWindow::Stop();
    missBacks.fill(nullptr);
    missBalls.fill(nullptr);
    cursorRing = nullptr;
    cursor.shown = false;
    rules.ResetState();
    return stopped;
}

void AGameDrizzle::NewGame() {
    // After a watched replay's result: back to where the watch came from.
    if (watched) {
        StopWatching();
        return;
    }
    SeedNewGame();
    rules.NewGame();
    StartRecording();
    dailyDate.reset();
    dailyKept = false;
    inProgress = true;
    ShowSkill(rules.skill);
}

void AGameDrizzle::StopWatching() {
    if (!watched || IsClosing()) return;
    screenRequest.nextScreen = watched->returnScreen;
    gameKind = std::int8_t(watched->returnGameKind);
    rules.closeAllowed = true;
    HandOverToScreenSwitch(this);
    stateFlags |= kClosing;
}

void AGameDrizzle::FeedWatchedReplay() {
    const Replay& shown = watched->replay;
    for (;;) {
        if (watchedRestores < shown.restores.size() &&
            shown.restores[watchedRestores].clicksBefore <= watchedClicks &&
            shown.restores[watchedRestores].tick <= gameTicks) {
            // As the game was restored: the quiet board's save text, played on with the
            // restore's generators.
            const std::string text = SavedGameText(rules, true);
            for (DrizzleBall*& ball : rules.cells) {
                if (ball) DestroyBall(ball);
                ball = nullptr;
            }
            rules.ResetState();
            nextSeed = shown.restores[watchedRestores].seed;
            SeedNewGame();
            ApplySavedText(rules, text);
            ++watchedRestores;
            continue;
        }
        if (watchedClicks < shown.clicks.size() &&
            (watchedRestores >= shown.restores.size() ||
             shown.restores[watchedRestores].clicksBefore > watchedClicks) &&
            shown.clicks[watchedClicks].tick <= gameTicks) {
            rules.HoverCell(shown.clicks[watchedClicks].cell);
            rules.Click();
            ++watchedClicks;
            continue;
        }
        return;
    }
}

void AGameDrizzle::StartRecording() {
    Replay started;
    started.packing = PackingKind(GameKind());
    started.skill = rules.skill;
    started.seed = gameSeed;
    replay = std::move(started);
    gameTicks = 0;
}

void AGameDrizzle::ContinueRecording(const std::string& savedText) {
    replay.reset();
    gameTicks = 0;
    std::string reason;
    std::optional<Replay> kept =
        LoadReplayFile(ResolveDataPathForReading(SaveReplayFileName(GameKind())), reason);
    // Only the replay written with this very save continues: a replay of another save (an
    // older one, or one from another copy of the data folder) would not play this game.
    if (!kept || !kept->save || kept->end || kept->save->digest != SaveDigest(savedText) ||
        kept->packing != PackingKind(GameKind()) || kept->skill != rules.skill)
        return;
    gameTicks = kept->save->tick;
    kept->restores.push_back({kept->clicks.size(), gameTicks, gameSeed});
    kept->save.reset();
    // A daily board stays one across a save: its seed says which day's board it is.
    dailyDate = DailyDateOfSeed(kept->seed, kept->packing, kept->skill, TodayUtc());
    dailyKept = false;
    replay = std::move(kept);
}

void AGameDrizzle::ClickBoard() {
    const bool waiting = rules.inputEnabled;
    // The group's first cell lights the same group again when the replay hovers it.
    const int cell = rules.HoverGroup.empty() ? -1 : rules.HoverGroup.front();
    rules.Click();
    if (!waiting || rules.inputEnabled || !replay) return;
    if (replay->end || rules.skill != replay->skill ||
        replay->clicks.size() >= ReplayCaps::kMostClicks) {
        replay.reset();
        return;
    }
    replay->clicks.push_back({gameTicks, cell});
}

void AGameDrizzle::CountGameTick() {
    ++gameTicks;
    // A replay cannot hold a game past the caps, nor one whose skill changed under it.
    if (replay && (gameTicks > ReplayCaps::kMostTicks || rules.skill != replay->skill))
        replay.reset();
}

void AGameDrizzle::RecordEnd() {
    if (watched && rules.endPosted && watchedEndTick == 0) watchedEndTick = gameTicks;
    if (replay && !replay->end && rules.endPosted)
        replay->end = ReplayEnd{gameTicks, rules.score,
                                rules.overflow ? ReplayOutcome::Lost : ReplayOutcome::Won};
    if (dailyDate && !dailyKept && rules.endPosted) {
        dailyKept = true;
        const int category = GameKind() * 10 + rules.skill + 1;
        // The day's best keeps its replay, to be sent from the result window or the Top10.
        if (KeepDailyResult(*dailyDate, category, rules.score) && replay && replay->end)
            SaveReplayFile(ResolveDataPath(DailyReplayFileName(category)), *replay);
    }
}

void AGameDrizzle::SaveBoard(bool inProgress) {
    if (watched) return;
    const bool written = SaveGame(rules, GameKind(), inProgress);
    if (!written || !inProgress || !replay || replay->end) return;
    Replay kept = *replay;
    kept.save = ReplaySave{gameTicks, SaveDigest(SavedGameText(rules, inProgress))};
    SaveReplayFile(ResolveDataPath(SaveReplayFileName(GameKind())), kept);
}

void AGameDrizzle::ShowScoreAndSkill() {
    rules.UpdateScore(ScoreEvent::Refresh);
    ShowSkill(rules.skill);
}

void AGameDrizzle::ShowScore() {
    if (endingSession) return;
    ShowDigits(rules.score);
}

void AGameDrizzle::ShowMisses() {
    if (endingSession) return;
    auto shown = [](OClip* sprite, bool show) {
        if (OGraph::IsLive(sprite) && sprite->visible != show) sprite->SetVisible(show);
    };
    for (int i = 0; i < kMissPairs - 1; ++i) {
        const std::size_t k = std::size_t(i);
        if (i < rules.missesLeft - 1) {
            shown(missBalls[k], true);
            shown(missBacks[k], true);
        } else {
            shown(missBalls[k], false);
            shown(missBacks[k], i < rules.missReload - 2);
        }
    }
    shown(missBacks[0], true);
}

void AGameDrizzle::Tick(std::uint32_t time) {
    if (suspended || IsClosing()) return;
    AGameWindow::Tick(time);
}

std::uint32_t AGameDrizzle::NextChange(std::uint32_t now) {
    if (!paused && (!rules.AtRest() || (rules.quitRequested && rules.instantFill))) return 0;
    return AGameWindow::NextChange(now);
}

void AGameDrizzle::TickOnce(std::uint32_t time) {
    // Game logic and the sprite pass are one tick: a batch of due ticks runs them in turn.
    if (suspended || IsClosing()) return;
    if (!paused) {
        rules.speed = std::clamp(rules.speed, 0, int(DrizzleRules::kSpeedRates.size()) - 1);
        if (rules.quitRequested && rules.instantFill) {
            // Left during the initial fill: the next visit starts a new game.
            inProgress = false;
            if (!watched) SaveGame(rules, GameKind(), false);
            HandOverToScreenSwitch(this);
            rules.closeAllowed = true;
            stateFlags |= kClosing;
            return;
        }
        if (watched) FeedWatchedReplay();
        const bool spritesRun = rules.GameTick();
        CountGameTick();
        if (!spritesRun) {
            RecordEnd();
            frameRate = DrizzleRules::kSpeedRates[std::size_t(rules.speed)];
            return;
        }
    }
    const bool ticked = !paused;
    fragmentUpdates = 0;
    AGameWindow::TickOnce(time);
    // The end as the headless rules see it: after the tick's sprite pass.
    if (ticked) RecordEnd();
    // The new rate applies from the next pass: changed before the sprite pass, a slower rate
    // could make the window skip the sprites of a pass whose game logic already ran.
    if (!paused) frameRate = DrizzleRules::kSpeedRates[std::size_t(rules.speed)];
}

void AGameDrizzle::OnEndSession() {
    EngineLockGuard lock;
    // A screen that has saved and handed itself over already keeps nothing more; a watched
    // replay is nothing of the player's to keep.
    if (keptForEnd || IsClosing() || suspended || watched) return;
    // The finale: the game is over and its result on the way, and nobody can answer the
    // result window now. The result goes in under the name the window would offer.
    if (rules.endPosted || rules.finaleCounter != 0) {
        EnterUnansweredResult();
        return;
    }
    keptForEnd = true;
    if (rules.instantFill) {
        // As the menu leaves it: the next visit starts a new game.
        inProgress = false;
        SaveGame(rules, GameKind(), false);
        return;
    }
    // Without autosave the menu would ask before it let a scored game go; nobody answers now.
    if (!autoSave) return;
    // The rules only save a quiet board: the turn under way is played on, as the window's
    // clock passes would play it (the game logic, then each ball in the window's order), with
    // nothing shown. Balls made or destroyed on the way are picked up at the next pass.
    endingSession = true;
    rules.quitRequested = true;
    for (int tick = 0; tick < kMostSettlingTicks && !rules.saveAndLeave; ++tick) {
        rules.speed = std::clamp(rules.speed, 0, int(DrizzleRules::kSpeedRates.size()) - 1);
        const bool spritesRun = rules.GameTick();
        CountGameTick();
        if (!spritesRun) break;
        if (rules.endPosted || rules.finaleCounter != 0) break;
        const std::vector<GraphRef> snapshot(graphList);
        for (const GraphRef& ref : snapshot) {
            auto* ball = dynamic_cast<ADrizzleBall*>(ref.Get());
            if (ball && ball->owner == this && ball->window.Is(this)) rules.UpdateBall(*ball);
        }
    }
    RecordEnd();
    endingSession = false;
    // A turn that ended the game (the last balls burst, the board overflowed) is in its
    // finale now: its result goes in. A board that did not come to rest is not saved.
    if (rules.endPosted || rules.finaleCounter != 0) {
        keptForEnd = false;
        EnterUnansweredResult();
        return;
    }
    if (!rules.saveAndLeave) return;
    rules.saveAndLeave = false;
    SaveBoard(inProgress);
    if (rules.score == 0) gameKind = -1;
}

void AGameDrizzle::EnterUnansweredResult() {
    if (keptForEnd) return;
    if (const auto& enter = InstalledGameDialogs().enterResult) enter(*this);
    KeepFinishedGame();
}

void AGameDrizzle::KeepFinishedGame() {
    if (keptForEnd || watched) return;
    keptForEnd = true;
    // As after OK: a new game, left in its first fill as the menu leaves one (its score,
    // bonus and misses those of a new game), unseen and unheard.
    endingSession = true;
    SeedNewGame();
    rules.NewGame();
    StartRecording();
    dailyDate.reset();
    endingSession = false;
    inProgress = false;
    SaveBoard(false);
}

void AGameDrizzle::OnMouseMove(int x, int y) {
    if (!keyPaused && !watched) {
        // The pointer over the board takes the highlight back from the keyboard; elsewhere a
        // shown cursor keeps it.
        if (cursor.shown && OverBoard(x, y)) HideCursor();
        if (!cursor.shown) rules.PointerMoved(x, y);
    }
    AGameWindow::OnMouseMove(x, y);
}

void AGameDrizzle::OnMouseLeave() {
    if (!cursor.shown && !keyPaused && !watched) rules.PointerMoved(-1, -1);
}

void AGameDrizzle::OnDisabledChanged() {
    if (watched) return;
    if (disabled) {
        rules.HoverCell(-1);
    } else if (cursor.shown) {
        rules.HoverCell(cursor.cell);
    } else {
        int x = -1, y = -1;
        GetMousePos(x, y);
        rules.PointerMoved(x, y);
    }
}

double AGameDrizzle::PauseCentreX() const {
    return (rules.packing.BoardLeft() + rules.packing.BoardRight()) * 0.5;
}

bool AGameDrizzle::OverBoard(int x, int y) const {
    const DrizzlePacking& board = rules.packing;
    return board.BoardLeft() < x && x < board.BoardRight() && board.BoardTop() < y &&
           y < board.BoardBottom();
}

void AGameDrizzle::HideCursor() {
    cursor.shown = false;
    if (OGraph::IsLive(cursorRing) && cursorRing->visible) cursorRing->SetVisible(false);
}

void AGameDrizzle::PlaceCursorRing() {
    if (!OGraph::IsLive(cursorRing)) return;
    const BoardPoint p = rules.packing.CellPosition(cursor.cell);
    cursorRing->SetPosition(p.x - kCursorRingInset, p.y - kCursorRingInset, kCursorRingDepth);
    if (cursorRing->visible != cursor.shown) cursorRing->SetVisible(cursor.shown);
}

void AGameDrizzle::ShowCursorAt(int cell) {
    if (cell < 0 || cell >= kCellCount) return;
    cursor.cell = cell;
    cursor.shown = true;
    PlaceCursorRing();
    rules.HoverCell(cell);
}

void AGameDrizzle::TogglePause() {
    if (keyPaused) {
        keyPaused = false;
        paused = false;
    } else if (!paused) {
        // Not while a dialog is open or on its way: its pause is its own.
        keyPaused = true;
        paused = true;
    }
}

bool AGameDrizzle::OnGameKey(int code) {
    // As the key message says, or as the keyboard is now for a press that carries no word.
    const bool control =
        KeyWentDownWithControl() || platform::Current().IsKeyDown(platform::VK_CONTROL);
    if (control) {
        // The panel's buttons by their shortcuts; like the buttons, not while paused.
        static constexpr std::pair<int, PanelCommand> kShortcuts[] = {
            {'N', PanelCommand::NewGame}, {'Q', PanelCommand::Quit}, {'O', PanelCommand::Options},
            {'T', PanelCommand::Top10},   {'M', PanelCommand::Menu},
        };
        for (const auto& [key, command] : kShortcuts) {
            if (code != key) continue;
            if (!paused) RunPanelCommand(command);
            return true;
        }
        return false;
    }
    if (code == 'P') {
        TogglePause();
        return true;
    }
    if (BoardCursor::IsArrow(code)) {
        if (cursor.Arrow(code)) ShowCursorAt(cursor.cell);
        return true;
    }
    if (code == platform::VK_SPACE) {
        if (!cursor.shown) {
            // Space before any arrow shows where it would act, and bursts nothing yet.
            ShowCursorAt(cursor.cell);
            return true;
        }
        // The click's own path: the cursor's group is the highlighted one.
        rules.HoverCell(cursor.cell);
        ClickBoard();
        return true;
    }
    return false;
}

void AGameDrizzle::QueryClose(bool& allow) {
    paused = true;
    closeRequest = true;
    PostSelfKeyPress();
    screenRequest.nextScreen = kScreenEnd;
    allow = rules.closeAllowed;
}

void AGameDrizzle::OnPress(int code, int x, int y) {
    if (watched && !suspended && !IsClosing()) {
        OnWatchPress(code, x, y);
        return;
    }
    if (!suspended && !IsClosing()) {
        if (rules.endPosted) {
            if (rules.score == 0) {
                NewGame();
            } else {
                OpenResult();
            }
        }
        if (closeRequest) {
            closeRequest = false;
            if (screenRequest.nextScreen == kScreenEnd) {
                OpenQuitConfirmation("QUIT THE", "GAME ?");
            } else if (rules.score == 0 || autoSave) {
                // Left, and saved, once the board is quiet.
                rules.quitRequested = true;
            } else {
                OpenQuitConfirmation("START NEW", "GAME ?");
            }
        }
        if (pendingSkillChange != 0) OpenRestartConfirmation();
        if (rules.saveAndLeave) {
            rules.saveAndLeave = false;
            SaveBoard(inProgress);
            if (rules.score == 0) gameKind = -1;
            HandOverToScreenSwitch(this);
            stateFlags |= kClosing;
            return;
        }
        // Paused by P, only P, F1 and the messages the game posts to itself act.
        if (keyPaused && code != 0 && code != 'P' && code != platform::VK_F1) return;
        if (code == platform::VK_F1) OpenHelp();
        if (code == OControl::kLeftButton) {
            // A click bursts only what is under the pointer on the board, never the cursor's
            // group: a keyboard player's click on the panel must not cost a miss.
            if (OverBoard(x, y)) {
                if (cursor.shown) {
                    HideCursor();
                    rules.PointerMoved(x, y);
                }
                ClickBoard();
            }
        } else if (code == platform::VK_RETURN) {
            ShowRestored(false);
        } else if (OnGameKey(code)) {
            return;
        }
    }
    AGameWindow::OnPress(code, x, y);
}

void AGameDrizzle::OnWatchPress(int code, int x, int y) {
    if (rules.endPosted && rules.score == 0) {
        StopWatching();
        return;
    }
    if (rules.endPosted) OpenResult();
    if (closeRequest) {
        // The window's close while watching: nothing to save or ask.
        closeRequest = false;
        if (screenRequest.nextScreen == kScreenEnd) watched->returnScreen = kScreenEnd;
        StopWatching();
        return;
    }
    if (code == platform::VK_ESCAPE) {
        StopWatching();
        return;
    }
    if (code == 'P') {
        TogglePause();
        return;
    }
    if (code >= '1' && code <= '5') {
        rules.speed = code - '1';
        return;
    }
    // The window's own: its zoom spots and keys, the deferred minimise. Nothing here plays.
    AGameWindow::OnPress(code, x, y);
}

void AGameDrizzle::OnButton(OGraph* control, int code) {
    if (code != OControl::kEventClicked || !control) return;
    if (watched) {
        if (control == quitButton) StopWatching();
        if (control == minimiseButton) RunPanelCommand(PanelCommand::Minimise);
        return;
    }
    const std::pair<OButton*, PanelCommand> buttons[] = {
        {optionsButton, PanelCommand::Options}, {webButton, PanelCommand::Web},
        {helpButton, PanelCommand::Help},       {quitButton, PanelCommand::Quit},
        {minimiseButton, PanelCommand::Minimise}, {top10Button, PanelCommand::Top10},
        {newGameButton, PanelCommand::NewGame}, {menuButton, PanelCommand::Menu},
    };
    for (const auto& [button, command] : buttons) {
        if (button && control == button) {
            RunPanelCommand(command);
            return;
        }
    }
}

void AGameDrizzle::RunPanelCommand(PanelCommand command) {
    switch (command) {
        case PanelCommand::Options:
            paused = true;
            deferredAction = &AGameWindow::OpenOptions;
            break;
        case PanelCommand::Web:
            deferredAction = &AGameWindow::OpenWebPage;
            break;
        case PanelCommand::Help:
            paused = true;
            deferredAction = &AGameWindow::OpenHelp;
            break;
        case PanelCommand::Quit:
            paused = true;
            closeRequest = true;
            screenRequest.nextScreen = kScreenEnd;
            break;
        case PanelCommand::Minimise:
            minimiseRequest = true;
            break;
        case PanelCommand::Top10:
            paused = true;
            deferredAction = &AGameWindow::OpenTop10;
            break;
        case PanelCommand::NewGame:
            if (rules.score == 0) {
                NewGame();
                return;
            }
            paused = true;
            deferredAction = &AGameWindow::OpenRestartConfirmation;
            break;
        case PanelCommand::Menu:
            deferredAction = &AGameWindow::OpenMenu;
            break;
    }
    PostSelfKeyPress();
}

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
    ball->DrizzleBall::state = Resting;
    ball->SetVisible(true);
    AddGraph(ball);
    return ball;
}

void AGameDrizzle::DestroyBall(DrizzleBall* ball) {
    auto* clip = static_cast<ADrizzleBall*>(ball);
    if (!OGraph::IsLive(clip)) return;
    RemoveGraph(clip);
    OGraph::Release(clip);
}

void AGameDrizzle::BallBursting(const DrizzleBall& ball) {
    // Made while the session ends too, never drawn: the explosion draws from the generator the
    // rules draw from, and the turn must go on as it would have on screen.
    SpawnBurst(this, Trunc(ball.x), Trunc(ball.y), kFragmentStartFrame, ball.colour, 0);
}

void AGameDrizzle::PlaySound(int effect, bool interrupt) {
    if (endingSession) return;
    if (interrupt) {
        PlayEffectNow(effect);
    } else {
        PlayEffect(effect);
    }
}

void AGameDrizzle::BallWoke(DrizzleBall& ball) {
    static_cast<ADrizzleBall&>(ball).Wake();
}

void AGameDrizzle::BallLookChanged(DrizzleBall& ball) {
    if (endingSession) return;
    static_cast<ADrizzleBall&>(ball).ShowRules();
}

void AGameDrizzle::PostKeyPress() {
    if (endingSession) return;
    PostSelfKeyPress();
}

void AGameDrizzle::PointerPosition(int& x, int& y) {
    // A watched game lights what the replay hovers, never what the pointer is over.
    if (watched) {
        x = y = -1;
        return;
    }
    GetMousePos(x, y);
}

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
    // The depths of the other packings: one step shallower, the opaque panel stood in front
    // of the dialog frame's top and right edges and cut the panel's captions and buttons.
    PlaceFrame({{MenuClips.data(), 0, 580, 0, 1},
                {MenuClips.data(), 1, 16, 0, 1},
                {MenuClips.data(), 2, 23, 0, 2},
                {MenuClips.data(), 3, 562, 0, 1},
                {GameScreenClips.data(), 0, 576, 24, 2},
                {GameScreenClips.data(), 4, 17, 24, 2},
                {CommonClips.data(), 17, 16, 564, 0}});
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
