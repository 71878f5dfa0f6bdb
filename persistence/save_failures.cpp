// Saves that could not be written, told once each and remembered for the exit code.
#include "persistence/save_failures.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace {

// Record files are written on the UI thread and, when a game screen hands itself over, on the
// clock thread.
std::mutex mutex;
// Pairs of file and reason already written to stderr, so each file reports each reason at most
// once.
std::set<std::pair<std::string, platform::WriteFailure>> toldOnStderr;
// Every reason noted since start or the last reset; whether it is empty is what AnySaveFailed
// reports.
std::set<platform::WriteFailure> reasonsSeen;
// Reasons waiting to be shown to the player, in the order first noted; a reason enters only when
// reasonsSeen first takes it.
std::vector<platform::WriteFailure> untold;
// Atomic, so it can be set on one thread and read on another without taking the mutex.
std::atomic<void (*)()> listener{nullptr};

}  // namespace

void NoteSaveFailure(const std::string& path, platform::WriteFailure why) {
    // kNone is recorded as kWriteError, so a failure is never kept without a cause.
    if (why == platform::WriteFailure::kNone) why = platform::WriteFailure::kWriteError;
    bool newReason = false;
    {
        const std::lock_guard<std::mutex> hold(mutex);
        if (toldOnStderr.emplace(path, why).second) {
            std::fprintf(stderr, "bubble-drizzler: could not save %s: %s\n", path.c_str(),
                         platform::DescribeWriteFailure(why));
            std::fflush(stderr);
        }
        if (reasonsSeen.insert(why).second) {
            untold.push_back(why);
            newReason = true;
        }
    }
    // The listener runs after the lock is released, so it may call HasUntoldSaveFailures or
    // TakeUntoldSaveFailures without blocking on the same mutex.
    if (newReason) {
        if (void (*call)() = listener.load()) call();
    }
}

bool AnySaveFailed() {
    const std::lock_guard<std::mutex> hold(mutex);
    return !reasonsSeen.empty();
}

std::vector<platform::WriteFailure> TakeUntoldSaveFailures() {
    const std::lock_guard<std::mutex> hold(mutex);
    // The queue is handed over and left empty in one locked step, so a reason noted meanwhile
    // lands in this batch or the next, never both.
    return std::exchange(untold, {});
}

bool HasUntoldSaveFailures() {
    const std::lock_guard<std::mutex> hold(mutex);
    return !untold.empty();
}

std::string SaveFailureMessage(platform::WriteFailure why) {
    return std::string("Your game could not be saved: ") + platform::DescribeWriteFailure(why) +
           ".";
}

void SetSaveFailureListener(void (*call)()) {
    listener = call;
}

// Once cleared, every file and reason can be told again.
void ResetSaveFailures() {
    const std::lock_guard<std::mutex> hold(mutex);
    toldOnStderr.clear();
    reasonsSeen.clear();
    untold.clear();
}
