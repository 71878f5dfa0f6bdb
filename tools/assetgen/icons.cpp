// The desktop's icons of the game: the window icon's picture at the usual icon sizes.
#include "tools/assetgen/icons.h"

#include <filesystem>

#include "tools/assetgen/art.h"
#include "tools/assetgen/sheet.h"

namespace assetgen {

// For a size of 16 this returns "16x16.png".
std::string IconFileName(int size) {
    return std::to_string(size) + "x" + std::to_string(size) + ".png";
}

// The error_code overload reports failure instead of throwing, and a directory that already exists
// is not an error. Writing stops at the first size that fails, leaving the files already written.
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

// Writes seven balls, colours 0 to 6, each with radius 30 centred in 64 pixels, which leaves a
// two-pixel margin; the icon is written last.
bool WriteWebPictures(const std::string& directory, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        error = "cannot create " + directory + ": " + ec.message();
        return false;
    }
    const std::filesystem::path folder(directory);
    constexpr int kSize = 64;
    for (int colour = 0; colour < 7; ++colour) {
        Canvas c(kSize, kSize);
        DrawBall(c, kSize / 2.0f, kSize / 2.0f, kSize / 2.0f - 2, colour);
        const std::string file = (folder / ("ball" + std::to_string(colour) + ".png")).string();
        if (!WritePng(file, c, error, true)) return false;
    }
    return WritePng((folder / "icon.png").string(), WindowIcon(kSize), error, true);
}

}  // namespace assetgen
