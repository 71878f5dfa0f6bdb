// The ten sound effects, synthesised: soft pops, plops and chimes of one family.
#include "tools/assetgen/sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {
namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

class Noise {
public:
    float Next() {
        s_ = s_ * 1103515245u + 12345u;
        return ((s_ >> 9) & 0xFFFF) / 32768.0f - 1.0f;
    }

private:
    std::uint32_t s_ = 2024;
};

struct Voice {
    float f0, f1;  // pitch sweep from f0 to f1 (exponential)
    float decay;   // seconds to fall to about a third
    float level;
    float start = 0;  // seconds
};

// Sums decaying sine voices with pitch sweeps, plus an optional filtered noise burst; then
// shapes the ends so that nothing clicks and scales the peak below full scale.
std::vector<std::int16_t> Render(float seconds, const std::vector<Voice>& voices,
                                 float noiseLevel = 0, float noiseDecay = 0.02f,
                                 float peak = 0.6f) {
    const int n = static_cast<int>(seconds * kSampleRate);
    std::vector<float> s(n, 0.0f);
    for (const Voice& v : voices) {
        float phase = 0;
        const int first = static_cast<int>(v.start * kSampleRate);
        for (int i = first; i < n; ++i) {
            const float t = static_cast<float>(i - first) / kSampleRate;
            const float f = v.f0 * std::pow(v.f1 / v.f0, std::min(1.0f, t / (seconds - v.start)));
            phase += kTwoPi * f / kSampleRate;
            s[i] += v.level * std::exp(-t / v.decay) * std::sin(phase);
        }
    }
    if (noiseLevel > 0) {
        Noise noise;
        float lp = 0, hp = 0, prev = 0;
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / kSampleRate;
            const float x = noise.Next();
            lp += 0.35f * (x - lp);
            hp = 0.9f * (hp + lp - prev);
            prev = lp;
            s[i] += noiseLevel * std::exp(-t / noiseDecay) * hp;
        }
    }
    // Raised-cosine fades, 5 ms in and the last 15 % out, so both ends meet silence smoothly.
    const float pi = std::numbers::pi_v<float>;
    const int in = std::max(1, kSampleRate * 5 / 1000), out = std::max(1, n * 15 / 100);
    for (int i = 0; i < n; ++i) {
        float g = 1;
        if (i < in) g *= 0.5f * (1 - std::cos(pi * i / in));
        if (i >= n - out) g *= 0.5f * (1 + std::cos(pi * (i - (n - out)) / out));
        s[i] *= g;
    }
    float top = 1e-6f;
    for (float v : s) top = std::max(top, std::fabs(v));
    std::vector<std::int16_t> pcm(n);
    for (int i = 0; i < n; ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(s[i] / top * peak * 32767.0f));
    pcm.front() = 0;
    pcm.back() = 0;
    return pcm;
}

}  // namespace

std::vector<std::int16_t> SoundEffect(int number) {
    switch (number) {
        case 0:  // a ball launched: a soft, low plop, quiet because it repeats
            return Render(0.12f, {{260, 520, 0.035f, 1.0f}, {520, 900, 0.02f, 0.25f}}, 0, 0, 0.32f);
        case 1:  // a light tick
            return Render(0.10f, {{1200, 1100, 0.02f, 1.0f}, {2400, 2300, 0.012f, 0.3f}}, 0, 0,
                          0.4f);
        case 2:  // a rising bubble
            return Render(0.22f, {{400, 1300, 0.08f, 1.0f}}, 0, 0, 0.45f);
        case 3:  // a two-note chime
            return Render(0.45f, {{880, 880, 0.12f, 0.8f}, {1320, 1320, 0.15f, 0.8f, 0.09f}}, 0, 0,
                          0.5f);
        case 4:  // a falling bubble
            return Render(0.25f, {{1100, 380, 0.09f, 1.0f}}, 0, 0, 0.45f);
        case 5:  // a ball button bursting: a round pop with a sparkle
            return Render(0.32f,
                          {{700, 180, 0.05f, 1.0f},
                           {1760, 1760, 0.06f, 0.35f, 0.03f},
                           {2640, 2640, 0.05f, 0.25f, 0.06f}},
                          0.7f, 0.025f, 0.62f);
        case 6:  // a ball bursting: short and crisp, it repeats every few frames
            return Render(0.085f, {{950, 300, 0.018f, 1.0f}}, 0.9f, 0.012f, 0.55f);
        case 7:  // a bright bloop
            return Render(0.18f, {{600, 900, 0.05f, 1.0f}, {1200, 1800, 0.03f, 0.4f}}, 0, 0, 0.45f);
        case 8:  // a rolling triple plop
            return Render(0.36f,
                          {{500, 520, 0.03f, 1.0f},
                           {630, 650, 0.03f, 1.0f, 0.11f},
                           {750, 780, 0.04f, 1.0f, 0.22f}},
                          0, 0, 0.45f);
        default:  // 9: a letter or digit bouncing: a small wooden tock
            return Render(0.07f, {{720, 640, 0.014f, 1.0f}, {1480, 1400, 0.008f, 0.35f}}, 0.25f,
                          0.004f, 0.45f);
    }
}

}  // namespace assetgen
