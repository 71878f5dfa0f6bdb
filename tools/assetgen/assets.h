// Every file the game loads at start-up, generated in memory in a fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/art.h"

namespace assetgen {

struct AssetFile {
    std::string path;  // relative to the program directory, '/' separators
    std::vector<std::uint8_t> bytes;
};

// All clips, in the order of the contact sheet.
std::vector<NamedClip> GenerateClips();
// All files: clips, waves and the window icon.
std::vector<AssetFile> GenerateFiles();
// Writes the files under `directory`, creating folders. Returns false with a message in `error` on
// failure.
bool WriteFiles(const std::vector<AssetFile>& files, const std::string& directory,
                std::string& error);

// The window icon's file name in the program directory.
inline constexpr const char* kIconFile = "icon.bmp";

}  // namespace assetgen
