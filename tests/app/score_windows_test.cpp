// The result and Top10 windows on the generated assets: the name the result window proposes,
// what OK, Enter and Cancel leave in "table.dat", the Top10 rows, clearing a category, the
// page the best result is sent to, and the openers the game screen uses.
#include "app/score_windows.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/prototypes.h"
#include "app/result_window.h"
#include "app/scores_window.h"
#include "controls/button.h"
#include "controls/edit.h"
#include "engine/frame_clock.h"
#include "engine/geometry.h"
#include "engine/message_loop.h"
#include "engine/ui_tasks.h"
#include "dialogs/notice_window.h"
#include "game/daily.h"
#include "game/replay_files.h"
#include "graphics/bitmap.h"
#include "graphics/clip.h"
#include "graphics/prototype_tables.h"
#include "graphics/string_b.h"
#include "graphics/text.h"
#include "persistence/data_path.h"
#include "persistence/score_code.h"
#include "persistence/scores_table.h"
#include "persistence/settings.h"
#include "platform/audio.h"
#include "platform/headless/headless_backend.h"
#include "platform/messages.h"
#include "screen/game_drizzle.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// As in the prototype tests, the build passes this directory in, and SetUp links its clp and wav
// folders into the scratch folder.
const fs::path kProgramDir = BDZ_PROGRAM_DIR;

// The window results are opened over: counts the new games it is asked to start.
class Owner : public OKillWindowButton {
public:
    using OKillWindowButton::OKillWindowButton;
    void OnButton(OGraph*, int) override {}
    void NewGame() override { ++newGames; }
    // Counts calls to NewGame. Tests that check it reset it to 0 before each case.
    int newGames = 0;
};

// One Top10 row as shown: the name text and the score text, with the score left empty when its
// text is hidden. The defaulted comparison lets whole lists of rows be compared.
struct Row {
    std::string name;
    std::string score;
    bool operator==(const Row&) const = default;
};

// Each test gets a headless backend and audio, and a scratch folder that serves as program and
// data directory, with links to the generated assets. It also gets loaded prototype tables, a
// score server address and an 800 by 600 owner window that the score windows open over.
class ScoreWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = std::make_unique<platform::HeadlessBackend>();
        backend = b.get();
        platform::Install(std::move(b));
        platform::InstallAudio(std::make_unique<platform::HeadlessAudio>());
        // Sound is off and gameKind is 1, so a result at skill s lands in category 11 + s: "12" at
        // skill 1, "11" at skill 0.
        soundOn = false;
        effectsOn = true;
        gameKind = 1;
        // The proposed name depends on lastPlayerName, so each test starts without one.
        lastPlayerName.clear();
        previousDir = fs::current_path();
        // The generated clips and sounds, and a table of the test's own beside them.
        for (const char* folder : {"clp", "wav"})
            fs::create_directory_symlink(kProgramDir / folder, scratch.Path() / folder);
        // The assets are linked rather than copied, so table.dat and the replays folder that the
        // windows write land only in the scratch folder.
        OverrideDataDirectories(DataDirectories{scratch.Slash(), scratch.Slash()});
        fs::current_path(scratch.Path());
        // The tables are loaded only after the directories point at the scratch folder, because
        // they read their clips and waves through them.
        LoadPrototypeTables();
        // The backend clock starts at `now`, 1000 ms, and Tick keeps the two equal from then on.
        backend->SetTime(now);
        // The send button needs a score server; the project's build names none by default.
        SetScoreServerAddress("http://scores.test");
        // The owner has no parent, and every result and Top10 window below is created over it.
        owner = Open<Owner>(800, 600, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    // Windows are closed newest first until none is left, so dialogs close before the windows they
    // were opened over. Then the tables are released and the settings restored, in the reverse
    // order of SetUp.
    void TearDown() override {
        while (!LiveWindows().empty()) LiveWindows().back()->Close();
        ReleasePrototypeTables();
        SetScoreServerAddress("");
        fs::current_path(previousDir);
        OverrideDataDirectories(std::nullopt);
        platform::UninstallAudio();
        platform::Uninstall();
    }

    template <class W>
    W* Open(int width, int height, OWindow* parent) {
        // OWindow::creation is set before the window is built and opened. The sizes used below
        // match the ones the openers give.
        OWindow::creation = {width, height, 0xFFCCCC, 3};
        auto* window = new W(parent);
        // Null when Open fails, so callers ASSERT on the result before using it.
        return OWindow::Open(window) ? window : nullptr;
    }
    OWndResult* OpenResult(int score, int bonus, int skill) {
        OWindow::creation = {336, 510, 0xFFCCCC, 3};
        auto* window = new OWndResult(owner);
        // Score, bonus and skill are set before Open, because the captions and the proposed name
        // are already in place when Open returns; the caption test reads them at once.
        window->score = score;
        window->bonus = bonus;
        window->skill = skill;
        return OWindow::Open(window) ? window : nullptr;
    }
    OWndScores* OpenScores(const std::string& category, int skill = 1) {
        OWindow::creation = {336, 540, 0xFFCCCC, 3};
        auto* window = new OWndScores(owner);
        window->category = category;
        window->skill = skill;
        return OWindow::Open(window) ? window : nullptr;
    }
    // A click on a ball button as the dialog frame delivers it: the action half a second on.
    void Click(OKillWindowButton* window, OGraph* button) {
        ASSERT_TRUE(OGraph::IsLive(button));
        // Delivers the click the way the dialog frame does. The two ticks carry the clock past the
        // delay, first 20 ms and then kButtonDelayMs + 20, and the pump then delivers what the
        // action posted, such as the window's close.
        window->OnCommand(button, OControl::kEventClicked);
        Tick(window, 20);
        Tick(window, OKillWindowButton::kButtonDelayMs + 20);
        backend->PumpMessages();
    }
    void Tick(OWindow* window, std::uint32_t ms) {
        // Advances the shared clock, sets the backend's time to the same value and ticks one
        // window at that time.
        now += ms;
        backend->SetTime(now);
        window->Tick(now);
    }
    // A result added and saved, then the result window closed again.
    void EnterResult(const std::string& name, int score, int skill) {
        // The score is given with no bonus. The ASSERTs below end only this helper, so a test that
        // calls it goes on after a failure.
        OWndResult* result = OpenResult(score, 0, skill);
        ASSERT_NE(result, nullptr);
        result->nameEdit->SetText(name.c_str());
        Click(result, result->okButton);
        ASSERT_FALSE(OWindow::IsLive(result)) << "OK closes the window";
    }
    // A send's outcome comes back through the message loop, as the real one runs it: until a
    // page opens or a notice does.
    void WaitForSendOutcome() {
        // Gives up after 30 seconds of real time, since the send runs against a real socket.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto noticeOpen = [] {
            for (OWindow* window : LiveWindows())
                if (dynamic_cast<OWndNotice*>(window)) return true;
            return false;
        };
        // Stops as soon as a URL has been opened or a notice window exists, whichever outcome the
        // server's answer leads to.
        while (backend->openedUrls.empty() && !noticeOpen() &&
               std::chrono::steady_clock::now() < deadline) {
            platform::Message msg;
            if (!backend->GetMessage(msg)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            } else if (msg.window == 0 && msg.message == platform::WM_APP_TASKS) {
                RunUiTasks();
            } else {
                // Unlike the loop in the replay-send test, other messages are dispatched, so the
                // windows still get their own messages while the test waits.
                backend->DispatchMessage(msg);
            }
        }
    }
    std::string TablePath() const { return (scratch.Path() / "table.dat").string(); }
    // Reads the file afresh on each call. The records are ordered by score: begin is the lowest,
    // rbegin the highest, and find looks a result up by its score.
    TScoresTable ReadTable() const {
        TScoresTable table;
        table.Load(TablePath());
        return table;
    }
    // Each line holds date, name, category and score separated by tabs, the form AddLine takes.
    void WriteTable(const std::vector<std::string>& lines) {
        TScoresTable table;
        for (const std::string& line : lines) table.AddLine(line);
        ASSERT_TRUE(table.Save(TablePath()));
    }
    // Reads all kRows rows, empty ones included, so a table with fewer results shows as trailing
    // empty rows.
    static std::vector<Row> Rows(const OWndScores* scores) {
        std::vector<Row> rows;
        for (int i = 0; i < OWndScores::kRows; ++i) {
            const OText* name = scores->nameTexts[std::size_t(i)];
            const OText* score = scores->scoreTexts[std::size_t(i)];
            rows.push_back({name->GetText(), score->visible ? score->GetText() : ""});
        }
        return rows;
    }
    // Today's local date as year-month-day without leading zeros, the form compared with the date
    // stored for a new result.
    static std::string Today() {
        const std::time_t t = std::time(nullptr);
        const std::tm* local = std::localtime(&t);
        return std::to_string(local->tm_year + 1900) + "-" + std::to_string(local->tm_mon + 1) +
               "-" + std::to_string(local->tm_mday);
    }

    platform::HeadlessBackend* backend = nullptr;
    // Each test builds a new fixture, so each test gets a fresh scratch folder.
    ScratchFolder scratch{"score-windows"};
    fs::path previousDir;
    Owner* owner = nullptr;
    // Milliseconds of the simulated clock. Only Tick and the rest test move it.
    std::uint32_t now = 1000;
};

