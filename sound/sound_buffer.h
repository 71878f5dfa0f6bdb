// ASoundBuffer: one effect of the mixing path, a mapped wave copied into its own static
// sound buffer.
#pragma once

#include <memory>
#include <string>

#include "platform/audio.h"
#include "sound/mapped_wave.h"

class ASoundBuffer {
public:
    explicit ASoundBuffer(std::shared_ptr<platform::AudioMixer> device);
    ASoundBuffer(const ASoundBuffer&) = delete;
    ASoundBuffer& operator=(const ASoundBuffer&) = delete;

    // Maps the wave file at `path` and makes a buffer of its data size in its format; false
    // when the file does not open or the format cannot be played.
    bool Load(const std::string& path);
    // Copies the wave's data into the buffer; false when there is no buffer.
    bool Fill();
    // Plays the effect once from its beginning; an earlier play of it is cut, other effects
    // go on.
    void Play();

private:
    CMappedWave wave;
    std::unique_ptr<platform::SoundBuffer> buffer;
    std::shared_ptr<platform::AudioMixer> device;
};
