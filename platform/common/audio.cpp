// The process's one audio output and the static sound buffers of the mixing path.
#include "platform/audio.h"

#include <mutex>

namespace platform {
namespace {

// The mutex guards every field. `tried` means an open was already tried with the current back end,
// so a failed OpenDevice is not retried until InstallAudio clears it.
struct Output {
    std::mutex mutex;
    std::unique_ptr<AudioBackend> backend;
    std::shared_ptr<AudioMixer> mixer;
    bool tried = false;
};

Output& TheOutput() {
    static Output output;
    return output;
}

// Needs the mutex held. A mixer exists only after OpenDevice succeeded, so only then is there a
// device to close; clearing `tried` lets the next back end open again.
void CloseLocked(Output& o) {
    if (o.backend && o.mixer) o.backend->CloseDevice();
    o.mixer.reset();
    o.tried = false;
}

}  // namespace

void InstallAudio(std::unique_ptr<AudioBackend> backend) {
    Output& o = TheOutput();
    std::lock_guard lock(o.mutex);
    CloseLocked(o);
    o.backend = std::move(backend);
}

void UninstallAudio() {
    InstallAudio(nullptr);
}

// Opens lazily, at most once per installed back end; returns the shared mixer, or null when there
// is no back end or the device did not open.
std::shared_ptr<AudioMixer> OpenAudio() {
    Output& o = TheOutput();
    std::lock_guard lock(o.mutex);
    if (!o.tried && o.backend) {
        o.tried = true;
        auto mixer = std::make_shared<AudioMixer>(kDefaultOutputRate);
        if (o.backend->OpenDevice(mixer)) o.mixer = std::move(mixer);
    }
    return o.mixer;
}

void WarmAudio() {
    Output& o = TheOutput();
    std::lock_guard lock(o.mutex);
    if (o.backend && o.mixer) o.backend->Warm();
}

void NoteSimplePlay(bool interrupt, bool started) {
    Output& o = TheOutput();
    std::lock_guard lock(o.mutex);
    if (o.backend) o.backend->OnSimplePlay(interrupt, started);
}

void NoteVoicePlay(AudioMixer::VoiceId voice) {
    Output& o = TheOutput();
    std::lock_guard lock(o.mutex);
    if (o.backend) o.backend->OnVoicePlay(voice);
}

// `started` is false when the simple voice was busy and not interrupted, or the clip was null; the
// back end is told either way.
bool SimplePlay(std::shared_ptr<const AudioClip> clip, bool interrupt) {
    std::shared_ptr<AudioMixer> mixer = OpenAudio();
    if (!mixer) return false;
    const bool started = mixer->PlaySimple(std::move(clip), interrupt);
    NoteSimplePlay(interrupt, started);
    return started;
}

std::unique_ptr<SoundBuffer> SoundBuffer::Create(std::shared_ptr<AudioMixer> mixer,
                                                 const WaveFormat& format, std::size_t bytes) {
    if (!mixer || !IsPlayableFormat(format) || bytes == 0) return nullptr;
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(std::move(mixer), format, bytes));
}

SoundBuffer::SoundBuffer(std::shared_ptr<AudioMixer> mixer, const WaveFormat& format,
                         std::size_t bytes)
    : mixer_(std::move(mixer)), format_(format), bytes_(bytes), voice_(mixer_->NewVoice()) {}

SoundBuffer::~SoundBuffer() {
    mixer_->FreeVoice(voice_);
}

// Detaching the clip stops the voice and drops its queued starts, so nothing plays while the
// caller rewrites the bytes; Unlock converts them to the mixer's rate and attaches the new clip.
std::span<std::uint8_t> SoundBuffer::Lock() {
    mixer_->SetVoiceClip(voice_, nullptr);
    return bytes_;
}

void SoundBuffer::Unlock() {
    mixer_->SetVoiceClip(voice_, ConvertPcm(format_, bytes_, mixer_->SampleRate()));
}

// PlayVoice ignores a voice without a clip, so Play between Lock and Unlock starts nothing.
void SoundBuffer::Play() {
    mixer_->PlayVoice(voice_);
    NoteVoicePlay(voice_);
}

bool SoundBuffer::Playing() const {
    return mixer_->VoicePlaying(voice_);
}

}  // namespace platform
