// The desktop's icons of the game: the window icon's picture at the usual icon sizes.
#include "tools/assetgen/icons.h"

#include <filesystem>

#include "tools/assetgen/art.h"
#include "tools/assetgen/sheet.h"

namespace assetgen {

std::string IconFileName(int size) {
    return std::to_string(size) + "x" + std::to_string(size) + ".png";
}

bool WriteIcons(const std::string& directory, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        error = "cannot create " + directory + ": " + ec.message();
        return false;
    }
    for (const int size : kIconSizes) {
        const std::string file = (std::filesystem::path(directory) / IconFileName(size)).string();
        if (!WritePng(file, WindowIcon(size), error, true)) return false;
    }
    return true;
}

}  // namespace assetgen
