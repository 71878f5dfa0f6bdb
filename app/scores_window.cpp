// The Top10 window and its clear confirmation.
#include "app/scores_window.h"

#include <cstdio>

#include "app/replay_send.h"
#include "app/result_window.h"
#include "app/replay_send_notice.h"
#include "app/score_category.h"
#include "controls/button.h"
#include "controls/control.h"
#include "dialogs/dialog_parts.h"
#include "dialogs/notice_window.h"
#include "engine/engine_lock.h"
#include "engine/program.h"
#include "graphics/clip.h"
#include "graphics/prototype_tables.h"
#include "graphics/string_b.h"
#include "game/daily.h"
#include "game/replay_files.h"
#include "graphics/text.h"
#include "persistence/data_path.h"
#include "persistence/score_code.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "screen/game_drizzle.h"
#include "screen/game_window.h"
#include "screen/screen_switch.h"

namespace {

// The top strip by which the window can be dragged, across its whole width.
constexpr int kDragHeight = 80;
constexpr int kTitleY = 68, kTitleDrop = 165, kTitleDepth = 11;
constexpr int kBadgeClip = 9, kBadgeY = 10, kBadgeDepth = 12;
// Row i's picture is at kRowY + kRowPitch * i. WatchableRowAt inverts this, so y = 150 gives row
// (150 - 112) / 31 = 1.
constexpr int kRowClip = 3, kRowX = 10, kRowY = 112, kRowPitch = 31;
// Texts sit 3 below their row picture (115 against 112). Score texts are right-aligned at
// kScoreRight once measured, so kScoreX only places them before that.
constexpr int kNameX = 22, kScoreX = 210, kTextY = 115, kTextDepth = -2;
constexpr int kClosePrototype = 12, kSendPrototype = 13, kClearPrototype = 11;
constexpr int kYesPrototype = 8, kNoPrototype = 9;
constexpr int kClearWidth = 340, kClearHeight = 300;
constexpr std::uint32_t kClearBackground = 0xFFCCCC;
// The hint line lies between the badge and the first row. OnPress takes a click with y from 96 up
// to kRowY as a click on the hint.
constexpr int kHintY = 96, kHintHeight = 13;

// An empty text in the table's font at (x, y). The caller adds it to the graph list, which then
// owns it.
OText* RowText(double x, double y) {
    auto* text = new OText("");
    text->SetPosition(x, y, kTextDepth);
    text->SetFont(OWndScores::kTextColour, OWndScores::kTextHeight, OWndScores::kTextWeight,
                  OWndScores::kTextFace);
    return text;
}

}  // namespace

// ---- OWndScores --------------------------------------------------------------------------

OWndScores::OWndScores(OWindow* parentWindow) : OKillWindowButton(parentWindow) {
    SetTitle(DialogTitle("Top 10"));
}

OWndScores::~OWndScores() = default;

