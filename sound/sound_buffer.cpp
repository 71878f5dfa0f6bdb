// ASoundBuffer: loading, filling and playing one effect of the mixing path.
#include "sound/sound_buffer.h"

ASoundBuffer::ASoundBuffer(std::shared_ptr<platform::AudioMixer> device)
    : device(std::move(device)) {}

bool ASoundBuffer::Load(const std::string& path) {
    if (!wave.Open(path)) return false;
    buffer = platform::SoundBuffer::Create(device, wave.Format(), wave.DataSize());
    return buffer != nullptr;
}

bool ASoundBuffer::Fill() {
    if (!buffer) return false;
    wave.Rewind();
    std::span<std::uint8_t> region = buffer->Lock();
    wave.Read(region.data(), region.size());
    buffer->Unlock();
    return true;
}

void ASoundBuffer::Play() {
    // Our buffers live in process memory and cannot be lost, so there is nothing to restore.
    if (buffer) buffer->Play();
}
