// The files the pages load from this server (ball pictures, icon, style sheet), built into
// the program so that an installed server needs no data folder.
#pragma once

#include <cstddef>
#include <string_view>

namespace scores {

struct WebAsset {
    std::string_view path;  // "/balls/ball0.png"
    std::string_view type;  // "image/png"
    const unsigned char* data;
    std::size_t size;
};

// Every asset; the list ends at an entry with an empty path.
const WebAsset* WebAssets();

}  // namespace scores
