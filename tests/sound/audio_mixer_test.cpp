// The mixer and its wave helpers: conversion to the output format, chunk parsing, mixing.
#include "platform/audio_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/sound/wave_files.h"

using namespace soundtest;
using platform::AudioClip;
using platform::AudioMixer;
using platform::WaveFormat;

namespace {

WaveFormat Format(int bits, int channels, int rate) {
    std::vector<std::uint8_t> record;
    PutFormat(record, bits, channels, rate);
    return platform::ReadWaveFormat(record.data());
}

std::shared_ptr<const AudioClip> ClipOf(std::vector<std::int16_t> stereo) {
    auto clip = std::make_shared<AudioClip>();
    clip->samples = std::move(stereo);
    return clip;
}

std::vector<std::int16_t> Pull(AudioMixer& mixer, std::size_t frames) {
    std::vector<std::int16_t> out(frames * platform::kOutputChannels, 0x5555);
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(ConvertPcm, MapsSampleSizesAndChannelsToStereo16) {
    // 8-bit is unsigned around 128; mono goes to both channels.
    auto c8 = platform::ConvertPcm(Format(8, 1, 44100), SampleBytes(8, {128, 255, 0}), 44100);
    ASSERT_TRUE(c8);
    EXPECT_EQ(c8->samples, (std::vector<std::int16_t>{0, 0, 127 * 256, 127 * 256, -32768, -32768}));

    auto c16 =
        platform::ConvertPcm(Format(16, 2, 44100), SampleBytes(16, {1000, -2000, 3, 4, 99}), 44100);
    ASSERT_TRUE(c16);  // the odd last sample is a partial frame and is dropped
    EXPECT_EQ(c16->samples, (std::vector<std::int16_t>{1000, -2000, 3, 4}));
}

TEST(ConvertPcm, ResamplesToTheOutputRate) {
    auto clip = platform::ConvertPcm(Format(16, 1, 22050), SampleBytes(16, {0, 1000, 2000}), 44100);
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->Frames(), 6u);
    const std::vector<std::int16_t> left = {clip->samples[0], clip->samples[2], clip->samples[4],
                                            clip->samples[6], clip->samples[8], clip->samples[10]};
    EXPECT_EQ(left, (std::vector<std::int16_t>{0, 500, 1000, 1500, 2000, 2000}));
}

TEST(ConvertPcm, FullScaleSamplesResampleFromEveryAcceptedRate) {
    // Alternating extremes make every interpolation step span the whole 16-bit range, where
    // an intermediate product that does not fit 32 bits would show (under the sanitizers).
    const std::uint32_t rates[] = {platform::kMinSampleRate,
                                   8000,
                                   11025,
                                   16000,
                                   22050,
                                   32000,
                                   44100,
                                   48000,
                                   88200,
                                   96000,
                                   192000,
                                   platform::kMaxSampleRate};
    for (const int bits : {8, 16}) {
        for (const int channels : {1, 2}) {
            const int low = bits == 8 ? 0 : -32768, high = bits == 8 ? 255 : 32767;
            std::vector<int> samples;
            for (int f = 0; f < 40; ++f) {
                for (int c = 0; c < channels; ++c) samples.push_back((f + c) % 2 ? high : low);
            }
            const std::vector<std::uint8_t> bytes = SampleBytes(bits, samples);
            auto asOutput = [&](int v) { return bits == 8 ? (v - 128) * 256 : v; };
            for (const std::uint32_t rate : rates) {
                SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(channels) +
                             " channels, " + std::to_string(rate) + " Hz");
                const int out = platform::kDefaultOutputRate;
                auto clip = platform::ConvertPcm(Format(bits, channels, static_cast<int>(rate)),
                                                 bytes, out);
                ASSERT_TRUE(clip);
                ASSERT_EQ(clip->Frames(), (40ull * out + rate - 1) / rate);
                for (std::size_t i = 0; i < clip->Frames(); ++i) {
                    // The exact source position, interpolated in floating point.
                    const double pos = double(i) * rate / out;
                    const std::size_t a = std::size_t(pos), b = std::min<std::size_t>(a + 1, 39);
                    for (int c = 0; c < platform::kOutputChannels; ++c) {
                        const int ch = channels == 1 ? 0 : c;
                        const double sa = asOutput(samples[a * channels + ch]);
                        const double sb = asOutput(samples[b * channels + ch]);
                        const double expected = sa + (sb - sa) * (pos - double(a));
                        ASSERT_NEAR(clip->samples[i * platform::kOutputChannels + c], expected, 2.0)
                            << "frame " << i << " channel " << c;
                    }
                }
            }
        }
    }
}

