// How much larger than the design's pixels the desktop wants windows drawn: what GDK_SCALE and
// the X resources' Xft.dpi say. The game's first window size follows it.
#pragma once

#include <string_view>

namespace platform {

// The desktop's scale from the value of GDK_SCALE (null when unset) and the X resource
// database's text (null or empty when the display has none). GDK_SCALE, a whole number from
// 1 to 8, wins; otherwise Xft.dpi / 96 when it says 96 to 960 dots an inch; else 1.
double DesktopScaleFrom(const char* gdkScale, std::string_view xResources);

}  // namespace platform
