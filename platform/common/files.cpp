// Files and folders on POSIX: program directory, file-name rule, whole-file reads, safe writes.
#include "platform/files.h"

#include <dirent.h>
#include <stdio.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

namespace platform {

namespace {

// Bytes WriteFileAtomic may still write before the injected failure; negative means none.
std::atomic<long long> writeFaultBudget{-1};

// Keeps the trailing slash: "/opt/game/run" gives "/opt/game/", and a name with no slash gives
// "./".
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

// Folds only the ASCII letters. Bytes above 127 must match exactly, so the locale plays no part.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The entries of `dir` that match `component` without regard to case: an exact match first,
// then the other case variants in name order, so the choice never depends on the order of
// the directory listing.
std::vector<std::string> Candidates(const std::string& dir, const std::string& component) {
    std::vector<std::string> found;
    struct stat info {};
    // lstat does not follow links, so a dangling symbolic link with exactly this name still counts
    // as present.
    if (::lstat((dir + component).c_str(), &info) == 0) found.push_back(component);
    // The prefix is prepended to names as it stands, so an empty prefix means the current folder.
    DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
    if (handle == nullptr) return found;
    std::vector<std::string> others;
    while (const dirent* entry = ::readdir(handle)) {
        const std::string_view name = entry->d_name;
        if (name != component && name != "." && name != ".." &&
            EqualIgnoringCase(name, component)) {
            others.emplace_back(name);
        }
    }
    ::closedir(handle);
    // Byte order puts capitals first: "DATA" sorts before "Data", which sorts before "data".
    std::sort(others.begin(), others.end());
    found.insert(found.end(), others.begin(), others.end());
    return found;
}

// Resolves parts[i..] below `prefix` into `out`; true when the whole path exists. When one
// folder exists in two spellings, the one holding the rest of the path is taken.
bool Descend(const std::string& prefix, const std::vector<std::string>& parts, std::size_t i,
             bool trailingSlash, std::string& out) {
    // All parts are consumed, so the path built so far is the answer. lstat checks that it exists
    // without following a final link.
    if (i == parts.size()) {
        out = prefix;
        struct stat info {};
        return ::lstat(prefix.empty() ? "." : prefix.c_str(), &info) == 0;
    }
    const std::string& component = parts[i];
    // Every component but the last gets a slash, and the last one also gets it when the given name
    // ended in one.
    const std::string separator = (i + 1 < parts.size() || trailingSlash) ? "/" : "";
    // "." and ".." are kept literally and are never looked up without regard to case.
    const std::vector<std::string> candidates = (component == "." || component == "..")
                                                    ? std::vector<std::string>{}
                                                    : Candidates(prefix, component);
    // When nothing matches, the component is kept as written and descent goes on, so a path that
    // does not exist yet still comes back whole.
    if (candidates.empty()) {
        return Descend(prefix + component + separator, parts, i + 1, trailingSlash, out);
    }
    std::string first;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        std::string attempt;
        if (Descend(prefix + candidates[k] + separator, parts, i + 1, trailingSlash, attempt)) {
            out = std::move(attempt);
            return true;
        }
        // Keeps the partial result of the preferred spelling. For example, take "Data/x" where
        // only "DATA" and "data" exist and neither holds x: the candidates are "DATA" then "data",
        // and the result is "DATA/x".
        if (k == 0) first = std::move(attempt);
    }
    out = std::move(first);
    return false;
}

}  // namespace

// Turns the errno from an open, write, fsync, close or rename into a category that callers can
// describe. Any error not listed becomes kWriteError.
WriteFailure WriteFailureOfError(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return WriteFailure::kDiskFull;
        case EROFS:
        case EACCES:
        case EPERM:
            return WriteFailure::kReadOnly;
        case EISDIR:
        case ENOTEMPTY:
            return WriteFailure::kDirectory;
        case ENOENT:
        case ENOTDIR:
            return WriteFailure::kMissingFolder;
        default:
            return WriteFailure::kWriteError;
    }
}

