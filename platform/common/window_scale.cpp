#include "platform/window_scale.h"

#include <algorithm>
#include <cmath>

namespace platform {

int UnitsFor(int pixels, double scale) {
    if (!(scale > 0)) scale = 1;
    return std::max(1, static_cast<int>(std::lround(pixels / scale)));
}

int DrawnLength(int asked, int units, int drawable) {
    if (asked <= 0 || units <= 0 || drawable <= 0) return drawable;
    // The scale the compositor draws the window at now, which may differ from the one the
    // size was asked at (the window went to another output).
    const double scale = static_cast<double>(drawable) / units;
    return UnitsFor(asked, scale) == units ? asked : drawable;
}

int PixelAt(int p, int units, int pixels) {
    if (units <= 0 || pixels <= 0 || units == pixels) return p;
    // floor((p + ½) × pixels / units) on whole numbers, exact for every size.
    const long long twice = (2LL * p + 1) * pixels;
    const long long d = 2LL * units;
    return static_cast<int>(twice >= 0 ? twice / d : -((-twice + d - 1) / d));
}

}  // namespace platform
