// Where data files live: in the user data folder for an installed game; for a build, beside
// the program, or in the user data folder if that is read-only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

struct DataDirectories {
    std::string program;  // the program's own folder, ending in '/'
    std::string user;     // the per-user data folder, ending in '/'
    // The program was installed (its folder holds kInstalledMarker): the user data folder
    // always.
    bool installed = false;
};

// The file the install step puts beside the installed executable. A build's program folder
// has none, so a game run from its build keeps its files there.
inline constexpr const char* kInstalledMarker = "installed";

// The record files the game writes (settings, Top10 table, a saved game per packing).
inline constexpr std::array<const char*, 5> kRecordFileNames = {
    "state0.dat", "table.dat", "save0.dat", "save1.dat", "save2.dat"};

// The folders in use: the platform's, unless a test has put others in their place.
DataDirectories CurrentDataDirectories();

// Puts other folders in place of the platform's (tests); std::nullopt restores them.
void OverrideDataDirectories(std::optional<DataDirectories> directories);

// The folder the record files go to: the user data folder for an installed game, else the
// program's folder, or the user data folder when the program's folder cannot be written.
std::string DataFolder();

// The path of a data file, for writing and for reading what was written. Names shorter than
// two characters give the empty path; a name holding "\\\\" or ':' is used unchanged;
// otherwise the name (less one leading separator) goes below DataFolder() with the file-name
// rule.
std::string ResolveDataPath(std::string_view name);

// As ResolveDataPath, but when the user data folder is in use and has no such file, a copy
// beside the program is found: the program's own pictures and sounds, and for a build whose
// folder cannot be written, its record files too (an installed game's stay the user's).
std::string ResolveDataPathForReading(std::string_view name);

// Creates the user data folder before the first file is written into it; true when the
// folder of `path` exists afterwards (or is not the user data folder).
bool PrepareDataFolderFor(const std::string& path);

// An installed game's record files that an earlier version left in the program's folder go to
// the user data folder, once: each is moved unless the user data folder holds one at least as
// new, which stays. Returns how many were moved or copied there; a build moves nothing.
int MoveRecordFilesToUserFolder();
