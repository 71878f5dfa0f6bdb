// The clip file reader: the worked example, record kinds, and damaged files of every sort.
#include "graphics/clip_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/graphics/clip_bytes.h"

namespace {

TEST(ClipFile, WorkedExampleOf112Bytes) {
    const std::vector<std::uint8_t> bytes = WorkedExampleClip();
    ASSERT_EQ(bytes.size(), 112u);
    ClipFile clip;
    std::string error;
    ASSERT_TRUE(ParseClipFile(bytes, clip, error)) << error;
    EXPECT_EQ(clip.framesPerSecond, 10);
    ASSERT_EQ(clip.pictures.size(), 1u);
    const Picture& pic = clip.pictures[0];
    EXPECT_EQ(pic.width, 2);
    EXPECT_EQ(pic.height, 2);
    EXPECT_EQ(pic.key, 0xFFFFFFu);
    EXPECT_EQ(pic.bitsPerPixel, 24);
    EXPECT_EQ(pic.stride, 8);
    // Two rows of 8 bytes each, since 2 pixels of 3 bytes are padded to a multiple of 4, plus 4
    // trailing bytes that the reader keeps beyond the last row.
    ASSERT_EQ(pic.pixels.size(), 16u + 4u);
    // The rows begin at byte 96: the picture record's position 80 plus the 16-byte picture header
    // of width, height, key and channel bits.
    EXPECT_EQ(std::vector<std::uint8_t>(pic.pixels.begin(), pic.pixels.begin() + 16),
              std::vector<std::uint8_t>(bytes.begin() + 96, bytes.end()));
    ASSERT_EQ(clip.frames.size(), 1u);
    EXPECT_EQ(clip.frames[0].picture, 0);
    EXPECT_EQ(clip.frames[0].x, 0.0);
    EXPECT_EQ(clip.frames[0].commands, std::vector<std::int32_t>{1});
}

// The first record is kind 2 and gets no index, so the second record becomes picture 0, and both
// frames naming picture 0 refer to it.
TEST(ClipFile, OnlyKindOnePicturesTakeIndices) {
    ClipBytes b;
    b.fps = 12.9f;
    const auto skipped = b.AddPicture(3, 3, 0x00FF00, 0x111111);
    const auto used = b.AddPicture(4, 2, 0xFF00FF, 0x222222);
    b.pictures[skipped].kind = 2 | 0x10000;  // low 16 bits 2: skipped
    b.pictures[used].kind = 1 | 0x70000;     // only the low 16 bits are compared
    b.AddFrame(0, {}, 5, 6, 7);
    b.AddFrame(0, {4, 3});
    ClipFile clip;
    std::string error;
    ASSERT_TRUE(ParseClipFile(b.Bytes(), clip, error)) << error;
    // 12.9 truncates toward zero rather than rounding to 13.
    EXPECT_EQ(clip.framesPerSecond, 12);
    ASSERT_EQ(clip.pictures.size(), 1u);
    EXPECT_EQ(clip.pictures[0].width, 4);
    EXPECT_EQ(clip.pictures[0].key, 0xFF00FFu);
    EXPECT_EQ(ReadPixel24(clip.pictures[0].pixels.data()), 0x222222u);
    ASSERT_EQ(clip.frames.size(), 2u);
    EXPECT_EQ(clip.frames[0].y, 6.0);
    EXPECT_EQ(clip.frames[1].commands, (std::vector<std::int32_t>{4, 3}));
}

// The rate is truncated and kept within what the engine can honour: nothing a file says may
// make the clock spin.
TEST(ClipFile, RateIsTruncatedAndKeptWithinTheEnginesRange) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Negative values, NaN and minus infinity all end at 0. Anything above 1000, infinity
    // included, ends at 1000.
    for (auto [rate, expected] :
         {std::pair{-5.0f, 0}, std::pair{0.0f, 0}, std::pair{0.99f, 0}, std::pair{25.7f, 25},
          std::pair{999.9f, 999}, std::pair{1000.0f, 1000}, std::pair{1001.0f, 1000},
          std::pair{1e9f, 1000}, std::pair{1e20f, 1000}, std::pair{kInf, 1000}, std::pair{-kInf, 0},
          std::pair{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        ClipBytes b;
        b.fps = rate;
        // Each case has one picture and no frames, so only the rate can make parsing differ.
        b.AddPicture(1, 1, 0, 0);
        ClipFile clip;
        std::string error;
        ASSERT_TRUE(ParseClipFile(b.Bytes(), clip, error)) << error;
        EXPECT_EQ(clip.framesPerSecond, expected) << rate;
    }
}

TEST(ClipFile, EveryTruncationOfTheExampleFails) {
    const std::vector<std::uint8_t> bytes = WorkedExampleClip();
    // Each prefix from 0 to 111 bytes must fail. It must also leave an error message and an empty
    // clip, so no partial result escapes.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ClipFile clip;
        std::string error;
        EXPECT_FALSE(ParseClipFile(std::span(bytes.data(), n), clip, error)) << n;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(clip.pictures.empty() && clip.frames.empty());
    }
}

// A field patched into the worked example.
struct Damage {
    const char* name;
    std::size_t offset;
    std::vector<std::uint8_t> value;
};

// Little-endian byte order, the order every field of the format is laid out in.
std::vector<std::uint8_t> Le32(std::uint32_t v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

std::vector<std::uint8_t> LeDouble(double d) {
    std::vector<std::uint8_t> out(8);
    std::memcpy(out.data(), &d, 8);
    return out;
}

TEST(ClipFile, DamagedFieldsFail) {
    // Offsets into the example: the header is bytes 0 to 31, the picture record 32 to 43
    // (position, size, kind), and the frame record 44 onward (x, y, z, picture at 68, count at 70,
    // command at 76). The picture header is at 80 (width, height, key, bits at 92). The correct
    // table size is 48 = 12 + 32 + 4, so 43 and 44 each fall one record or one command short. A
    // height of 3 needs 24 row bytes from 96, past the 112-byte end. The 765 bits come from 255 ×
    // 3.
    const Damage damages[] = {
        {"magic", 0, Le32(138)},
        {"negative table size", 8, Le32(std::uint32_t(-1))},
        {"table past the end", 8, Le32(1000)},
        {"table too short for its frame", 8, Le32(12 + 31)},
        {"table without room for the command", 8, Le32(12 + 32)},
        {"huge picture count", 24, Le32(0x7FFFFFFF)},
        {"negative picture count", 24, Le32(0x80000000)},
        {"negative frame count", 28, Le32(std::uint32_t(-3))},
        {"huge frame count", 28, Le32(1000000)},
        {"picture position past the end", 32, Le32(0xFFFFFFF0)},
        {"picture position inside the rows", 32, Le32(100)},
        {"picture block size 16", 36, Le32(16)},
        {"picture block size negative", 36, Le32(0x80000000)},
        {"frame names picture 1", 68, {1, 0}},
        {"frame names picture -1", 68, {0xFF, 0xFF}},
        {"command count past the table", 70, {0xFF, 0xFF}},
        {"frame x is not a number", 44, LeDouble(std::numeric_limits<double>::quiet_NaN())},
        {"frame y is absurd", 52, LeDouble(1e300)},
        {"picture width huge", 80, Le32(0x7FFFFFFF)},
        {"picture width negative", 80, Le32(std::uint32_t(-2))},
        {"picture height INT_MIN", 84, Le32(0x80000000)},
        {"picture rows past the end", 84, Le32(3)},
        {"picture without bits", 92, {0, 0, 0}},
        {"picture of 765 bits", 92, {255, 255, 255}},
    };
    for (const auto& d : damages) {
        std::vector<std::uint8_t> bytes = WorkedExampleClip();
        std::copy(d.value.begin(), d.value.end(), bytes.begin() + d.offset);
        ClipFile clip;
        std::string error;
        EXPECT_FALSE(ParseClipFile(bytes, clip, error)) << d.name;
        EXPECT_FALSE(error.empty()) << d.name;
    }
}

TEST(ClipFile, ManyRecordsOnOneLargeBlockAreRefused) {
    // 2000 records sharing one block of a megabyte would decode to two gigabytes.
    const int records = 2000;
    ClipBytes one;
    one.AddPicture(600, 580, 0, 0x010203);
    const std::vector<std::uint8_t> single = one.Bytes();
    // The records point at the shared picture block placed right after the header and a table of
    // 2000 records of 12 bytes: 32 + 24000 = 24032.
    const std::uint32_t block = 32 + 12 * records;
    // The header is taken from a one-picture file, then its table size and picture count are
    // patched for 2000 records. Its frame count stays 0.
    std::vector<std::uint8_t> bytes(single.begin(), single.begin() + 32);
    const std::uint32_t table = 12 * records, count = records;
    std::memcpy(bytes.data() + 8, &table, 4);
    std::memcpy(bytes.data() + 24, &count, 4);
    for (int i = 0; i < records; ++i) {
        // The block size is the picture header plus rows: 16 + 1800 × 580 bytes, about a megabyte,
        // since each 600-pixel row is 1800 bytes.
        const std::uint32_t record[3] = {block, std::uint32_t(single.size() - 44), 1};
        const auto* p = reinterpret_cast<const std::uint8_t*>(record);
        bytes.insert(bytes.end(), p, p + 12);
    }
    // Byte 44 of the single file is where its picture block starts: 32 header bytes and one
    // 12-byte record, with no frames.
    bytes.insert(bytes.end(), single.begin() + 44, single.end());
    ClipFile clip;
    std::string error;
    EXPECT_FALSE(ParseClipFile(bytes, clip, error));
    // The refusal must name the size, showing the decoded total was checked rather than failing on
    // some other field.
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

TEST(ClipFile, TopDownAndBlockSizeLargerThanNeededLoad) {
    ClipBytes b;
    // A negative height marks rows stored top-down. AddPicture still writes two rows.
    const auto i = b.AddPicture(3, -2, 0x123456, 0x654321);
    b.pictures[i].sizeExtra = 100;  // the record's size is only checked against 16
    b.AddFrame(0, {});
    ClipFile clip;
    std::string error;
    ASSERT_TRUE(ParseClipFile(b.Bytes(), clip, error)) << error;
    // The sign of the height is kept, while rows() gives its magnitude.
    EXPECT_EQ(clip.pictures[0].height, -2);
    EXPECT_EQ(clip.pictures[0].rows(), 2);
}

}  // namespace
