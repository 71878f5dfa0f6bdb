// libFuzzer target: wave images through the chunk parser, the conversion to the mixer's
// format at several output rates, and the mixer itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/audio_mixer.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    platform::WaveFormat format;
    std::span<const std::uint8_t> samples;
    if (!platform::ParseWaveImage(image, format, samples)) return 0;
    Check(platform::IsPlayableFormat(format));
    Check(samples.data() >= data && samples.data() + samples.size() <= data + size);

    for (const int rate : {platform::kDefaultOutputRate, 8000, 48000}) {
        auto clip = platform::ConvertPcm(format, samples, rate);
        Check(clip != nullptr);
        const std::uint64_t inFrames = samples.size() / format.blockAlign;
        const std::uint64_t expected =
            format.samplesPerSec == static_cast<std::uint32_t>(rate)
                ? inFrames
                : (inFrames * rate + format.samplesPerSec - 1) / format.samplesPerSec;
        Check(clip->Frames() == expected);
        if (rate != platform::kDefaultOutputRate) continue;

        // Both players at once, pulled in uneven pieces until they fall silent.
        platform::AudioMixer mixer(rate);
        const auto voice = mixer.NewVoice();
        mixer.SetVoiceClip(voice, clip);
        mixer.PlayVoice(voice);
        mixer.PlaySimple(clip, true);
        std::vector<std::int16_t> out(2 * 1000);
        for (std::uint64_t pulled = 0; pulled <= clip->Frames(); pulled += 997) {
            mixer.Mix(out.data(), 997);
        }
        Check(!mixer.VoicePlaying(voice) && !mixer.SimpleBusy());
    }
    return 0;
}
