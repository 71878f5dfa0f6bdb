// Saves that cannot be written, and record files that fail their checksum: a failed write is
// told once per file and reason on stderr and once per reason to the player, and leaves the
// file on disk as it was; a damaged settings file gives nothing of itself and is kept aside
// before the next one is written.
#include "persistence/save_failures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "persistence/data_path.h"
#include "persistence/plain_file.h"
#include "persistence/record_file.h"
#include "persistence/scores_table.h"
#include "persistence/settings.h"
#include "platform/files.h"
#include "tests/persistence/temp_folder.h"

namespace {

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SaveFailures : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        ResetSaveFailures();
    }
    void TearDown() override {
        platform::SetWriteFaultForTesting(-1);
        ResetSaveFailures();
        TempFolderTest::TearDown();
    }
    std::filesystem::path Program(const std::string& leaf) const {
        return root_ / "program" / leaf;
    }

    // The files of the program folder whose names end in ".unreadable".
    std::vector<std::string> KeptAside() const {
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(root_ / "program")) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".unreadable")) kept.push_back(name);
        }
        std::sort(kept.begin(), kept.end());
        return kept;
    }
};

TEST_F(SaveFailures, AFullDiskIsToldOncePerFileAndOncePerReasonAndChangesNothing) {
    gameKind = 1;
    ASSERT_TRUE(SaveSettings());
    TScoresTable table;
    table.AddLine("2026-1-2\tAnn\t12\t4210");
    ASSERT_TRUE(table.Save(ResolveDataPath(kScoresFileName)));
    const std::string settingsBefore = Contents(Program("state0.dat"));
    const std::string tableBefore = Contents(Program("table.dat"));
    EXPECT_FALSE(AnySaveFailed());

    platform::SetWriteFaultForTesting(0);
    gameKind = 2;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveSettings());
    EXPECT_FALSE(SaveSettings());
    table.AddLine("2026-1-3\tBob\t12\t5000");
    EXPECT_FALSE(table.Save(ResolveDataPath(kScoresFileName)));
    const std::string err = ::testing::internal::GetCapturedStderr();
    platform::SetWriteFaultForTesting(-1);

    EXPECT_EQ(err, "bubble-drizzler: could not save " + Program("state0.dat").string() +
                       ": the disk is full\n"
                       "bubble-drizzler: could not save " +
                       Program("table.dat").string() + ": the disk is full\n");
    EXPECT_TRUE(AnySaveFailed());
    const std::vector<platform::WriteFailure> told = TakeUntoldSaveFailures();
    ASSERT_EQ(told.size(), 1u) << "one reason, told to the player once";
    EXPECT_EQ(SaveFailureMessage(told[0]), "Your game could not be saved: the disk is full.");
    EXPECT_TRUE(TakeUntoldSaveFailures().empty());
    EXPECT_EQ(Contents(Program("state0.dat")), settingsBefore);
    EXPECT_EQ(Contents(Program("table.dat")), tableBefore);

    // Another reason is news to the player again: a folder in place of the file.
    std::filesystem::remove(Program("state0.dat"));
    std::filesystem::create_directories(Program("state0.dat") / "kept");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveSettings());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "bubble-drizzler: could not save " +
                                                            Program("state0.dat").string() +
                                                            ": a folder has the file's name\n");
    EXPECT_EQ(TakeUntoldSaveFailures(),
              std::vector<platform::WriteFailure>{platform::WriteFailure::kDirectory});
    EXPECT_TRUE(std::filesystem::is_directory(Program("state0.dat") / "kept"))
        << "a folder is never moved or replaced";
    EXPECT_TRUE(KeptAside().empty());
}

TEST_F(SaveFailures, TheListenerHearsOfEachNewReasonOnce) {
    static int heard = 0;
    heard = 0;
    SetSaveFailureListener([] { ++heard; });
    ::testing::internal::CaptureStderr();
    NoteSaveFailure("/a/save0.dat", platform::WriteFailure::kDiskFull);
    NoteSaveFailure("/a/save1.dat", platform::WriteFailure::kDiskFull);
    NoteSaveFailure("/a/save1.dat", platform::WriteFailure::kReadOnly);
    ::testing::internal::GetCapturedStderr();
    SetSaveFailureListener(nullptr);
    EXPECT_EQ(heard, 2);
}

// A settings file that fails its checksum gives the defaults, not its values, and is moved
// aside, never over an earlier one, before the next settings are written.
TEST_F(SaveFailures, ADamagedSettingsFileGivesNothingAndIsKeptAside) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const std::vector<std::uint8_t> good = EncodeRecordFile("2\t0\t0\t0\t1\t", RecordFileKey());
        std::string damaged(good.begin(), good.end());
        damaged.back() = static_cast<char>(damaged.back() ^ 0x01);
        std::ofstream(Program("state0.dat"), std::ios::binary | std::ios::trunc) << damaged;
        ::testing::internal::CaptureStderr();
        LoadSettings();
        EXPECT_EQ(gameKind, -1);
        EXPECT_TRUE(soundOn && autoSave && effectsOn && !useDirectSound);
        ASSERT_TRUE(SaveSettings());
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::vector<std::string> kept = KeptAside();
        ASSERT_EQ(kept.size(), static_cast<std::size_t>(round));
        EXPECT_EQ(Contents(root_ / "program" / kept.back()), damaged);
        EXPECT_NE(err.find("was kept as"), std::string::npos) << err;
        std::string text;
        EXPECT_TRUE(TScoresTable().ReadText(ResolveDataPath(kSettingsFileName), text));
        EXPECT_EQ(text, "-1\t1\t1\t1\t0\t");
    }
    EXPECT_FALSE(AnySaveFailed());
}

}  // namespace

namespace {

// A replay goes through the same safe write as the record files: its folder is made, a full
// disk leaves the replay that was there and is told as a failed save, and a file standing
// where its folder should be is told too.
TEST_F(SaveFailures, APlainFileIsWrittenSafelyAndItsFailureIsTold) {
    const std::string path = Program("replays/game.bdzr").string();
    ASSERT_TRUE(SavePlainFile(path, std::string("BDZR\x02old", 8)));
    EXPECT_EQ(Contents(path), std::string("BDZR\x02old", 8));
    EXPECT_FALSE(AnySaveFailed());

    platform::SetWriteFaultForTesting(3);
    EXPECT_FALSE(SavePlainFile(path, "BDZR\x02new and longer"));
    platform::SetWriteFaultForTesting(-1);
    EXPECT_EQ(Contents(path), std::string("BDZR\x02old", 8)) << "the old replay stays";
    EXPECT_TRUE(AnySaveFailed());
    EXPECT_EQ(TakeUntoldSaveFailures(), std::vector{platform::WriteFailure::kDiskFull});

    std::ofstream(Program("blocked")) << "a file, not a folder";
    EXPECT_FALSE(SavePlainFile(Program("blocked/game.bdzr").string(), "BDZR"));
    EXPECT_FALSE(TakeUntoldSaveFailures().empty());

    std::string bytes, reason;
    EXPECT_TRUE(ReadPlainFile(path, 64, bytes, reason));
    EXPECT_FALSE(ReadPlainFile(path, 4, bytes, reason));
    EXPECT_EQ(reason, "is larger than 4 bytes");
    EXPECT_FALSE(ReadPlainFile(Program("missing.bdzr").string(), 64, bytes, reason));
    EXPECT_EQ(reason, "does not exist");
}

}  // namespace
