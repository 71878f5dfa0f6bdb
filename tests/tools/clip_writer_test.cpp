// The clip and wave writers against byte layouts written out by hand.
#include "tools/assetgen/clip_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace assetgen {
namespace {

std::vector<std::uint8_t> Le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// A still clip of one 2 x 2 picture shown at (0, 0, 0) that stops there: 112 bytes.
TEST(ClipWriter, StillTwoByTwoClipMatchesTheDocumentedBytes) {
    std::vector<std::uint8_t> expected;
    Append(expected, Le32(137));
    Append(expected, Le32(0));
    Append(expected, Le32(48));  // table size: 12 + 32 + 4
    Append(expected, Le32(0));
    Append(expected, Le32(0));
    Append(expected, {0x00, 0x00, 0x20, 0x41});  // 10.0f
    Append(expected, Le32(1));
    Append(expected, Le32(1));
    // Picture record: position 80, size 32, kind 1.
    Append(expected, Le32(80));
    Append(expected, Le32(32));
    Append(expected, Le32(1));
    // Frame record: x = y = z = 0.0, picture 0, one command, 4 unread bytes, command 1.
    Append(expected, std::vector<std::uint8_t>(24, 0));
    Append(expected, {0x00, 0x00, 0x01, 0x00});
    Append(expected, Le32(0));
    Append(expected, Le32(1));
    // Picture header: 2 x 2, key 0xFFFFFF, channels 8, 8, 8, 0.
    Append(expected, Le32(2));
    Append(expected, Le32(2));
    Append(expected, Le32(0xFFFFFF));
    Append(expected, {8, 8, 8, 0});
    // Bottom row first: blue, green (+2 padding); then the top row: red, black (+2 padding).
    Append(expected, {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00});
    Append(expected, {0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00});
    ASSERT_EQ(expected.size(), 112u);

    Picture p = Picture::Filled(2, 2, 0x000000, 0xFFFFFF);
    p.Set(0, 1, 0x0000FF);  // bottom-left blue
    p.Set(1, 1, 0x00FF00);  // bottom-right green
    p.Set(0, 0, 0xFF0000);  // top-left red
    Clip clip;
    clip.framesPerSecond = 10.0f;
    clip.AddFrame(p, 0, 0, {1});

    EXPECT_EQ(WriteClip(clip), expected);
}

TEST(ClipWriter, FramesShowingTheSamePictureShareIt) {
    Clip clip;
    const Picture a = Picture::Filled(3, 1, 0x112233, 0xFF00FF);
    const Picture b = Picture::Filled(3, 1, 0x445566, 0xFF00FF);
    clip.AddFrame(a);
    clip.AddFrame(b, 1.5, -2);
    clip.AddFrame(a, 0, 0, {4, 0});
    ASSERT_EQ(clip.pictures.size(), 2u);
    EXPECT_EQ(clip.frames[2].picture, 0);

    const std::vector<std::uint8_t> bytes = WriteClip(clip);
    // Tables: 2 picture records, 3 frame records, 2 commands.
    const std::uint32_t table = 2 * 12 + 3 * 32 + 2 * 4;
    std::uint32_t word;
    std::memcpy(&word, &bytes[8], 4);
    EXPECT_EQ(word, table);
    // Each picture row of 3 pixels is padded from 9 to 12 bytes.
    EXPECT_EQ(bytes.size(), 32 + table + 2 * (16 + 12));
    // The second frame record carries its offsets as doubles.
    double x, y;
    std::memcpy(&x, &bytes[32 + 24 + 32], 8);
    std::memcpy(&y, &bytes[32 + 24 + 32 + 8], 8);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, -2.0);
    // The third frame: picture 0 and 2 commands (4, 0).
    const std::size_t third = 32 + 24 + 64;
    EXPECT_EQ(bytes[third + 24], 0);
    EXPECT_EQ(bytes[third + 26], 2);
    std::int32_t c0, c1;
    std::memcpy(&c0, &bytes[third + 32], 4);
    std::memcpy(&c1, &bytes[third + 36], 4);
    EXPECT_EQ(c0, 4);
    EXPECT_EQ(c1, 0);
}

TEST(ClipWriter, RefusesAFrameWithoutItsPicture) {
    Clip clip;
    clip.frames.push_back(ClipFrame{0, 0, 0, 0, {}});
    EXPECT_THROW(WriteClip(clip), std::invalid_argument);
}

TEST(WaveWriter, WritesTheCanonicalHeader) {
    const std::vector<std::int16_t> samples = {0, 1000, -1000, 32767, -32768};
    const std::vector<std::uint8_t> w = WriteWave(samples, 22050);
    ASSERT_EQ(w.size(), 44u + 10u);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
    std::uint32_t riffSize, fmtSize, rate, byteRate, dataSize;
    std::uint16_t format, channels, align, bits;
    std::memcpy(&riffSize, &w[4], 4);
    std::memcpy(&fmtSize, &w[16], 4);
    std::memcpy(&format, &w[20], 2);
    std::memcpy(&channels, &w[22], 2);
    std::memcpy(&rate, &w[24], 4);
    std::memcpy(&byteRate, &w[28], 4);
    std::memcpy(&align, &w[32], 2);
    std::memcpy(&bits, &w[34], 2);
    std::memcpy(&dataSize, &w[40], 4);
    EXPECT_EQ(riffSize, w.size() - 8);
    EXPECT_EQ(fmtSize, 16u);
    EXPECT_EQ(format, 1);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(byteRate, 44100u);
    EXPECT_EQ(align, 2);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(dataSize, 10u);
    std::int16_t last;
    std::memcpy(&last, &w[52], 2);
    EXPECT_EQ(last, -32768);
}

}  // namespace
}  // namespace assetgen
