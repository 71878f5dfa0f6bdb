// CMappedWave: the data-size check, reading in pieces and the silence after the data.
#include "sound/mapped_wave.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/scratch_folder.h"
#include "tests/sound/wave_files.h"

using namespace soundtest;

namespace {

// One case of the open test: the header's declared data size against the bytes really written.
// Opening should succeed only when the file holds at least the declared bytes, so "trailing_bytes"
// (60 declared, 100 present) opens and "one_short" (101 declared, 100 present) does not.
struct OpenCase {
    const char* name;
    std::uint32_t declared;  // data size in the header
    std::size_t actual;      // data bytes really in the file
    bool opens;
};

// Gives gtest the case name to print instead of a raw byte dump of the struct.
void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class MappedWaveOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(MappedWaveOpen, OpensOnlyWhenTheFileHoldsTheDeclaredData) {
    const OpenCase& c = GetParam();
    ScratchFolder dir{"sound"};
    const auto path = dir.Path() / "w.wav";
    WriteBytes(path,
               CanonicalWave(8, 1, 11025, std::vector<std::uint8_t>(c.actual, 7), c.declared));

    CMappedWave wave;
    EXPECT_EQ(wave.Open(path.string()), c.opens);
    EXPECT_EQ(wave.DataSize(), c.opens ? c.declared : 0u);
    // The buffer is 8 bytes larger than the file's data, so a read that runs past the data would
    // show.
    std::vector<std::uint8_t> buf(c.actual + 8, 0);
    // A wave that failed to open gives nothing, so nothing beyond the file is ever read.
    EXPECT_EQ(wave.Read(buf.data(), buf.size()), c.opens ? c.declared : 0u);
}

// The "huge_claim" case declares 0xFFFFFFFF bytes with only 10 present; a declared size that far
// past the file must still refuse to open.
INSTANTIATE_TEST_SUITE_P(DataSizes, MappedWaveOpen,
                         ::testing::Values(OpenCase{"exact", 100, 100, true},
                                           OpenCase{"trailing_bytes", 60, 100, true},
                                           OpenCase{"empty_data", 0, 0, true},
                                           OpenCase{"one_short", 101, 100, false},
                                           OpenCase{"huge_claim", 0xFFFFFFFFu, 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last check shows that a failed Open leaves DataSize at zero.
TEST(MappedWave, FilesWithoutAWholeHeaderOrMissingDoNotOpen) {
    ScratchFolder dir{"sound"};
    WriteBytes(dir.Path() / "short.wav", std::vector<std::uint8_t>(43, 0));
    WriteBytes(dir.Path() / "empty.wav", {});
    CMappedWave wave;
    EXPECT_FALSE(wave.Open((dir.Path() / "short.wav").string()));
    EXPECT_FALSE(wave.Open((dir.Path() / "empty.wav").string()));
    EXPECT_FALSE(wave.Open((dir.Path() / "missing.wav").string()));
    EXPECT_FALSE(wave.Open(dir.Path().string()));  // a folder
    EXPECT_EQ(wave.DataSize(), 0u);
}

// The padding byte expected for each sample size: 8-bit samples are unsigned with silence at 128,
// and 16-bit samples are signed with silence at 0.
struct PadCase {
    int bits;
    std::uint8_t silence;
};

void PrintTo(const PadCase& c, std::ostream* os) {
    *os << c.bits << "-bit";
}

class MappedWavePad : public ::testing::TestWithParam<PadCase> {};

// The wave holds 10 data bytes. A read of 6 returns 6. The next read asks for 8, gets the last 4,
// and has its other 4 bytes filled with silence. After that a read returns 0.
TEST_P(MappedWavePad, ReadsInPiecesAndPadsWithSilencePastTheData) {
    const PadCase c = GetParam();
    ScratchFolder dir{"sound"};
    const auto path = dir.Path() / "w.wav";
    std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    WriteBytes(path, CanonicalWave(c.bits, 1, 22050, data));

    CMappedWave wave;
    ASSERT_TRUE(wave.Open(path.string()));
    // The 0xEE fill marks any byte that Read did not write.
    std::vector<std::uint8_t> buf(6, 0xEE);
    ASSERT_EQ(wave.Read(buf.data(), 6), 6u);
    EXPECT_EQ(buf, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));

    buf.assign(8, 0xEE);
    // The count returned covers only data bytes, never the silence added after them.
    ASSERT_EQ(wave.Read(buf.data(), 8), 4u);
    EXPECT_EQ(buf,
              (std::vector<std::uint8_t>{7, 8, 9, 10, c.silence, c.silence, c.silence, c.silence}));
    EXPECT_EQ(wave.Read(buf.data(), 8), 0u);

    wave.Rewind();
    ASSERT_EQ(wave.Read(buf.data(), 2), 2u);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[1], 2);

    wave.Close();
    EXPECT_EQ(wave.DataSize(), 0u);
    EXPECT_EQ(wave.Read(buf.data(), 2), 0u);
}

INSTANTIATE_TEST_SUITE_P(SampleSizes, MappedWavePad,
                         ::testing::Values(PadCase{8, 128}, PadCase{16, 0}),
                         [](const auto& info) { return "bits" + std::to_string(info.param.bits); });

TEST(MappedWave, FormatComesFromTheHeader) {
    ScratchFolder dir{"sound"};
    const auto path = dir.Path() / "w.wav";
    WriteBytes(path, CanonicalWave(16, 2, 22050, std::vector<std::uint8_t>(8, 0)));
    CMappedWave wave;
    ASSERT_TRUE(wave.Open(path.string()));
    const platform::WaveFormat f = wave.Format();
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplesPerSec, 22050u);
    // The average byte rate is the sample rate times blockAlign: 22050 × 4 for 16-bit stereo.
    EXPECT_EQ(f.avgBytesPerSec, 22050u * 4);
    EXPECT_EQ(f.blockAlign, 4);
    EXPECT_EQ(f.bitsPerSample, 16);
}

}  // namespace
