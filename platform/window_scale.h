// Between the units a scaling compositor places and sizes windows in and the pixels a window
// is drawn in. A Wayland output of scale 2 shows a window of 600 x 450 units with 1200 x 900
// pixels: the program draws the pixels, so that nothing is enlarged after it, and speaks to
// the compositor in units.
#pragma once

namespace platform {

// The units that hold `pixels` at `scale` pixels a unit: the nearest whole number, at least 1.
int UnitsFor(int pixels, double scale);

// How many pixels of a window's side the program draws once the compositor has made it
// `units` long with `drawable` pixels: `asked`, what the program last asked for, while
// `units` is the length that asking gave (`drawable` may then be a pixel longer, left clear, or
// shorter, the picture's last pixel unseen); else the whole `drawable`, a size the compositor
// chose.
int DrawnLength(int asked, int units, int drawable);

// The pixel under a pointer at unit `p` of a side `units` long drawn with `pixels`: the one
// under the unit's middle, as a scaled picture puts it there.
int PixelAt(int p, int units, int pixels);

}  // namespace platform
