// The headless audio back end: no device; tests pull the output and read what was started.
#include "platform/audio.h"

namespace platform {

bool HeadlessAudio::OpenDevice(std::shared_ptr<AudioMixer> mixer) {
    if (!available_ || mixer_) return false;
    mixer_ = std::move(mixer);
    return true;
}

void HeadlessAudio::CloseDevice() {
    mixer_.reset();
}

std::vector<std::int16_t> HeadlessAudio::Pull(std::size_t frames) {
    std::vector<std::int16_t> out;
    if (!mixer_) return out;
    out.resize(frames * kOutputChannels);
    mixer_->Mix(out.data(), frames);
    return out;
}

void HeadlessAudio::OnSimplePlay(bool interrupt, bool started) {
    starts_.push_back({Start::Simple, AudioMixer::kSimpleVoice, interrupt, started});
}

void HeadlessAudio::OnVoicePlay(AudioMixer::VoiceId voice) {
    starts_.push_back({Start::Voice, voice, false, true});
}

}  // namespace platform
