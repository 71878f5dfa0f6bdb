// Files and folders: the program directory, the file-name rule, whole-file reads and safe writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder holding the running executable, ending in '/'.
std::string ProgramDirectory();

// Applies the system's file-name rule to `name` below `base` (a folder ending in '/'):
// backslashes become slashes and each path component is matched against the entries on disk
// without regard to case. Components that do not exist yet keep their spelling, so the
// result also serves to create a file. An absolute `name` ignores `base`.
std::string ResolveFileName(std::string_view base, std::string_view name);

// Why ReadWholeFile refused or failed.
enum class ReadFailure {
    kNone,
    kMissing,         // no such file
    kNoPermission,    // it may not be read
    kDirectory,       // a folder
    kNotRegularFile,  // a pipe, a device, a socket: nothing with an end to read up to
    kTooLarge,        // more bytes than the caller takes
    kReadError,       // the system failed while reading
};

// The reason in words a player understands, to follow the file name ("is a folder, not a file").
const char* DescribeReadFailure(ReadFailure failure);

// Whole-file reads hold the file in memory; nothing the game reads comes near this.
inline constexpr std::size_t kMaxWholeFileBytes = std::size_t{64} << 20;

// Reads a whole regular file of at most `maxBytes` bytes; false otherwise, with the reason in
// `failure` when given. A pipe or a device is refused without waiting for it, so a name that
// leads to one can neither block the caller nor fill its memory.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out,
                   std::size_t maxBytes = kMaxWholeFileBytes, ReadFailure* failure = nullptr);

// Why WriteFileAtomic failed.
enum class WriteFailure {
    kNone,
    kDiskFull,       // no room left on the disk (or the user's quota is used up)
    kReadOnly,       // the folder may not be written: read-only, or no permission
    kDirectory,      // a folder has the file's name
    kMissingFolder,  // the folder does not exist
    kWriteError,     // the system failed otherwise
};

// The reason in words a player understands, to follow "could not be saved: ".
const char* DescribeWriteFailure(WriteFailure failure);

// The reason for a system error number of a failed write or rename.
WriteFailure WriteFailureOfError(int error);

// Writes a whole file so that a failure never loses the previous content: the bytes go to a
// temporary file ".LEAF.PID.N.tmp" in the same folder, are flushed to disk, then renamed over
// `path`. A writer killed before its rename leaves its temporary file behind; each write
// removes those of `path` whose process no longer runs, or that are an hour old (no write
// takes that long), and never one that a running writer may still rename. On failure the
// reason goes to `failure` when given.
bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data,
                     WriteFailure* failure = nullptr);

// True when a new file can be created in `dir`.
bool IsDirectoryWritable(const std::string& dir);

// Creates `dir` and its missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& dir);

// The per-user data folder of the game ($XDG_DATA_HOME/bubble-drizzler/, by default
// ~/.local/share/bubble-drizzler/), ending in '/'. It is not created here.
std::string UserDataDirectory();

bool FileExists(const std::string& path);

// True when `path` names a folder itself (a link to one is not).
bool IsDirectory(const std::string& path);

// True when anything at all (a file, a folder, a link, a pipe) has the name `path`.
bool PathExists(const std::string& path);

// The names of the regular files directly in folder `dir` (links are not followed, folders
// are left out), in no particular order; none when the folder cannot be read.
std::vector<std::string> FilesIn(const std::string& dir);

// Removes the regular file `path` (never a folder, nor what a link points to); true when done.
bool RemoveFile(const std::string& path);

// Renames `from` to `to` unless something already has the name `to`, which is never replaced.
enum class RenameResult { kDone, kTargetExists, kFailed };
RenameResult RenameWithoutReplacing(const std::string& from, const std::string& to);

// What MoveFileUnlessNewer did.
enum class MoveOutcome {
    kNothing,    // there is no file to move
    kMoved,      // the file is at its new place and gone from the old one
    kCopied,     // the file is at its new place; the old one could not be removed
    kKeptNewer,  // the new place holds a file at least as new; both are left alone
    kFailed,     // the file could not be written to its new place
};

// Moves the regular file `from` to `to` (a folder that exists), unless `to` holds a file
// modified at the same time or later. The bytes are written as WriteFileAtomic writes them and
// keep their modification time, so a later comparison still tells the newer file.
MoveOutcome MoveFileUnlessNewer(const std::string& from, const std::string& to);

// Makes WriteFileAtomic fail, as a full disk would, once it has written this many bytes of a
// file; a negative count turns the fault off. For tests of what a failed write leaves behind.
void SetWriteFaultForTesting(long long bytesBeforeFailure);

}  // namespace platform
