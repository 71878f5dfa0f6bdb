// The project's own sound mixer and the wave-format helpers it needs.
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform {
namespace {

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One source sample as a signed 16-bit value.
std::int32_t SampleAt(const std::uint8_t* frame, int channel, int bytesPerSample) {
    // 8-bit samples are unsigned around 128: subtracting 128 and scaling by 256 maps 0..255 to
    // -32768..32512. 16-bit samples are signed, two bytes per channel.
    if (bytesPerSample == 1) return (static_cast<std::int32_t>(frame[channel]) - 128) * 256;
    return static_cast<std::int16_t>(Le16(frame + 2 * channel));
}

}  // namespace

// Reads 16 bytes of an fmt chunk body; ParseWaveImage checks the chunk's size and the bytes left
// against kWaveFormatSize before calling this.
WaveFormat ReadWaveFormat(const std::uint8_t* record) {
    WaveFormat f;
    f.formatTag = Le16(record);
    f.channels = Le16(record + 2);
    f.samplesPerSec = Le32(record + 4);
    f.avgBytesPerSec = Le32(record + 8);
    f.blockAlign = Le16(record + 12);
    f.bitsPerSample = Le16(record + 14);
    return f;
}

// blockAlign must equal the exact frame size (stereo 16-bit: 2 * 16 / 8 = 4), because ConvertPcm
// uses it as the frame stride.
bool IsPlayableFormat(const WaveFormat& f) {
    return f.formatTag == kWaveFormatPcm && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.samplesPerSec >= kMinSampleRate &&
           f.samplesPerSec <= kMaxSampleRate && f.blockAlign == f.channels * f.bitsPerSample / 8;
}

// Walks the chunks after the 12-byte RIFF header. The fmt chunk must come before the data chunk,
// and a later fmt replaces an earlier one; without a data chunk the result is false.
bool ParseWaveImage(std::span<const std::uint8_t> image, WaveFormat& format,
                    std::span<const std::uint8_t>& data) {
    if (image.size() < 12 || std::memcmp(image.data(), "RIFF", 4) != 0 ||
        std::memcmp(image.data() + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    std::size_t pos = 12;
    // Each chunk needs its 8-byte header; the check after each step keeps pos within the image, so
    // this subtraction cannot wrap.
    while (image.size() - pos >= 8) {
        const std::uint8_t* chunk = image.data() + pos;
        const std::size_t size = Le32(chunk + 4);
        const std::size_t avail = image.size() - pos - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < kWaveFormatSize || avail < kWaveFormatSize) return false;
            format = ReadWaveFormat(chunk + 8);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || !IsPlayableFormat(format)) return false;
            // Unlike other chunks, which fail below when their size exceeds what is left, a
            // truncated data chunk is cut to the bytes actually present.
            data = image.subspan(pos + 8, std::min(size, avail));
            return true;
        }
        if (size > avail) return false;
        // Example: a 5-byte chunk advances pos by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);  // chunks are padded to even sizes
        // The pad byte of the last chunk can lie past the end; stopping here keeps `image.size() -
        // pos` from wrapping.
        if (pos > image.size()) return false;
    }
    return false;
}

// Returns null for an unplayable format or rate, and an empty clip when there is less than one
// whole frame; a trailing partial frame is dropped. A mono source feeds channel 0 to every output
// channel, and a stereo source gives each output channel its own.
std::shared_ptr<const AudioClip> ConvertPcm(const WaveFormat& format,
                                            std::span<const std::uint8_t> data, int outputRate) {
    if (!IsPlayableFormat(format) || outputRate <= 0) return nullptr;
    const int bytesPerSample = format.bitsPerSample / 8;
    const std::size_t frameBytes = format.blockAlign;
    const std::size_t inFrames = data.size() / frameBytes;
    auto clip = std::make_shared<AudioClip>();
    if (inFrames == 0) return clip;

    auto frameSample = [&](std::size_t frame, int outChannel) {
        const int channel = format.channels == 1 ? 0 : outChannel;
        return SampleAt(data.data() + frame * frameBytes, channel, bytesPerSample);
    };

    const std::uint64_t inRate = format.samplesPerSec;
    // Rounded up: 3 frames at 44100 Hz resampled to 22050 Hz give (66150 + 44099) / 44100 = 2.
    const std::uint64_t outFrames =
        inRate == static_cast<std::uint64_t>(outputRate)
            ? inFrames
            : (static_cast<std::uint64_t>(inFrames) * outputRate + inRate - 1) / inRate;
    clip->samples.resize(outFrames * kOutputChannels);
    for (std::uint64_t i = 0; i < outFrames; ++i) {
        // Source position of output frame i in fixed point with 16 fraction bits.
        const std::uint64_t fixed = (i * inRate << 16) / static_cast<std::uint64_t>(outputRate);
        const std::size_t a = static_cast<std::size_t>(fixed >> 16);
        // Clamping b to the last frame makes the final output frames repeat the last sample
        // instead of reading past the data.
        const std::size_t b = std::min(a + 1, inFrames - 1);
        const std::int32_t frac = static_cast<std::int32_t>(fixed & 0xFFFF);
        for (int c = 0; c < kOutputChannels; ++c) {
            const std::int32_t sa = frameSample(a, c);
            const std::int32_t sb = frameSample(b, c);
            // A full-scale step (65535) times a fraction near 1 does not fit 32 bits.
            const auto step = static_cast<std::int32_t>((std::int64_t{sb - sa} * frac) >> 16);
            clip->samples[i * kOutputChannels + c] = static_cast<std::int16_t>(sa + step);
        }
    }
    return clip;
}

