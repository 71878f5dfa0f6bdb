// The desktop's icons of the game: the window icon's picture at the usual icon sizes.
#pragma once

#include <string>

namespace assetgen {

// The sizes desktops look for in the hicolor icon theme.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The file name of the icon of `size` pixels: "16x16.png" and so on.
std::string IconFileName(int size);

// Writes the window icon at every size of kIconSizes into `directory` (created when missing)
// as RGBA PNG files named by IconFileName. Returns false with a message in `error` on failure.
bool WriteIcons(const std::string& directory, std::string& error);

// The score server's pictures in `directory` (created when missing), RGBA PNG: ball0.png to
// ball6.png (each colour's ball, 64 pixels) and icon.png (the window icon, 64 pixels).
bool WriteWebPictures(const std::string& directory, std::string& error);

}  // namespace assetgen