TEST(ConvertPcm, RefusesFormatsItCannotPlay) {
    const std::vector<std::uint8_t> data(12, 0);
    EXPECT_FALSE(platform::ConvertPcm(Format(24, 1, 44100), data, 44100));
    EXPECT_FALSE(platform::ConvertPcm(Format(16, 3, 44100), data, 44100));
    EXPECT_FALSE(platform::ConvertPcm(Format(16, 1, 0), data, 44100));
    // A tiny rate would blow a few bytes up into gigabytes.
    EXPECT_FALSE(platform::ConvertPcm(Format(16, 1, 1), data, 44100));
    WaveFormat adpcm = Format(16, 1, 44100);
    adpcm.formatTag = 2;
    EXPECT_FALSE(platform::ConvertPcm(adpcm, data, 44100));
    WaveFormat badBlock = Format(16, 2, 44100);
    badBlock.blockAlign = 3;
    EXPECT_FALSE(platform::ConvertPcm(badBlock, data, 44100));
}

TEST(ParseWaveImage, WalksChunksToFormatAndData) {
    // RIFF header, a "LIST" chunk of odd size (padded), the format, another chunk, the data.
    std::vector<std::uint8_t> image = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    image.insert(image.end(), {'L', 'I', 'S', 'T'});
    Put32(image, 3);
    image.insert(image.end(), {1, 2, 3, 0});
    image.insert(image.end(), {'f', 'm', 't', ' '});
    Put32(image, 18);  // an extended record: the first 16 bytes are what counts
    PutFormat(image, 16, 1, 8000);
    Put16(image, 0);
    image.insert(image.end(), {'f', 'a', 'c', 't'});
    Put32(image, 4);
    Put32(image, 2);
    image.insert(image.end(), {'d', 'a', 't', 'a'});
    Put32(image, 4);
    image.insert(image.end(), {0x10, 0x20, 0x30, 0x40});

    WaveFormat f;
    std::span<const std::uint8_t> data;
    ASSERT_TRUE(platform::ParseWaveImage(image, f, data));
    EXPECT_EQ(f.samplesPerSec, 8000u);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()),
              (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0x40}));
}

TEST(ParseWaveImage, RejectsWhatIsNotAPlayableWave) {
    WaveFormat f;
    std::span<const std::uint8_t> data;
    auto good = CanonicalWave(8, 1, 8000, {1, 2, 3});
    ASSERT_TRUE(platform::ParseWaveImage(good, f, data));

    auto notRiff = good;
    notRiff[0] = 'X';
    EXPECT_FALSE(platform::ParseWaveImage(notRiff, f, data));
    EXPECT_FALSE(platform::ParseWaveImage(std::span(good).first(30), f, data));  // cut in fmt
    EXPECT_FALSE(platform::ParseWaveImage(CanonicalWave(12, 1, 8000, {1, 2}), f, data));

    // A data chunk that claims more than the image holds plays what is there.
    auto longClaim = CanonicalWave(8, 1, 8000, {1, 2, 3}, 1000);
    ASSERT_TRUE(platform::ParseWaveImage(longClaim, f, data));
    EXPECT_EQ(data.size(), 3u);
}

TEST(AudioMixer, SilenceWhenNothingPlaysAndClippingWhenTheSumOverflows) {
    AudioMixer mixer;
    EXPECT_EQ(Pull(mixer, 2), (std::vector<std::int16_t>(4, 0)));

    const auto a = mixer.NewVoice();
    const auto b = mixer.NewVoice();
    EXPECT_NE(a, b);
    mixer.SetVoiceClip(a, ClipOf({30000, -30000, 30000, -30000}));
    mixer.SetVoiceClip(b, ClipOf({10000, -10000}));
    mixer.PlayVoice(a);
    mixer.PlayVoice(b);
    EXPECT_EQ(Pull(mixer, 3), (std::vector<std::int16_t>{32767, -32768, 30000, -30000, 0, 0}));
    EXPECT_FALSE(mixer.VoicePlaying(a));
    EXPECT_FALSE(mixer.VoicePlaying(b));
}

