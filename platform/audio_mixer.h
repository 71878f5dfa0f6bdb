// The project's own sound mixer: wave formats, sounds in the output format, and the voices
// that play them. Pure code, no device; a back end pulls the mixed samples from it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace platform {

// The PCM format record of a wave file, as stored (16 bytes, little-endian).
struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

inline constexpr std::uint16_t kWaveFormatPcm = 1;
inline constexpr std::size_t kWaveFormatSize = 16;

// Decodes the 16-byte format record at `record`.
WaveFormat ReadWaveFormat(const std::uint8_t* record);

// The sample rates the mixer accepts; the bounds keep a converted sound's size in proportion
// to its file.
inline constexpr std::uint32_t kMinSampleRate = 1000;
inline constexpr std::uint32_t kMaxSampleRate = 384000;

// True for the formats the mixer plays: PCM, 8-bit unsigned or 16-bit signed samples, one or
// two channels, a rate within the bounds and a block alignment that matches.
bool IsPlayableFormat(const WaveFormat& format);

// Finds the format record and the sample data of a standard RIFF WAVE image by walking its
// chunks; false when the image is not one or its format is not playable. A data chunk that
// claims more than the image holds is cut to what is there.
bool ParseWaveImage(std::span<const std::uint8_t> image, WaveFormat& format,
                    std::span<const std::uint8_t>& data);

// The mixer's output: interleaved signed 16-bit stereo frames at the mixer's rate.
inline constexpr int kOutputChannels = 2;
inline constexpr int kDefaultOutputRate = 44100;

// A sound ready to mix: samples in the output format.
struct AudioClip {
    std::vector<std::int16_t> samples;  // interleaved, kOutputChannels per frame
    std::size_t Frames() const { return samples.size() / kOutputChannels; }
};

// Converts PCM data in `format` to the output format at `outputRate` (linear interpolation
// between source frames when the rates differ); nullptr when the format is not playable.
// A trailing partial frame is ignored.
std::shared_ptr<const AudioClip> ConvertPcm(const WaveFormat& format,
                                            std::span<const std::uint8_t> data, int outputRate);

// Mixes the playing voices into the output. Starting and stopping sounds is safe from any
// thread while the device's thread pulls samples; the internal lock is held only for
// bookkeeping and one pull, never while waiting for a sound.
class AudioMixer {
public:
    // Voice 0 is the simple player; voices for sound buffers come from NewVoice.
    using VoiceId = int;
    static constexpr VoiceId kSimpleVoice = 0;

    using Clock = std::chrono::steady_clock;

    explicit AudioMixer(int sampleRate = kDefaultOutputRate);

    int SampleRate() const { return sampleRate_; }

    // The simple player plays one sound at a time. Without `interrupt` the sound is dropped
    // while another one plays; with it, the playing sound is cut. True when it started.
    // `at` is when it was asked for (see the timed Mix).
    bool PlaySimple(std::shared_ptr<const AudioClip> clip, bool interrupt,
                    Clock::time_point at = Clock::now());
    bool SimpleBusy() const;
    // Whether any voice plays now.
    bool AnyPlaying() const;

    // Voices of the mixing path: one per sound buffer, all mixed together.
    VoiceId NewVoice();
    // Stops the voice and frees its id.
    void FreeVoice(VoiceId voice);
    // Sets the sound a voice plays next; stops it if it was playing.
    void SetVoiceClip(VoiceId voice, std::shared_ptr<const AudioClip> clip);
    // Starts the voice's sound from its beginning, cutting itself off if it still plays.
    void PlayVoice(VoiceId voice, Clock::time_point at = Clock::now());
    bool VoicePlaying(VoiceId voice) const;

    // Stops every voice.
    void StopAll();

    // Writes `frames` mixed frames (kOutputChannels samples each) to `out`; silence where
    // nothing plays, clipped where the sum overflows. Sounds asked for since the last pull
    // start at the buffer's beginning.
    void Mix(std::int16_t* out, std::size_t frames);

    // As Mix, for a device that pulls a buffer at `now` as the one before it plays out: each
    // sound asked for since the last pull starts as far into the buffer as it was asked for
    // after that pull, so that sounds asked for on ticks a millisecond apart start a
    // millisecond apart instead of together at the buffer's start (and a simple sound cut by
    // the next one is still heard for its millisecond). Every sound comes one buffer late,
    // the same for all.
    void Mix(std::int16_t* out, std::size_t frames, Clock::time_point now);
    // Off: the timed Mix starts sounds at the buffer's start as the untimed one does (for
    // measuring the difference).
    void SetTimedStarts(bool on) {
        std::lock_guard lock(mutex_);
        timedStarts_ = on;
    }

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        std::size_t position = 0;  // next frame to mix
        bool playing = false;
        bool inUse = false;
    };
    // A sound asked for and not yet started by a pull.
    struct Start {
        VoiceId voice;
        std::shared_ptr<const AudioClip> clip;  // the simple player's sound; null stops it
        Clock::time_point at;
    };

    bool StartPending(VoiceId voice) const;
    void DropStarts(VoiceId voice);
    void ApplyStart(const Start& start);
    // Adds the playing voices' frames [from, to) of this buffer into the accumulator.
    void MixSpan(std::size_t from, std::size_t to);
    void MixTimed(std::int16_t* out, std::size_t frames, const Clock::time_point* now);

    const int sampleRate_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;  // [0] is the simple player
    std::vector<Start> starts_;  // in the order they were asked for
    std::vector<std::int32_t> accumulator_;
    Clock::time_point lastPull_{};
    bool pulled_ = false;
    bool timedStarts_ = true;
};

}  // namespace platform