// Builds the captions, buttons and all ten row slots under the engine lock, then fills rows from
// "table.dat". Send and clear stay hidden unless at least one row of the category is filled.
bool OWndScores::Start() {
    EngineLockGuard lock;
    const double width = logicalWidth;
    SetDragRect(0, 0, static_cast<int>(width), kDragHeight);
    titleCaption = std::make_unique<AStringB>(this, -1, kTitleY, AGameWindow::SkillName(skill),
                                              kTitleDrop, kTitleDepth);
    dialogparts::AddCommonPicture(*this, kBadgeClip, -1, kBadgeY, kBadgeDepth);
    closeButton = dialogparts::AddBallButton(*this, kClosePrototype, 125, 432, kCloseTag);
    clearButton = dialogparts::AddBallButton(*this, kClearPrototype, 233, 435, kClearTag);
    sendButton = dialogparts::AddBallButton(*this, kSendPrototype, 24, 435, kSendTag);
    for (OButton* button : {clearButton, sendButton})
        if (button) button->SetVisible(false);
    // All slots are built even when the category has fewer results, so ForgetCategory can blank
    // any of them.
    for (int i = 0; i < kRows; ++i) {
        const double y = kTextY + kRowPitch * i;
        dialogparts::AddCommonPicture(*this, kRowClip, kRowX, kRowY + kRowPitch * i, 0);
        nameTexts[std::size_t(i)] = RowText(kNameX, y);
        scoreTexts[std::size_t(i)] = RowText(kScoreX, y);
        scoreTexts[std::size_t(i)]->SetVisible(false);
        AddGraph(nameTexts[std::size_t(i)]);
        AddGraph(scoreTexts[std::size_t(i)]);
    }
    Redraw(false);

    table.Load(ResolveDataPathForReading(kScoresFileName));
    filledRows = 0;
    // Records are walked from the back, the highest score first, as BestNameOf walks them. The
    // loop keeps only this category's results and stops after kRows of them.
    for (auto it = table.records.rbegin(); it != table.records.rend() && filledRows < kRows; ++it) {
        if (it->second.category != category) continue;
        OText* name = nameTexts[std::size_t(filledRows)];
        OText* score = scoreTexts[std::size_t(filledRows)];
        name->SetText(it->second.name.substr(0, kNameLength).c_str());
        char digits[16];
        // "%8d" pads to eight characters. The 16-byte buffer holds any int with its sign.
        std::snprintf(digits, sizeof digits, "%8d", static_cast<int>(it->first));
        score->SetText(digits);
        // Right-aligned on the measured width: the face may not be the monospaced one asked for.
        score->SetPosition(kScoreRight - score->measuredWidth, score->relativePos.y,
                           score->relativePos.z);
        score->SetVisible(true);
        // The row's result as a tab-separated line of date, name, category and score.
        // Top10ReplayFileName maps it to the replay's file name, with empty meaning none.
        const std::string line = it->second.date + '\t' + it->second.name + '\t' +
                                 it->second.category + '\t' + std::to_string(it->first);
        const std::string file = Top10ReplayFileName(line);
        const std::string path = file.empty() ? "" : ResolveDataPathForReading(file);
        // A row counts as watchable only when its replay file resolves to a path and exists.
        rowReplays[std::size_t(filledRows)] = !path.empty() && platform::FileExists(path) ? path : "";
        if (!rowReplays[std::size_t(filledRows)].empty()) {
            for (OText* text : {name, score})
                text->SetFont(kWatchColour, kTextHeight, kTextWeight, kTextFace);
        }
        ++filledRows;
    }
    bool anyReplay = false;
    for (const std::string& replay : rowReplays) anyReplay = anyReplay || !replay.empty();
    // Beside the table: the best result of today's board in this category, kept apart.
    int categoryNumber = 0;
    // Digits of the category text build its number, and other characters are skipped. Once the
    // number reaches 1000, further digits are ignored: "12" gives 12, "12345" gives 1234.
    for (const char c : category) categoryNumber = c >= '0' && c <= '9' && categoryNumber < 1000
                                                       ? categoryNumber * 10 + (c - '0')
                                                       : categoryNumber;
    // The same UTC date keys today's best and the seed the kept replay must match.
    const DailyDate today = TodayUtc();
    const std::optional<std::int32_t> todaysBest = DailyBest(today, categoryNumber);
    todaysReplay.clear();
    if (todaysBest) {
        // Kept from a result window whose send did not get through, or sent already: the
        // server stores the same replay once either way.
        const std::string path = ResolveDataPathForReading(DailyReplayFileName(categoryNumber));
        std::string reason;
        const std::optional<Replay> kept =
            path.empty() ? std::nullopt : LoadReplayFile(path, reason);
        // The kept replay is offered only if it has an end scoring exactly today's best and its
        // seed is today's board for its packing and skill. A replay of another day or another
        // result is not offered.
        if (kept && kept->end && kept->end->score == *todaysBest &&
            kept->seed == DailySeed(today, kept->packing, kept->skill))
            todaysReplay = path;
    }
    // With today's best 500 and a kept replay: "Today's best 500 - click here to send it". Add any
    // green row and it becomes "Today's best 500 (click: send) - click green to watch". With only
    // green rows it reads "Click a green result to watch it".
    std::string hint;
    if (todaysBest) hint = "Today's best " + std::to_string(*todaysBest);
    if (!todaysReplay.empty()) hint += anyReplay ? " (click: send)" : " - click here to send it";
    if (anyReplay) hint += std::string(hint.empty() ? "" : " - ") +
                           (todaysBest ? "click green to watch" : "Click a green result to watch it");
    if (!hint.empty()) {
        watchHint = new OText("");
        watchHint->SetFont(kWatchColour, kHintHeight, kTextWeight, "Arial");
        // Measured once it is in the window: then centred on its width.
        AddGraph(watchHint);
        watchHint->SetText(hint.c_str());
        watchHint->SetPosition((width - watchHint->measuredWidth) * 0.5, kHintY, kTextDepth);
    }
    if (filledRows > 0) {
        for (OButton* button : {clearButton, sendButton})
            if (button) button->SetVisible(true);
    }
    frameRate = 50;
    return OKillWindowButton::Start();
}

