// Tests of the platform's file functions: the file-name rule, reads, atomic writes, folders.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "tests/scratch_folder.h"

namespace {

// The scratch folder is held in an optional so TearDown can remove it at a chosen point, after the
// write-fault hook is switched off.
class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace("files");
        root_ = scratch_->Path();
        // base_ is the folder as a string ending in a slash; the functions under test take names
        // joined onto it as plain text.
        base_ = scratch_->Slash();
    }
    void TearDown() override {
        // -1 turns the injected write failure off, so a test that fails midway cannot leave the
        // fault armed for later tests.
        platform::SetWriteFaultForTesting(-1);
        scratch_.reset();
    }

    void Put(const std::string& relative, const std::string& content) {
        // Put creates any parent folders and writes in binary mode, so bytes such as zero or line
        // ends are stored unchanged.
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << content;
    }

    std::string Get(const std::string& path) {
        std::vector<std::uint8_t> bytes;
        // EXPECT rather than ASSERT lets a failed read be reported while the test goes on,
        // comparing whatever bytes were read.
        EXPECT_TRUE(platform::ReadWholeFile(path, bytes)) << path;
        return {bytes.begin(), bytes.end()};
    }

    static std::span<const std::uint8_t> AsBytes(const std::string& s) {
        // The span views the string's own storage, so it is valid only while that string lives;
        // callers pass temporaries within the same full expression.
        return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    }

    // Names in the folder other than the expected ones: leftovers of a failed write.
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root_)) {
            names.push_back(e.path().filename().string());
        }
        // Sorted so the comparison does not depend on directory order; hidden dot-names are listed
        // too, so a leftover temporary file shows up.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<ScratchFolder> scratch_;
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
    // Backslash and slash both separate components, and each component is matched against what
    // exists without regard to case. Where two spellings exist, the exact one is chosen; from the
    // first missing component down, the given spelling is kept.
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
    // 50000 bytes of i*7 cycle through every byte value, zero included, so a text-mode or
    // string-ending read would show.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    Put("big.bin", big);
    Put("empty.bin", "");
    EXPECT_EQ(Get(base_ + "big.bin"), big);
    EXPECT_EQ(Get(base_ + "empty.bin"), "");
    // `out` starts as {1}, so the last check shows that a failed read leaves the output untouched.
    std::vector<std::uint8_t> out = {1};
    EXPECT_FALSE(platform::ReadWholeFile(base_ + "missing", out));
    EXPECT_FALSE(platform::ReadWholeFile(root_.string(), out));
    EXPECT_EQ(out, std::vector<std::uint8_t>{1});
}

