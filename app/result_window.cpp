// The result window: points, bonus and total dropping in, the name edit, OK and Cancel.
#include "app/result_window.h"

#include <algorithm>
#include <ctime>

#include "app/replay_send.h"
#include "app/replay_send_notice.h"
#include "app/score_category.h"
#include "controls/control.h"
#include "controls/edit.h"
#include "dialogs/dialog_parts.h"
#include "dialogs/notice_window.h"
#include "engine/engine_lock.h"
#include "graphics/clip.h"
#include "graphics/group.h"
#include "graphics/prototype_tables.h"
#include "graphics/string_b.h"
#include "graphics/text.h"
#include "game/replay_files.h"
#include "persistence/data_path.h"
#include "persistence/score_code.h"
#include "persistence/score_limit.h"
#include "persistence/scores_table.h"
#include "persistence/settings.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "screen/game_drizzle.h"
#include "screen/game_window.h"

std::string lastPlayerName;

namespace {

constexpr int kDragHeight = 80;
constexpr int kCaptionDepth = -2;
constexpr int kPointsY = 115, kPointsDrop = 147;
constexpr int kBonusY = 200, kBonusDrop = 232;
constexpr int kTotalY = 280, kTotalDrop = 312;
constexpr int kOkPrototype = 8, kCancelPrototype = 9;
constexpr int kOkX = 60, kCancelX = 210, kButtonsY = 410;
constexpr int kSendPrototype = 13, kOkDailyX = 24, kSendX = 128, kCancelDailyX = 232;
constexpr int kBadgeClip = 5, kBoardClearBadgeClip = 11;
constexpr const char* kEditClip = "Clp\\Controls\\edit.clp";

bool IsSkillName(const std::string& name) {
    return name == "Novice" || name == "Expert" || name == "Master";
}

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local) return {};  // no date rather than a made-up one; the line still loads
    return std::to_string(local->tm_year + 1900) + "-" + std::to_string(local->tm_mon + 1) + "-" +
           std::to_string(local->tm_mday);
}

}  // namespace

OWndResult::OWndResult(OWindow* parentWindow) : OKillWindowButton(parentWindow) {
    SetTitle(DialogTitle("Game over"));
}

OWndResult::~OWndResult() = default;

std::string OWndResult::ProposedName(const std::string& last, const TScoresTable& table,
                                     const std::string& category, int resultSkill) {
    std::string name = last.empty() ? BestNameOf(table, category) : last;
    // A skill name stands for no player (it was proposed, or typed back): it follows the
    // skill of this result.
    if (name.empty() || IsSkillName(name)) name = AGameWindow::SkillName(resultSkill);
    return name;
}

bool OWndResult::Start() {
    EngineLockGuard lock;
    const int width = static_cast<int>(logicalWidth);
    SetDragRect(0, 0, width, kDragHeight);
    HoldScoreInRange();
    pointsCaption = std::make_unique<AStringB>(this, -1, kPointsY, std::to_string(score - bonus),
                                               kPointsDrop, kCaptionDepth);
    bonusCaption = std::make_unique<AStringB>(this, -1, kBonusY, std::to_string(bonus), kBonusDrop,
                                              kCaptionDepth);
    totalCaption = std::make_unique<AStringB>(this, -1, kTotalY, std::to_string(score), kTotalDrop,
                                              kCaptionDepth);
    if (boardCleared) SetTitle(DialogTitle("Board clear"));
    dialogparts::AddCommonPicture(*this, boardCleared ? kBoardClearBadgeClip : kBadgeClip, 10, 10,
                                  1);

    if (watched) {
        // Where the name would be: the word that says whose result this is not.
        SetTitle(DialogTitle("Replay"));
        replayCaption = std::make_unique<AStringB>(this, -1, kEditY, "REPLAY", kEditY + 32,
                                                   kCaptionDepth);
    } else {
        const std::string category = ScoreCategory(gameKind, skill);
        TScoresTable table;
        if (lastPlayerName.empty()) table.Load(ResolveDataPathForReading(kScoresFileName));
        lastPlayerName = ProposedName(lastPlayerName, table, category, skill);

        // The name goes in whole: the edit takes any length and scrolls.
        nameEdit = new OEdit(lastPlayerName.c_str(), kEditClip, 0, 1, 1, true);
        nameEdit->SetPosition((logicalWidth - nameEdit->size.x) * 0.5, kEditY, 0);
        if (OGroup* area = nameEdit->labelGroup.Get()) {
            area->alignmentFlags &= std::uint8_t(~(OGraph::kAlignLeft | OGraph::kAlignRight));
            area->SetSize(nameEdit->size.x - 2 * kEditTextInset, area->size.y, area->size.z);
            area->SetPosition(kEditTextInset, area->relativePos.y, area->relativePos.z);
        }
        nameEdit->tag = 0;
        AddGraph(nameEdit);
        // The field has the keyboard from the start, its name chosen whole: a player who types at
        // once replaces it, one who presses Enter keeps it.
        SetFocusControl(nameEdit);
        if (OText* text = nameEdit->LabelText()) {
            nameEdit->SetCaret(int(text->text.size()));
            text->SetSelection(0, int(text->text.size()));
        }

    }
    if (!watched && dailyBoard && replay && replay->end) {
        // Three in a row: OK, Send (the Top10's), Cancel.
        okButton = dialogparts::AddBallButton(*this, kOkPrototype, kOkDailyX, kButtonsY, kOkTag);
        sendButton = dialogparts::AddBallButton(*this, kSendPrototype, kSendX, kButtonsY, kSendTag);
        cancelButton = dialogparts::AddBallButton(*this, kCancelPrototype, kCancelDailyX, kButtonsY,
                                                  kCancelTag);
    } else {
        okButton = dialogparts::AddBallButton(*this, kOkPrototype, kOkX, kButtonsY, kOkTag);
        cancelButton =
            dialogparts::AddBallButton(*this, kCancelPrototype, kCancelX, kButtonsY, kCancelTag);
    }

    Redraw(false);
    frameRate = 50;
    return OKillWindowButton::Start();
}

