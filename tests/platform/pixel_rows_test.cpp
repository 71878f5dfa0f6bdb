// The present's row conversion: every width and start, against the pixel-by-pixel formula.
#include "platform/sdl/pixel_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Widths around the four-pixel steps, from every byte alignment: the word reads must take each
// pixel's own three bytes, never write past `count`, and leave the tail to the single steps.
TEST(PixelRowsTest, ConvertsEveryPixelOfAnyWidthAndStart) {
    std::vector<std::uint8_t> bgr(3 * 40 + 8);
    for (std::size_t i = 0; i < bgr.size(); ++i) bgr[i] = std::uint8_t(i * 37 + 11);
    for (int start = 0; start < 4; ++start) {
        for (int count = 0; count <= 13; ++count) {
            SCOPED_TRACE(testing::Message() << "start " << start << ", " << count << " pixels");
            std::vector<std::uint32_t> out(count + 1, 0xDEADBEEFu);
            platform::BgrToXrgbRow(bgr.data() + start, out.data(), count);
            for (int x = 0; x < count; ++x) {
                const std::uint8_t* p = bgr.data() + start + 3 * x;
                const std::uint32_t want =
                    0xFF000000u | p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
                ASSERT_EQ(out[x], want) << "pixel " << x;
            }
            EXPECT_EQ(out[count], 0xDEADBEEFu);  // nothing past the row
        }
    }
}

}  // namespace
