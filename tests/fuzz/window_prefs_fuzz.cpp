// Fuzz target: any text as the remembered window's file, through its parser. What the parser
// accepts stays in range and comes back the same through the text the game writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "persistence/window_prefs.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The game reads no more than the cap; a longer file is refused before it is parsed.
    if (size > kWindowPrefsMaxBytes) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<WindowPrefs> prefs = ParseWindowPrefs(text);
    if (!prefs) return 0;
    // No size until the game has noted one (a file without it is a first start).
    Check(prefs->zoomWidth == kNoRememberedSize ||
          (prefs->zoomWidth >= kPrefsMinZoomWidth && prefs->zoomWidth <= kPrefsMaxZoomWidth));
    if (prefs->placed) {
        Check(prefs->left >= -kPrefsMaxCoordinate && prefs->left <= kPrefsMaxCoordinate);
        Check(prefs->top >= -kPrefsMaxCoordinate && prefs->top <= kPrefsMaxCoordinate);
    } else {
        Check(prefs->left == 0 && prefs->top == 0);
    }
    const std::string written = WindowPrefsText(*prefs);
    Check(written.size() <= kWindowPrefsMaxBytes);
    const std::optional<WindowPrefs> back = ParseWindowPrefs(written);
    Check(back.has_value() && *back == *prefs);
    Check(WindowPrefsText(*back) == written);
    return 0;
}