// The texts are only forgotten here. pendingAction is cleared so that a key press posted before
// Stop runs nothing.
bool OWndScores::Stop() {
    EngineLockGuard lock;
    titleCaption.reset();
    // The texts belong to the graph list, which releases them.
    nameTexts.fill(nullptr);
    scoreTexts.fill(nullptr);
    watchHint = nullptr;
    pendingAction = nullptr;
    return OKillWindowButton::Stop();
}

// Posts a key-down to this window's own OS window. OnPress runs the queued action when it arrives.
// Without an OS window nothing is posted, and the action waits for the next press.
void OWndScores::PostSelfKeyPress() {
    if (osWindow) platform::Current().PostMessage(osWindow, platform::WM_KEYDOWN, 0, 0);
}

void OWndScores::OnPress(int code, int x, int y) {
    if (pendingAction) {
        // Cleared first: the action opens a window whose messages may reach this one.
        const Action action = pendingAction;
        pendingAction = nullptr;
        (this->*action)();
    }
    dialogparts::AnswerKey(*this, code, platform::VK_ESCAPE, closeButton);
    // A non-empty todaysReplay always comes with a hint. The live check covers a hint already
    // released by the graph list.
    if (code == OControl::kLeftButton && !todaysReplay.empty() && y >= kHintY &&
        y < kRowY && OGraph::IsLive(watchHint)) {
        pendingAction = &OWndScores::SendTodaysBest;
        PostSelfKeyPress();
    }
    // Row clicks need y at or below kRowY and hint clicks need y above it, so one click never
    // queues both.
    if (code == OControl::kLeftButton) {
        if (const int row = WatchableRowAt(x, y); row >= 0) {
            rowToWatch = row;
            pendingAction = &OWndScores::WatchChosenRow;
            PostSelfKeyPress();
        }
    }
    OKillWindowButton::OnPress(code, x, y);
}

// x must lie within kRowX of both edges. Then y = 112 + 31 * 3 + 5 = 210 gives row 3, which counts
// only if it is filled and has a replay file.
int OWndScores::WatchableRowAt(int x, int y) const {
    if (x < kRowX || x >= int(logicalWidth) - kRowX || y < kRowY) return -1;
    const int row = (y - kRowY) / kRowPitch;
    if (row >= filledRows || row >= kRows) return -1;
    return rowReplays[std::size_t(row)].empty() ? -1 : row;
}

