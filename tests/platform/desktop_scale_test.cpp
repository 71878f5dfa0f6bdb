// The desktop's scale, from GDK_SCALE and the X resources' Xft.dpi.
#include "platform/desktop_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopScale, GdkScaleWinsThenXftDpiThenOne) {
    struct Case {
        const char* gdkScale;  // null: unset
        const char* resources;
        double scale;
    };
    const Case cases[] = {
        {nullptr, "", 1},
        {nullptr, "Xft.dpi:\t96\n", 1},
        {nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
        {nullptr, "Xft.dpi:\t144", 1.5},
        {nullptr, "Xft.dpi: 120\r\n", 1.25},
        {nullptr, "Xft.dpi:\t96\nXft.dpi:\t192\n", 2},  // the last line is the one in force
        {nullptr, "Xft.dpi:\t72\n", 1},                 // below 96: no smaller than designed
        {nullptr, "Xft.dpi:\t9600\n", 1},               // no screen has that
        {nullptr, "Xft.dpi:\tlots\n", 1},
        {nullptr, "*Xft.dpi:\t192\n", 1},  // another resource's name
        {"2", "", 2},
        {"2", "Xft.dpi:\t96\n", 2},
        {"1", "Xft.dpi:\t192\n", 1},
        {"", "Xft.dpi:\t192\n", 2},  // set but empty: unset
        {"1.5", "Xft.dpi:\t144\n", 1.5},  // GTK takes whole numbers only: Xft.dpi's answer
        {"0", "", 1},
        {"9", "", 1},
        {"-2", "", 1},
        {"2x", "", 1},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(platform::DesktopScaleFrom(c.gdkScale, c.resources), c.scale)
            << (c.gdkScale ? c.gdkScale : "(unset)") << " / " << c.resources;
    }
}

}  // namespace