// ---- The result window ----------------------------------------------------------------

TEST_F(ScoreWindowsTest, ResultCaptionsShowPointsBonusAndTotal) {
    // The points caption is the score less the bonus: a score of 4210 with a bonus of 1000 shows
    // 3210. The total caption shows the score itself.
    struct Case {
        int score, bonus;
        std::string points, bonusText, total;
    };
    for (const Case& c :
         {Case{4210, 1000, "3210", "1000", "4210"}, Case{500, 0, "500", "0", "500"}}) {
        OWndResult* result = OpenResult(c.score, c.bonus, 0);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->pointsCaption->text, c.points);
        EXPECT_EQ(result->bonusCaption->text, c.bonusText);
        EXPECT_EQ(result->totalCaption->text, c.total);
        // One letter sprite per character of the points text.
        EXPECT_EQ(result->pointsCaption->letters.size(), c.points.size());
        result->Close();
    }
}

// The result window with the generated pictures: its captions drop in and settle, then the
// clock wakes only for the name field's caret, twice a second; without the keyboard in the
// field it sleeps until input.
TEST_F(ScoreWindowsTest, TheResultWindowAtRestSchedulesOnlyTheCaretsBlink) {
    OWndResult* result = OpenResult(1234, 500, 1);
    ASSERT_NE(result, nullptr);
    // Moves the clock 20 ms per pass, for up to 3000 passes. Returns the first wait from
    // FrameClock::Pass that is at least `shortest`, or 0 if none came.
    auto settles = [&](unsigned shortest) {
        for (int i = 0; i < 3000; ++i) {
            now += 20;
            backend->SetTime(now);
            const unsigned wait = FrameClock::Pass();
            if (wait >= shortest) return wait;
        }
        return 0u;
    };
    // While the name field has the keyboard, the longest wait lies between 400 and 500 ms, which
    // is the caret's blink.
    const unsigned blink = settles(400);
    EXPECT_GE(blink, 400u) << "the captions never settled";
    EXPECT_LE(blink, 500u) << "the caret blinks";
    // With no control focused, the clock must reach kRest and still be there after 5 more seconds.
    result->SetFocusControl(nullptr);
    EXPECT_EQ(settles(FrameClock::kRest), FrameClock::kRest) << "the result window never rested";
    now += 5000;
    backend->SetTime(now);
    EXPECT_EQ(FrameClock::Pass(), FrameClock::kRest);
    EXPECT_TRUE(OWindow::IsLive(result));
}

TEST_F(ScoreWindowsTest, ProposedNameFollowsLastNameTableAndSkill) {
    struct Case {
        const char* what;
        std::vector<std::string> table;
        std::string last;
        int skill;  // gameKind is 1 (Hexagons): category "11" + skill
        std::string proposed;
    };
    // In category "12" the 900 line beats the 300 line. The lines in categories "2", "22" and "11"
    // never count for a result at skill 1, even with higher scores.
    const std::vector<std::string> mixed = {"2024-1-1\tBob\t12\t300", "2024-1-1\tAnn\t12\t900",
                                            "2024-1-1\tZed\t2\t5000", "2024-1-1\tEve\t22\t7000",
                                            "2024-1-1\tCy\t11\t100"};
    // The cases show the order of precedence. The name of this run comes first, unless it is
    // exactly a skill name, in which case the result's own skill name replaces it. Next comes the
    // best name in the same category, replaced the same way when it is a skill name. Last comes
    // the skill name.
    const Case cases[] = {
        {"empty table, Novice", {}, "", 0, "Novice"},
        {"empty table, Master", {}, "", 2, "Master"},
        {"best of the same category", mixed, "", 1, "Ann"},
        {"only other categories", mixed, "", 2, "Master"},
        {"the name of this run comes first", mixed, "Kim", 1, "Kim"},
        {"a skill name follows the result's skill", mixed, "Expert", 0, "Novice"},
        {"skill names compare exactly", {}, "expert", 0, "expert"},
        {"best name in the table is a skill name", {"2024-1-1\tMaster\t12\t50"}, "", 1, "Expert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own table, or from none.
        fs::remove(TablePath());
        if (!c.table.empty()) WriteTable(c.table);
        lastPlayerName = c.last;
        OWndResult* result = OpenResult(100, 0, c.skill);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->nameEdit->GetText(), c.proposed);
        // Opening the window also stores the proposed name as the name of this run.
        EXPECT_EQ(lastPlayerName, c.proposed);
        result->Close();
    }
}

TEST_F(ScoreWindowsTest, SkillNameTypedAsNameFollowsTheNextResultsSkill) {
    // The typed skill name is kept as the name of this run, yet the next result at skill 0 is
    // offered "Novice" in its place. A real name entered after that is offered unchanged at
    // another skill.
    EnterResult("Expert", 300, 0);
    EXPECT_EQ(lastPlayerName, "Expert");
    OWndResult* next = OpenResult(200, 0, 0);
    EXPECT_EQ(next->nameEdit->GetText(), "Novice");
    next->nameEdit->SetText("Ann");
    Click(next, next->okButton);
    OWndResult* third = OpenResult(200, 0, 2);
    EXPECT_EQ(third->nameEdit->GetText(), "Ann") << "a real name stays";
}

TEST_F(ScoreWindowsTest, LongNamesAreProposedWhole) {
    // Names of 150 and 123 characters, longer than any Top10 row shows, check that neither the
    // offer nor the stored record cuts them.
    const std::string longName(150, 'L');
    const std::string tableName = std::string(120, 'T') + "end";
    struct Case {
        const char* what;
        std::string last;
        std::string proposed;
    };
    WriteTable({"2024-1-1\t" + tableName + "\t12\t800"});
    for (const Case& c : {Case{"name of this run", longName, longName},
                          Case{"best name of the table", "", tableName}}) {
        SCOPED_TRACE(c.what);
        lastPlayerName = c.last;
        OWndResult* result = OpenResult(100, 0, 1);
        EXPECT_EQ(result->nameEdit->GetText(), c.proposed);
        Click(result, result->okButton);
        EXPECT_EQ(lastPlayerName, c.proposed);
        const TScoresTable table = ReadTable();
        // The record is found by the score of 100 that the window was opened with.
        EXPECT_EQ(table.records.find(100)->second.name, c.proposed) << "stored whole";
        fs::remove(TablePath());
        // The first case added a line of its own, so the table is rewritten to the single
        // long-named line before the second case reads its best name.
        WriteTable({"2024-1-1\t" + tableName + "\t12\t800"});
    }
}

