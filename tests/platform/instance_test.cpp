// One copy per data folder: the lock file and the show request of a later start.
#include "platform/instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The second lock is a separate object with its own open file, so this checks the lock against
// another holder and not against the same handle.
TEST(InstanceLock, TheFirstTakesTheFolderALaterStartFindsItHeldAndWritesNothing) {
    ScratchFolder scratch("instance");
    // Neither "data" nor "deeper" exists yet, so Take has to create both folders before it can
    // open the lock file; the trailing '/' is the form the folder functions take.
    const std::string folder = (scratch.Path() / "data" / "deeper").string() + "/";
    platform::InstanceLock first;
    ASSERT_EQ(first.Take(folder), platform::InstanceLockResult::kTaken);
    const std::string lockFile = folder + platform::kInstanceLockName;
    ASSERT_TRUE(fs::exists(lockFile)) << "the folder and its lock file are made";
    // The time is recorded so the failed Take below can be shown to leave the file untouched.
    const auto madeAt = fs::last_write_time(lockFile);

    // A second copy (its own open file, as another process has) finds it held.
    platform::InstanceLock second;
    EXPECT_EQ(second.Take(folder), platform::InstanceLockResult::kHeldElsewhere);
    // An unchanged write time and a size of zero show that the refused Take neither rewrote the
    // lock file nor wrote anything into it.
    EXPECT_EQ(fs::last_write_time(lockFile), madeAt);
    EXPECT_EQ(fs::file_size(lockFile), 0u);

    first.Release();
    // The same object that was refused can take the folder once it is free, so a refusal leaves
    // the object usable.
    EXPECT_EQ(second.Take(folder), platform::InstanceLockResult::kTaken) << "free once let go";
}

TEST(InstanceLock, AFolderThatCannotHoldTheLockFileIsUnavailable) {
    ScratchFolder scratch("instance");
    const fs::path file = scratch.Path() / "a-file";
    { std::ofstream(file) << "x"; }
    platform::InstanceLock lock;
    EXPECT_EQ(lock.Take(file.string() + "/"), platform::InstanceLockResult::kUnavailable);
}

TEST(InstanceLock, ALaterStartAsksTheHolderOfItsFolderOnlyToShowItself) {
    ScratchFolder scratch("instance");
    const std::string folder = (scratch.Path() / "one").string() + "/";
    const std::string other = (scratch.Path() / "two").string() + "/";
    // This folder exists but nobody takes its lock, so no one is there to answer an ask about it.
    fs::create_directories(other);
    std::atomic<int> requests{0};
    {
        platform::InstanceLock running;
        ASSERT_EQ(running.Take(folder), platform::InstanceLockResult::kTaken);
        // Holding the lock does not answer asks by itself; Listen must be called before any ask
        // succeeds.
        EXPECT_FALSE(platform::AskRunningCopyToShow(folder)) << "not listening yet";
        ASSERT_TRUE(running.Listen([&requests] { ++requests; }));
        EXPECT_TRUE(platform::AskRunningCopyToShow(folder));
        EXPECT_TRUE(platform::AskRunningCopyToShow(folder));
        // The count reads 2 right after the second ask, so the test relies on each successful ask
        // having reached the callback by the time it returns.
        EXPECT_EQ(requests.load(), 2);
        EXPECT_FALSE(platform::AskRunningCopyToShow(other)) << "another folder's copy";
        EXPECT_EQ(requests.load(), 2);
    }
    // When the scope ends, `running` is destroyed. After that an ask about its folder finds no
    // listener.
    EXPECT_FALSE(platform::AskRunningCopyToShow(folder)) << "the copy has ended";
}

}  // namespace
