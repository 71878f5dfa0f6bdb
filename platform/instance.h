// One running copy of the game per data folder: a lock file held with flock in the folder, and
// a local socket over which a later start asks the running copy to show itself.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace platform {

// The lock file in the data folder. It stays there; only the lock on it says a copy runs.
inline constexpr const char* kInstanceLockName = "instance.lock";

enum class InstanceLockResult {
    kTaken,          // this copy holds the folder
    kHeldElsewhere,  // another copy holds it
    kUnavailable,    // the lock file cannot be made or locked (a read-only folder)
};

// Held for the life of the program by the copy that owns a data folder.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of `folder` (ending in '/'), creating the folder and the lock file when
    // missing. A copy that finds the lock held writes nothing into the folder.
    InstanceLockResult Take(const std::string& folder);
    // Once taken: answers the show requests of later starts on the same folder, calling
    // `onRequest` on a thread of its own for each. False when nobody can reach this copy.
    bool Listen(std::function<void()> onRequest);
    // Stops listening and lets the lock go.
    void Release();

private:
    void StopListening();

    std::string folder_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread listener_;
};

// Asks the copy that holds the lock of `folder` to bring its windows to the front; true when it
// answered within about two seconds.
bool AskRunningCopyToShow(const std::string& folder);

// Gives the ending signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) back their default action, which
// ends the process at once: for a start that has nothing to keep, even while a message box
// waits.
void LeaveEndSignalsToTheSystem();

}  // namespace platform
