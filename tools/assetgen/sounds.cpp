// The ten sound effects, synthesised: soft pops, plops and chimes of one family, each built
// from a few layered partials with gentle onsets and a short room tail.
#include "tools/assetgen/sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {
namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
constexpr float kPi = std::numbers::pi_v<float>;

class Noise {
public:
    float Next() {
        s_ = s_ * 1103515245u + 12345u;
        return ((s_ >> 9) & 0xFFFF) / 32768.0f - 1.0f;
    }

private:
    std::uint32_t s_ = 2024;
};

// A partial of a voice: frequency ratio to the voice's pitch, level, and how much faster
// than the voice it dies away (upper partials fade first, which sounds natural).
struct Partial {
    float ratio, level, fade;
};
// Round and woody: a fundamental with a little of the octave and the twelfth.
const std::vector<Partial> kPlop = {{1, 1, 1}, {2, 0.28f, 1.8f}, {3, 0.08f, 2.6f}};
// Glassy: the inharmonic partials of a small bell.
const std::vector<Partial> kBell = {
    {1, 1, 1}, {2.76f, 0.36f, 1.7f}, {5.40f, 0.16f, 2.6f}, {8.93f, 0.06f, 3.5f}};
// Hollow and short: a wooden block.
const std::vector<Partial> kWood = {{1, 1, 1}, {2.29f, 0.45f, 1.6f}, {4.07f, 0.18f, 2.4f}};

struct Voice {
    float f0, f1;  // pitch glide from f0 to f1 (exponential) over `glide` seconds
    float glide;
    float decay;  // seconds to fall to about a third
    float level;
    float start;   // seconds
    float attack;  // seconds of raised-cosine rise: no voice starts at full level
    const std::vector<Partial>* timbre;
};

struct NoiseBurst {
    float level = 0;
    float decay = 0.01f;
    float attack = 0.002f;
    float brightness = 0.35f;  // low-pass amount, 0..1
};

// Sums the voices and the noise, adds a short room tail (a few damped echoes from nearby
// walls), shapes the ends so nothing clicks, and scales to a common loudness.
std::vector<std::int16_t> Render(float seconds, const std::vector<Voice>& voices,
                                 const NoiseBurst& noise = {}, float room = 0.18f) {
    const int n = static_cast<int>(seconds * kSampleRate);
    std::vector<float> s(n, 0.0f);
    auto ramp = [](float t, float attack) {
        return t >= attack ? 1.0f : 0.5f * (1 - std::cos(kPi * t / attack));
    };
    for (const Voice& v : voices) {
        const int first = static_cast<int>(v.start * kSampleRate);
        for (const Partial& p : *v.timbre) {
            float phase = 0;
            for (int i = first; i < n; ++i) {
                const float t = static_cast<float>(i - first) / kSampleRate;
                const float f = p.ratio * v.f0 * std::pow(v.f1 / v.f0, std::min(1.0f, t / v.glide));
                if (f > kSampleRate * 0.45f) break;
                phase += kTwoPi * f / kSampleRate;
                s[i] += v.level * p.level * ramp(t, v.attack) * std::exp(-t * p.fade / v.decay) *
                        std::sin(phase);
            }
        }
    }
    if (noise.level > 0) {
        Noise gen;
        float lp = 0, hp = 0, prev = 0;
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / kSampleRate;
            lp += noise.brightness * (gen.Next() - lp);
            hp = 0.9f * (hp + lp - prev);
            prev = lp;
            s[i] += noise.level * ramp(t, noise.attack) * std::exp(-t / noise.decay) * hp;
        }
    }
    if (room > 0) {
        // Three damped, low-passed echoes feeding back: a small room, not a hall.
        const int delays[3] = {kSampleRate * 17 / 1000, kSampleRate * 23 / 1000,
                               kSampleRate * 31 / 1000};
        std::vector<float> wet(n, 0.0f);
        for (int d : delays) {
            std::vector<float> line(n, 0.0f);
            float damp = 0;
            for (int i = 0; i < n; ++i) {
                const float back = i >= d ? line[i - d] : 0.0f;
                damp += 0.45f * (back - damp);
                line[i] = s[i] + 0.42f * damp;
                wet[i] += damp / 3;
            }
        }
        for (int i = 0; i < n; ++i) s[i] += room * wet[i];
    }
    // Raised-cosine fades, 2 ms in and the last 15 % out, so both ends meet silence smoothly.
    const int in = std::max(1, kSampleRate * 2 / 1000), out = std::max(1, n * 15 / 100);
    for (int i = 0; i < n; ++i) {
        float g = 1;
        if (i < in) g *= 0.5f * (1 - std::cos(kPi * i / in));
        if (i >= n - out) g *= 0.5f * (1 + std::cos(kPi * (i - (n - out)) / out));
        s[i] *= g;
    }
    // Every effect is brought to the same loudness (the RMS of its loudest 50 ms), and the
    // peak is held below −3.5 dBFS.
    const int window = kSampleRate / 20;
    float loudest = 1e-6f;
    for (int start = 0; start < n; start += window / 8) {
        double sum = 0;
        for (int k = start; k < std::min(n, start + window); ++k) sum += s[k] * s[k];
        loudest = std::max(loudest, static_cast<float>(std::sqrt(sum / window)));
    }
    float top = 1e-6f;
    for (float v : s) top = std::max(top, std::fabs(v));
    const float gain = std::min(0.16f / loudest, 0.668f / top);
    std::vector<std::int16_t> pcm(n);
    for (int i = 0; i < n; ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(s[i] * gain * 32767.0f));
    pcm.front() = 0;
    pcm.back() = 0;
    return pcm;
}

}  // namespace

