// Tests of where data files go: beside the program, or the user's data folder.
#include "persistence/data_path.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "persistence/scores_table.h"
#include "tests/persistence/temp_folder.h"

namespace {

// Fixture for the data-path tests; Folder() and root_ come from TempFolderTest, and each test here
// appends leaf names directly onto a Folder() result, so that result is used as a folder path that
// already ends in a separator.
class DataPath : public TempFolderTest {
protected:
    // The temporary stream is destroyed at the end of the statement, so the file is closed and its
    // one byte flushed before the next line looks for it.
    void Touch(const std::string& path) { std::ofstream(path) << "x"; }
};

// Each row traces one rule: an empty or one-letter name resolves to an empty path; a bare name
// lands beside the program; a leading backslash is dropped; backslashes become slashes, so
// "saves\\save1.dat" becomes program + "SAVES/save1.dat" by matching the folder that exists; a
// drive-letter or double-backslash name comes back unchanged.
TEST_F(DataPath, NameRules) {
    const std::string program = Folder("program");
    // The folder is made in upper case so the "saves" row shows that folder parts, not just leaf
    // names, are matched against what is on disk regardless of case.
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
    // Streaming c.name into the failure message tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(ResolveDataPath(c.name), c.expected) << c.name;
}

TEST_F(DataPath, ExistingFileIsFoundWhateverItsCase) {
    Touch(Folder("program") + "Table.DAT");
    // The lookup of a lower-case name is expected to return the spelling that exists on disk,
    // "Table.DAT", not the spelling asked for.
    EXPECT_EQ(ResolveDataPath("table.dat"), Folder("program") + "Table.DAT");
}

TEST_F(DataPath, UnwritableProgramFolderSendsFilesToTheUserFolderCreatedOnFirstWrite) {
    // A program folder that does not exist cannot be written, so writes must go to the user
    // folder, which is two levels deep and does not exist yet either.
    OverrideDataDirectories(DataDirectories{Folder("missing-program"), Folder("user/deeper")});
    const std::string path = ResolveDataPath("table.dat");
    EXPECT_EQ(path, Folder("user/deeper") + "table.dat");
    // Resolving only computes a path: not even the outer "user" folder may exist until something
    // is written.
    EXPECT_FALSE(std::filesystem::exists(root_ / "user"));
    // The write must create both missing levels; reading back through the reading lookup then
    // checks that both lookups agree on the same file.
    EXPECT_TRUE(TScoresTable().WriteText(path, "text"));
    std::string back;
    EXPECT_TRUE(TScoresTable().ReadText(ResolveDataPathForReading("table.dat"), back));
    EXPECT_EQ(back, "text");
}

// Runs `check` with the rights of an ordinary user, to whom a read-only folder is read-only:
// as root (as in CI) in a child process that has become "nobody". `check` returns what went
// wrong, empty when everything held.
std::string AsOrdinaryUser(const std::function<std::string()>& check) {
    // Without root rights the folder modes already bind this process, so the check runs in place;
    // root is not held back by them, hence the fork below.
    if (::geteuid() != 0) return check();
    int fds[2];
    // The pipe carries the child's result string back, since the child works on a copy of memory
    // the parent cannot see.
    if (::pipe(fds) != 0) return "no pipe to the child";
    const pid_t child = ::fork();
    if (child < 0) return "no child process";
    if (child == 0) {
        ::close(fds[0]);
        std::string result;
        // Supplementary groups are dropped first and the group before the user, because once the
        // user id is no longer root the process may no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            result = "could not become nobody";
        } else {
            // An exception is turned into the result text so it cannot unwind through the copy of
            // the test runner inside the child.
            try {
                result = check();
            } catch (const std::exception& e) {
                result = e.what();
            }
        }
        // _exit skips the copied process's atexit handlers and buffered stream flushes; exit code
        // 2 marks a write to the pipe that failed.
        if (::write(fds[1], result.data(), result.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent closed its write end just before, so the read loop below sees end of file once
    // the child exits instead of waiting on its own open end.
    std::string result;
    char buffer[512];
    // Reads until end of file (0) or an error (-1); a result longer than the buffer arrives in
    // several pieces.
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, got);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that was killed or exited non-zero marks the result, so an empty string, which
    // callers take as success, comes only from a clean exit.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the child failed)";
    return result;
}

// "expected" vs "actual" of one lookup, or nothing when they agree.
std::string Mismatch(const char* what, const std::string& actual, const std::string& expected) {
    // Returning empty on agreement lets callers join several checks with + and compare the whole
    // to "".
    if (actual == expected) return {};
    return std::string(what) + " gave " + actual + ", not " + expected + "; ";
}

// With the program folder at mode 0555, an ordinary user reads the existing copy beside the
// program while writing is sent to the user folder; once a copy also exists in the user folder,
// reading prefers it.
TEST_F(DataPath, ReadingLooksInTheUserFolderFirstThenBesideTheProgram) {
    const std::string program = Folder("program"), user = Folder("user");
    Touch(program + "state0.dat");
    // ASSERT stops the test if the mode cannot be set, since the checks below would then prove
    // nothing.
    ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
    EXPECT_EQ(AsOrdinaryUser([&] {
                  return Mismatch("reading", ResolveDataPathForReading("state0.dat"),
                                  program + "state0.dat") +
                         Mismatch("writing", ResolveDataPath("state0.dat"), user + "state0.dat");
              }),
              "");
    // The ofstream in Touch creates no folders, so the user folder is made first.
    std::filesystem::create_directories(root_ / "user");
    Touch(user + "state0.dat");
    EXPECT_EQ(AsOrdinaryUser([&] {
                  return Mismatch("reading", ResolveDataPathForReading("state0.dat"),
                                  user + "state0.dat");
              }),
              "");
    ::chmod(program.c_str(), 0755);
}

// An installed game writes into the user data folder even where its own folder could be
// written (root, or an install into the user's home), and never reads beside itself.
TEST_F(DataPath, AnInstalledGameKeepsItsFilesInTheUserFolderOnly) {
    const std::string program = Folder("program"), user = Folder("user");
    Touch(program + "state0.dat");
    // The third member marks the game as installed: the program folder here is writable, yet the
    // data folder, the write path and the read of state0.dat all point to the user folder,
    // although state0.dat exists only beside the program.
    OverrideDataDirectories(DataDirectories{program, user, true});
    EXPECT_EQ(DataFolder(), user);
    EXPECT_EQ(ResolveDataPath("table.dat"), user + "table.dat");
    EXPECT_EQ(ResolveDataPathForReading("state0.dat"), user + "state0.dat");
    // Its pictures are still found beside it.
    Touch(program + "icon.bmp");
    EXPECT_EQ(ResolveDataPathForReading("icon.bmp"), program + "icon.bmp");
    // A build keeps its files beside itself.
    OverrideDataDirectories(DataDirectories{program, user, false});
    EXPECT_EQ(DataFolder(), program);
    EXPECT_EQ(ResolveDataPath("table.dat"), program + "table.dat");
}

TEST_F(DataPath, AnEarlierRunsRecordFilesMoveToTheUserFolderOnceNeverOverNewerOnes) {
    namespace fs = std::filesystem;
    const std::string program = Folder("program"), user = Folder("user");
    // Setting the time back by a fixed age makes "older" and "newer" independent of the order of
    // the writes and of the file system's timestamp resolution.
    auto write = [](const std::string& path, const std::string& text, int ageSeconds) {
        std::ofstream(path) << text;
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    };
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        // The istreambuf_iterator pair reads the whole file; a missing file yields an empty
        // string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    write(program + "state0.dat", "old settings", 100);
    write(program + "save1.dat", "old save", 100);
    write(program + "table.dat", "old table", 100);
    write(program + "notes.txt", "not a record file", 100);
    fs::create_directories(root_ / "user");
    write(user + "table.dat", "newer table", 10);
    // Taken before any move, so the check below shows that the moved file keeps its modification
    // time.
    const auto savedAt = fs::last_write_time(program + "save1.dat");

    // A build moves nothing.
    OverrideDataDirectories(DataDirectories{program, user, false});
    // The return value is the number of files moved; with the flag false it is 0 and the file
    // stays beside the program.
    EXPECT_EQ(MoveRecordFilesToUserFolder(), 0);
    EXPECT_TRUE(fs::exists(program + "state0.dat"));

    OverrideDataDirectories(DataDirectories{program, user, true});
    // Two, not three: table.dat is skipped because its user copy is newer, and notes.txt is not a
    // record file.
    EXPECT_EQ(MoveRecordFilesToUserFolder(), 2);
    EXPECT_EQ(read(user + "state0.dat"), "old settings");
    EXPECT_EQ(read(user + "save1.dat"), "old save");
    EXPECT_EQ(fs::last_write_time(user + "save1.dat"), savedAt) << "keeps its time";
    EXPECT_FALSE(fs::exists(program + "state0.dat"));
    EXPECT_FALSE(fs::exists(program + "save1.dat"));
    EXPECT_EQ(read(user + "table.dat"), "newer table") << "the newer one stays";
    EXPECT_EQ(read(program + "table.dat"), "old table") << "the older one is not lost either";
    EXPECT_FALSE(fs::exists(user + "notes.txt"));
    // Once: the next start finds nothing to move.
    EXPECT_EQ(MoveRecordFilesToUserFolder(), 0);
    // The second call must also leave the newer user table untouched.
    EXPECT_EQ(read(user + "table.dat"), "newer table");
}

}  // namespace
