// Audio output: the back end that plays the mixer on a device, the process's one output, the
// static sound buffers of the mixing path, and the headless back end's test hooks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio_mixer.h"

namespace platform {

// Plays a mixer on an output device.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts pulling `mixer` from a device in the background; false when no device can be
    // opened. Called at most once per back end before CloseDevice.
    virtual bool OpenDevice(std::shared_ptr<AudioMixer> mixer) = 0;
    // Stops pulling; afterwards the back end holds no reference to the mixer.
    virtual void CloseDevice() = 0;
    // Told of every sound started on the output, after the mixer took it.
    virtual void OnSimplePlay(bool /*interrupt*/, bool /*started*/) {}
    virtual void OnVoicePlay(AudioMixer::VoiceId /*voice*/) {}
    // The user is at the game (pointer, keys): a sound may follow at any moment, so a device
    // that rests should be ready for it.
    virtual void Warm() {}
};

// How long the output stays open with nothing playing and nobody at the game. An open device
// wakes its thread for every buffer, silent or not; a closed one costs nothing.
inline constexpr std::chrono::milliseconds kAudioLinger{5000};

// The real back end: one SDL audio device with a callback (works with the dummy driver). The
// device closes once it has played nothing for `linger` since the last sound or Warm, and
// opens again, in the background, at the next: a sound started meanwhile waits at its
// beginning for the device.
// `deviceFrames` is the device's buffer: a sound is heard one buffer after it was asked for.
inline constexpr int kAudioDeviceFrames = 256;  // about 6 ms at 44.1 kHz
std::unique_ptr<AudioBackend> MakeSdlAudio(std::chrono::milliseconds linger = kAudioLinger,
                                           int deviceFrames = kAudioDeviceFrames);

// Installs the back end of the audio output; an output open on the previous one is closed.
// Until one is installed there is no device and sounds stay silent.
void InstallAudio(std::unique_ptr<AudioBackend> backend);
// Closes the output and removes the back end.
void UninstallAudio();

// The process's one output: opened on the installed back end at the first call, then shared.
// nullptr when no device could be opened; the attempt is not repeated until a back end is
// installed again, so callers may ask on every play without waiting for a device.
std::shared_ptr<AudioMixer> OpenAudio();

// Tells the back end of an open output that the user is at the game (see AudioBackend::Warm).
// Any thread; nothing before the first sound opened the output.
void WarmAudio();

// Notes a start for the back end (the headless one records it); used by SimplePlay and
// SoundBuffer.
void NoteSimplePlay(bool interrupt, bool started);
void NoteVoicePlay(AudioMixer::VoiceId voice);

// Plays a sound on the output's simple player (see AudioMixer::PlaySimple); nothing when no
// output is open. True when the sound started.
bool SimplePlay(std::shared_ptr<const AudioClip> clip, bool interrupt);

// A static sound buffer of the mixing path: raw PCM bytes in the buffer's format, written
// between Lock and Unlock, played from the start by each Play on its own voice.
class SoundBuffer {
public:
    // nullptr when the format is not playable or `bytes` is 0.
    static std::unique_ptr<SoundBuffer> Create(std::shared_ptr<AudioMixer> mixer,
                                               const WaveFormat& format, std::size_t bytes);
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    std::size_t Size() const { return bytes_.size(); }
    // The whole buffer for writing; stops the sound while it is being rewritten.
    std::span<std::uint8_t> Lock();
    // Hands the written bytes to the voice.
    void Unlock();
    // Starts the sound from its beginning, cutting its own earlier play.
    void Play();
    bool Playing() const;

private:
    SoundBuffer(std::shared_ptr<AudioMixer> mixer, const WaveFormat& format, std::size_t bytes);

    std::shared_ptr<AudioMixer> mixer_;
    WaveFormat format_;
    std::vector<std::uint8_t> bytes_;
    AudioMixer::VoiceId voice_;
};

// The headless back end: no device; a test pulls the mixed output by hand and reads which
// sounds were started.
class HeadlessAudio final : public AudioBackend {
public:
    struct Start {
        enum Kind { Simple, Voice } kind;
        AudioMixer::VoiceId voice;  // kSimpleVoice for the simple player
        bool interrupt;             // simple player only
        bool started;               // false when the simple player dropped it
    };

    // Whether OpenDevice succeeds; true by default.
    void SetDeviceAvailable(bool available) { available_ = available; }
    bool DeviceOpen() const { return mixer_ != nullptr; }
    // The next `frames` frames of output (kOutputChannels samples each); empty when no
    // device is open.
    std::vector<std::int16_t> Pull(std::size_t frames);
    const std::vector<Start>& Starts() const { return starts_; }
    void ClearStarts() { starts_.clear(); }

    bool OpenDevice(std::shared_ptr<AudioMixer> mixer) override;
    void CloseDevice() override;
    void OnSimplePlay(bool interrupt, bool started) override;
    void OnVoicePlay(AudioMixer::VoiceId voice) override;

private:
    bool available_ = true;
    std::shared_ptr<AudioMixer> mixer_;
    std::vector<Start> starts_;
};

}  // namespace platform
