// OWndResult: the window a finished game opens to take the player's name and enter the result
// into the Top10 table before a new game starts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/kill_window_button.h"
#include "game/replay.h"

class AStringB;
class OButton;
class OEdit;
class TScoresTable;

// The name last entered in a result window during this run; empty at start, kept nowhere but
// in the table's records.
extern std::string lastPlayerName;

class OWndResult : public OKillWindowButton {
public:
    static constexpr int kOkTag = 12, kCancelTag = 11, kSendTag = 13;
    static constexpr int kEditY = 358, kEditTextInset = 15;

    explicit OWndResult(OWindow* parent);
    ~OWndResult() override;

    bool Start() override;
    bool Stop() override;
    void OnPress(int code, int x, int y) override;
    void OnButton(OGraph* control, int code) override;
    // The program ends with the window open: the result goes in as OK would enter it, with
    // the name as typed so far, and the finished game is kept as over.
    void OnEndSession() override;

    // Enters a result into "table.dat" under `name` (a line dated today); `score` is held to
    // the table's range. The game's replay, when it ended on this score, is kept as the
    // line's (Top10ReplayFileName).
    static void EnterResult(const std::string& name, int gameKind, int skill,
                            std::int32_t score, const Replay* replay = nullptr);
    // Enters the result of a game that ended while nobody could answer its window: under the
    // name the window would offer. Nothing for a score of 0, which opens no window either.
    static void EnterUnansweredResult(int gameKind, int skill, std::int32_t score,
                                      const Replay* replay = nullptr);

    // Removes the replays of Top10 results no longer in the table whose saved text is
    // `tableText` (a result that fell out of it, a cleared category).
    static void RemoveStaleReplays(std::string_view tableText);

    // The name the edit offers: `last` when set, else the best name of `category` in `table`;
    // a name that is empty or a skill name becomes the name of `skill`.
    static std::string ProposedName(const std::string& last, const TScoresTable& table,
                                    const std::string& category, int skill);

    std::unique_ptr<AStringB> pointsCaption;
    std::unique_ptr<AStringB> bonusCaption;
    std::unique_ptr<AStringB> totalCaption;
    OButton* okButton = nullptr;
    OButton* cancelButton = nullptr;
    // Only for a finished daily board with its replay: enters the result as OK does and sends
    // the replay to the score server, whose result page opens in the browser.
    OButton* sendButton = nullptr;
    OEdit* nameEdit = nullptr;
    // Set by the opener.
    std::int32_t score = 0;
    std::int32_t bonus = 0;
    std::int32_t skill = 0;
    // The game ended with the board cleared, not in an overflow: the window shows its own
    // picture and title for it.
    bool boardCleared = false;
    // The finished game's replay, set by the opener; none for a game played unrecorded.
    std::optional<Replay> replay;
    // The finished game was today's daily board: its replay can be sent from here.
    bool dailyBoard = false;
    // The result is a watched replay's: the window says so, takes no name and enters nothing.
    bool watched = false;
    std::unique_ptr<AStringB> replayCaption;
    // The result is in the table (OK, or the end of the program): never twice.
    bool entered = false;

private:
    // Enters the result into "table.dat".
    void SaveResult();
    // Score between 0 and the highest score, bonus between 0 and the score.
    void HoldScoreInRange();
    // Hands over to a new game on the owner and closes.
    void CloseForNewGame();
    // Send's work, on the UI thread: posts the replay, then enters the result as OK does.
    // Without a score server set, a notice says how to set one and the window stays.
    void SendDailyResult();
    // Send was pressed: its work waits for the UI thread (the press comes from the clock).
    bool sendPending = false;
};
