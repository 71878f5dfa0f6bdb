// OWndScores, the Top10 window of one category with its send and clear buttons, and
// OWndScoresClear, the confirmation that erases the category's results.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/kill_window_button.h"
#include "persistence/scores_table.h"

class AStringB;
class OButton;
class OText;

class OWndScores : public OKillWindowButton {
public:
    static constexpr int kRows = 10;
    static constexpr int kNameLength = 13;
    static constexpr int kScoreRight = 318;
    static constexpr int kCloseTag = 14, kSendTag = 13, kClearTag = 15;
    static constexpr std::uint32_t kTextColour = 0xBA3131;  // 0x00BBGGRR: dark blue
    static constexpr int kTextHeight = 25, kTextWeight = 1000;
    static constexpr const char* kTextFace = "Courier New";

    explicit OWndScores(OWindow* parent);
    ~OWndScores() override;

    bool Start() override;
    bool Stop() override;
    void OnPress(int code, int x, int y) override;
    void OnButton(OGraph* control, int code) override;

    // The best result of the category loaded at Start, sent to the score server: its replay
    // when the result has one (the server plays it and ranks it as verified; the result page
    // it gives opens in the browser), else its score line, opened in the browser. Without a
    // score server set, a notice says how to set one.
    void SendBestResult();
    // Posts `replay` on a thread of its own; the outcome comes back to the UI thread.
    void SendReplay(std::string replay, const std::string& name);
    // A replay is on its way: another press waits for its answer.
    bool sending = false;
    // Opens the confirmation that erases the category's results.
    void OpenClearConfirmation();
    // After the category's results were deleted: the rows empty, the window's own copy of
    // the table without them, send and clear hidden (nothing is left to send or delete).
    void ForgetCategory();

    using Action = void (OWndScores::*)();
    Action pendingAction = nullptr;
    std::unique_ptr<AStringB> titleCaption;
    OButton* closeButton = nullptr;
    OButton* sendButton = nullptr;
    OButton* clearButton = nullptr;
    // Set by the opener.
    std::string category;
    std::int32_t skill = 0;
    // The table as loaded at Start; not reloaded later.
    TScoresTable table;
    std::array<OText*, kRows> nameTexts{};
    std::array<OText*, kRows> scoreTexts{};
    // Rows filled at Start.
    int filledRows = 0;
    // The replay file of each row that has one (empty for a row without): such a row is
    // drawn in the watch colour, and a click on it watches it.
    std::array<std::string, kRows> rowReplays{};
    OText* watchHint = nullptr;
    static constexpr std::uint32_t kWatchColour = 0x206020;  // 0x00BBGGRR: dark green
    // The row under (x, y) that has a replay; -1 for none.
    int WatchableRowAt(int x, int y) const;
    // Watches the replay of `row`: a replay that cannot be played (another rules version, a
    // false end, a damaged file) is told in a notice and changes nothing; otherwise the game
    // under the window is left as leaving it through the menu leaves it, the replay plays in
    // its packing's screen, and the game comes back afterwards.
    void WatchRow(int row);
    int rowToWatch = -1;
    void WatchChosenRow() { WatchRow(rowToWatch); }
    // Today's best daily result of this category, when its replay is kept (it was played on
    // today's board): the hint says so, and a click on the hint sends that replay.
    std::string todaysReplay;
    void SendTodaysBest();

private:
    void PostSelfKeyPress();
};

class OWndScoresClear : public OKillWindowButton {
public:
    static constexpr int kYesTag = 12, kNoTag = 11;

    explicit OWndScoresClear(OWindow* parent);
    ~OWndScoresClear() override;

    bool Start() override;
    bool Stop() override;
    // Esc answers no.
    void OnPress(int code, int x, int y) override;
    void OnButton(OGraph* control, int code) override;

    OButton* yesButton = nullptr;
    OButton* noButton = nullptr;
    // Copied from the Top10 window.
    std::string category;
    std::unique_ptr<AStringB> firstCaption;
    std::unique_ptr<AStringB> secondCaption;
};
