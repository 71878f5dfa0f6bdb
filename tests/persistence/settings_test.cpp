// Tests of the settings variables: parsing the file text, writing it, and the file itself.
#include "persistence/settings.h"

#include <gtest/gtest.h>

#include "persistence/data_path.h"
#include "persistence/scores_table.h"
#include "tests/persistence/temp_folder.h"

namespace {

// The five settings globals gathered into one value, so a case can compare them all at once.
struct Values {
    int gameKind;
    bool soundOn, autoSave, effectsOn, useDirectSound;
    bool operator==(const Values&) const = default;
};

Values Current() {
    return {gameKind, soundOn, autoSave, effectsOn, useDirectSound};
}

void Set(const Values& v) {
    gameKind = static_cast<std::int8_t>(v.gameKind);
    soundOn = v.soundOn;
    autoSave = v.autoSave;
    effectsOn = v.effectsOn;
    useDirectSound = v.useDirectSound;
}

// What a process holds before the file is read.
constexpr Values kBeforeReading = {0, true, true, true, false};

struct ParseCase {
    const char* label;
    std::string text;
    Values expected;
};

TEST(SettingsParse, TableOfTexts) {
    // Each text gives gameKind, sound, auto-save, effects and direct sound, in that order.
    // gameKind is kept only from -1 to 7, and anything else becomes -1; 257 keeps its low byte 1,
    // which is in range. A flag is on for any nonzero number. An empty first field leaves the 0
    // already held, while empty text gives -1.
    const ParseCase cases[] = {
        {"empty text: defaults", "", {-1, true, true, true, false}},
        {"one field", "3\t", {3, true, true, true, false}},
        {"empty first field keeps 0", "\t0\t", {0, false, true, true, false}},
        {"9 is out of range", "9\t", {-1, true, true, true, false}},
        {"257 keeps its low byte", "257\t", {1, true, true, true, false}},
        {"-2 is out of range", "-2", {-1, true, true, true, false}},
        {"-1 stays", "-1\t", {-1, true, true, true, false}},
        {"7 is the largest", "7", {7, true, true, true, false}},
        {"flag of 5 is on, x is off", "2\t5\tx\t0\t1\t", {2, true, false, false, true}},
        {"atol rules: blanks, sign, stop at a letter",
         " +2z\t 0\t-0\t 12abc\t",
         {2, false, false, true, false}},
        {"no tab after the last field", "1\t0\t0\t0\t1", {1, false, false, false, true}},
        {"extra fields ignored", "1\t0\t0\t0\t0\t1\t1\t", {1, false, false, false, false}},
        {"huge numbers saturate", "99999999999\t99999999999\t", {-1, true, true, true, false}},
        {"bytes of a damaged file",
         std::string("\x80\x01\t\0\t", 5),
         {0, false, true, true, false}},
    };
    for (const ParseCase& c : cases) {
        // Every case starts from the same values, so a field the parse leaves alone shows its
        // value from before reading.
        Set(kBeforeReading);
        ParseSettings(c.text);
        EXPECT_EQ(Current(), c.expected) << c.label;
    }
}

TEST(SettingsText, EachValueDecimalAndFollowedByATab) {
    Set({-1, true, true, true, false});
    // Flags are written as 1 or 0, and every value, the last included, is followed by a tab.
    EXPECT_EQ(SettingsText(), "-1\t1\t1\t1\t0\t");
    Set({2, false, true, false, true});
    EXPECT_EQ(SettingsText(), "2\t0\t1\t0\t1\t");
}

class SettingsFile : public TempFolderTest {};

TEST_F(SettingsFile, MissingFileGivesTheDefaults) {
    Set(kBeforeReading);
    // With no file, gameKind becomes -1 rather than the 0 it held.
    LoadSettings();
    EXPECT_EQ(Current(), (Values{-1, true, true, true, false}));
}

// A desktop that asks for animations to be off turns Effects off at a first start only: a
// settings file is the player's own choice, Effects on included. The desktop is asked only
// when there is no file to read, since asking may wait on its settings portal.
TEST_F(SettingsFile, TheDesktopsMotionChoiceIsTheEffectsDefaultOnly) {
    struct Case {
        const char* label;
        const char* file;  // null: none
        bool desktopAnimations;
        bool effects;
    };
    const Case cases[] = {
        {"first start, animations off", nullptr, false, false},
        {"first start, animations on", nullptr, true, true},
        {"Effects chosen on, animations off", "0\t1\t1\t1\t0\t", false, true},
        {"Effects chosen off, animations on", "0\t1\t1\t0\t0\t", true, false},
    };
    const std::string path = Folder("program") + "state0.dat";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(path);
        // Cases with a file parse and save it first, so LoadSettings finds it; the others start
        // with none.
        if (c.file) {
            ParseSettings(c.file);
            ASSERT_TRUE(SaveSettings());
        }
        // Effects starts opposite to the expected result, so the check passes only if loading set
        // it.
        Set({0, true, true, !c.effects, false});
        int asked = 0;
        // The callback counts its calls and answers whether the desktop allows animations.
        LoadSettings([&] {
            ++asked;
            return c.desktopAnimations;
        });
        EXPECT_EQ(effectsOn, c.effects);
        EXPECT_EQ(soundOn, true);
        // The desktop is asked exactly once without a file and never with one.
        EXPECT_EQ(asked, c.file ? 0 : 1);
    }
}

TEST_F(SettingsFile, SavedValuesComeBackAsARecordFileBesideTheProgram) {
    Set({1, false, true, false, true});
    SaveSettings();
    const std::string path = Folder("program") + "state0.dat";
    ASSERT_TRUE(std::filesystem::exists(path));
    std::string text;
    // The settings file is a record file like the scores table, so the table's reader decodes its
    // text.
    EXPECT_TRUE(TScoresTable().ReadText(path, text));
    EXPECT_EQ(text, "1\t0\t1\t0\t1\t");
    Set(kBeforeReading);
    LoadSettings();
    EXPECT_EQ(Current(), (Values{1, false, true, false, true}));
}

}  // namespace