// Voice 0 is the simple voice, marked in use for good; NewVoice hands out only indices from 1 up.
AudioMixer::AudioMixer(int sampleRate) : sampleRate_(sampleRate) {
    voices_.resize(1);
    voices_[kSimpleVoice].inUse = true;
}

// Nothing changes now: a start is queued and takes effect at the next Mix. A busy voice (playing
// or with a start queued) refuses unless `interrupt`; an interrupting null clip stops the simple
// voice when applied, and the call returns false.
bool AudioMixer::PlaySimple(std::shared_ptr<const AudioClip> clip, bool interrupt,
                            Clock::time_point at) {
    std::lock_guard lock(mutex_);
    const Voice& v = voices_[kSimpleVoice];
    if ((v.playing || StartPending(kSimpleVoice)) && !interrupt) return false;
    const bool starts = clip != nullptr;
    starts_.push_back({kSimpleVoice, std::move(clip), at});
    return starts;
}

bool AudioMixer::SimpleBusy() const {
    std::lock_guard lock(mutex_);
    return voices_[kSimpleVoice].playing || StartPending(kSimpleVoice);
}

bool AudioMixer::AnyPlaying() const {
    std::lock_guard lock(mutex_);
    if (!starts_.empty()) return true;
    for (const Voice& v : voices_)
        if (v.playing) return true;
    return false;
}

// The caller holds mutex_.
bool AudioMixer::StartPending(VoiceId voice) const {
    return std::any_of(starts_.begin(), starts_.end(),
                       [voice](const Start& s) { return s.voice == voice; });
}

void AudioMixer::DropStarts(VoiceId voice) {
    std::erase_if(starts_, [voice](const Start& s) { return s.voice == voice; });
}

// Reuses the lowest free slot from 1 up, reset to a fresh voice, else appends; ids are slot
// indices and never 0.
AudioMixer::VoiceId AudioMixer::NewVoice() {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 1; i < voices_.size(); ++i) {
        if (!voices_[i].inUse) {
            voices_[i] = Voice{};
            voices_[i].inUse = true;
            return static_cast<VoiceId>(i);
        }
    }
    voices_.push_back(Voice{});
    voices_.back().inUse = true;
    return static_cast<VoiceId>(voices_.size() - 1);
}

// Dropping the queued starts keeps a voice that later reuses this index from starting on an old
// request.
void AudioMixer::FreeVoice(VoiceId voice) {
    std::lock_guard lock(mutex_);
    if (voice <= kSimpleVoice || static_cast<std::size_t>(voice) >= voices_.size()) return;
    voices_[voice] = Voice{};
    DropStarts(voice);
}

// A new clip rewinds and stops the voice and drops its queued starts; with a null clip the voice
// stays silent, and PlayVoice ignores it until it gets a clip.
void AudioMixer::SetVoiceClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) {
    std::lock_guard lock(mutex_);
    if (voice <= kSimpleVoice || static_cast<std::size_t>(voice) >= voices_.size()) return;
    Voice& v = voices_[voice];
    if (!v.inUse) return;
    v.clip = std::move(clip);
    v.position = 0;
    v.playing = false;
    DropStarts(voice);
}