std::vector<std::int16_t> SoundEffect(int number) {
    switch (number) {
        case 0:  // a ball launched: a soft, low plop rising a little; it repeats
            return Render(0.16f, {{300, 520, 0.06f, 0.04f, 1.0f, 0, 0.010f, &kPlop}});
        case 1:  // a light tick: a tiny high wooden knock
            return Render(0.12f, {{1250, 1180, 0.03f, 0.02f, 1.0f, 0, 0.006f, &kWood}},
                          NoiseBurst{0.15f, 0.006f, 0.004f, 0.6f});
        case 2:  // a rising bubble
            return Render(0.28f, {{380, 1150, 0.16f, 0.08f, 1.0f, 0, 0.012f, &kPlop},
                                  {760, 2300, 0.16f, 0.05f, 0.18f, 0.01f, 0.012f, &kPlop}});
        case 3:  // a two-note chime, a fifth apart
            return Render(0.55f, {{880, 880, 1, 0.16f, 0.8f, 0, 0.006f, &kBell},
                                  {1320, 1320, 1, 0.2f, 0.75f, 0.1f, 0.006f, &kBell}});
        case 4:  // a falling bubble
            return Render(0.3f, {{1100, 380, 0.2f, 0.09f, 1.0f, 0, 0.010f, &kPlop}});
        case 5:  // a ball button bursting: a round pop with a little sparkle after it
            return Render(0.36f,
                          {{620, 200, 0.08f, 0.05f, 1.0f, 0, 0.008f, &kPlop},
                           {1760, 1760, 1, 0.07f, 0.3f, 0.03f, 0.006f, &kBell},
                           {2640, 2640, 1, 0.06f, 0.22f, 0.06f, 0.006f, &kBell}},
                          NoiseBurst{0.35f, 0.02f, 0.003f, 0.35f});
        case 6:  // a ball bursting: a short, soft pop that is over within 50 ms, because the
                 // next ball of the burst restarts it then
            return Render(0.048f, {{900, 420, 0.03f, 0.011f, 1.0f, 0, 0.006f, &kPlop}},
                          NoiseBurst{0.5f, 0.007f, 0.004f, 0.35f}, 0);
        case 7:  // a bright bloop
            return Render(0.22f, {{600, 900, 0.06f, 0.06f, 1.0f, 0, 0.008f, &kPlop},
                                  {1200, 1800, 0.06f, 0.035f, 0.25f, 0, 0.008f, &kBell}});
        case 8:  // a rolling triple plop, each plop eased in
            return Render(0.42f, {{500, 520, 0.05f, 0.035f, 1.0f, 0, 0.010f, &kPlop},
                                  {630, 650, 0.05f, 0.035f, 1.0f, 0.11f, 0.010f, &kPlop},
                                  {750, 780, 0.05f, 0.045f, 1.0f, 0.22f, 0.010f, &kPlop}});
        default:  // 9: a letter or digit bouncing: a small wooden tock
            return Render(0.09f, {{720, 660, 0.03f, 0.022f, 1.0f, 0, 0.008f, &kWood}},
                          NoiseBurst{0.12f, 0.005f, 0.004f, 0.5f});
    }
}

}  // namespace assetgen