TEST_F(ScoreWindowsTest, NameIsStoredAsTheEditHoldsIt) {
    OWndResult* result = OpenResult(640, 40, 1);
    // The field is emptied so that the typed characters are all it holds.
    result->nameEdit->SetText("");
    backend->SetKeyDown(platform::VK_LBUTTON, false);
    result->SetFocusControl(result->nameEdit);
    // Typed as the desktop delivers it: Latin-1 letters, and one beyond Latin-1 (L with
    // stroke) that the field cannot hold, which must not turn into another letter.
    for (const int ch :
         {0x5A, 0x6F, 0xEB, 0x20, 0xD8, 0x141, 0x78})  // "Zo\xEB \xD8", L-stroke, "x"
        backend->PostMessage(result->osWindow, platform::WM_CHAR, platform::WParam(ch), 1);
    // The characters were posted to the window and reach the field only through this pump. 0x141
    // is above 0xFF, and the expected text shows that it is dropped rather than stored as some
    // other byte.
    backend->PumpMessages();
    const std::string typed = result->nameEdit->GetText();
    EXPECT_EQ(typed, "Zo\xEB \xD8x");
    Click(result, result->okButton);

    // One record, holding the field's bytes as they are. The next result proposes them unchanged.
    const TScoresTable table = ReadTable();
    ASSERT_EQ(table.records.size(), 1u);
    EXPECT_EQ(table.records.begin()->second.name, typed);
    OWndResult* next = OpenResult(10, 0, 1);
    EXPECT_EQ(next->nameEdit->GetText(), typed);
    next->Close();
    OWndScores* scores = OpenScores("12");
    // The score is right-aligned in eight places: 640 shows as five spaces followed by 640.
    EXPECT_EQ(Rows(scores)[0], (Row{typed, "     640"}));
    // And the line sent to the score page carries the same bytes.
    scores->SendBestResult();
    ASSERT_EQ(backend->openedUrls.size(), 1u);
    // The part of the opened address after ScorePageAddress() is the digit code. It must decode to
    // the line ScoreLine builds from the same score, skill and bytes.
    const std::string digits = backend->openedUrls[0].substr(ScorePageAddress().size());
    EXPECT_EQ(DecodeScoreDigits(digits).line, ScoreLine(640, 1, typed));
}

TEST_F(ScoreWindowsTest, OkSavesTheResultAndCancelSavesNothingBothStartANewGame) {
    struct Case {
        bool ok;
        std::size_t records;
    };
    // Cancel runs first, with no table file, and then OK. Both close the window, start exactly one
    // new game and unpause the owner.
    for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.ok ? "OK" : "Cancel");
        fs::remove(TablePath());
        owner->newGames = 0;
        owner->paused = true;
        OWndResult* result = OpenResult(4210, 1000, 1);
        result->nameEdit->SetText("Ann");
        Click(result, c.ok ? result->okButton : result->cancelButton);
        EXPECT_FALSE(OWindow::IsLive(result));
        EXPECT_EQ(owner->newGames, 1);
        EXPECT_FALSE(owner->paused);
        // Cancel must not even create the file, while OK writes it.
        EXPECT_EQ(fs::exists(TablePath()), c.ok);
        const TScoresTable table = ReadTable();
        ASSERT_EQ(table.records.size(), c.records);
        if (!c.ok) continue;
        const auto& [score, record] = *table.records.begin();
        // The window was opened with 4210 and a bonus of 1000, and the stored score is 4210, the
        // window's score field.
        EXPECT_EQ(score, 4210) << "the total goes in, bonus included";
        EXPECT_EQ(record.name, "Ann");
        EXPECT_EQ(record.category, "12");
        EXPECT_EQ(record.date, Today());
    }
}

// The name field has the keyboard as the window opens, its offered name chosen whole: typing
// replaces it without a click. An end of the program while the window waits enters the result
// as OK would, with the name as it stands (the offered one when nothing was typed), once.
TEST_F(ScoreWindowsTest, TypingGoesToTheNameAtOnceAndAnEndOfTheProgramEntersTheResult) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    // With nothing typed, the stored name is the offer: "Expert" for a skill 1 result with no
    // table and no name of this run.
    for (const Case& c : {Case{"Zed", "Zed"}, Case{"", "Expert"}}) {
        SCOPED_TRACE(c.stored);
        lastPlayerName.clear();
        fs::remove(TablePath());
        OWndResult* result = OpenResult(710, 0, 1);
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(result->nameEdit->Caret()->visible) << "a caret shows where typing goes";
        // Sent straight to HandleMessage, with no pump, so each character is handled before the
        // next statement runs.
        for (const char* p = c.typed; *p; ++p)
            result->HandleMessage(result->osWindow, platform::WM_CHAR, platform::WParam(*p), 0);
        EXPECT_EQ(result->nameEdit->GetText(), c.stored);
        // Both end paths run in turn. The single record afterwards shows the result was entered
        // only once.
        KeepWindowsForEnd();
        result->OnEndSession();  // a second end finds it entered
        const TScoresTable table = ReadTable();
        ASSERT_EQ(table.records.size(), 1u);
        // 710 is the score and the key of the record. Category "12" follows from gameKind 1 at
        // skill 1.
        EXPECT_EQ(table.records.begin()->first, 710);
        EXPECT_EQ(table.records.begin()->second.name, c.stored);
        EXPECT_EQ(table.records.begin()->second.category, "12");
        result->Close();
    }
}

TEST_F(ScoreWindowsTest, EnterActsAsOkAfterTheButtonDelay) {
    OWndResult* result = OpenResult(90, 0, 0);
    result->nameEdit->SetText("Bob");
    result->SetFocusControl(result->nameEdit);
    // Enter is pressed with the field focused, and the action waits for the same delay as a click.
    result->OnPress(platform::VK_RETURN, 0, 0);
    Tick(result, 20);
    Tick(result, OKillWindowButton::kButtonDelayMs - 100);
    // 20 + kButtonDelayMs - 100 ms have passed, 80 ms short of the delay, so nothing has been
    // entered or started yet.
    EXPECT_FALSE(fs::exists(TablePath())) << "not before the delay";
    EXPECT_EQ(owner->newGames, 0);
    // 200 ms more passes the delay, and the pump delivers the close.
    Tick(result, 200);
    backend->PumpMessages();
    EXPECT_FALSE(OWindow::IsLive(result));
    EXPECT_EQ(owner->newGames, 1);
    const TScoresTable table = ReadTable();
    ASSERT_EQ(table.records.size(), 1u);
    EXPECT_EQ(table.records.begin()->second.name, "Bob");
    // Skill 0 under gameKind 1 is filed under category "11".
    EXPECT_EQ(table.records.begin()->second.category, "11");
}

// A held Enter repeats, and each repeat used to start the delay again: the window stayed open
// for as long as the key was held. The first press counts, and a click during its delay
// changes nothing either.
TEST_F(ScoreWindowsTest, EnterHeldOrAClickDuringTheDelayAnswersOnceAfterTheFirstPress) {
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "a click on OK during the delay" : "Enter repeated every 50 ms");
        fs::remove(TablePath());
        owner->newGames = 0;
        OWndResult* result = OpenResult(90, 0, 0);
        result->nameEdit->SetText("Bob");
        result->OnPress(platform::VK_RETURN, 0, 0);
        Tick(result, 20);
        std::uint32_t waited = 0;
        // Every 50 ms the loop repeats Enter, or clicks OK, until the window closes, giving up
        // after three delays.
        while (OWindow::IsLive(result) && waited < 3 * OKillWindowButton::kButtonDelayMs) {
            if (click) {
                result->OnCommand(result->okButton, OControl::kEventClicked);
            } else {
                result->OnPress(platform::VK_RETURN, 0, 0);
            }
            Tick(result, 50);
            waited += 50;
            backend->PumpMessages();
        }
        EXPECT_FALSE(OWindow::IsLive(result));
        // Closing within kButtonDelayMs + 50 ms shows that the repeats did not start the delay
        // again.
        EXPECT_LE(waited, OKillWindowButton::kButtonDelayMs + 50);
        EXPECT_EQ(owner->newGames, 1);
        EXPECT_EQ(ReadTable().records.size(), 1u) << "one result, once";
    }
}