TEST(AudioMixer, FreedVoicesFallSilentAndTheirIdsAreReused) {
    AudioMixer mixer;
    const auto a = mixer.NewVoice();
    mixer.SetVoiceClip(a, ClipOf({5, 5, 5, 5}));
    mixer.PlayVoice(a);
    mixer.FreeVoice(a);
    EXPECT_EQ(Pull(mixer, 1), (std::vector<std::int16_t>{0, 0}));
    EXPECT_EQ(mixer.NewVoice(), a);
    EXPECT_FALSE(mixer.VoicePlaying(a));  // the new owner starts silent
    // The simple player's voice is never handed out or freed.
    mixer.FreeVoice(AudioMixer::kSimpleVoice);
    EXPECT_TRUE(mixer.PlaySimple(ClipOf({7, 7}), false));
    EXPECT_EQ(Pull(mixer, 1), (std::vector<std::int16_t>{7, 7}));
}

}  // namespace

namespace {

// The first frame of `channel`-left samples at `level`, or -1.
long FirstFrameAt(const std::vector<std::int16_t>& out, std::int16_t level) {
    for (std::size_t i = 0; i < out.size(); i += platform::kOutputChannels)
        if (out[i] == level) return long(i / platform::kOutputChannels);
    return -1;
}

}  // namespace

// A device pulls a buffer as the last one starts to play: sounds asked for between two pulls
// start as far apart in the next buffer as they were asked for, each on its own tick (1 ms
// apart at the fastest speed), in both ways of playing; without timing they start at once.
TEST(AudioMixer, TimedPullsStartEachSoundAsFarIntoTheBufferAsItWasAskedFor) {
    using Clock = AudioMixer::Clock;
    using std::chrono::milliseconds;
    constexpr std::size_t kFrames = 256;  // 5.8 ms at 44.1 kHz
    auto level = [](std::int16_t v) { return ClipOf(std::vector<std::int16_t>(2 * 2000, v)); };
    const Clock::time_point t0 = Clock::now();
    std::vector<std::int16_t> out(kFrames * platform::kOutputChannels);

    struct Case {
        const char* name;
        bool simple;
    };
    for (const Case& c : {Case{"one at a time", true}, Case{"mixed", false}}) {
        SCOPED_TRACE(c.name);
        AudioMixer mixer;
        mixer.Mix(out.data(), kFrames, t0);
        const AudioMixer::VoiceId a = mixer.NewVoice(), b = mixer.NewVoice();
        mixer.SetVoiceClip(a, level(100));
        mixer.SetVoiceClip(b, level(1000));
        if (c.simple) {
            EXPECT_TRUE(mixer.PlaySimple(level(100), true, t0 + milliseconds(1)));
            EXPECT_TRUE(mixer.SimpleBusy()) << "asked for, it counts as playing";
            EXPECT_TRUE(mixer.PlaySimple(level(1000), true, t0 + milliseconds(2)));
        } else {
            mixer.PlayVoice(a, t0 + milliseconds(1));
            EXPECT_TRUE(mixer.VoicePlaying(a));
            mixer.PlayVoice(b, t0 + milliseconds(2));
        }
        mixer.Mix(out.data(), kFrames, t0 + milliseconds(5));
        // 1 ms is 44.1 frames.
        EXPECT_EQ(out[0], 0) << "nothing before the first sound's time";
        EXPECT_EQ(FirstFrameAt(out, 100), 44);
        if (c.simple) {
            EXPECT_EQ(FirstFrameAt(out, 1000), 88) << "the second cut the first at its own time";
            EXPECT_EQ(out[2 * 87], 100);
        } else {
            EXPECT_EQ(FirstFrameAt(out, 1100), 88) << "mixed from the second's time on";
        }
    }

    // Untimed pulls (and the first pull after a pause) start what was asked for at once.
    AudioMixer mixer;
    EXPECT_TRUE(mixer.PlaySimple(level(100), true, t0 + milliseconds(3)));
    mixer.Mix(out.data(), kFrames, t0 + milliseconds(5));
    EXPECT_EQ(out[0], 100);
    mixer.Mix(out.data(), kFrames, t0 + milliseconds(6));
    EXPECT_TRUE(mixer.PlaySimple(level(200), true, t0 + milliseconds(900)));
    mixer.Mix(out.data(), kFrames, t0 + milliseconds(1000));
    EXPECT_EQ(out[0], 200) << "a device that rested has no last buffer to measure from";
}
