// One running copy per data folder: flock on a lock file, and an abstract local socket named
// after the user and the folder for the show requests of later starts.
#include "platform/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace platform {
namespace {

constexpr char kShowRequest = 'S';
constexpr char kShown = 'K';
constexpr int kAnswerTimeoutMs = 2000;

// The socket's name in the abstract namespace (no file anywhere): the user and the folder's
// real path, hashed, so that only starts on the same folder meet. Empty when the folder
// cannot be resolved.
std::string SocketName(const std::string& folder) {
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) return {};
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (const char* c = real; *c; ++c) {
        hash ^= static_cast<unsigned char>(*c);
        hash *= 1099511628211ull;
    }
    char name[80];
    std::snprintf(name, sizeof name, "bubble-drizzler/%u/%016llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(hash));
    return name;
}

// The address of `name` in the abstract namespace and its length.
socklen_t Address(const std::string& name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: abstract.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 && (p.revents & events) != 0;
    }
}

// Answers one connection: only a process of the same user may ask.
void Serve(int client, const std::function<void()>& onRequest) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid())
        return;
    char byte = 0;
    if (!WaitFor(client, POLLIN, kAnswerTimeoutMs) || ::read(client, &byte, 1) != 1 ||
        byte != kShowRequest)
        return;
    onRequest();
    [[maybe_unused]] ssize_t n = ::write(client, &kShown, 1);
}

}  // namespace

InstanceLock::~InstanceLock() {
    Release();
}

InstanceLockResult InstanceLock::Take(const std::string& folder) {
    Release();
    folder_ = folder;
    // Only a start that finds no lock file makes the folder and the file; nobody holds the
    // folder then. A later start only opens the file, which writes nothing.
    const std::string path = folder + kInstanceLockName;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        if (!MakeDirectories(folder)) return InstanceLockResult::kUnavailable;
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    }
    // A lock file this user may only read (left by another account) still tells whether a
    // copy holds the folder.
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return InstanceLockResult::kUnavailable;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? InstanceLockResult::kHeldElsewhere : InstanceLockResult::kUnavailable;
    }
    lockFd_ = fd;
    return InstanceLockResult::kTaken;
}

bool InstanceLock::Listen(std::function<void()> onRequest) {
    if (lockFd_ < 0 || listener_.joinable()) return false;
    const std::string name = SocketName(folder_);
    if (name.empty()) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address;
    const socklen_t length = Address(name, address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(fd, 4) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    listener_ = std::thread([this, onRequest = std::move(onRequest)] {
        for (;;) {
            pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            const int n = ::poll(p, 2, -1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || p[1].revents != 0) return;
            if (!(p[0].revents & POLLIN)) continue;
            const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            Serve(client, onRequest);
            ::close(client);
        }
    });
    return true;
}

void InstanceLock::StopListening() {
    if (listener_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] ssize_t n = ::write(stopPipe_[1], &byte, 1);
        listener_.join();
    }
    for (int* fd : {&listenFd_, &stopPipe_[0], &stopPipe_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void InstanceLock::Release() {
    StopListening();
    if (lockFd_ >= 0) ::close(lockFd_);  // closing lets the lock go
    lockFd_ = -1;
}

bool AskRunningCopyToShow(const std::string& folder) {
    const std::string name = SocketName(folder);
    if (name.empty()) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address;
    const socklen_t length = Address(name, address);
    char answer = 0;
    const bool shown = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                       ::write(fd, &kShowRequest, 1) == 1 &&
                       WaitFor(fd, POLLIN, kAnswerTimeoutMs) && ::read(fd, &answer, 1) == 1 &&
                       answer == kShown;
    ::close(fd);
    return shown;
}

void LeaveEndSignalsToTheSystem() {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, SIG_DFL);
}

}  // namespace platform
