// The sound layer: effect playback on the simple player or the mixing path.
#include "sound/sound.h"

#include <array>
#include <memory>
#include <vector>

#include "persistence/data_path.h"
#include "persistence/settings.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "sound/sound_buffer.h"

bool directSoundUnavailable = false;

namespace {

// Like every other part of the game state, this is used under EngineLock only.
std::shared_ptr<platform::AudioMixer> device;
std::array<std::unique_ptr<ASoundBuffer>, kEffectCount> buffers;
std::array<std::shared_ptr<const platform::AudioClip>, kEffectCount> images;

void ReleaseDevice() {
    for (auto& b : buffers) b.reset();
    device.reset();
}

void Play(int n, bool interrupt) {
    if (!soundOn || n < 0 || n >= kEffectCount) return;
    if (device) {
        if (buffers[n]) buffers[n]->Play();
        return;
    }
    if (images[n]) platform::SimplePlay(images[n], interrupt);
}

}  // namespace

bool StartDirectSound() {
    useDirectSound = false;
    ReleaseDevice();
    // The mixing path stands for the system's DirectSound: it needs a device to mix on.
    std::shared_ptr<platform::AudioMixer> mixer = platform::OpenAudio();
    if (!mixer) {
        directSoundUnavailable = true;
        return false;
    }
    bool any = false;
    for (int n = 0; n < kEffectCount; ++n) {
        auto buffer = std::make_unique<ASoundBuffer>(mixer);
        if (buffer->Load(FindWaveFile(n)) && buffer->Fill()) {
            buffers[n] = std::move(buffer);
            any = true;
        }
    }
    if (!any) return false;
    device = std::move(mixer);
    useDirectSound = true;
    return true;
}

void StopDirectSound() {
    ReleaseDevice();
    useDirectSound = false;
}

bool AttachSoundWindow(const OWindow* window) {
    // An SDL audio device belongs to no window, so attaching only needs both to exist.
    return device != nullptr && window != nullptr;
}

bool SoundDeviceInUse() {
    return device != nullptr;
}

void PlayEffect(int n) {
    Play(n, false);
}

void PlayEffectNow(int n) {
    Play(n, true);
}

std::string WaveFileName(int n) {
    return "wav\\" + std::to_string(n) + ".wav";
}

std::string LocateWaveFile(std::string_view name, std::string_view programDir,
                           std::string_view dataDir) {
    std::string beside = platform::ResolveFileName(programDir, name);
    if (platform::FileExists(beside) || dataDir.empty()) return beside;
    std::string data = platform::ResolveFileName(dataDir, name);
    return platform::FileExists(data) ? data : beside;
}

std::string FindWaveFile(int n) {
    // Never the working directory: a game started in a folder of someone else's files would
    // play their sounds and hand their bytes to the wave parser.
    const DataDirectories dirs = CurrentDataDirectories();
    return LocateWaveFile(WaveFileName(n), dirs.program, dirs.user);
}

void LoadWaveImages() {
    bool any = false;
    for (int n = 0; n < kEffectCount; ++n) {
        images[n].reset();
        std::vector<std::uint8_t> bytes;
        if (!platform::ReadWholeFile(FindWaveFile(n), bytes, kMaxWaveFileBytes)) continue;
        platform::WaveFormat format;
        std::span<const std::uint8_t> data;
        if (!platform::ParseWaveImage(bytes, format, data)) continue;
        images[n] = platform::ConvertPcm(format, data, platform::kDefaultOutputRate);
        any = any || images[n] != nullptr;
    }
    // The device is opened here, at start-up, so that no play ever waits for it.
    if (any) platform::OpenAudio();
}

void ReleaseWaveImages() {
    for (auto& image : images) image.reset();
}

bool HasWaveImage(int n) {
    return n >= 0 && n < kEffectCount && images[n] != nullptr;
}