// A load failure, a replay that does not play, or one whose play misses its recorded end all end
// in a notice. In those cases the game is left as it is.
void OWndScores::WatchRow(int row) {
    if (row < 0 || row >= kRows || rowReplays[std::size_t(row)].empty()) return;
    std::string reason;
    std::optional<Replay> replay = LoadReplayFile(rowReplays[std::size_t(row)], reason);
    if (replay) {
        const ReplayCheck check = CheckReplay(*replay);
        if (!check.played) {
            reason = check.failure;
        } else if (!check.matchesEnd) {
            reason = "it does not reach its recorded end";
        }
    }
    if (!reason.empty()) {
        OpenNotice(*this, "Replay", "CANNOT WATCH", "This replay cannot be watched: " + reason + ".");
        return;
    }
    // Nothing happens unless the owner is still a live drizzle game.
    auto* game = owner && OWindow::IsLive(owner) ? dynamic_cast<AGameDrizzle*>(owner) : nullptr;
    if (!game) return;
    // The request holds the replay with the current game's screen and kind, while nextScreen below
    // is the screen of the replay's own packing.
    PendingWatch() = WatchRequest{std::move(*replay), ScreenOfPacking(PackingKind(game->GameKind())),
                                  game->GameKind()};
    // Left as the menu leaves a game: saved once the board is quiet (or asked about first
    // without autosave), then the switch opens the replay's screen.
    screenRequest.nextScreen = ScreenOfPacking(PendingWatch()->replay.packing);
    // The game is asked to close, unpaused, and woken by a posted key so that it handles the close
    // after this window closes.
    game->closeRequest = true;
    dialogparts::Unpause(owner);
    RequestClose();
    game->PostSelfKeyPress();
}

// Only the low 16 bits of the code carry the event. Send and clear do not run here: they are
// queued and run from OnPress when the posted key arrives.
void OWndScores::OnButton(OGraph* control, int code) {
    if (static_cast<std::uint16_t>(code) != OControl::kEventClicked || !control) return;
    if (control == closeButton) {
        dialogparts::Unpause(owner);
        RequestClose();
    } else if (control == sendButton) {
        pendingAction = &OWndScores::SendBestResult;
        PostSelfKeyPress();
    } else if (control == clearButton) {
        // The check is on the whole table's copy, not on this category alone.
        if (table.records.empty()) return;
        pendingAction = &OWndScores::OpenClearConfirmation;
        PostSelfKeyPress();
    }
}

// The first record of the category found from the back is the best, the same one shown in row 0. A
// category with no record sends nothing.
void OWndScores::SendBestResult() {
    for (auto it = table.records.rbegin(); it != table.records.rend(); ++it) {
        if (it->second.category != category) continue;
        if (ScoreServerAddress().empty()) {
            OpenNotice(*this, "Not sent", "NO SERVER", kNoScoreServerText);
            return;
        }
        // The best row is the first filled; with its replay the server can prove the result.
        std::vector<std::uint8_t> bytes;
        // rowReplays[0] is that best row's replay, because rows were filled in this same order.
        // The read is capped at ReplayCaps::kMostBytes.
        if (!rowReplays[0].empty() &&
            platform::ReadWholeFile(rowReplays[0], bytes, ReplayCaps::kMostBytes)) {
            SendReplay(std::string(bytes.begin(), bytes.end()), it->second.name);
            return;
        }
        // Without a readable replay, the score line of score, skill and name is encoded into the
        // score page address.
        const std::string line = ScoreLine(it->first, skill, it->second.name);
        // A browser that does not start is not the player's concern here.
        platform::Current().OpenUrl(ScorePageAddress() + EncodeScoreLine(line));
        return;
    }
}

// Does nothing when no kept replay exists or its file cannot be read.
void OWndScores::SendTodaysBest() {
    std::vector<std::uint8_t> bytes;
    if (todaysReplay.empty() ||
        !platform::ReadWholeFile(todaysReplay, bytes, ReplayCaps::kMostBytes))
        return;
    // The daily table keeps no names: the one the next result window would offer.
    SendReplay(std::string(bytes.begin(), bytes.end()),
               OWndResult::ProposedName(lastPlayerName, table, category, skill));
}

