// Tests of where data files go: beside the program, or the user's data folder.
#include "persistence/data_path.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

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

// Runs `check` with the rights of an ordinary user, to whom a read-only folder is read-only:
// as root (as in CI) in a child process that has become "nobody". `check` returns what went
// wrong, empty when everything held.
std::string AsOrdinaryUser(const std::function<std::string()>& check) {
    if (::geteuid() != 0) return check();
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe to the child";
    const pid_t child = ::fork();
    if (child < 0) return "no child process";
    if (child == 0) {
        ::close(fds[0]);
        std::string result;
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            result = "could not become nobody";
        } else {
            try {
                result = check();
            } catch (const std::exception& e) {
                result = e.what();
            }
        }
        if (::write(fds[1], result.data(), result.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[512];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, got);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the child failed)";
    return result;
}

// "expected" vs "actual" of one lookup, or nothing when they agree.
std::string Mismatch(const char* what, const std::string& actual, const std::string& expected) {
    if (actual == expected) return {};
    return std::string(what) + " gave " + actual + ", not " + expected + "; ";
}

TEST_F(DataPath, ReadingLooksInTheUserFolderFirstThenBesideTheProgram) {
    const std::string program = Folder("program"), user = Folder("user");
    Touch(program + "state0.dat");
    ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
    EXPECT_EQ(AsOrdinaryUser([&] {
                  return Mismatch("reading", ResolveDataPathForReading("state0.dat"),
                                  program + "state0.dat") +
                         Mismatch("writing", ResolveDataPath("state0.dat"), user + "state0.dat");
              }),
              "");
    std::filesystem::create_directories(root_ / "user");
    Touch(user + "state0.dat");
    EXPECT_EQ(AsOrdinaryUser([&] {
                  return Mismatch("reading", ResolveDataPathForReading("state0.dat"),
                                  user + "state0.dat");
              }),
              "");
    ::chmod(program.c_str(), 0755);
}

}  // namespace
