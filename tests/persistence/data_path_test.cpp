// Tests of where data files go: beside the program, or the user's data folder.
#include "persistence/data_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "persistence/scores_table.h"
#include "tests/persistence/temp_folder.h"

namespace {

class DataPath : public TempFolderTest {
protected:
    void Touch(const std::string& path) { std::ofstream(path) << "x"; }
};

TEST_F(DataPath, NameRules) {
    const std::string program = Folder("program");
    std::filesystem::create_directories(root_ / "program" / "SAVES");
    struct Case {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"x", ""},
        {"state0.dat", program + "state0.dat"},
        {"\\table.dat", program + "table.dat"},
        {"saves\\save1.dat", program + "SAVES/save1.dat"},
        {"C:\\games\\table.dat", "C:\\games\\table.dat"},
        {"\\\\server\\table.dat", "\\\\server\\table.dat"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveDataPath(c.name), c.expected) << c.name;
}

TEST_F(DataPath, ExistingFileIsFoundWhateverItsCase) {
    Touch(Folder("program") + "Table.DAT");
    EXPECT_EQ(ResolveDataPath("table.dat"), Folder("program") + "Table.DAT");
}

TEST_F(DataPath, UnwritableProgramFolderSendsFilesToTheUserFolderCreatedOnFirstWrite) {
    OverrideDataDirectories(DataDirectories{Folder("missing-program"), Folder("user/deeper")});
    const std::string path = ResolveDataPath("table.dat");
    EXPECT_EQ(path, Folder("user/deeper") + "table.dat");
    EXPECT_FALSE(std::filesystem::exists(root_ / "user"));
    EXPECT_TRUE(TScoresTable().WriteText(path, "text"));
    std::string back;
    EXPECT_TRUE(TScoresTable().ReadText(ResolveDataPathForReading("table.dat"), back));
    EXPECT_EQ(back, "text");
}

TEST_F(DataPath, ReadingLooksInTheUserFolderFirstThenBesideTheProgram) {
    if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder is writable for root";
    const std::string program = Folder("program");
    Touch(program + "state0.dat");
    ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
    EXPECT_EQ(ResolveDataPathForReading("state0.dat"), program + "state0.dat");
    EXPECT_EQ(ResolveDataPath("state0.dat"), Folder("user") + "state0.dat");
    std::filesystem::create_directories(root_ / "user");
    Touch(Folder("user") + "state0.dat");
    EXPECT_EQ(ResolveDataPathForReading("state0.dat"), Folder("user") + "state0.dat");
    ::chmod(program.c_str(), 0755);
}

}  // namespace