bool OWndResult::Stop() {
    EngineLockGuard lock;
    pointsCaption.reset();
    bonusCaption.reset();
    totalCaption.reset();
    replayCaption.reset();
    return OKillWindowButton::Stop();
}

void OWndResult::OnPress(int code, int x, int y) {
    if (sendPending) {
        sendPending = false;
        SendDailyResult();
    }
    // Enter is a click on OK, with the same delay as the mouse's.
    if (code == platform::VK_RETURN && OGraph::IsLive(okButton))
        OnCommand(okButton, OControl::kEventClicked);
    OKillWindowButton::OnPress(code, x, y);
}

void OWndResult::OnButton(OGraph* control, int code) {
    if (static_cast<std::uint16_t>(code) != OControl::kEventClicked || !control) return;
    if (control == okButton) {
        SaveResult();
        CloseForNewGame();
    } else if (control == cancelButton) {
        CloseForNewGame();
    } else if (control == sendButton) {
        // A notice may open: that is the UI thread's work.
        sendPending = true;
        if (osWindow) platform::Current().PostMessage(osWindow, platform::WM_KEYDOWN, 0, 0);
    }
}

void OWndResult::SendDailyResult() {
    if (entered || watched || !replay || !replay->end || IsClosing()) return;
    // Without a server nothing is entered yet: the player may still press OK or Cancel.
    OWindow* game = owner && OWindow::IsLive(owner) ? owner : nullptr;
    if (ScoreServerAddress().empty() || !game) {
        OpenNotice(*this, "Not sent", "NO SERVER", kNoScoreServerText);
        return;
    }
    const std::string name = OGraph::IsLive(nameEdit) ? nameEdit->GetText() : "Anonymous";
    // Its outcome is told over the game: this window closes now.
    SendReplayAndTell(WriteReplay(*replay), name, *game, nullptr);
    SaveResult();
    CloseForNewGame();
}

void OWndResult::HoldScoreInRange() {
    // The rules never go past the highest score, but whoever fills in a result may: the
    // three captions and the table line stay nine digits, and the points never go negative.
    score = std::clamp(score, std::int32_t{0}, kMaxScore);
    bonus = std::clamp(bonus, std::int32_t{0}, score);
}

void OWndResult::SaveResult() {
    // A replay's result is in the table already, or was never the player's.
    if (entered || watched) return;
    entered = true;
    HoldScoreInRange();
    // Stored as the edit holds it, byte for byte: the name comes back the same in the Top10
    // window and in the next result window.
    lastPlayerName = OGraph::IsLive(nameEdit) ? nameEdit->GetText() : "Anonymous";
    EnterResult(lastPlayerName, gameKind, skill, score, replay ? &*replay : nullptr);
}

void OWndResult::EnterResult(const std::string& name, int kind, int resultSkill,
                             std::int32_t resultScore, const Replay* replay) {
    TScoresTable table;
    table.Load(ResolveDataPathForReading(kScoresFileName));
    std::string line = TodayText();
    line += '\t';
    line += name;
    line += '\t';
    line += ScoreCategory(kind, resultSkill);
    line += '\t';
    line += std::to_string(std::clamp(resultScore, std::int32_t{0}, kMaxScore));
    table.AddLine(line);
    if (!table.Save(ResolveDataPath(kScoresFileName))) return;
    // Only a replay that ends on the line's result is the line's: the table's format stays
    // as it was, and a line without a replay file is simply not watchable.
    if (replay && replay->end && replay->end->score == resultScore &&
        replay->packing == PackingKind(kind) && replay->skill == resultSkill) {
        const std::string name = Top10ReplayFileName(line);
        if (!name.empty()) SaveReplayFile(ResolveDataPath(name), *replay);
    }
    // The result that fell out of the table takes its replay with it.
    RemoveStaleReplays(table.SaveText());
}

void OWndResult::RemoveStaleReplays(std::string_view tableText) {
    const std::string folder = ResolveDataPath(kReplayFolder);
    for (const std::string& name : StaleTop10Replays(platform::FilesIn(folder), tableText))
        platform::RemoveFile(folder + "/" + name);
}

void OWndResult::EnterUnansweredResult(int kind, int resultSkill, std::int32_t resultScore,
                                       const Replay* replay) {
    if (resultScore <= 0) return;
    const std::string category = ScoreCategory(kind, resultSkill);
    TScoresTable table;
    if (lastPlayerName.empty()) table.Load(ResolveDataPathForReading(kScoresFileName));
    lastPlayerName = ProposedName(lastPlayerName, table, category, resultSkill);
    EnterResult(lastPlayerName, kind, resultSkill, resultScore, replay);
}

void OWndResult::OnEndSession() {
    EngineLockGuard lock;
    SaveResult();
    // The game under the window is over: its next start is a new game, as after OK.
    if (auto* game = owner && OWindow::IsLive(owner) ? dynamic_cast<AGameDrizzle*>(owner)
                                                       : nullptr)
        game->KeepFinishedGame();
}

void OWndResult::CloseForNewGame() {
    if (owner && OWindow::IsLive(owner)) {
        owner->NewGame();
        owner->EndDialogPause();
    }
    RequestClose();
}
