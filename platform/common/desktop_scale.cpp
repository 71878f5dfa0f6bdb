// The desktop's scale, read from what the toolkits' own settings say.
#include "platform/desktop_scale.h"

#include <cstdlib>
#include <string>

namespace platform {
namespace {

// A plain decimal number (digits with at most one point) between `low` and `high`, or 0.
double PlainNumber(std::string_view text, double low, double high) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    if (text.empty() || text.size() > 12) return 0;
    int points = 0;
    for (const char c : text) {
        if (c == '.') {
            if (++points > 1) return 0;
        } else if (c < '0' || c > '9') {
            return 0;
        }
    }
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    return value >= low && value <= high ? value : 0;
}

}  // namespace

double DesktopScaleFrom(const char* gdkScale, std::string_view xResources) {
    if (gdkScale && *gdkScale) {
        const double scale = PlainNumber(gdkScale, 1, 8);
        // GTK takes whole numbers only; anything else it ignores, and so does the game.
        if (scale > 0 && scale == static_cast<int>(scale)) return scale;
    }
    // The resource database is "name:\tvalue" lines; the last Xft.dpi line is the one in force.
    double dpi = 0;
    std::size_t p = 0;
    while (p < xResources.size()) {
        std::size_t end = xResources.find('\n', p);
        if (end == std::string_view::npos) end = xResources.size();
        const std::string_view line = xResources.substr(p, end - p);
        p = end + 1;
        constexpr std::string_view kKey = "Xft.dpi:";
        if (line.substr(0, kKey.size()) != kKey) continue;
        dpi = PlainNumber(line.substr(kKey.size()), 96, 960);
    }
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

}  // namespace platform
