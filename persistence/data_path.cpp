// Where data files live: beside the program, or in the user data folder if that is read-only.
#include "persistence/data_path.h"

#include <cctype>
#include <mutex>

#include "platform/files.h"

namespace {

std::mutex overrideMutex;
std::optional<DataDirectories> overridden;

// The name as it goes below a folder, or nothing when it stays as it is.
std::optional<std::string> RelativeName(std::string_view name, std::string& whole) {
    // whole is cleared first, so a short name leaves it empty and the caller returns the empty
    // path.
    whole.clear();
    if (name.size() < 2) return std::nullopt;
    // A name holding two backslashes or a colon is taken as a full path and handed back unchanged
    // through whole. For example, "C:/x.dat" is not put below any folder.
    if (name.find("\\\\") != std::string_view::npos || name.find(':') != std::string_view::npos) {
        whole = std::string(name);
        return std::nullopt;
    }
    // Only one leading separator is removed: "/save0.dat" becomes "save0.dat".
    if (name.front() == '\\' || name.front() == '/') name.remove_prefix(1);
    return std::string(name);
}

bool IsRecordFile(std::string_view name) {
    for (const char* record : kRecordFileNames) {
        // The comparison ignores case against the names as listed. "SAVE1.DAT" is a record file,
        // but "sub/save1.dat" is not, because the lengths differ.
        if (name.size() != std::string_view(record).size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) == record[i];
        if (same) return true;
    }
    return false;
}

}  // namespace

DataDirectories CurrentDataDirectories() {
    {
        // The lock covers only reading the override; the platform queries below run without it.
        const std::lock_guard<std::mutex> hold(overrideMutex);
        if (overridden) return *overridden;
    }
    const std::string program = platform::ProgramDirectory();
    // installed depends only on whether the marker file is in the program folder.
    return DataDirectories{program, platform::UserDataDirectory(),
                           platform::FileExists(program + kInstalledMarker)};
}

std::string DataFolder() {
    const DataDirectories dirs = CurrentDataDirectories();
    if (dirs.installed) return dirs.user;
    // For a build, the program folder is used whenever it can be written, which is checked on
    // every call.
    return platform::IsDirectoryWritable(dirs.program) ? dirs.program : dirs.user;
}

void OverrideDataDirectories(std::optional<DataDirectories> directories) {
    const std::lock_guard<std::mutex> hold(overrideMutex);
    overridden = std::move(directories);
}

std::string ResolveDataPath(std::string_view name) {
    std::string whole;
    const std::optional<std::string> relative = RelativeName(name, whole);
    if (!relative) return whole;
    return platform::ResolveFileName(DataFolder(), *relative);
}

std::string ResolveDataPathForReading(std::string_view name) {
    std::string whole;
    const std::optional<std::string> relative = RelativeName(name, whole);
    if (!relative) return whole;
    const DataDirectories dirs = CurrentDataDirectories();
    // A writable build reads from its own folder even when the file is missing there, which is the
    // same place ResolveDataPath writes to.
    if (platform::IsDirectoryWritable(dirs.program) && !dirs.installed) {
        return platform::ResolveFileName(dirs.program, *relative);
    }
    const std::string own = platform::ResolveFileName(dirs.user, *relative);
    if (platform::FileExists(own)) return own;
    // An installed game's record files are the user's alone; its pictures and sounds are found
    // beside the program.
    if (dirs.installed && IsRecordFile(*relative)) return own;
    const std::string beside = platform::ResolveFileName(dirs.program, *relative);
    // When neither copy exists, the user path is returned, the same place a later write would go.
    return platform::FileExists(beside) ? beside : own;
}

bool PrepareDataFolderFor(const std::string& path) {
    const std::string user = CurrentDataDirectories().user;
    // A path outside the user folder, or an empty user folder, needs nothing here and counts as
    // ready.
    if (user.empty() || path.compare(0, user.size(), user) != 0) return true;
    // user ends in '/', so a path below it always has a slash and the folder part is never empty.
    const std::size_t slash = path.find_last_of('/');
    return platform::MakeDirectories(path.substr(0, slash + 1));
}

int MoveRecordFilesToUserFolder() {
    const DataDirectories dirs = CurrentDataDirectories();
    // A build, or an installed game with no user folder, has nothing to move.
    if (!dirs.installed || dirs.user.empty()) return 0;
    int moved = 0;
    for (const char* name : kRecordFileNames) {
        const std::string from = platform::ResolveFileName(dirs.program, name);
        if (!platform::FileExists(from)) continue;
        // The user folder is made only once a file is found to move. If it cannot be made, the
        // count so far is returned.
        if (!platform::MakeDirectories(dirs.user)) return moved;
        const platform::MoveOutcome outcome =
            platform::MoveFileUnlessNewer(from, platform::ResolveFileName(dirs.user, name));
        // Any other outcome, such as a copy at least as new already in the user folder, is not
        // counted.
        if (outcome == platform::MoveOutcome::kMoved || outcome == platform::MoveOutcome::kCopied)
            ++moved;
    }
    return moved;
}
