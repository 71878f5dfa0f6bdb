// Tests of the platform's file functions: the file-name rule, reads, atomic writes, folders.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("bdz-files-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        base_ = root_.string() + "/";
    }
    void TearDown() override {
        platform::SetWriteFaultForTesting(-1);
        std::filesystem::remove_all(root_);
    }

    void Put(const std::string& relative, const std::string& content) {
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << content;
    }

    std::string Get(const std::string& path) {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(platform::ReadWholeFile(path, bytes)) << path;
        return {bytes.begin(), bytes.end()};
    }

    static std::span<const std::uint8_t> AsBytes(const std::string& s) {
        return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    }

    // Names in the folder other than the expected ones: leftovers of a failed write.
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root_)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path root_;
    std::string base_;
};

TEST_F(PlatformFiles, FileNameRuleMatchesEachComponentWithoutRegardToCase) {
    Put("clp/Controls/edit.clp", "e");
    Put("CLP/def_cbox.clp", "c");  // a second spelling of the folder on disk
    Put("wav/0.wav", "w");
    struct Case {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"Clp\\Controls\\EDIT.clp", base_ + "clp/Controls/edit.clp"},
        {"clp\\controls\\edit.clp", base_ + "clp/Controls/edit.clp"},
        {"CLP\\def_cbox.clp", base_ + "CLP/def_cbox.clp"},  // exact match wins
        {"WAV/0.WAV", base_ + "wav/0.wav"},
        {"wav\\new.wav", base_ + "wav/new.wav"},  // missing leaf keeps its spelling
        {"Missing\\Deeper\\x.dat", base_ + "Missing/Deeper/x.dat"},
        {"state0.dat", base_ + "state0.dat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ResolveFileName(base_, c.name), c.expected) << c.name;
    }
    // An absolute name ignores the base, and still follows the rule below the root.
    EXPECT_EQ(platform::ResolveFileName("/elsewhere/", base_ + "WAV\\0.wav"), base_ + "wav/0.wav");
}

TEST_F(PlatformFiles, FileNameRuleFindsEveryFileThroughAnySpellingOfItsFolder) {
    Put("clp/Balls/ball1.clp", "b");
    for (const char* name :
         {"clp\\Balls\\ball1.clp", "CLP\\BALLS\\BALL1.CLP", "Clp/balls/Ball1.clp"}) {
        EXPECT_EQ(Get(platform::ResolveFileName(base_, name)), "b") << name;
    }
}

TEST_F(PlatformFiles, ReadWholeFileReadsLargeAndEmptyFilesAndRefusesFolders) {
    std::string big(50000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    Put("big.bin", big);
    Put("empty.bin", "");
    EXPECT_EQ(Get(base_ + "big.bin"), big);
    EXPECT_EQ(Get(base_ + "empty.bin"), "");
    std::vector<std::uint8_t> out = {1};
    EXPECT_FALSE(platform::ReadWholeFile(base_ + "missing", out));
    EXPECT_FALSE(platform::ReadWholeFile(root_.string(), out));
    EXPECT_EQ(out, std::vector<std::uint8_t>{1});
}

TEST_F(PlatformFiles, AtomicWriteReplacesTheFileAndKeepsItsPermissions) {
    const std::string path = base_ + "table.dat";
    ASSERT_TRUE(platform::WriteFileAtomic(path, AsBytes("first")));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(platform::WriteFileAtomic(path, AsBytes("second, longer")));
    EXPECT_EQ(Get(path), "second, longer");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"table.dat"});
}

TEST_F(PlatformFiles, WriteFailingMidwayLeavesTheOldFileReadable) {
    const std::string path = base_ + "table.dat";
    const std::string old = "the previous table";
    ASSERT_TRUE(platform::WriteFileAtomic(path, AsBytes(old)));
    for (const long long budget : {0LL, 1LL, 4000LL}) {
        platform::SetWriteFaultForTesting(budget);
        EXPECT_FALSE(platform::WriteFileAtomic(path, AsBytes(std::string(10000, 'n')))) << budget;
        platform::SetWriteFaultForTesting(-1);
        EXPECT_EQ(Get(path), old) << budget;
        EXPECT_EQ(Entries(), std::vector<std::string>{"table.dat"}) << budget;
    }
}

TEST_F(PlatformFiles, WriteStoppedByTheFileSizeLimitLeavesTheOldFileReadable) {
    // A real failure from the kernel rather than the test hook: a child process whose file
    // size limit ends the write halfway, as a full disk would.
    const std::string path = base_ + "state0.dat";
    const std::string old = "-1\t1\t1\t1\t0\t";
    ASSERT_TRUE(platform::WriteFileAtomic(path, AsBytes(old)));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool wrote = platform::WriteFileAtomic(path, AsBytes(std::string(1000, 'n')));
        ::_exit(wrote ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
    EXPECT_EQ(Get(path), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"state0.dat"});
}

TEST_F(PlatformFiles, AtomicWriteIntoAMissingFolderFails) {
    EXPECT_FALSE(platform::WriteFileAtomic(base_ + "no/such/x.dat", AsBytes("x")));
    EXPECT_FALSE(std::filesystem::exists(root_ / "no"));
}

TEST_F(PlatformFiles, FoldersAndExistence) {
    const std::string deep = base_ + "a/b/c/";
    EXPECT_FALSE(platform::IsDirectoryWritable(deep));
    EXPECT_TRUE(platform::MakeDirectories(deep));
    EXPECT_TRUE(platform::MakeDirectories(deep));  // already there
    EXPECT_TRUE(platform::IsDirectoryWritable(deep));
    Put("a/file", "f");
    EXPECT_TRUE(platform::FileExists(base_ + "a/file"));
    EXPECT_FALSE(platform::FileExists(base_ + "a/b"));  // a folder is not a file
    EXPECT_FALSE(platform::IsDirectoryWritable(base_ + "a/file"));
    EXPECT_FALSE(platform::MakeDirectories(base_ + "a/file/below"));
}

TEST_F(PlatformFiles, UserDataDirectoryFollowsXdgDataHome) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string xdgCopy = savedXdg ? savedXdg : "", homeCopy = savedHome ? savedHome : "";

    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(platform::UserDataDirectory(), "/data/home/bubble-drizzler/");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(platform::UserDataDirectory(), "/home/player/.local/share/bubble-drizzler/");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::UserDataDirectory(), "/home/player/.local/share/bubble-drizzler/");

    savedXdg ? ::setenv("XDG_DATA_HOME", xdgCopy.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    savedHome ? ::setenv("HOME", homeCopy.c_str(), 1) : ::unsetenv("HOME");
}

TEST_F(PlatformFiles, ProgramDirectoryHoldsTheRunningExecutable) {
    const std::string dir = platform::ProgramDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(std::filesystem::canonical(dir),
              std::filesystem::canonical("/proc/self/exe").parent_path());
}

}  // namespace
