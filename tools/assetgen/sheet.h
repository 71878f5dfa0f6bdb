// Review images: a contact sheet of every clip frame, and mock-ups of the game's windows.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/art.h"

namespace assetgen {

bool WritePng(const std::string& file, const Canvas& image, std::string& error);
Canvas ContactSheet(const std::vector<NamedClip>& clips);
// The game screen and the dialogs composed from the clips where the game places them.
Canvas WindowPreview(const std::vector<NamedClip>& clips);

}  // namespace assetgen