// Runs `body` in a child process that is stopped after a few seconds and may not use much
// memory; true when the child finished by itself and `body` returned true.
bool InChild(const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::alarm(10);
#if !defined(__SANITIZE_ADDRESS__)  // the address sanitizer reserves terabytes up front
        // A 1 GiB address-space limit makes a read that never stops growing fail inside the child
        // instead of filling the machine's memory.
        const rlimit memory{std::size_t{1} << 30, std::size_t{1} << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        bool ok = false;
        try {
            ok = body();
        } catch (...) {  // out of memory, say: the child must never run on into other tests
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // A child ended by the alarm's signal did not exit normally, so WIFEXITED is false and the
    // result is false.
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PlatformFiles, ReadWholeFileRefusesPipesAndDevicesWithoutWaitingOrFillingMemory) {
    // A FIFO with no writer would block a plain open for reading; /dev/zero never ends; /dev/null
    // is a device that reads as empty. The link to the pipe shows that the type is checked on the
    // file a link leads to.
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", root_ / "endless");
    std::filesystem::create_symlink("/dev/null", root_ / "empty-device");
    std::filesystem::create_symlink(root_ / "pipe", root_ / "link-to-pipe");
    for (const char* leaf : {"pipe", "endless", "empty-device", "link-to-pipe"}) {
        const std::string path = base_ + leaf;
        EXPECT_TRUE(InChild([&] {
            std::vector<std::uint8_t> out = {7};
            platform::ReadFailure why = platform::ReadFailure::kNone;
            // out.size() == 1 confirms the prefilled byte was neither cleared nor appended to.
            return !platform::ReadWholeFile(path, out, platform::kMaxWholeFileBytes, &why) &&
                   why == platform::ReadFailure::kNotRegularFile && out.size() == 1;
        })) << leaf
            << " was read, or the read did not come back";
    }
}

TEST_F(PlatformFiles, ReadWholeFileSaysWhyItFailed) {
    using platform::ReadFailure;
    Put("locked", "secret");
    ASSERT_EQ(::chmod((root_ / "locked").c_str(), 0), 0);
    Put("file", "x");
    struct Case {
        std::string path;
        ReadFailure why;
    };
    // A path through a regular file ("file/below") is reported as missing, the same as a name that
    // does not exist.
    std::vector<Case> cases = {
        {base_ + "missing", ReadFailure::kMissing},
        {base_ + "file/below", ReadFailure::kMissing},
        {root_.string(), ReadFailure::kDirectory},
    };
    // The root user reads a mode-0 file anyway, so the permission case is checked only for other
    // users.
    if (::geteuid() != 0) cases.push_back({base_ + "locked", ReadFailure::kNoPermission});
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out;
        ReadFailure why = ReadFailure::kNone;
        EXPECT_FALSE(platform::ReadWholeFile(c.path, out, platform::kMaxWholeFileBytes, &why));
        EXPECT_EQ(why, c.why) << c.path;
    }
}

TEST_F(PlatformFiles, ReadWholeFileHoldsToItsSizeCap) {
    using platform::ReadFailure;
    Put("thousand", std::string(1000, 'k'));
    std::vector<std::uint8_t> out;
    ReadFailure why = ReadFailure::kNone;
    // The cap is inclusive: 1000 bytes fail at a cap of 999 and succeed at a cap of 1000. A
    // refused read leaves `out` empty, and a later success resets `why` to kNone.
    EXPECT_FALSE(platform::ReadWholeFile(base_ + "thousand", out, 999, &why));
    EXPECT_EQ(why, ReadFailure::kTooLarge);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(platform::ReadWholeFile(base_ + "thousand", out, 1000, &why));
    EXPECT_EQ(why, ReadFailure::kNone);
    EXPECT_EQ(out.size(), 1000u);
    // The default cap, on a file whose bytes are never stored (a sparse file).
    Put("huge", "");
    // resize_file extends the file without writing data, so a file one byte over the default cap
    // costs no disk space.
    std::filesystem::resize_file(root_ / "huge", platform::kMaxWholeFileBytes + 1);
    EXPECT_FALSE(platform::ReadWholeFile(base_ + "huge", out, platform::kMaxWholeFileBytes, &why));
    EXPECT_EQ(why, ReadFailure::kTooLarge);
}

TEST_F(PlatformFiles, AtomicWriteRemovesTemporaryFilesOfKilledWritersOnly) {
    // A process number that is certainly not running: a child that has ended and been reaped.
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), self = std::to_string(::getpid()),
                      parent = std::to_string(::getppid());
    struct Case {
        std::string name;
        bool removed;
        bool old = false;  // last written two hours ago
    };
    // Only names of the form ".table.dat.<process>.<digits>.tmp" belong to this write. Those of a
    // process that is gone are removed; those of a running process are kept unless two hours old.
    // Other files' temporaries, wrong shapes and extra dots or suffixes are kept.
    const Case cases[] = {
        {".table.dat." + dead + ".0.tmp", true},
        {".table.dat." + dead + ".12.tmp", true},
        {".table.dat." + self + ".7.tmp", false},  // a write of this process, maybe in progress
        {".table.dat." + parent + ".3.tmp", false},
        {".table.dat." + parent + ".4.tmp", true, true},  // that number is someone else's now
        {".state0.dat." + dead + ".0.tmp", false},        // another file's: not this write's
        {".table.dat." + dead + ".x.tmp", false},
        {".table.dat." + dead + ".tmp", false},
        {".table.dat." + dead + ".0.tmp.keep", false},
        {"table.dat." + dead + ".0.tmp", false},
        {".table.dat.." + dead + ".0.tmp", false},
    };
    for (const Case& c : cases) {
        Put(c.name, "left behind");
        if (c.old) {
            // The time must come from file_time_type's own clock to be accepted by
            // last_write_time.
            const auto then = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
            std::filesystem::last_write_time(root_ / c.name, then);
        }
    }
    // A folder of that name is not a file this program wrote.
    std::filesystem::create_directory(root_ / (".table.dat." + dead + ".5.tmp"));

    // Cleaning up old temporaries happens as part of this write; no separate call is made.
    ASSERT_TRUE(platform::WriteFileAtomic(base_ + "table.dat", AsBytes("new table")));
    EXPECT_EQ(Get(base_ + "table.dat"), "new table");
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(root_ / c.name), !c.removed) << c.name;
    }
    // The folder shaped like a temporary name survives: only regular files are removed.
    EXPECT_TRUE(std::filesystem::is_directory(root_ / (".table.dat." + dead + ".5.tmp")));
}

TEST_F(PlatformFiles, AtomicWriteReplacesTheFileAndKeepsItsPermissions) {
    const std::string path = base_ + "table.dat";
    ASSERT_TRUE(platform::WriteFileAtomic(path, AsBytes("first")));
    // The mode is changed after the first write; the second write must carry 0640 over to the
    // replacement file rather than use its own.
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
    // Budgets of 0, 1 and 4000 bytes fail the 10000-byte write before any byte, after one byte,
    // and partway through. Each time the old content and no temporary file must remain.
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
        // 64 bytes stops the 1000-byte write partway. The old 11-byte content was written by the
        // parent before the fork, with no limit.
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
    // A failed write must not create the missing folders on its way.
    EXPECT_FALSE(std::filesystem::exists(root_ / "no"));
}