TEST_F(ScoreWindowsTest, TenResultsPerNameAndCategoryAreKept) {
    WriteTable({"2024-1-1\tBob\t12\t5", "2024-1-1\tAnn\t2\t7"});
    // Twelve results from 100 to 1200 for the same name in category "12". Only the ten highest,
    // 300 to 1200, stay.
    for (int i = 1; i <= 12; ++i) EnterResult("Ann", i * 100, 1);
    const TScoresTable table = ReadTable();
    std::vector<std::string> ann12;
    for (auto it = table.records.rbegin(); it != table.records.rend(); ++it)
        if (it->second.name == "Ann" && it->second.category == "12")
            ann12.push_back(std::to_string(it->first));
    EXPECT_EQ(ann12, (std::vector<std::string>{"1200", "1100", "1000", "900", "800", "700", "600",
                                               "500", "400", "300"}));
    // The ten kept results, plus the other player's line in "12" and the same name's line in
    // category "2", make 12 records.
    EXPECT_EQ(table.records.size(), 12u) << "Bob's and the other category's results stay";
}

// ---- The Top10 window -----------------------------------------------------------------

TEST_F(ScoreWindowsTest, Top10ShowsTheBestTenOfItsCategoryHighestFirst) {
    std::vector<std::string> lines;
    // Fourteen players in "12" scoring 10 to 140. The best ten are 140 down to 50.
    for (int i = 1; i <= 14; ++i)
        lines.push_back(std::string("2024-1-1\tP").append(std::to_string(i)) + "\t12\t" +
                        std::to_string(i * 10));
    // Higher scores of other categories, one a prefix of the category text.
    lines.push_back("2024-1-1\tOther\t2\t99999");
    // Category "1" is a prefix of "12" and "22" shares its last digit, so only an exact match of
    // the category may count.
    lines.push_back("2024-1-1\tOther\t1\t99998");
    lines.push_back("2024-1-1\tOther\t22\t99997");
    WriteTable(lines);
    OWndScores* scores = OpenScores("12");
    std::vector<Row> expected;
    for (int i = 14; i > 4; --i) {
        char score[16];
        // Expected scores are formatted as the window shows them, right-aligned to eight
        // characters.
        std::snprintf(score, sizeof score, "%8d", i * 10);
        expected.push_back({std::string("P").append(std::to_string(i)), score});
    }
    EXPECT_EQ(Rows(scores), expected);
    // With results in the category, send and clear are offered alongside close.
    EXPECT_TRUE(scores->sendButton->visible);
    EXPECT_TRUE(scores->clearButton->visible);
    EXPECT_TRUE(scores->closeButton->visible);
}

TEST_F(ScoreWindowsTest, Top10RowsCutNamesAndRightAlignScores) {
    WriteTable({"2024-1-1\tAbcdefghijklmnopqrst\t23\t1234567", "2024-1-1\tBo\t23\t5",
                "2024-1-1\tCy\t23\t70"});
    OWndScores* scores = OpenScores("23", 2);
    const std::vector<Row> rows = Rows(scores);
    // Names are cut to thirteen characters and each score is padded on the left to eight. Rows
    // come highest first, so 70 comes before 5.
    EXPECT_EQ(rows[0], (Row{"Abcdefghijklm", " 1234567"}));
    EXPECT_EQ(rows[1], (Row{"Cy", "      70"}));
    EXPECT_EQ(rows[2], (Row{"Bo", "       5"}));
    // Rows after the third are empty and compare equal to a default Row.
    for (int i = 3; i < OWndScores::kRows; ++i) EXPECT_EQ(rows[std::size_t(i)], Row{}) << i;
    for (int i = 0; i < 3; ++i) {
        const OText* score = scores->scoreTexts[std::size_t(i)];
        EXPECT_GT(score->measuredWidth, 0) << "a face was found for the scores";
        // Each score text ends exactly at kScoreRight, the right edge scores are aligned to. A
        // width of zero would mean no face was found to measure with.
        EXPECT_DOUBLE_EQ(score->windowPos.x + score->measuredWidth, OWndScores::kScoreRight)
            << score->GetText();
    }
    EXPECT_STREQ(scores->scoreTexts[0]->font.face, "Courier New");
}

TEST_F(ScoreWindowsTest, Top10WithoutResultsHidesSendAndClear) {
    WriteTable({"2024-1-1\tAnn\t12\t500"});
    for (const char* category : {"13", "1"}) {
        OWndScores* scores = OpenScores(category);
        // "13" has no results and "1" matches no line of "12", so every row is empty and neither
        // send nor clear shows.
        EXPECT_EQ(Rows(scores), std::vector<Row>(OWndScores::kRows));
        EXPECT_FALSE(scores->sendButton->visible);
        EXPECT_FALSE(scores->clearButton->visible);
        scores->Close();
    }
}

TEST_F(ScoreWindowsTest, ClearWithYesEmptiesTheCategoryAndNoKeepsIt) {
    const std::vector<std::string> lines = {"2024-1-1\tAnn\t12\t500", "2024-1-1\tBob\t12\t400",
                                            "2024-1-1\tCy\t2\t900", "2024-1-1\tDi\t22\t800"};
    // Enter answers yes, as the keys page promises for every window that asks.
    enum Answer { kClickNo, kClickYes, kEnter };
    struct Case {
        Answer answer;
        bool yes;
        std::vector<std::string> left;  // names left in the file, highest first
    };
    for (const Case& c : {Case{kClickNo, false, {"Cy", "Di", "Ann", "Bob"}},
                          Case{kClickYes, true, {"Cy", "Di"}}, Case{kEnter, true, {"Cy", "Di"}}}) {
        // The trace shows the enum's number: 0 for a click on no, 1 for yes, 2 for Enter.
        SCOPED_TRACE(c.answer);
        WriteTable(lines);
        OWndScores* scores = OpenScores("12");
        const std::vector<Row> shown = Rows(scores);
        // The clear button opens the confirmation through a posted message, hence the pump before
        // looking for it.
        scores->OnButton(scores->clearButton, OControl::kEventClicked);
        backend->PumpMessages();
        ASSERT_FALSE(LiveWindows().empty());
        auto* confirm = dynamic_cast<OWndScoresClear*>(LiveWindows().back());
        ASSERT_NE(confirm, nullptr) << "the confirmation opened over the Top10 window";
        EXPECT_EQ(confirm->category, "12");
        EXPECT_EQ(confirm->firstCaption->text, "DELETE ALL");
        EXPECT_EQ(confirm->secondCaption->text, " RECORDS ?");
        EXPECT_EQ(backend->FindWindow(confirm->osWindow)->title,
                  "Delete all records? \u2014 Bubble Drizzler")
            << "the title says what the captions ask";
        // Enter goes through OnPress and the two ticks that pass the delay, the same way a click
        // goes through Click.
        if (c.answer == kEnter) {
            confirm->OnPress(platform::VK_RETURN, 0, 0);
            Tick(confirm, 20);
            Tick(confirm, OKillWindowButton::kButtonDelayMs + 1);
            backend->PumpMessages();
        } else {
            Click(confirm, c.yes ? confirm->yesButton : confirm->noButton);
        }
        EXPECT_FALSE(OWindow::IsLive(confirm));
        // Read back highest first. A no keeps all four names; a yes keeps only the two lines of
        // other categories.
        std::vector<std::string> left;
        const TScoresTable table = ReadTable();
        for (auto it = table.records.rbegin(); it != table.records.rend(); ++it)
            left.push_back(it->second.name);
        EXPECT_EQ(left, c.left);
        // The window's rows follow the answer: empty after yes, unchanged after no.
        EXPECT_EQ(Rows(scores), c.yes ? std::vector<Row>(OWndScores::kRows) : shown);
        // After yes nothing of the category is left to send or delete: both buttons go, and
        // the window's own copy of the table no longer holds the deleted results.
        EXPECT_EQ(scores->sendButton->visible, !c.yes);
        EXPECT_EQ(scores->clearButton->visible, !c.yes);
        backend->openedUrls.clear();
        scores->SendBestResult();
        // After a no the best result is still there to send, so one page opens. After a yes none
        // does.
        EXPECT_EQ(backend->openedUrls.size(), c.yes ? 0u : 1u);
        scores->Close();
        fs::remove(TablePath());
    }
}