// The start carries no clip, so ApplyStart keeps the voice's own; `at` places the start within the
// next buffer.
void AudioMixer::PlayVoice(VoiceId voice, Clock::time_point at) {
    std::lock_guard lock(mutex_);
    if (voice <= kSimpleVoice || static_cast<std::size_t>(voice) >= voices_.size()) return;
    const Voice& v = voices_[voice];
    if (!v.inUse || !v.clip) return;
    starts_.push_back({voice, nullptr, at});
}

bool AudioMixer::VoicePlaying(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    if (voice <= kSimpleVoice || static_cast<std::size_t>(voice) >= voices_.size()) return false;
    return voices_[voice].playing || StartPending(voice);
}

// Voices and their clips stay; a later PlayVoice plays from the beginning.
void AudioMixer::StopAll() {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) v.playing = false;
    starts_.clear();
}

void AudioMixer::ApplyStart(const Start& start) {
    Voice& v = voices_[static_cast<std::size_t>(start.voice)];
    if (start.voice == kSimpleVoice) v.clip = start.clip;
    v.position = 0;
    v.playing = v.inUse && v.clip != nullptr;
}

// Each playing voice adds its next frames into accumulator frames [from, to): a voice started at
// frame 100 has position 0, so its first frame lands at frame 100. A voice that ends inside the
// span stops there. Sums stay 32-bit until the final clamp.
void AudioMixer::MixSpan(std::size_t from, std::size_t to) {
    for (Voice& v : voices_) {
        if (!v.playing || from >= to) continue;
        const std::size_t left = v.clip->Frames() - std::min(v.position, v.clip->Frames());
        const std::size_t n = std::min(left, to - from);
        const std::int16_t* src = v.clip->samples.data() + v.position * kOutputChannels;
        std::int32_t* dst = accumulator_.data() + from * kOutputChannels;
        for (std::size_t i = 0; i < n * kOutputChannels; ++i) dst[i] += src[i];
        v.position += n;
        if (v.position >= v.clip->Frames()) v.playing = false;
    }
}

// Without a time, every queued start lands at the buffer's first frame and lastPull_ stays as it
// was.
void AudioMixer::Mix(std::int16_t* out, std::size_t frames) {
    MixTimed(out, frames, nullptr);
}

void AudioMixer::Mix(std::int16_t* out, std::size_t frames, Clock::time_point now) {
    MixTimed(out, frames, &now);
}

void AudioMixer::MixTimed(std::int16_t* out, std::size_t frames, const Clock::time_point* now) {
    const std::size_t count = frames * kOutputChannels;
    std::lock_guard lock(mutex_);
    accumulator_.assign(count, 0);
    // Where in this buffer a sound asked for at `at` starts: as long after the buffer's start
    // as it was asked for after the last pull.
    // After a pause in the pulls (a device that rested and opened again) there is no last
    // buffer to measure from.
    const bool steady =
        timedStarts_ && now && pulled_ && *now - lastPull_ < std::chrono::milliseconds(100);
    // Frames since the last pull at the mixer rate, at most frames - 1, so the start falls inside
    // this buffer: asked 10 ms after the last pull at 44100 Hz it starts 441 frames in. When the
    // pulls are not steady, every start goes at frame 0.
    auto offset = [&](Clock::time_point at) -> std::size_t {
        if (!steady || frames == 0 || at <= lastPull_) return 0;
        const double seconds = std::chrono::duration<double>(at - lastPull_).count();
        return std::min(frames - 1, static_cast<std::size_t>(seconds * sampleRate_));
    };
    // Starts apply in queue order and `done` never moves back, so a start asked before an earlier
    // one's offset lands at that same frame. Each voice plays its old state up to its start's
    // frame, then restarts there.
    std::size_t done = 0;
    for (const Start& start : starts_) {
        const std::size_t at = std::max(done, offset(start.at));
        MixSpan(done, at);
        done = at;
        ApplyStart(start);
    }
    starts_.clear();
    MixSpan(done, frames);
    // Only timed pulls move lastPull_, which the next buffer's offsets measure from.
    if (now) {
        lastPull_ = *now;
        pulled_ = true;
    }
    // Clamping limits each summed sample to 16 bits: two voices at 30000 sum to 60000 and come out
    // as 32767.
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::int16_t>(
            std::clamp<std::int32_t>(accumulator_[i], std::numeric_limits<std::int16_t>::min(),
                                     std::numeric_limits<std::int16_t>::max()));
    }
}

}  // namespace platform
