// Where data files live: beside the program, or in the user data folder if that is read-only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct DataDirectories {
    std::string program;  // the program's own folder, ending in '/'
    std::string user;     // the per-user data folder, ending in '/'
};

// The folders in use: the platform's, unless a test has put others in their place.
DataDirectories CurrentDataDirectories();

// Puts other folders in place of the platform's (tests); std::nullopt restores them.
void OverrideDataDirectories(std::optional<DataDirectories> directories);

// The path of a data file, for writing and for reading what was written. Names shorter than
// two characters give the empty path; a name holding "\\\\" or ':' is used unchanged;
// otherwise the name (less one leading separator) goes below the program's folder, or below
// the user data folder when the program's folder cannot be written, with the file-name rule.
std::string ResolveDataPath(std::string_view name);

// As ResolveDataPath, but when the program's folder cannot be written and the user data
// folder has no such file yet, a copy beside the program is still found.
std::string ResolveDataPathForReading(std::string_view name);

// Creates the user data folder before the first file is written into it; true when the
// folder of `path` exists afterwards (or is not the user data folder).
bool PrepareDataFolderFor(const std::string& path);
