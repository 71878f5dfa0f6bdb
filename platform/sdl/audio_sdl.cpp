// The SDL audio back end: one device whose callback pulls the mixer.
#include <SDL.h>

#include "platform/audio.h"

namespace platform {
namespace {

class SdlAudio final : public AudioBackend {
public:
    ~SdlAudio() override { CloseDevice(); }

    bool OpenDevice(std::shared_ptr<AudioMixer> mixer) override {
        if (device_ != 0) return false;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want{};
        want.freq = mixer->SampleRate();
        want.format = AUDIO_S16SYS;
        want.channels = kOutputChannels;
        want.samples = 1024;  // about 23 ms at 44.1 kHz: short enough for effects
        want.callback = &SdlAudio::Callback;
        want.userdata = mixer.get();
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts our format to whatever the device needs.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        mixer_ = std::move(mixer);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void CloseDevice() override {
        if (device_ == 0) return;
        // Returns after the callback has finished, so the mixer can go afterwards.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        mixer_.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    static void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
        auto* mixer = static_cast<AudioMixer*>(userdata);
        const std::size_t frames =
            static_cast<std::size_t>(len) / (sizeof(std::int16_t) * kOutputChannels);
        mixer->Mix(reinterpret_cast<std::int16_t*>(stream), frames);
    }

    SDL_AudioDeviceID device_ = 0;
    std::shared_ptr<AudioMixer> mixer_;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSdlAudio() {
    return std::make_unique<SdlAudio>();
}

}  // namespace platform
