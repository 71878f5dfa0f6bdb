// Replays and other plain data files: the safe write and the capped read.
#include "persistence/plain_file.h"

#include <cstdint>
#include <span>
#include <vector>

#include "persistence/data_path.h"
#include "persistence/save_failures.h"
#include "platform/files.h"

bool SavePlainFile(const std::string& path, std::string_view bytes) {
    // why stays a write error unless the folder step or the write sets another reason, so an empty
    // path is reported as a write error.
    platform::WriteFailure why = platform::WriteFailure::kWriteError;
    if (!path.empty()) {
        const std::size_t slash = path.find_last_of('/');
        // The data folder is prepared first, then the file's own folder below it. A path without a
        // slash needs only the first step.
        const bool folderReady = PrepareDataFolderFor(path) &&
                                 (slash == std::string::npos ||
                                  platform::MakeDirectories(path.substr(0, slash + 1)));
        if (!folderReady) {
            why = platform::WriteFailure::kMissingFolder;
        } else {
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            // WriteFileAtomic sets why when it fails, and that reason is what NoteSaveFailure
            // receives.
            if (platform::WriteFileAtomic(path, std::span(data, bytes.size()), &why)) return true;
        }
    }
    NoteSaveFailure(path, why);
    return false;
}

bool ReadPlainFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                   std::string& reason) {
    std::vector<std::uint8_t> file;
    platform::ReadFailure why = platform::ReadFailure::kNone;
    if (!platform::ReadWholeFile(path, file, maxBytes, &why)) {
        // A file that is too large gets a message built here with the cap; every other reason is
        // worded by the platform.
        reason = why == platform::ReadFailure::kTooLarge
                     ? "is larger than " + std::to_string(maxBytes) + " bytes"
                     : platform::DescribeReadFailure(why);
        return false;
    }
    // bytes is written only on success, and reason is cleared only then.
    bytes.assign(file.begin(), file.end());
    reason.clear();
    return true;
}