void OWndScores::SendReplay(std::string replay, const std::string& name) {
    // sending is reset only by the callback below.
    if (sending) return;  // one send at a time; the first one's answer is on its way
    // The callback reaches this window through a WindowRef, so it does nothing once the window is
    // gone.
    const WindowRef self = WindowRef::FromLive(this);
    // Told over the Top10 while it is open, else over the game.
    sending = SendReplayAndTell(std::move(replay), name, *this, owner, [self] {
        if (auto* scores = dynamic_cast<OWndScores*>(self.Get())) scores->sending = false;
    });
}

// Changes only this window's copy and its controls; OWndScoresClear has already rewritten the
// file. Each control is checked as live because the graph list may have released it.
void OWndScores::ForgetCategory() {
    EngineLockGuard lock;
    table.RemoveCategory(category);
    for (OText* text : nameTexts)
        if (OGraph::IsLive(text)) text->SetText("");
    for (OText* text : scoreTexts)
        if (OGraph::IsLive(text)) {
            text->SetText("");
            text->SetVisible(false);
        }
    filledRows = 0;
    for (OButton* button : {clearButton, sendButton})
        if (OGraph::IsLive(button)) button->SetVisible(false);
    Redraw(false);
}

// Sets the size and background used by the next window opened.
void OWndScores::OpenClearConfirmation() {
    SetWindowCreation(kClearWidth, kClearHeight, kClearBackground);
    auto* confirmation = new OWndScoresClear(this);
    confirmation->category = category;
    OWindow::Open(confirmation);
}

// ---- OWndScoresClear ---------------------------------------------------------------------

OWndScoresClear::OWndScoresClear(OWindow* parentWindow) : OKillWindowButton(parentWindow) {
    SetTitle(DialogTitle("Delete all records?"));
}

OWndScoresClear::~OWndScoresClear() = default;

bool OWndScoresClear::Start() {
    EngineLockGuard lock;
    SetDragRect(0, 0, static_cast<int>(logicalWidth), kDragHeight);
    firstCaption = std::make_unique<AStringB>(this, -1, 70, "DELETE ALL", kTitleDrop, kTitleDepth);
    // The leading blank counts for the centring.
    secondCaption =
        std::make_unique<AStringB>(this, -1, 140, " RECORDS ?", kTitleDrop, kTitleDepth);
    yesButton = dialogparts::AddBallButton(*this, kYesPrototype, 65, 200, kYesTag);
    noButton = dialogparts::AddBallButton(*this, kNoPrototype, 205, 200, kNoTag);
    Redraw(false);
    frameRate = 50;
    return OKillWindowButton::Start();
}

bool OWndScoresClear::Stop() {
    EngineLockGuard lock;
    firstCaption.reset();
    secondCaption.reset();
    return OKillWindowButton::Stop();
}

// Enter answers yes, as the yes button would.
void OWndScoresClear::OnPress(int code, int x, int y) {
    dialogparts::AnswerKey(*this, code, platform::VK_RETURN, yesButton);
    dialogparts::AnswerKey(*this, code, platform::VK_ESCAPE, noButton);
    OKillWindowButton::OnPress(code, x, y);
}

void OWndScoresClear::OnButton(OGraph* control, int code) {
    if (static_cast<std::uint16_t>(code) != OControl::kEventClicked || !control) return;
    // The file is reloaded rather than the Top10's copy being used, so results entered since the
    // Top10 opened are kept. Replays are removed only when the save succeeded, against the text
    // just saved.
    if (control == yesButton) {
        TScoresTable file;
        file.Load(ResolveDataPathForReading(kScoresFileName));
        file.RemoveCategory(category);
        if (file.Save(ResolveDataPath(kScoresFileName)))
            OWndResult::RemoveStaleReplays(file.SaveText());
        // The Top10 window's rows are emptied only if it is still open under this window.
        auto* scores = owner && OWindow::IsLive(owner) ? dynamic_cast<OWndScores*>(owner) : nullptr;
        if (scores) scores->ForgetCategory();
        RequestClose();
    } else if (control == noButton) {
        RequestClose();
    }
}
