// The one home of the tests' scratch folders: a fresh, private folder per use, removed with
// everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class ScratchFolder {
public:
    // A new folder "bdz-LABEL-XXXXXX" in the system's temporary folder. Unique by
    // construction, so parallel test programs and leftovers of killed runs never meet.
    explicit ScratchFolder(const std::string& label = "test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("bdz-" + label + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a scratch folder from " + pattern);
        }
        path_ = pattern;
        // Readable by everyone, so a check may run as another user.
        std::filesystem::permissions(path_, std::filesystem::perms(0755));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder's path ending in '/', the form the file functions take for folders.
    std::string Slash() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};