// A player clicks clear and leaves the pointer on the button: the confirmation must still get
// the mouse, which the Top10 window, disabled under it, can no longer hand back.
TEST_F(ScoreWindowsTest, ConfirmationGetsTheMouseWhileThePointerRestsOnClear) {
    WriteTable({"2024-1-1\tAnn\t12\t500"});
    OWndScores* scores = OpenScores("12");
    OButton* clear = scores->clearButton;
    // The centre of the clear button, in window coordinates.
    const int x = int(clear->windowPos.x + clear->size.x / 2);
    const int y = int(clear->windowPos.y + clear->size.y / 2);
    // A move onto the button makes the Top10 window take the mouse capture, as the ASSERT checks.
    scores->OnMouseMove(x, y);
    ASSERT_EQ(backend->GetCapture(), scores->osWindow) << "a hovered button holds the capture";
    scores->OnButton(clear, OControl::kEventClicked);
    backend->PumpMessages();
    auto* confirm = dynamic_cast<OWndScoresClear*>(LiveWindows().back());
    ASSERT_NE(confirm, nullptr);
    // Opening the confirmation releases both the system capture and the graphics object that held
    // it.
    EXPECT_NE(backend->GetCapture(), scores->osWindow);
    EXPECT_EQ(scores->captureGraph.Get(), nullptr);
}

TEST_F(ScoreWindowsTest, SendOpensTheScorePageWithTheBestResultInDigits) {
    // The best of category "12" is 4210. The 9000 line is in category "2" and is not sent.
    WriteTable({"2024-1-1\tBob\t12\t300", "2024-1-1\tAnn\t12\t4210", "2024-1-1\tZed\t2\t9000"});
    OWndScores* scores = OpenScores("12", 1);
    scores->OnButton(scores->sendButton, OControl::kEventClicked);
    // The page opens from a posted message, so nothing is opened before the pump.
    EXPECT_TRUE(backend->openedUrls.empty()) << "sent from a fresh message";
    backend->PumpMessages();
    ASSERT_EQ(backend->openedUrls.size(), 1u);
    const std::string& url = backend->openedUrls[0];
    const std::string page = ScoreServerAddress() + "/cgi-bin/gameres.pl?g=bdz&e=";
    ASSERT_EQ(url.substr(0, page.size()), page);
    const std::string digits = url.substr(page.size());
    // The address ends in a code of exactly 60 decimal digits, which decodes back to the
    // tab-separated result line.
    EXPECT_EQ(digits.size(), 60u);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << url;
    EXPECT_EQ(DecodeScoreDigits(digits).line, "4210\t2\tAnn\tbdz\texe");
}

