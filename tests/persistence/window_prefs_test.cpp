// The remembered game window's file: its text both ways, and reading it with care.
#include "persistence/window_prefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "persistence/data_path.h"
#include "tests/persistence/temp_folder.h"

namespace {

// Parses without asking for the server setting.
std::optional<WindowPrefs> Parse(std::string_view text) {
    return ParseWindowPrefs(text);
}

TEST(WindowPrefsText, GoodTextsGiveTheirValues) {
    struct Case {
        const char* label;
        std::string text;
        WindowPrefs expected;
    };
    // Text is key=value lines, where a # line is a comment and blank lines and carriage returns
    // are skipped. A zoom alone leaves the place flag off with x and y at 0. A place alone gives
    // kNoRememberedSize as the zoom.
    const Case cases[] = {
        {"as written", "# comment\nzoom=1200\nx=-40\ny=17\n", {1200, true, -40, 17}},
        {"empty: defaults", "", {}},
        {"zoom only", "zoom=640", {640, false, 0, 0}},
        {"place only: no size", "y=5\nx=6\n", {kNoRememberedSize, true, 6, 5}},
        {"carriage returns and blank lines", "\r\nzoom=1600\r\n\r\nx=0\r\ny=0\r\n", {1600, true, 0, 0}},
        {"largest values", "zoom=8192\nx=-100000\ny=100000", {8192, true, -100000, 100000}},
    };
    for (const Case& c : cases) {
        const std::optional<WindowPrefs> prefs = Parse(c.text);
        ASSERT_TRUE(prefs.has_value()) << c.label;
        EXPECT_EQ(*prefs, c.expected) << c.label;
    }
}

TEST(WindowPrefsText, DamagedTextsAreRefusedWhole) {
    // The limits shown here: zoom 255 and 8193 are refused, and so is x or y beyond 100000 either
    // way. Keys are lowercase only, a NUL or a byte above 127 is refused, and a server line is
    // checked even when its value is not asked for.
    const std::string cases[] = {
        "zoom=1200\nx=5\n",             // a place needs both coordinates
        "zoom=1200\nzoom=800\n",        // repeated
        "zoom=1200\nwidth=3\n",         // unknown key
        "zoom 1200\n",                  // no '='
        "zoom=\n",                      // no number
        "zoom=12o0\n",                  // not a number
        "zoom= 1200\n",                 // not a plain number
        "zoom=+1200\n",                 //
        "zoom=99999999999999999999\n",  // far too long
        "zoom=255\n",                   // no window is that small
        "zoom=8193\n",                  //
        "x=100001\ny=0\n",              // no desktop is that far out
        "x=0\ny=-100001\n",             //
        std::string("zoom=800\n\0x=1", 13),
        "zoom=800\n\x8f\xff\n",
        "ZOOM=800\n",
        "server=ftp://example.org\n",                     // not a server results go to
        "server=https://example.org/?e=1\n",              // a query of its own
        "server=https://example.org\nserver=http://a\n",  // repeated
        "server=\n",                                      // no address
    };
    // A single bad line refuses the whole text; none of its good lines are used.
    for (const std::string& text : cases) EXPECT_FALSE(Parse(text).has_value()) << text;
}

TEST(WindowPrefsText, TheScoreServerIsReadAndWrittenBesideTheWindow) {
    std::string server;
    // The optional second argument receives the server address.
    const auto prefs = ParseWindowPrefs("zoom=800\nserver=https://scores.example.org:8443/bdz\n", &server);
    ASSERT_TRUE(prefs.has_value());
    EXPECT_EQ(prefs->zoomWidth, 800);
    EXPECT_EQ(server, "https://scores.example.org:8443/bdz");
    // The prefs written with the server include a server line that reads back unchanged.
    const std::string text = WindowPrefsText(*prefs, server);
    EXPECT_NE(text.find("\nserver=https://scores.example.org:8443/bdz\n"), std::string::npos);
    std::string back;
    ASSERT_TRUE(ParseWindowPrefs(text, &back).has_value());
    EXPECT_EQ(back, server);
    // Without a setting nothing is written, and a file without one clears it.
    EXPECT_EQ(WindowPrefsText(*prefs).find("server="), std::string::npos);
    // A text with no server line sets the out string to empty instead of leaving the earlier
    // address.
    ASSERT_TRUE(ParseWindowPrefs("zoom=800\n", &back).has_value());
    EXPECT_EQ(back, "");
}

TEST(WindowPrefsText, WrittenTextReadsBack) {
    // Defaults, negative and extreme places, an odd zoom and a zoom without a place must all
    // survive text and back.
    for (const WindowPrefs& prefs : {WindowPrefs{}, WindowPrefs{1600, true, -1280, 24},
                                     WindowPrefs{1012, true, 5, 6},
                                     WindowPrefs{512, false, 0, 0},
                                     WindowPrefs{1200, true, 100000, -100000}}) {
        const std::string text = WindowPrefsText(prefs);
        const std::optional<WindowPrefs> back = Parse(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, prefs) << text;
    }
}

class WindowPrefsFile : public TempFolderTest {
protected:
    // windowPrefs is a global shared by all tests, so it is reset before the scratch folder goes.
    void TearDown() override {
        windowPrefs = WindowPrefs{};
        TempFolderTest::TearDown();
    }
    std::string Path() const { return ResolveDataPath(kWindowPrefsFileName); }
    std::string Contents() const {
        std::ifstream in(Path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Writes raw bytes, so damaged files reach the loader exactly as given.
    void Write(const std::string& bytes) const {
        std::ofstream(Path(), std::ios::binary) << bytes;
    }
};

TEST_F(WindowPrefsFile, RoundTripThroughTheFile) {
    windowPrefs = {1200, true, 333, -20};
    ASSERT_TRUE(SaveWindowPrefs());
    // The file holds exactly the text WindowPrefsText gives.
    EXPECT_EQ(Contents(), WindowPrefsText(windowPrefs));
    windowPrefs = WindowPrefs{};
    EXPECT_EQ(LoadWindowPrefs(), WindowPrefsRead::kRead);
    EXPECT_EQ(windowPrefs, (WindowPrefs{1200, true, 333, -20}));
}

TEST_F(WindowPrefsFile, MissingFileGivesTheDefaultsAndWritesNothing) {
    windowPrefs = {1600, true, 1, 2};
    // The global falls back to the defaults although it held other values, and no file is created.
    EXPECT_EQ(LoadWindowPrefs(), WindowPrefsRead::kMissing);
    EXPECT_EQ(windowPrefs, WindowPrefs{});
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(WindowPrefsFile, DamagedFileIsIgnoredAndRewritten) {
    struct Case {
        const char* label;
        std::string bytes;
    };
    // The damage covers bad leading bytes, half a place, and a file over kWindowPrefsMaxBytes even
    // though its lines are valid. The last case is binary bytes.
    const Case cases[] = {
        {"garbage", "\x01\x02zoom=1200\n"},
        {"half a place", "zoom=1600\nx=10\n"},
        {"larger than any file the game writes",
         "zoom=1200\n" + std::string(kWindowPrefsMaxBytes, '#') + "\n"},
        {"a record file's bytes", std::string("\x9c\x11\x00\x42\xfe\x07\x00\x00\x12\x34\x56\x78", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Write(c.bytes);
        windowPrefs = {640, true, 5, 5};
        // kDamaged resets the global to the defaults and replaces the file with the default text,
        // so the next load reads it as kRead.
        EXPECT_EQ(LoadWindowPrefs(), WindowPrefsRead::kDamaged);
        EXPECT_EQ(windowPrefs, WindowPrefs{});
        EXPECT_EQ(Contents(), WindowPrefsText(WindowPrefs{}));
        EXPECT_EQ(LoadWindowPrefs(), WindowPrefsRead::kRead);
    }
}

TEST_F(WindowPrefsFile, NotAFileIsIgnored) {
    // A folder where the file should be: nothing is read, and the game goes on with the
    // defaults (the folder cannot be replaced by a file, and is left alone).
    std::filesystem::create_directories(Path());
    windowPrefs = {640, true, 5, 5};
    // A folder counts as damaged, but unlike a bad file it is left in place, so the save that
    // follows fails.
    EXPECT_EQ(LoadWindowPrefs(), WindowPrefsRead::kDamaged);
    EXPECT_EQ(windowPrefs, WindowPrefs{});
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
    EXPECT_FALSE(SaveWindowPrefs());
}

}  // namespace
