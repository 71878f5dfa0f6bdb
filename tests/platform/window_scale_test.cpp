// Sizes and pointer positions between a scaling compositor's units and a window's pixels.
#include "platform/window_scale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::DrawnLength;
using platform::PixelAt;
using platform::UnitsFor;

// A window asked for in pixels gets the units that hold them; the compositor then draws it
// with units × scale pixels, and the program draws the pixels it asked for while the units
// are the ones it was given, else the compositor's size.
TEST(WindowScale, AskedPixelsBecomeUnitsAndComeBackAsTheDrawnSize) {
    struct Case {
        int asked;
        double scale;
        int units;     // what the compositor is asked for
        int drawable;  // what it draws the window with then
    };
    const Case cases[] = {
        {800, 1, 800, 800},     // no scale: units are pixels
        {1200, 2, 600, 1200},   // the game at 1200 x 900 on an output of scale 2
        {900, 2, 450, 900},     //
        {903, 2, 452, 904},     // 1204 x 903: a pixel more than the picture, left clear
        {527, 2, 264, 528},     // a dialog at 1.5 times its own 351 width
        {1600, 3, 533, 1599},   // a pixel fewer: the picture's last column is not shown
        {400, 1.5, 267, 400},   // a fractional scale's units round to the nearest
        {1, 2, 1, 2},           // never no units at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked) + " at scale " + std::to_string(c.scale));
        EXPECT_EQ(UnitsFor(c.asked, c.scale), c.units);
        // Given the units asked for, the program draws what it asked.
        EXPECT_EQ(DrawnLength(c.asked, c.units, c.drawable), c.asked);
        // A size the compositor chose (a resize by the edge) is drawn whole.
        EXPECT_EQ(DrawnLength(c.asked, c.units + 10, c.drawable + 10 * c.drawable / c.units),
                  c.drawable + 10 * c.drawable / c.units);
    }
    // Nothing asked yet: the drawable.
    EXPECT_EQ(DrawnLength(0, 600, 1200), 1200);
    // The window went to an output of another scale: 600 units drawn with 600 pixels there
    // do not come from 1200 asked pixels, the drawable is the size.
    EXPECT_EQ(DrawnLength(1200, 600, 600), 600);
    EXPECT_EQ(DrawnLength(600, 600, 1200), 1200);
}

// The pointer's unit names the pixel under its middle: at scale 2 unit u is pixels 2u and
// 2u + 1, and the second is the one reported; without a scale the unit is the pixel.
TEST(WindowScale, APointerUnitNamesThePixelUnderItsMiddle) {
    struct Case {
        int unit, units, pixels, pixel;
    };
    const Case cases[] = {
        {0, 800, 800, 0},      {799, 800, 800, 799},   {-5, 800, 800, -5},
        {0, 600, 1200, 1},     {1, 600, 1200, 3},      {299, 600, 1200, 599},
        {599, 600, 1200, 1199}, {600, 600, 1200, 1201},  // past the edge, as SDL reports a capture
        {-1, 600, 1200, -1},   {451, 452, 904, 903},   {0, 267, 400, 0},
        {266, 267, 400, 399},  {100, 533, 1599, 301},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(c.unit, c.units, c.pixels), c.pixel)
            << c.unit << " of " << c.units << " units on " << c.pixels << " pixels";
    // At scale 2 every unit's pixel lies in the two the unit covers, rising two at a time.
    for (int u = 0; u < 600; ++u) {
        const int p = PixelAt(u, 600, 1200);
        ASSERT_TRUE(p == 2 * u || p == 2 * u + 1) << u;
    }
}

}  // namespace