namespace {

// Writes all of `data` to `fd`, retrying short writes and interruptions.
bool WriteAll(int fd, std::span<const std::uint8_t> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        std::size_t chunk = data.size() - done;
        // The budget is read on every pass. With a budget of 5 and 12 bytes to write, the first
        // write is cut to 5 and the budget falls to 0. The next pass then fails with ENOSPC, as a
        // full disk would.
        const long long budget = writeFaultBudget.load();
        if (budget >= 0) {
            if (budget == 0) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(budget));
        }
        const ssize_t written = ::write(fd, data.data() + done, chunk);
        if (written < 0) {
            // An interrupted write is retried, and the budget is not touched.
            if (errno == EINTR) continue;
            return false;
        }
        // Only the bytes actually written are taken off the budget.
        if (budget >= 0) writeFaultBudget.store(budget - written);
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// The process number in a temporary file name ".LEAF.PID.N.tmp" of `leaf`; 0 when `name` is
// not one.
long TemporaryFileOwner(std::string_view name, std::string_view leaf) {
    // For leaf "save.dat", ".save.dat.4242.7.tmp" gives 4242. ".save.dat.tmp" is 13 bytes, one
    // short of 8+2+4, so it is rejected.
    constexpr std::string_view kSuffix = ".tmp";
    if (name.size() < leaf.size() + 2 + kSuffix.size() || name[0] != '.' ||
        name.substr(1, leaf.size()) != leaf || name[leaf.size() + 1] != '.' ||
        !name.ends_with(kSuffix)) {
        return 0;
    }
    // What is left must be "PID.N", both decimal.
    const std::string_view middle =
        name.substr(leaf.size() + 2, name.size() - leaf.size() - 2 - kSuffix.size());
    const std::size_t dot = middle.find('.');
    // Rejects a missing dot, an empty process number or counter, and a process number longer than
    // nine digits. Nine digits always fit in a long, so stol cannot overflow.
    if (dot == std::string_view::npos || dot == 0 || dot > 9 || dot + 1 == middle.size()) {
        return 0;
    }
    auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(middle.substr(0, dot)) || !digits(middle.substr(dot + 1))) return 0;
    // A process number of 0 comes back as 0, which the caller treats as not a temporary.
    return std::stol(std::string(middle.substr(0, dot)));
}

// Removes the temporary files that writers of `prefix` + `leaf` left when they were killed
// before their rename. A file is left alone while its process runs, unless it is so old that
// the number must belong to another process by now.
void RemoveStaleTemporaries(const std::string& prefix, const std::string& leaf) {
    // One hour without modification.
    constexpr time_t kStaleSeconds = 3600;
    DIR* handle = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (handle == nullptr) return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(handle)) {
        const long owner = TemporaryFileOwner(entry->d_name, leaf);
        if (owner <= 0) continue;
        const std::string temp = prefix + entry->d_name;
        struct stat info {};
        // The lstat and regular-file check keep symbolic links and folders with matching names
        // from being unlinked.
        if (::lstat(temp.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Signal 0 only probes for the process. ESRCH means there is no such process. EPERM means
        // it exists under another user, and its file is kept. This process's own temporaries also
        // survive until they are an hour old.
        const bool ownerGone = ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
        if (ownerGone || now - info.st_mtime > kStaleSeconds) ::unlink(temp.c_str());
    }
    ::closedir(handle);
}

}  // namespace

std::string ProgramDirectory() {
    std::string buffer(4096, '\0');
    // readlink does not add a terminator, so the returned length trims the buffer. If readlink
    // fails, the current folder is used instead.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return "./";
    buffer.resize(static_cast<std::size_t>(length));
    return ParentOf(buffer);
}

