// The game's own clip file reader takes back exactly what assetgen wrote.
#include <gtest/gtest.h>

#include "graphics/clip_file.h"
#include "tools/assetgen/assets.h"

namespace {

// Each generated clip is written to bytes in memory and parsed by the game's ParseClipFile, with
// no files involved.
TEST(EngineReader, ReadsEveryGeneratedClipBackUnchanged) {
    const std::vector<assetgen::NamedClip> clips = assetgen::GenerateClips();
    ASSERT_FALSE(clips.empty());
    for (const assetgen::NamedClip& nc : clips) {
        SCOPED_TRACE(nc.path);
        const std::vector<std::uint8_t> bytes = assetgen::WriteClip(nc.clip);
        ClipFile file;
        std::string error;
        ASSERT_TRUE(ParseClipFile(bytes, file, error)) << error;
        // The writer keeps a float and the reader keeps an int32, so the rate is compared after
        // truncation, for example 12.5 becomes 12.
        EXPECT_EQ(file.framesPerSecond, static_cast<std::int32_t>(nc.clip.framesPerSecond));
        ASSERT_EQ(file.pictures.size(), nc.clip.pictures.size());
        ASSERT_EQ(file.frames.size(), nc.clip.frames.size());
        for (std::size_t i = 0; i < file.pictures.size(); ++i) {
            const ::Picture& got = file.pictures[i];
            const assetgen::Picture& want = nc.clip.pictures[i];
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.height, want.height);
            EXPECT_EQ(got.key, want.key);
            // The writer gives every picture 8, 8 and 8 bits per channel, which the reader reports
            // as 24.
            EXPECT_EQ(got.bitsPerPixel, 24);
            // The reader's pixel buffer may be longer than the written rows, so only its first
            // want.rows.size() bytes are compared.
            ASSERT_GE(got.pixels.size(), want.rows.size());
            EXPECT_TRUE(std::equal(want.rows.begin(), want.rows.end(), got.pixels.begin()));
        }
        for (std::size_t i = 0; i < file.frames.size(); ++i) {
            EXPECT_EQ(file.frames[i].x, nc.clip.frames[i].x);
            EXPECT_EQ(file.frames[i].y, nc.clip.frames[i].y);
            EXPECT_EQ(file.frames[i].picture, nc.clip.frames[i].picture);
            EXPECT_EQ(file.frames[i].commands, nc.clip.frames[i].commands);
        }
    }
}

// This is the same single 2 x 2 frame as the writer's worked example: 32 header bytes, 48 bytes of
// tables, a 16-byte picture header and two 8-byte padded rows make 112.
TEST(EngineReader, ReadsTheWorkedExample) {
    assetgen::Clip clip;
    clip.framesPerSecond = 10;
    clip.AddFrame(assetgen::Picture::Filled(2, 2, 0x336699, 0xFFFFFF), 0, 0, {1});
    const std::vector<std::uint8_t> bytes = assetgen::WriteClip(clip);
    ASSERT_EQ(bytes.size(), 112u);
    ClipFile file;
    std::string error;
    ASSERT_TRUE(ParseClipFile(bytes, file, error)) << error;
    EXPECT_EQ(file.framesPerSecond, 10);
    ASSERT_EQ(file.frames.size(), 1u);
    EXPECT_EQ(file.frames[0].commands, std::vector<std::int32_t>{1});
    EXPECT_EQ(file.pictures[0].key, 0xFFFFFFu);
}

}  // namespace
