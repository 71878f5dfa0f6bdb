// Moving a file between folders without losing a newer one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/files.h"

namespace platform {
namespace {

bool ModifiedAt(const std::string& path, timespec& when) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    when = info.st_mtim;
    return true;
}

// Compares seconds first and looks at nanoseconds only when the seconds tie.
bool NotOlder(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

}  // namespace

MoveOutcome MoveFileUnlessNewer(const std::string& from, const std::string& to) {
    timespec source{}, target{};
    if (!ModifiedAt(from, source)) return MoveOutcome::kNothing;
    // An equal time also keeps the target, so running the same move twice leaves the first copy in
    // place.
    if (ModifiedAt(to, target) && NotOlder(target, source)) return MoveOutcome::kKeptNewer;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(from, bytes) || !WriteFileAtomic(to, bytes)) return MoveOutcome::kFailed;
    // Copies the source's modification time onto the new file and leaves its access time alone, so
    // the target does not look newer than what it came from.
    const timespec times[2] = {{0, UTIME_OMIT}, source};
    ::utimensat(AT_FDCWD, to.c_str(), times, 0);
    // kCopied means the target was written but the source could not be removed.
    return ::unlink(from.c_str()) == 0 ? MoveOutcome::kMoved : MoveOutcome::kCopied;
}

}  // namespace platform