// Backslashes become slashes, so names written with either separator resolve. An absolute name
// ignores base. A relative name goes under base, with a slash added if base lacks one.
std::string ResolveFileName(std::string_view base, std::string_view name) {
    std::string path(name);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    std::string prefix;
    if (!path.empty() && path[0] == '/') {
        prefix.assign(1, '/');
    } else {
        prefix = std::string(base);
        if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    }
    std::vector<std::string> parts;
    // Empty components from repeated slashes are dropped, so "a//b/" gives parts "a" and "b" with
    // trailingSlash set.
    for (std::size_t p = 0; p < path.size();) {
        std::size_t slash = path.find('/', p);
        if (slash == std::string::npos) slash = path.size();
        if (slash > p) parts.push_back(path.substr(p, slash - p));
        p = slash + 1;
    }
    const bool trailingSlash = !parts.empty() && path.back() == '/';
    std::string result;
    // The result of Descend is ignored. A path that does not exist still comes back, spelled as
    // the existing parts are on disk, which is what a caller about to create it needs.
    Descend(prefix, parts, 0, trailingSlash, result);
    return result;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes,
                   ReadFailure* failure) {
    ReadFailure ignored;
    ReadFailure& why = failure != nullptr ? *failure : ignored;
    why = ReadFailure::kNone;
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = errno == ENOENT || errno == ENOTDIR ? ReadFailure::kMissing
              : errno == EACCES || errno == EPERM ? ReadFailure::kNoPermission
                                                  : ReadFailure::kReadError;
        return false;
    }
    struct stat info {};
    // The opened descriptor is judged, not the name, which may have been replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // If fstat failed, st_mode is still zero from its initialisation. That zero marks a system
        // error rather than a wrong kind of file.
        why = info.st_mode == 0       ? ReadFailure::kReadError
              : S_ISDIR(info.st_mode) ? ReadFailure::kDirectory
                                      : ReadFailure::kNotRegularFile;
        ::close(fd);
        return false;
    }
    // Checking the size before reading rejects a large file without allocating for it.
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        why = ReadFailure::kTooLarge;
        ::close(fd);
        return false;
    }
    std::vector<std::uint8_t> data;
    // st_size is only a hint here. The loop reads until end of file, whatever the size turns out
    // to be.
    data.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t chunk[10240];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            why = ReadFailure::kReadError;
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        // A file that grows while it is read is still held to the cap.
        if (static_cast<std::size_t>(got) > maxBytes - data.size()) {
            why = ReadFailure::kTooLarge;
            ::close(fd);
            return false;
        }
        data.insert(data.end(), chunk, chunk + got);
    }
    ::close(fd);
    // out is assigned only on success, so a failed read leaves the caller's vector unchanged.
    out = std::move(data);
    return true;
}

const char* DescribeReadFailure(ReadFailure failure) {
    switch (failure) {
        case ReadFailure::kNone:
            return "was read";  // not a failure; callers never print it
        case ReadFailure::kMissing:
            return "does not exist";
        case ReadFailure::kNoPermission:
            return "may not be read (permission denied)";
        case ReadFailure::kDirectory:
            return "is a folder, not a file";
        case ReadFailure::kNotRegularFile:
            return "is not a regular file (a pipe or a device, say)";
        case ReadFailure::kTooLarge:
            return "is too large";
        case ReadFailure::kReadError:
            break;
    }
    return "could not be read: the system reported an error";
}

const char* DescribeWriteFailure(WriteFailure failure) {
    switch (failure) {
        case WriteFailure::kNone:
            return "it was saved";  // not a failure; callers never print it
        case WriteFailure::kDiskFull:
            return "the disk is full";
        case WriteFailure::kReadOnly:
            return "the folder may not be written (read-only, or no permission)";
        case WriteFailure::kDirectory:
            return "a folder has the file's name";
        case WriteFailure::kMissingFolder:
            return "the folder does not exist";
        case WriteFailure::kWriteError:
            break;
    }
    return "the system reported an error";
}

