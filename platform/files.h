// Files and folders: the program directory, the file-name rule, whole-file reads and safe writes.
#pragma once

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

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out);

// Writes a whole file so that a failure never loses the previous content: the bytes go to a
// temporary file in the same folder, are flushed to disk, then renamed over `path`.
bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data);

// True when a new file can be created in `dir`.
bool IsDirectoryWritable(const std::string& dir);

// Creates `dir` and its missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& dir);

// The per-user data folder of the game ($XDG_DATA_HOME/bubble-drizzler/, by default
// ~/.local/share/bubble-drizzler/), ending in '/'. It is not created here.
std::string UserDataDirectory();

bool FileExists(const std::string& path);

// Makes WriteFileAtomic fail, as a full disk would, once it has written this many bytes of a
// file; a negative count turns the fault off. For tests of what a failed write leaves behind.
void SetWriteFaultForTesting(long long bytesBeforeFailure);

}  // namespace platform