// A failed write says why, in the words the player is told, and leaves nothing behind.
TEST_F(PlatformFiles, AFailedWriteSaysWhy) {
    // save0.dat is a folder with something inside, so the write cannot replace it, and it must
    // still be there with its contents afterwards.
    std::filesystem::create_directories(root_ / "save0.dat" / "inside");
    struct Case {
        const char* label;
        std::string path;
        long long faultAfter;  // bytes before the injected ENOSPC; -1 none
        platform::WriteFailure why;
        const char* words;
    };
    const Case cases[] = {
        {"full disk", base_ + "table.dat", 3, platform::WriteFailure::kDiskFull,
         "the disk is full"},
        {"folder in the way", base_ + "save0.dat", -1, platform::WriteFailure::kDirectory,
         "a folder has the file's name"},
        {"no folder", base_ + "no/such/x.dat", -1, platform::WriteFailure::kMissingFolder,
         "the folder does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fault after 3 bytes injects ENOSPC partway through the write, which must be reported
        // as a full disk.
        platform::SetWriteFaultForTesting(c.faultAfter);
        platform::WriteFailure why = platform::WriteFailure::kNone;
        EXPECT_FALSE(platform::WriteFileAtomic(c.path, AsBytes("some bytes"), &why));
        platform::SetWriteFaultForTesting(-1);
        EXPECT_EQ(why, c.why);
        EXPECT_STREQ(platform::DescribeWriteFailure(why), c.words);
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"save0.dat"});
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "save0.dat" / "inside"));
    // The reasons of the system's own errors.
    EXPECT_EQ(platform::WriteFailureOfError(EDQUOT), platform::WriteFailure::kDiskFull);
    EXPECT_EQ(platform::WriteFailureOfError(EROFS), platform::WriteFailure::kReadOnly);
    EXPECT_EQ(platform::WriteFailureOfError(EACCES), platform::WriteFailure::kReadOnly);
    EXPECT_EQ(platform::WriteFailureOfError(EIO), platform::WriteFailure::kWriteError);
}

TEST_F(PlatformFiles, FoldersAndExistence) {
    const std::string deep = base_ + "a/b/c/";
    // A missing folder is not writable; MakeDirectories creates the whole chain and succeeds again
    // when it already exists.
    EXPECT_FALSE(platform::IsDirectoryWritable(deep));
    EXPECT_TRUE(platform::MakeDirectories(deep));
    EXPECT_TRUE(platform::MakeDirectories(deep));  // already there
    EXPECT_TRUE(platform::IsDirectoryWritable(deep));
    Put("a/file", "f");
    EXPECT_TRUE(platform::FileExists(base_ + "a/file"));
    EXPECT_FALSE(platform::FileExists(base_ + "a/b"));  // a folder is not a file
    EXPECT_FALSE(platform::IsDirectoryWritable(base_ + "a/file"));
    // Neither a plain file nor anything below one counts as a writable folder that can be made.
    EXPECT_FALSE(platform::MakeDirectories(base_ + "a/file/below"));
}

TEST_F(PlatformFiles, UserDataDirectoryFollowsXdgDataHome) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copies are kept because setenv may invalidate the strings getenv returned; they are restored
    // at the end of the test.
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
    // Both sides are made canonical so links in either path do not affect the comparison.
    EXPECT_EQ(std::filesystem::canonical(dir),
              std::filesystem::canonical("/proc/self/exe").parent_path());
}

}  // namespace

namespace {

// Listing and removing what the game names in a folder: only regular files, never a folder, a
// link or what a link points to.
TEST_F(PlatformFiles, FilesInListsRegularFilesAndRemoveFileTakesOnlyThem) {
    namespace fs = std::filesystem;
    std::ofstream(root_ / "kept.bdzr") << "x";
    std::ofstream(root_ / "gone.bdzr") << "x";
    fs::create_directory(root_ / "folder.bdzr");
    // The link points to a regular file, yet FilesIn leaves it out, so the check is on the entry
    // itself, not on what it leads to.
    fs::create_symlink(root_ / "kept.bdzr", root_ / "link.bdzr");
    std::vector<std::string> listed = platform::FilesIn(root_.string());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"gone.bdzr", "kept.bdzr"}));
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(platform::FilesIn((root_ / "missing").string()).empty());

    const struct {
        const char* name;
        bool removed;
    } cases[] = {{"gone.bdzr", true}, {"folder.bdzr", false}, {"link.bdzr", false}, {"missing", false}};
    // RemoveFile is true only when a regular file was removed; the folder, the link and the
    // missing name are refused, and the link's target stays.
    for (const auto& c : cases)
        EXPECT_EQ(platform::RemoveFile((root_ / c.name).string()), c.removed) << c.name;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder.bdzr", "kept.bdzr", "link.bdzr"}));
}

}  // namespace