// Writes a uniquely named temporary in the same folder and renames it over path. Readers therefore
// see either the old file or the whole new one, never a partial write.
bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data,
                     WriteFailure* failure) {
    WriteFailure ignored;
    WriteFailure& why = failure != nullptr ? *failure : ignored;
    why = WriteFailure::kNone;
    const auto fail = [&why](int error) {
        why = WriteFailureOfError(error);
        return false;
    };
    const std::size_t slash = path.find_last_of('/');
    const std::string prefix =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string leaf = path.substr(prefix.size());
    // A path ending in a slash names a folder and is reported as kDirectory.
    if (leaf.empty()) return fail(EISDIR);
    RemoveStaleTemporaries(prefix, leaf);
    // The counter is shared across calls and threads in this process, so concurrent writers choose
    // different names. O_EXCL catches any clash that remains.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    // Tries up to 100 names. Only EEXIST moves on to the next name; any other error ends the
    // write.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = prefix + "." + leaf + "." + std::to_string(::getpid()) + "." +
               std::to_string(counter++) + ".tmp";
        // The umask reduces 0666.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(errno);
    }
    if (fd < 0) return fail(EEXIST);

    // Keep the permissions of the file being replaced.
    struct stat old {};
    // Only the permission bits of an existing regular file are copied. A new file keeps the
    // umask-reduced 0666.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        (void)::fchmod(fd, old.st_mode & 07777);
    }

    int error = 0;
    // fsync comes before the rename, so the data is on disk before the name points at it.
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    if (!ok) error = errno;
    // A failing close also counts as a failure, but an earlier error is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    // On every failure after creation the temporary is removed, and path still holds its old
    // contents.
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(error);
    }
    // The rename itself reaches the disk only when the folder is flushed too.
    const int dirFd =
        ::open(prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failed folder flush is not reported, because the new contents are already in place.
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Needs write and search permission, both of which creating an entry requires. access checks them
// against the real user ID.
bool IsDirectoryWritable(const std::string& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// Creates each prefix before a slash in turn: "a/b/c" tries "a", then "a/b", then "a/b/c". The
// empty prefix of an absolute path is skipped. EEXIST is tolerated at each step, so the final stat
// is what rejects a name taken by a non-folder.
bool MakeDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    std::string partial;
    std::size_t p = 0;
    while (p < dir.size()) {
        std::size_t slash = dir.find('/', p);
        if (slash == std::string::npos) slash = dir.size();
        partial = dir.substr(0, slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        p = slash + 1;
    }
    struct stat info {};
    return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Looks first for an absolute XDG_DATA_HOME. Failing that, it uses HOME plus "/.local/share",
// taking the home folder from the password entry when HOME is unset or relative.
std::string UserDataDirectory() {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string root;
    if (xdg != nullptr && xdg[0] == '/') {
        root = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const passwd* entry = ::getpwuid(::getuid());
            home = entry != nullptr ? entry->pw_dir : nullptr;
        }
        root = std::string(home != nullptr ? home : "") + "/.local/share";
    }
    if (root.empty() || root.back() != '/') root += '/';
    return root + "bubble-drizzler/";
}

// stat follows links, so a link to a regular file counts here. IsDirectory and PathExists use
// lstat and do not follow links.
bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Returns bare names in readdir order, not paths. Each entry is checked relative to the open
// folder without following links, so "." and ".." and links are left out.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return names;
    const int fd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    return names;
}

// Refuses symbolic links and anything else that is not a regular file.
bool RemoveFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(path.c_str()) == 0;
}

// RENAME_NOREPLACE makes the kernel refuse an existing target in the same step as the rename.
RenameResult RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return RenameResult::kDone;
    }
    if (errno == EEXIST) return RenameResult::kTargetExists;
    // EINVAL or ENOSYS means the flag is unsupported here. Any other error is final.
    if (errno != EINVAL && errno != ENOSYS) return RenameResult::kFailed;
    // A file system without the no-replace rename: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno == EEXIST ? RenameResult::kTargetExists : RenameResult::kFailed;
    }
    ::unlink(from.c_str());
    return RenameResult::kDone;
}

// Any negative value turns the fault off, and 0 makes the next write fail at once.
void SetWriteFaultForTesting(long long bytesBeforeFailure) {
    writeFaultBudget.store(bytesBeforeFailure < 0 ? -1 : bytesBeforeFailure);
}

}  // namespace platform
