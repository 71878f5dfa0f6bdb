// The SDL audio back end: one device whose callback pulls the mixer, open only while there is
// something to play or someone at the game.
#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/audio.h"
#include "platform/thread_name.h"

namespace platform {
namespace {

class SdlAudio final : public AudioBackend {
public:
    SdlAudio(std::chrono::milliseconds linger, int deviceFrames)
        : linger_(linger), deviceFrames_(static_cast<Uint16>(std::clamp(deviceFrames, 64, 8192))) {}
    ~SdlAudio() override { CloseDevice(); }

    bool OpenDevice(std::shared_ptr<AudioMixer> mixer) override {
        std::lock_guard lock(mutex_);
        if (mixer_) return false;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        const SDL_AudioDeviceID device = StartDevice(*mixer);
        if (device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        device_ = device;
        mixer_ = std::move(mixer);
        lastWanted_ = Clock::now();
        keeper_ = std::thread([this] { Keep(); });
        return true;
    }

    void CloseDevice() override {
        {
            std::lock_guard lock(mutex_);
            if (!mixer_) return;
            stop_ = true;
        }
        changed_.notify_all();
        keeper_.join();
        std::lock_guard lock(mutex_);
        // Returns after the callback has finished, so the mixer can go afterwards.
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
        mixer_.reset();
        stop_ = false;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void OnSimplePlay(bool, bool) override { Wanted(); }
    void OnVoicePlay(AudioMixer::VoiceId) override { Wanted(); }
    void Warm() override { Wanted(); }

private:
    using Clock = std::chrono::steady_clock;

    SDL_AudioDeviceID StartDevice(AudioMixer& mixer) const {
        SDL_AudioSpec want{};
        want.freq = mixer.SampleRate();
        want.format = AUDIO_S16SYS;
        want.channels = kOutputChannels;
        // A sound is heard one buffer after the tick that asked for it: 1,024 frames (23 ms)
        // made a pop trail its click audibly.
        want.samples = deviceFrames_;
        want.callback = &SdlAudio::Callback;
        want.userdata = &mixer;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts our format to whatever the device needs.
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device != 0) SDL_PauseAudioDevice(device, 0);
        return device;
    }

    void Wanted() {
        bool closed;
        {
            std::lock_guard lock(mutex_);
            if (!mixer_) return;
            lastWanted_ = Clock::now();
            closed = device_ == 0;
        }
        if (closed) changed_.notify_all();
    }

    // The keeper thread: closes the device once it has rested for the linger, opens it again
    // when it is wanted. The device calls run outside the lock, so that a sound started
    // meanwhile (on the clock's thread) never waits for them; a want that comes during a
    // close is seen when the close is done.
    void Keep() {
        NameThisThread("bdz-audio");
        std::unique_lock lock(mutex_);
        Clock::time_point closedAt{};
        while (!stop_) {
            if (device_ == 0) {
                if (lastWanted_ <= closedAt) {
                    changed_.wait(lock, [&] { return stop_ || lastWanted_ > closedAt; });
                    continue;
                }
                lock.unlock();
                const SDL_AudioDeviceID device = StartDevice(*mixer_);
                lock.lock();
                device_ = device;
                // A device that cannot open now is tried again at the next want.
                if (device == 0) closedAt = Clock::now();
                continue;
            }
            const Clock::time_point due = lastWanted_ + linger_;
            if (Clock::now() < due) {
                changed_.wait_until(lock, due, [&] { return stop_; });
                continue;
            }
            if (mixer_->AnyPlaying()) {
                // A long sound: look again a linger after now.
                lastWanted_ = Clock::now();
                continue;
            }
            const SDL_AudioDeviceID device = device_;
            closedAt = Clock::now();
            lock.unlock();
            SDL_CloseAudioDevice(device);
            lock.lock();
            device_ = 0;
        }
    }

    static void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
        auto* mixer = static_cast<AudioMixer*>(userdata);
        const std::size_t frames =
            static_cast<std::size_t>(len) / (sizeof(std::int16_t) * kOutputChannels);
        mixer->Mix(reinterpret_cast<std::int16_t*>(stream), frames, AudioMixer::Clock::now());
    }

    const std::chrono::milliseconds linger_;
    const Uint16 deviceFrames_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread keeper_;
    bool stop_ = false;
    SDL_AudioDeviceID device_ = 0;  // 0 while the device rests
    std::shared_ptr<AudioMixer> mixer_;
    Clock::time_point lastWanted_{};
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSdlAudio(std::chrono::milliseconds linger, int deviceFrames) {
    return std::make_unique<SdlAudio>(linger, deviceFrames);
}

}  // namespace platform
