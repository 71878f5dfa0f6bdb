// How late a sound is heard after the tick that asked for it, and whether sounds asked for on
// ticks a few milliseconds apart are heard as far apart.
//
// The spacing is measured through the real SDL audio back end with SDL's disk driver: every
// sound has a sample value of its own, and the distance between the first samples of a burst's
// sounds in the written file is how far apart they are heard (a sound that never shows was cut
// before it was heard). The file's own timing is not used: it is written through stdio, whose
// block buffering hides when each device buffer went out.
//
// The latency is measured with the same mixer pulled by a device of the bench's own that plays
// each buffer as it mixes it and then waits for as long as it plays, as the disk driver does:
// a sound is heard at the pull that took it plus its place in that buffer.
//
//   sound_latency [--frames N] [--untimed] [--trials N]
//
// --frames sets the device buffer (the game's own by default), --untimed starts every sound at
// the start of the next buffer, as the mixer did before it placed sounds at their time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_mixer.h"

namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<const platform::AudioClip> Level(std::int16_t value, int frames) {
    auto clip = std::make_shared<platform::AudioClip>();
    clip->samples.assign(std::size_t(frames) * platform::kOutputChannels, value);
    return clip;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A sound asked for: its own sample value, when, and its burst (-1 for a single sound).
struct Asked {
    std::int16_t level;
    Clock::time_point at;
    int burst;
};

// Asks for `trials` single sounds 30 to 60 ms apart, then bursts of five sounds on ticks 2 ms
// apart, each 10 ms long and cutting the one before (the simple player, as a burst plays them).
std::vector<Asked> AskForSounds(platform::AudioMixer& mixer, int trials) {
    std::vector<Asked> asked;
    std::int16_t next = 100;
    auto ask = [&](int burst) {
        const Clock::time_point at = Clock::now();
        mixer.PlaySimple(Level(next, 441), true, at);
        asked.push_back({next, at, burst});
        next = std::int16_t(next + 10);
    };
    for (int t = 0; t < trials; ++t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + (t * 7) % 31));
        ask(-1);
    }
    for (int b = 0; b < trials / 4 + 1; ++b) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + (b * 7) % 31));
        for (int k = 0; k < 5; ++k) {
            const Clock::time_point tick = Clock::now() + std::chrono::milliseconds(2);
            ask(b);
            while (k < 4 && Clock::now() < tick) {
            }
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return asked;
}

// The first frame of the left channel at `level`, or -1.
long FirstFrame(const std::vector<std::int16_t>& samples, std::int16_t level) {
    for (std::size_t i = 0; i < samples.size(); i += platform::kOutputChannels)
        if (samples[i] == level) return long(i / platform::kOutputChannels);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = platform::kAudioDeviceFrames, trials = 40;
    bool untimed = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::clamp(std::atoi(argv[++i]), 64, 8192);
        } else if (!std::strcmp(argv[i], "--trials") && i + 1 < argc) {
            trials = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--untimed")) {
            untimed = true;
        } else {
            std::fprintf(stderr, "usage: sound_latency [--frames N] [--untimed] [--trials N]\n");
            return 2;
        }
    }

    // The latency: the bench's own device pulls the mixer a buffer at a time.
    platform::AudioMixer paced;
    paced.SetTimedStarts(!untimed);
    const int rate = paced.SampleRate();
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(frames) / rate));
    std::vector<std::int16_t> played;
    std::vector<Clock::time_point> pulls;  // when each buffer was mixed, and so began to play
    std::atomic<bool> stop{false};
    std::thread device([&] {
        std::vector<std::int16_t> buffer(std::size_t(frames) * platform::kOutputChannels);
        Clock::time_point due = Clock::now();
        while (!stop) {
            const Clock::time_point now = Clock::now();
            paced.Mix(buffer.data(), std::size_t(frames), now);
            pulls.push_back(now);
            played.insert(played.end(), buffer.begin(), buffer.end());
            due += period;
            std::this_thread::sleep_until(due);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<Asked> timedAsks = AskForSounds(paced, trials);
    stop = true;
    device.join();
    std::vector<double> latency;
    for (const Asked& a : timedAsks) {
        if (a.burst >= 0) continue;
        const long f = FirstFrame(played, a.level);
        if (f < 0) continue;
        const Clock::time_point heard =
            pulls[std::size_t(f / frames)] +
            std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(double(f % frames) / rate));
        latency.push_back(Ms(heard - a.at));
    }
    if (latency.empty()) {
        std::fprintf(stderr, "sound_latency: no sound was heard\n");
        return 1;
    }
    std::sort(latency.begin(), latency.end());
    auto at = [&](double q) {
        return latency[std::min(latency.size() - 1, std::size_t(q * double(latency.size())))];
    };

    // The spacing, through SDL's disk driver.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("bdz-sound-latency-" + std::to_string(getpid()));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    platform::InstallAudio(platform::MakeSdlAudio(std::chrono::seconds(60), frames));
    std::shared_ptr<platform::AudioMixer> mixer = platform::OpenAudio();
    if (!mixer) {
        std::fprintf(stderr, "sound_latency: no audio device\n");
        return 1;
    }
    mixer->SetTimedStarts(!untimed);
    platform::WarmAudio();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<Asked> asks = AskForSounds(*mixer, trials);
    platform::UninstallAudio();
    std::vector<std::int16_t> samples(std::filesystem::file_size(file) / 2);
    {
        std::ifstream in(file, std::ios::binary);
        in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
    }
    std::filesystem::remove(file);
    int burstAsked = 0, burstHeard = 0, spacings = 0;
    double spacingError = 0;
    for (std::size_t i = 0; i < asks.size(); ++i) {
        if (asks[i].burst < 0) continue;
        ++burstAsked;
        const long f = FirstFrame(samples, asks[i].level);
        if (f < 0) continue;
        ++burstHeard;
        // Against the burst's first sound, when that one was heard.
        std::size_t first = i;
        while (first > 0 && asks[first - 1].burst == asks[i].burst) --first;
        const long f0 = FirstFrame(samples, asks[first].level);
        if (first == i || f0 < 0) continue;
        const double heardApart = 1000.0 * double(f - f0) / rate;
        spacingError += std::abs(heardApart - Ms(asks[i].at - asks[first].at));
        ++spacings;
    }

    std::printf("device buffer %d frames (%.1f ms), sounds %s\n", frames, 1000.0 * frames / rate,
                untimed ? "at the next buffer's start" : "at their time in the buffer");
    std::printf("latency of %zu single sounds: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
                latency.size(), at(0.5), at(0.9), latency.back());
    std::printf("bursts of five sounds 2 ms apart: %d of %d heard; heard %.1f ms from their "
                "asked spacing on average\n",
                burstHeard, burstAsked, spacings ? spacingError / spacings : 0.0);
    return 0;
}