// A score server of the test's own on the loopback address, answering replays as told.
class LocalReplayServer {
public:
    // Registers the handler with copies of the status and answer, binds a free loopback port and
    // starts listening on its own thread. The constructor waits until the server runs, so a send
    // made right after it cannot find the port closed.
    LocalReplayServer(int status, std::string answer) {
        server_.Post("/api/replays", [this, status, answer](const httplib::Request& req,
                                                            httplib::Response& res) {
            // The handler runs on the server's thread while the test reads through Received and
            // Name, so both sides take the mutex.
            std::lock_guard lock(mutex_);
            received_ = req.body;
            name_ = req.get_param_value("name");
            res.status = status;
            res.set_content(answer, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Stop comes before join, because listen_after_bind returns only once the server is stopped.
    ~LocalReplayServer() {
        server_.stop();
        thread_.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::string Name() {
        std::lock_guard lock(mutex_);
        return name_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::string received_, name_;
    // Set to the port bind_to_any_port returned, which is negative if binding failed.
    int port_ = 0;
};

TEST_F(ScoreWindowsTest, SendPostsTheBestResultsReplayAndOpensThePageTheServerGives) {
    const std::string best = "2024-1-1\tAnn\t12\t4210";
    WriteTable({"2024-1-1\tBob\t12\t300", best});
    // Seventeen bytes with a NUL after the first four, checked to arrive byte for byte.
    const std::string replay("BDZR\0replay bytes", 17);
    // The replay is stored where the Top10 window looks for the best line's replay, under the name
    // found from that line.
    const std::string path = ResolveDataPath(Top10ReplayFileName(best));
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << replay;

    // Each answer of the server, as the player meets it.
    const struct {
        const char* what;
        int status;
        std::string answer;
        bool opened;         // the result page opens in the browser
        const char* notice;  // else a notice says this
    } cases[] = {
        {"verified", 201, R"({"verified":true,"page":"/verified/9"})", true, ""},
        {"refused", 422, R"({"error":"the game ends at tick 9; nothing was stored"})", false,
         "did not take the replay: the game ends at tick 9"},
        {"busy", 503, R"({"error":"busy"})", false, "kept to send later"},
    };
    for (const auto& c : cases) {
        // A new server on a new port for each case, so each case's answer and received body stay
        // apart.
        LocalReplayServer server(c.status, c.answer);
        ASSERT_TRUE(SetScoreServerAddress(server.Base()));
        backend->openedUrls.clear();
        OWndScores* scores = OpenScores("12", 1);
        scores->OnButton(scores->sendButton, OControl::kEventClicked);
        WaitForSendOutcome();
        // Every answer, refusal and busy included, follows an actual post of the whole replay
        // under the best line's name.
        EXPECT_EQ(server.Received(), replay) << c.what;
        EXPECT_EQ(server.Name(), "Ann") << c.what;
        if (c.opened) {
            ASSERT_EQ(backend->openedUrls.size(), 1u) << c.what;
            EXPECT_EQ(backend->openedUrls[0], server.Base() + "/verified/9");
        } else {
            EXPECT_TRUE(backend->openedUrls.empty()) << c.what;
            // The notice is the newest window and carries either the server's reason or the
            // kept-for-later text.
            auto* notice = dynamic_cast<OWndNotice*>(LiveWindows().back());
            ASSERT_NE(notice, nullptr) << c.what;
            EXPECT_NE(notice->text.find(c.notice), std::string::npos) << c.what << ": " << notice->text;
            notice->Close();
        }
        scores->Close();
    }
}

TEST_F(ScoreWindowsTest, WithoutAScoreServerSendSaysHowToSetOne) {
    // The empty address clears the server set in SetUp.
    SetScoreServerAddress("");
    // A build may name a default server (BDZ_SCORE_SERVER); the project's names none.
    if (!ScoreServerAddress().empty()) GTEST_SKIP() << "this build names a default score server";
    WriteTable({"2024-1-1\tAnn\t12\t4210"});
    OWndScores* scores = OpenScores("12", 1);
    // With no server nothing opens. A notice names the command-line option and the file where the
    // address can be set.
    scores->OnButton(scores->sendButton, OControl::kEventClicked);
    backend->PumpMessages();
    EXPECT_TRUE(backend->openedUrls.empty());
    auto* notice = dynamic_cast<OWndNotice*>(LiveWindows().back());
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice->text.find("--score-server"), std::string::npos) << notice->text;
    EXPECT_NE(notice->text.find("window.txt"), std::string::npos) << notice->text;
}

// A finished daily board's result window offers Send beside OK and Cancel: it enters the
// result as OK does, posts the game's replay under the typed name, and the outcome is told
// over the game; without a server the window stays and says how to set one. Other results
// have no Send.
TEST_F(ScoreWindowsTest, ADailyBoardsResultSendsItsReplayFromTheResultWindow) {
    // A lost daily replay with one click, ending at 1230 points, the score the result window is
    // opened with below.
    Replay daily;
    daily.packing = PackingKind::Squares;
    daily.skill = Expert;
    daily.seed = 77;
    daily.clicks = {{40, 3}};
    daily.end = ReplayEnd{300, 1230, ReplayOutcome::Lost};
    Replay unfinished = daily;
    // The same replay with no end, which must not be offered.
    unfinished.end.reset();
    // The results below are for gameKind 0.
    gameKind = 0;
    auto openResult = [&](bool dailyBoard, const Replay* replay, bool watched) {
        OWindow::creation = {336, 510, 0xFFCCCC, 3};
        auto* window = new OWndResult(owner);
        window->score = 1230;
        window->skill = Expert;
        window->dailyBoard = dailyBoard;
        // The replay is copied into the window only when one is given. nullptr stands for a board
        // played unrecorded.
        if (replay) window->replay = *replay;
        window->watched = watched;
        return OWindow::Open(window) ? window : nullptr;
    };
    // Send appears only for a daily board that has a replay with an end and was played rather than
    // watched. OK and Cancel are there in every case.
    const struct {
        const char* what;
        bool dailyBoard;
        const Replay* replay;
        bool watched;
        bool send;
    } offers[] = {
        {"a daily board with its replay", true, &daily, false, true},
        {"a daily board played unrecorded", true, nullptr, false, false},
        {"a daily board whose replay has no end", true, &unfinished, false, false},
        {"another game", false, &daily, false, false},
        {"a watched daily replay", true, &daily, true, false},
    };
    for (const auto& c : offers) {
        OWndResult* result = openResult(c.dailyBoard, c.replay, c.watched);
        ASSERT_NE(result, nullptr) << c.what;
        EXPECT_EQ(OGraph::IsLive(result->sendButton), c.send) << c.what;
        EXPECT_TRUE(OGraph::IsLive(result->okButton) && OGraph::IsLive(result->cancelButton))
            << c.what;
        result->Close();
    }

    // No server: nothing entered, the window stays under a notice that says what to do.
    SetScoreServerAddress("");
    // Runs only when clearing actually leaves no address, since a build may name a default server.
    if (ScoreServerAddress().empty()) {
        OWndResult* result = openResult(true, &daily, false);
        // A click on Send with no server leaves the result window open and the result unentered,
        // with the notice opened over the window.
        Click(result, result->sendButton);
        EXPECT_TRUE(OWindow::IsLive(result));
        auto* notice = dynamic_cast<OWndNotice*>(LiveWindows().back());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->parent.Get(), result);
        EXPECT_NE(notice->text.find("--score-server"), std::string::npos) << notice->text;
        EXPECT_TRUE(ReadTable().records.empty());
        notice->Close();
        result->Close();
    }

    const struct {
        const char* what;
        int status;
        std::string answer;
        bool opened;
        const char* notice;
    } answers[] = {
        {"verified", 201, R"({"verified":true,"page":"/verified/4"})", true, ""},
        {"busy", 503, R"({"error":"busy"})", false, "kept to send later"},
    };
    for (const auto& c : answers) {
        LocalReplayServer server(c.status, c.answer);
        ASSERT_TRUE(SetScoreServerAddress(server.Base()));
        backend->openedUrls.clear();
        owner->newGames = 0;
        // Each answer starts with no table, so the single record afterwards is the one Send
        // entered.
        std::filesystem::remove(TablePath());
        OWndResult* result = openResult(true, &daily, false);
        result->nameEdit->SetText("Ann Daily");
        // Clicked as Click does, the messages then run by the loop that also runs the
        // outcome (a plain pump would drop it).
        result->OnCommand(result->sendButton, OControl::kEventClicked);
        Tick(result, 20);
        Tick(result, OKillWindowButton::kButtonDelayMs + 20);
        WaitForSendOutcome();
        backend->PumpMessages();  // the close, should the outcome have come first
        EXPECT_FALSE(OWindow::IsLive(result)) << c.what << ": Send closes the window as OK does";
        // Send enters the result and starts a new game just as OK does, whatever the server
        // answers.
        EXPECT_EQ(owner->newGames, 1) << c.what;
        ASSERT_EQ(ReadTable().records.size(), 1u) << c.what;
        EXPECT_EQ(ReadTable().records.begin()->second.name, "Ann Daily") << c.what;
        // The body posted is WriteReplay of the daily replay, and the name posted is the typed
        // one.
        EXPECT_EQ(server.Received(), WriteReplay(daily)) << c.what;
        EXPECT_EQ(server.Name(), "Ann Daily") << c.what;
        if (c.opened) {
            ASSERT_EQ(backend->openedUrls.size(), 1u) << c.what;
            EXPECT_EQ(backend->openedUrls[0], server.Base() + "/verified/4");
        } else {
            EXPECT_TRUE(backend->openedUrls.empty()) << c.what;
            auto* notice = dynamic_cast<OWndNotice*>(LiveWindows().back());
            ASSERT_NE(notice, nullptr) << c.what;
            // The result window has closed by the time the outcome arrives, so the notice opens
            // over the owner.
            EXPECT_EQ(notice->parent.Get(), owner) << "told over the game";
            EXPECT_NE(notice->text.find(c.notice), std::string::npos) << notice->text;
            notice->Close();
        }
    }
}

// Today's best daily result keeps its replay: the Top10 of its category says so in its hint,
// and a click on the hint sends it. A kept replay of another day, or of a result that is no
// longer the day's best, is not offered.
TEST_F(ScoreWindowsTest, Top10SendsTodaysBestDailyReplayFromItsHint) {
    const DailyDate today = TodayUtc();
    Replay kept;
    kept.packing = PackingKind::Hexagons;
    kept.skill = Novice;
    // The kept replay's seed is today's daily seed for its packing and skill. The other replay
    // keeps everything else but takes its seed from another day.
    kept.seed = DailySeed(today, kept.packing, kept.skill);
    kept.clicks = {{40, 3}};
    kept.end = ReplayEnd{300, 640, ReplayOutcome::Lost};
    Replay yesterdays = kept;
    yesterdays.seed = DailySeed(DailyDate{2000, 1, 1}, kept.packing, kept.skill);
    // One daily replay file per category. 11 is Hexagons at Novice under the category rule.
    const std::string path = ResolveDataPath(DailyReplayFileName(11));
    const struct {
        const char* what;
        std::int32_t best;
        const Replay* replay;
        bool offered;
    } cases[] = {
        {"today's best", 640, &kept, true},
        {"a replay of another day", 640, &yesterdays, false},
        {"a better result since, unrecorded", 900, &kept, false},
    };
    for (const auto& c : cases) {
        // The daily file is removed so that each case keeps only its own best for category 11.
        std::filesystem::remove(scratch.Path() / kDailyFileName);
        KeepDailyResult(today, 11, c.best);
        ASSERT_TRUE(SaveReplayFile(path, *c.replay));
        OWndScores* scores = OpenScores("11", Novice);
        ASSERT_TRUE(OGraph::IsLive(scores->watchHint)) << c.what;
        // The hint mentions sending only when the replay is today's and its end score equals the
        // day's best. A best of 900 against a replay that ends at 640 is not offered.
        EXPECT_EQ(scores->watchHint->GetText().find("send") != std::string::npos, c.offered)
            << c.what << ": " << scores->watchHint->GetText();
        // todaysReplay is filled exactly when the replay is offered.
        EXPECT_EQ(!scores->todaysReplay.empty(), c.offered) << c.what;
        scores->Close();
    }

    std::filesystem::remove(scratch.Path() / kDailyFileName);
    KeepDailyResult(today, 11, 640);
    ASSERT_TRUE(SaveReplayFile(path, kept));
    LocalReplayServer server(201, R"({"verified":true,"page":"/verified/5"})");
    ASSERT_TRUE(SetScoreServerAddress(server.Base()));
    // The Top10 window has no name field, so the send takes the name of this run.
    lastPlayerName = "Cy";
    backend->openedUrls.clear();
    OWndScores* scores = OpenScores("11", Novice);
    // A left press at (168, 100) stands for the click on the hint.
    scores->OnPress(OControl::kLeftButton, 168, 100);
    WaitForSendOutcome();
    EXPECT_EQ(server.Received(), WriteReplay(kept));
    EXPECT_EQ(server.Name(), "Cy");
    ASSERT_EQ(backend->openedUrls.size(), 1u);
    EXPECT_EQ(backend->openedUrls[0], server.Base() + "/verified/5");
}

TEST_F(ScoreWindowsTest, CloseButtonUnpausesTheGameAndCloses) {
    // The Top10 window's close button unpauses the owner without starting a new game.
    owner->paused = true;
    OWndScores* scores = OpenScores("12");
    Click(scores, scores->closeButton);
    EXPECT_FALSE(OWindow::IsLive(scores));
    EXPECT_FALSE(owner->paused);
    EXPECT_EQ(owner->newGames, 0);
}

// Over a zoomed game the result, the Top10 and its clear confirmation open at the game's
// zoom, each named for the desktop.
TEST_F(ScoreWindowsTest, ResultTop10AndClearFollowTheOwnersZoomWithTheirTitles) {
    WriteTable({"2024-1-1\tAnn\t12\t500"});
    // The owner goes from 800 by 600 to 640 by 480, a zoom of 0.8, and the windows opened over it
    // take the same factor.
    ASSERT_TRUE(owner->SetClientSize(640, 480));
    backend->PumpMessages();
    OWndResult* result = OpenResult(100, 0, 1);
    ASSERT_NE(result, nullptr);
    // 336 by 510 at 0.8 is 268.8 by 408, which Nearest rounds to 269 by 408.
    EXPECT_EQ(result->clientWidth, Nearest(336 * 0.8));
    EXPECT_EQ(result->clientHeight, Nearest(510 * 0.8));
    EXPECT_EQ(backend->FindWindow(result->osWindow)->title, "Game over \u2014 Bubble Drizzler");
    result->Close();
    OWndScores* scores = OpenScores("12");
    ASSERT_NE(scores, nullptr);
    EXPECT_EQ(scores->clientWidth, Nearest(336 * 0.8));
    // 540 at 0.8 gives a height of 432 for the Top10 window.
    EXPECT_EQ(scores->clientHeight, Nearest(540 * 0.8));
    EXPECT_EQ(backend->FindWindow(scores->osWindow)->title, "Top 10 \u2014 Bubble Drizzler");
    scores->OnButton(scores->clearButton, OControl::kEventClicked);
    backend->PumpMessages();
    auto* confirm = dynamic_cast<OWndScoresClear*>(LiveWindows().back());
    ASSERT_NE(confirm, nullptr);
    // The confirmation is 340 by 300 before the zoom and 272 by 240 after it.
    EXPECT_EQ(confirm->clientWidth, Nearest(340 * 0.8));
    EXPECT_EQ(confirm->clientHeight, Nearest(300 * 0.8));
    const auto s = backend->WindowRect(scores->osWindow);
    const auto c = backend->WindowRect(confirm->osWindow);
    // Centred horizontally: the confirmation's left edge sits half the width difference to the
    // right of the Top10 window's left edge.
    EXPECT_EQ(c.left, s.left + (s.Width() - c.Width()) / 2) << "centred on its owner";
}

// A game that ended with its board cleared opens the result with a picture and title of its
// own; a game over keeps the game-over picture.
TEST_F(ScoreWindowsTest, ResultOfAClearedBoardShowsItsOwnPicture) {
    GameDialogs dialogs;
    // InstallScoreWindows fills in the dialog openers the game calls when it ends.
    InstallScoreWindows(dialogs);
    OWindow::creation = {800, 600, 0xFFCCCC, 3};
    auto* game = new AGameDrizzle(nullptr);
    ASSERT_TRUE(OWindow::Open(game));
    for (bool cleared : {true, false}) {
        SCOPED_TRACE(cleared ? "cleared" : "overflow");
        // The end as the rules leave it: announced, the board empty, overflowed or not.
        for (DrizzleBall*& cell : game->rules.cells)
            if (cell) game->DestroyBall(cell), cell = nullptr;
        // Every ball has been destroyed and its cell nulled, so the board is empty in both cases,
        // and only overflow tells a cleared board from a game over.
        game->rules.endPosted = true;
        game->rules.overflow = !cleared;
        game->rules.score = 90000;
        // The result opener reads the end from the game and opens the window over it.
        dialogs.result(*game);
        auto* result = dynamic_cast<OWndResult*>(LiveWindows().back());
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->boardCleared, cleared);
        EXPECT_EQ(backend->FindWindow(result->osWindow)->title,
                  cleared ? "Board clear \u2014 Bubble Drizzler" : "Game over \u2014 Bubble Drizzler");
        // The picture at (10, 10) is the one of that end.
        // A clone draws from its template's pixels.
        auto pixelsOf = [](const OClip* c) -> const void* {
            // Null when the clip has no frames or its first frame is not a bitmap. Otherwise it
            // gives the address of the pixel store a clone shares with its template.
            if (!c || c->frames.empty()) return nullptr;
            const auto* b = dynamic_cast<const OBitmap*>(c->frames[0].Get());
            return b ? b->store.get() : nullptr;
        };
        // CommonClips entry 11 is the picture for a cleared board and entry 5 the one for a game
        // over.
        const void* expected = pixelsOf(CommonClips[cleared ? 11 : 5]);
        ASSERT_NE(expected, nullptr);
        int found = 0;
        for (const GraphRef& ref : result->graphList) {
            const auto* clip = dynamic_cast<const OClip*>(ref.Get());
            if (clip && clip->windowPos.x == 10 && clip->windowPos.y == 10 &&
                pixelsOf(clip) == expected)
                ++found;
        }
        // Exactly one clip at (10, 10) shares the expected pixels.
        EXPECT_EQ(found, 1);
        result->Close();
    }
}

// Esc closes the Top10 window and answers no in its clear confirmation, after the button
// delay like a click; in the result window it does nothing, so that no entry is lost by it.
TEST_F(ScoreWindowsTest, EscClosesTop10AndItsConfirmationButNotTheResult) {
    WriteTable({"2024-1-1\tAnn\t12\t500"});
    owner->paused = true;
    OWndScores* scores = OpenScores("12");
    scores->OnButton(scores->clearButton, OControl::kEventClicked);
    backend->PumpMessages();
    auto* confirm = dynamic_cast<OWndScoresClear*>(LiveWindows().back());
    ASSERT_NE(confirm, nullptr);
    // Esc in the confirmation waits out the button delay like a click and then answers no.
    confirm->OnPress(platform::VK_ESCAPE, 0, 0);
    Tick(confirm, 20);
    Tick(confirm, OKillWindowButton::kButtonDelayMs + 1);
    backend->PumpMessages();
    EXPECT_FALSE(OWindow::IsLive(confirm));
    EXPECT_EQ(ReadTable().records.size(), 1u) << "Esc is no: nothing deleted";
    ASSERT_TRUE(OWindow::IsLive(scores));
    // Esc in the Top10 window closes it after the delay and unpauses the owner.
    scores->OnPress(platform::VK_ESCAPE, 0, 0);
    Tick(scores, 20);
    Tick(scores, OKillWindowButton::kButtonDelayMs + 1);
    backend->PumpMessages();
    EXPECT_FALSE(OWindow::IsLive(scores));
    EXPECT_FALSE(owner->paused);

    OWndResult* result = OpenResult(90, 0, 0);
    // Esc in the result window does nothing, even after the delay, and starts no game.
    result->OnPress(platform::VK_ESCAPE, 0, 0);
    Tick(result, 20);
    Tick(result, OKillWindowButton::kButtonDelayMs + 1);
    backend->PumpMessages();
    EXPECT_TRUE(OWindow::IsLive(result));
    EXPECT_EQ(owner->newGames, 0);
}

// ---- The openers ----------------------------------------------------------------------

TEST_F(ScoreWindowsTest, OpenersSizeTheWindowsAndHandThemTheGame) {
    GameDialogs dialogs;
    InstallScoreWindows(dialogs);
    ASSERT_TRUE(dialogs.top10);
    ASSERT_TRUE(dialogs.result);
    // gameKind 2 at skill 1 is filed under category "22".
    gameKind = 2;
    OWindow::creation = {800, 600, 0xFFCCCC, 3};
    auto* game = new AGameDrizzleBubbles(nullptr);
    ASSERT_TRUE(OWindow::Open(game));
    game->rules.skill = 1;
    game->rules.score = 750;
    game->rules.bonus = 250;

    // A marked colour shows whether the openers restore OWindow::creation afterwards: it stays as
    // it was set.
    OWindow::creation.backgroundColour = 0x123456;
    dialogs.top10(*game);
    auto* scores = dynamic_cast<OWndScores*>(LiveWindows().back());
    ASSERT_NE(scores, nullptr);
    EXPECT_EQ(scores->category, "22");
    EXPECT_EQ(scores->skill, 1);
    // The openers give the Top10 window 336 by 540 and the result window 336 by 510, the same
    // sizes OpenScores and OpenResult use.
    EXPECT_EQ(scores->logicalWidth, 336);
    EXPECT_EQ(scores->logicalHeight, 540);
    EXPECT_EQ(OWindow::creation.backgroundColour, 0x123456u) << "left at its last value";
    EXPECT_EQ(scores->owner, game);
    scores->Close();

    dialogs.result(*game);
    auto* result = dynamic_cast<OWndResult*>(LiveWindows().back());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->logicalWidth, 336);
    EXPECT_EQ(result->logicalHeight, 510);
    EXPECT_EQ(result->score, 750);
    EXPECT_EQ(result->bonus, 250);
    EXPECT_EQ(result->skill, 1);
    // The points caption is the score less the bonus: 750 - 250 = 500.
    EXPECT_EQ(result->pointsCaption->text, "500");
    result->Close();
    game->Close();
}

}  // namespace

namespace {

// A finished game's replay entered with its result is kept as the line's own replay, in the
// replays folder beside the table, under a name found from the line; one that ends on another
// score, or no replay at all, leaves the line without one. The table's format is unchanged.
TEST_F(ScoreWindowsTest, AResultKeepsItsGamesReplayBesideTheTable) {
    // A lost Squares game at Expert with two clicks, ending at 1230 points. otherEnd is the same
    // game ending at 1240.
    Replay game;
    game.packing = PackingKind::Squares;
    game.skill = Expert;
    game.seed = 31;
    game.clicks = {{40, 3}, {90, 17}};
    game.end = ReplayEnd{200, 1230, ReplayOutcome::Lost};
    Replay otherEnd = game;
    otherEnd.end->score = 1240;
    struct Case {
        const char* what;
        const char* name;
        const Replay* replay;
        bool kept;
    };
    const Case cases[] = {
        {"the game's replay", "Ann", &game, true},
        {"a name that looks like a path", "../../x/y", &game, true},
        {"a replay of another score", "Bob", &otherEnd, false},
        {"no replay", "Cy", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Entered under kind 0 at Expert with a score of 1230. The replay is kept only when it
        // ends on that score.
        OWndResult::EnterResult(c.name, 0, Expert, 1230, c.replay);
        std::string line;
        // The line is rebuilt from the record's fields in table order, date, name, category and
        // score joined by tabs, which is the text the file name is found from.
        for (const auto& [score, rec] : ReadTable().records)
            if (rec.name == c.name) line = rec.date + "\t" + rec.name + "\t" + rec.category + "\t" + std::to_string(score);
        ASSERT_FALSE(line.empty()) << "the line is in the table either way";
        const std::string name = Top10ReplayFileName(line);
        // Kind 0 at Expert is category "2", so every name starts with the replays folder, then the
        // category and the score 1230.
        ASSERT_EQ(name.rfind("replays/2-1230-", 0), 0u) << name;
        std::string reason;
        // The file is looked up in the scratch folder, where the replays folder lies beside the
        // table.
        const std::optional<Replay> kept = LoadReplayFile((scratch.Path() / name).string(), reason);
        EXPECT_EQ(kept.has_value(), c.kept) << reason;
        if (c.kept && kept) {
            EXPECT_EQ(*kept, game);
        }
    }
    // Four lines, one per case, whether a replay was kept or not.
    EXPECT_EQ(ReadTable().records.size(), 4u);
}

// A result that falls out of the table (ten are kept per name and category) takes its replay
// with it, and so do the results of a cleared category; other categories' replays, daily
// replays and files the game did not name stay.
TEST_F(ScoreWindowsTest, ReplaysLeaveWithTheirResults) {
    // Builds a lost replay whose seed equals its score, so each score's replay differs and ends on
    // the score it is entered with.
    auto replayOf = [](int kind, int skill, std::int32_t score) {
        Replay r;
        r.packing = PackingKind(kind);
        r.skill = skill;
        r.seed = std::uint32_t(score);
        r.end = ReplayEnd{100, score, ReplayOutcome::Lost};
        return r;
    };
    const fs::path folder = scratch.Path() / kReplayFolder;
    auto replays = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
        return names;
    };
    fs::create_directories(folder);
    // Files the game did not name: a daily replay, a text file and two names in the Top10 form
    // that no line produces. All of them must survive.
    const std::set<std::string> strangers = {"daily-12.bdzr", "notes.txt", "12-5-zzzzzzzz.bdzr",
                                             "12-5-0000000.bdzr"};
    for (const std::string& name : strangers) std::ofstream(folder / name) << "x";
    // Ten results for one name in category "12", from 100 to 1000, each with its replay, plus one
    // result in category "1" for another player: eleven replays in all.
    for (int score = 100; score <= 1000; score += 100) {
        const Replay r = replayOf(1, Expert, score);
        OWndResult::EnterResult("Ann", 1, Expert, score, &r);
    }
    const Replay other = replayOf(0, Novice, 50);
    OWndResult::EnterResult("Bob", 0, Novice, 50, &other);
    ASSERT_EQ(replays().size(), strangers.size() + 11);
    // The file name of the lowest result, 100, which the next entry pushes out of the table.
    std::string lowest;
    for (const auto& [score, rec] : ReadTable().records)
        if (score == 100)
            lowest = Top10ReplayFileName(rec.date + "\t" + rec.name + "\t" + rec.category + "\t100");
    ASSERT_FALSE(lowest.empty());
    ASSERT_TRUE(fs::exists(scratch.Path() / lowest));

    const Replay best = replayOf(1, Expert, 1100);
    // The eleventh result in "12" drops the line of 100 along with its replay, so the count of
    // replays is unchanged.
    OWndResult::EnterResult("Ann", 1, Expert, 1100, &best);
    EXPECT_FALSE(fs::exists(scratch.Path() / lowest)) << "the eleventh result's replay went";
    EXPECT_EQ(replays().size(), strangers.size() + 11);

    // Clearing Ann's category ("12") leaves Bob's replay and the strangers.
    OWndScores* scores = OpenScores("12", Expert);
    // The clear goes through the confirmation and its yes, as a player's would.
    scores->OnButton(scores->clearButton, OControl::kEventClicked);
    backend->PumpMessages();
    auto* confirm = dynamic_cast<OWndScoresClear*>(LiveWindows().back());
    ASSERT_NE(confirm, nullptr);
    Click(confirm, confirm->yesButton);
    std::set<std::string> expected = strangers;
    // What is left is the strangers and the replay of each remaining line, here the single line in
    // category "1".
    for (const auto& [score, rec] : ReadTable().records)
        expected.insert(fs::path(Top10ReplayFileName(rec.date + "\t" + rec.name + "\t" +
                                                     rec.category + "\t" + std::to_string(score)))
                            .filename());
    EXPECT_EQ(ReadTable().records.size(), 1u);
    EXPECT_EQ(replays(), expected);
}

TEST(Top10ReplayName, IsFoundFromTheLineAndNeverFromTheTypedName) {
    struct Case {
        std::string line;
        bool named;
    };
    // A line must have exactly four tab-separated fields, a category without a slash and a score
    // that is not negative. An empty or path-like name still gets a file name.
    const Case cases[] = {
        {"2026-12-17\tAnn\t11\t500", true},
        {"2026-12-17\t../../etc/passwd\t23\t999999990", true},
        {"2026-12-17\t\t1\t0", true},
        {"2026-12-17\tAnn\t11", false},
        {"2026-12-17\tAnn\t1/1\t500", false},
        {"2026-12-17\tAnn\t11\t-5", false},
        {"2026-12-17\tA\tnn\t11\t500", false},
    };
    for (const Case& c : cases) {
        const std::string name = Top10ReplayFileName(c.line);
        EXPECT_EQ(!name.empty(), c.named) << c.line;
        if (!c.named) continue;
        // Every name starts with the replays folder and contains no further slash and no "..", so
        // it names a file directly inside that folder.
        EXPECT_EQ(name.rfind("replays/", 0), 0u);
        EXPECT_EQ(name.find('/', 8), std::string::npos) << name;
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
    }
    // Lines with equal date, category and score but different names give different files.
    EXPECT_NE(Top10ReplayFileName("2026-12-17\tAnn\t11\t500"),
              Top10ReplayFileName("2026-12-17\tBob\t11\t500"))
        << "two players' equal results keep two replays";
}

}  // namespace
