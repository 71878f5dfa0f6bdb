// Review images: a contact sheet of every clip frame, and mock-ups of the game's windows.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/art.h"

namespace assetgen {

// Writes `image` as an RGB PNG, or with `alpha` as an RGBA one that keeps its transparency.
bool WritePng(const std::string& file, const Canvas& image, std::string& error, bool alpha = false);
Canvas ContactSheet(const std::vector<NamedClip>& clips);
// The game screen and the dialogs composed from the clips where the game places them.
Canvas WindowPreview(const std::vector<NamedClip>& clips);

}  // namespace assetgen
