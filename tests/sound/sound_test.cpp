// The sound layer on the headless audio output: the sound switch, effect numbers, the simple
// player's give-way and cut, the mixing path's restart and mixing, and its start failures.
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "persistence/data_path.h"
#include "persistence/settings.h"
#include "platform/audio.h"
#include "tests/scratch_folder.h"
#include "tests/sound/wave_files.h"

using namespace soundtest;
using platform::HeadlessAudio;

namespace {

constexpr int kFrames = 1000;  // length of each test effect

// Effect n as a constant level, so that the output tells which effects sound.
int Level(int n) {
    return (n + 1) * 1000;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousDir_ = std::filesystem::current_path();
        // The effects are written into the program folder; the working directory is another
        // folder, which the game never reads sounds from.
        std::filesystem::current_path(elsewhere_.Path());
        OverrideDataDirectories(DataDirectories{work_.Slash(), data_.Slash()});
        auto audio = std::make_unique<HeadlessAudio>();
        audio_ = audio.get();
        platform::InstallAudio(std::move(audio));
        soundOn = true;
        useDirectSound = false;
        directSoundUnavailable = false;
    }

    void TearDown() override {
        StopDirectSound();
        ReleaseWaveImages();
        platform::UninstallAudio();
        std::filesystem::current_path(previousDir_);
        OverrideDataDirectories(std::nullopt);
    }

    void WriteEffect(int n, const std::vector<int>& samples) {
        WriteBytes(work_.Path() / "wav" / (std::to_string(n) + ".wav"), MonoWave16(samples));
    }

    void WriteAllEffects() {
        for (int n = 0; n < kEffectCount; ++n) WriteEffect(n, Constant(Level(n), kFrames));
    }

    // The left channel of the next `frames` frames; the right one must equal it (mono).
    std::vector<int> Pull(std::size_t frames) {
        std::vector<std::int16_t> out = audio_->Pull(frames);
        std::vector<int> left;
        for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
            EXPECT_EQ(out[i], out[i + 1]);
            left.push_back(out[i]);
        }
        return left;
    }

    // The level of the next frame; the frames pulled before it are gone.
    int NextLevel() {
        std::vector<int> one = Pull(1);
        return one.empty() ? -1 : one[0];
    }

    ScratchFolder work_{"sound"};
    ScratchFolder data_{"sound"};
    ScratchFolder elsewhere_{"sound"};
    std::filesystem::path previousDir_;
    HeadlessAudio* audio_ = nullptr;
};

// Both paths, each entered from the same folder of effect files.
struct Path {
    const char* name;
    bool mixing;
};

void PrintTo(const Path& p, std::ostream* os) {
    *os << p.name;
}

class SoundOnBothPaths : public SoundTest, public ::testing::WithParamInterface<Path> {
protected:
    void Enter() {
        WriteAllEffects();
        if (GetParam().mixing) {
            ASSERT_TRUE(StartDirectSound());
            ASSERT_TRUE(useDirectSound);
        } else {
            LoadWaveImages();
            ASSERT_TRUE(HasWaveImage(0));
        }
    }
};

TEST_P(SoundOnBothPaths, SoundOffPlaysNothing) {
    Enter();
    soundOn = false;
    for (int n = 0; n < kEffectCount; ++n) {
        PlayEffect(n);
        PlayEffectNow(n);
    }
    EXPECT_TRUE(audio_->Starts().empty());
    EXPECT_EQ(Pull(10), std::vector<int>(10, 0));

    soundOn = true;  // and the same effect does play once sound is on
    PlayEffectNow(2);
    EXPECT_EQ(NextLevel(), Level(2));
}

TEST_P(SoundOnBothPaths, EffectNumbersOutsideZeroToNineAreIgnored) {
    Enter();
    for (int n : {-1, 10, 11, -1000}) {
        PlayEffect(n);
        PlayEffectNow(n);
    }
    EXPECT_TRUE(audio_->Starts().empty());
    EXPECT_EQ(Pull(10), std::vector<int>(10, 0));
    PlayEffect(9);
    EXPECT_EQ(NextLevel(), Level(9));
}

TEST_P(SoundOnBothPaths, AMissingFileLeavesOnlyItsEffectSilent) {
    WriteAllEffects();
    std::filesystem::remove(work_.Path() / "wav" / "4.wav");
    if (GetParam().mixing)
        ASSERT_TRUE(StartDirectSound());
    else
        LoadWaveImages();
    EXPECT_FALSE(HasWaveImage(4));
    PlayEffectNow(4);
    EXPECT_EQ(NextLevel(), 0);
    PlayEffectNow(5);
    EXPECT_EQ(NextLevel(), Level(5));
}

INSTANTIATE_TEST_SUITE_P(Paths, SoundOnBothPaths,
                         ::testing::Values(Path{"simple", false}, Path{"mixing", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, SimplePlayerGivesWayToAPlayingSoundUnlessTheNewOneInterrupts) {
    WriteAllEffects();
    LoadWaveImages();

    PlayEffect(3);
    Pull(100);
    PlayEffect(4);  // dropped: 3 still plays
    EXPECT_EQ(NextLevel(), Level(3));
    PlayEffectNow(5);  // cuts 3
    EXPECT_EQ(NextLevel(), Level(5));
    Pull(kFrames);  // 5 has ended
    EXPECT_EQ(NextLevel(), 0);
    PlayEffect(4);  // nothing plays now, so it starts
    EXPECT_EQ(NextLevel(), Level(4));

    ASSERT_EQ(audio_->Starts().size(), 4u);
    const std::vector<bool> started = {audio_->Starts()[0].started, audio_->Starts()[1].started,
                                       audio_->Starts()[2].started, audio_->Starts()[3].started};
    EXPECT_EQ(started, (std::vector<bool>{true, false, true, true}));
    for (const auto& s : audio_->Starts()) EXPECT_EQ(s.kind, HeadlessAudio::Start::Simple);
}

TEST_F(SoundTest, MixingPathRestartsAnEffectThatPlaysAgainAndMixesDifferentOnes) {
    WriteAllEffects();
    WriteEffect(3, Ramp(10, kFrames));
    ASSERT_TRUE(StartDirectSound());
    ASSERT_TRUE(SoundDeviceInUse());

    PlayEffect(3);
    EXPECT_EQ(Pull(3), (std::vector<int>{0, 10, 20}));
    Pull(97);
    // Played again it starts over, once: no second copy of it runs on.
    PlayEffect(3);
    EXPECT_EQ(Pull(3), (std::vector<int>{0, 10, 20}));
    PlayEffectNow(3);
    EXPECT_EQ(Pull(2), (std::vector<int>{0, 10}));

    // Another effect sounds together with it, whichever operation plays it.
    PlayEffect(4);
    EXPECT_EQ(Pull(2), (std::vector<int>{20 + Level(4), 30 + Level(4)}));
    PlayEffect(6);
    EXPECT_EQ(NextLevel(), 40 + Level(4) + Level(6));

    ASSERT_EQ(audio_->Starts().size(), 5u);
    for (const auto& s : audio_->Starts()) EXPECT_EQ(s.kind, HeadlessAudio::Start::Voice);
    EXPECT_EQ(audio_->Starts()[0].voice, audio_->Starts()[1].voice);
    EXPECT_NE(audio_->Starts()[0].voice, audio_->Starts()[3].voice);
}

TEST_F(SoundTest, MixingPathLeavesTheSimplePlayerAloneAndStopReturnsToIt) {
    WriteAllEffects();
    LoadWaveImages();
    ASSERT_TRUE(StartDirectSound());
    PlayEffect(1);
    PlayEffect(2);  // mixed, where the simple player would have dropped it
    EXPECT_EQ(NextLevel(), Level(1) + Level(2));

    StopDirectSound();
    EXPECT_FALSE(useDirectSound);
    EXPECT_FALSE(SoundDeviceInUse());
    EXPECT_EQ(NextLevel(), 0);  // stopping silences the buffers
    PlayEffect(1);
    PlayEffect(2);
    EXPECT_EQ(NextLevel(), Level(1));
}

struct StartFailure {
    const char* name;
    std::function<void(SoundTest&, const std::filesystem::path&)> prepare;
};

void PrintTo(const StartFailure& c, std::ostream* os) {
    *os << c.name;
}

class MixingStartFailure : public SoundTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(MixingStartFailure, LeavesTheOptionOffAndTheSimplePlayerInUse) {
    GetParam().prepare(*this, work_.Path());
    useDirectSound = true;  // as the settings asked
    EXPECT_FALSE(StartDirectSound());
    EXPECT_FALSE(useDirectSound);
    EXPECT_FALSE(SoundDeviceInUse());
    EXPECT_FALSE(directSoundUnavailable);  // a device exists; only the files failed
}

INSTANTIATE_TEST_SUITE_P(
    AllTenFilesFail, MixingStartFailure,
    ::testing::Values(StartFailure{"no_files", [](SoundTest&, const std::filesystem::path&) {}},
                      StartFailure{"data_size_too_big",
                                   [](SoundTest&, const std::filesystem::path& dir) {
                                       for (int n = 0; n < kEffectCount; ++n)
                                           WriteBytes(dir / "wav" / (std::to_string(n) + ".wav"),
                                                      CanonicalWave(16, 1, 44100, {1, 2, 3, 4}, 6));
                                   }},
                      StartFailure{"unplayable_format",
                                   [](SoundTest&, const std::filesystem::path& dir) {
                                       for (int n = 0; n < kEffectCount; ++n)
                                           WriteBytes(
                                               dir / "wav" / (std::to_string(n) + ".wav"),
                                               CanonicalWave(24, 1, 44100, {1, 2, 3, 4, 5, 6}));
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, WithoutAnAudioDeviceTheMixingPathIsUnavailableAndTheSimplePlayerSilent) {
    audio_->SetDeviceAvailable(false);
    WriteAllEffects();
    useDirectSound = true;
    EXPECT_FALSE(StartDirectSound());
    EXPECT_FALSE(useDirectSound);
    EXPECT_TRUE(directSoundUnavailable);
    EXPECT_FALSE(audio_->DeviceOpen());

    LoadWaveImages();
    PlayEffect(1);
    PlayEffectNow(2);
    EXPECT_TRUE(audio_->Starts().empty());
    EXPECT_TRUE(audio_->Pull(10).empty());
}

TEST_F(SoundTest, AttachingAWindowNeedsTheDeviceAndAWindow) {
    const auto* window = reinterpret_cast<const OWindow*>(&work_);
    EXPECT_FALSE(AttachSoundWindow(window));  // simple player: no device to attach
    WriteAllEffects();
    ASSERT_TRUE(StartDirectSound());
    EXPECT_TRUE(AttachSoundWindow(window));
    EXPECT_FALSE(AttachSoundWindow(nullptr));
}

TEST_F(SoundTest, WaveFilesComeFromTheProgramFolderThenTheDataFolderNeverTheWorkingDirectory) {
    EXPECT_EQ(WaveFileName(7), "wav\\7.wav");
    ScratchFolder program{"sound"};
    ScratchFolder data{"sound"};
    WriteBytes(program.Path() / "wav" / "1.wav", MonoWave16({1}));
    WriteBytes(data.Path() / "WAV" / "1.wav", MonoWave16({1}));
    // The data folder's folder is spelled differently; names match without case.
    WriteBytes(data.Path() / "WAV" / "2.wav", MonoWave16({2}));
    EXPECT_EQ(LocateWaveFile("wav\\1.wav", program.Slash(), data.Slash()),
              program.Slash() + "wav/1.wav");
    EXPECT_EQ(LocateWaveFile("wav\\2.wav", program.Slash(), data.Slash()),
              data.Slash() + "WAV/2.wav");

    // Effects 3 and 4 lie in the working directory only: they stay silent.
    WriteAllEffects();
    std::filesystem::remove(work_.Path() / "wav" / "3.wav");
    WriteBytes(elsewhere_.Path() / "wav" / "3.wav", MonoWave16({3}));
    std::filesystem::remove(work_.Path() / "wav" / "4.wav");
    WriteBytes(data_.Path() / "wav" / "4.wav", MonoWave16(Constant(Level(4), kFrames)));
    EXPECT_EQ(FindWaveFile(2), work_.Slash() + "wav/2.wav");
    EXPECT_EQ(FindWaveFile(4), data_.Slash() + "wav/4.wav");
    LoadWaveImages();
    EXPECT_TRUE(HasWaveImage(2));
    EXPECT_FALSE(HasWaveImage(3));
    EXPECT_TRUE(HasWaveImage(4)) << "the data folder's copy";
}

TEST_F(SoundTest, ShortOrBrokenImagesLeaveTheirEffectSilent) {
    WriteAllEffects();
    // The simple player reads the file as a standard wave: a cut-off data chunk plays what
    // is there, a file that is not a wave at all plays nothing.
    WriteBytes(work_.Path() / "wav" / "7.wav", {'n', 'o', 'p', 'e'});
    auto cut = MonoWave16(Constant(Level(8), 10));
    cut.resize(cut.size() - 10);
    WriteBytes(work_.Path() / "wav" / "8.wav", cut);
    LoadWaveImages();
    EXPECT_FALSE(HasWaveImage(7));
    ASSERT_TRUE(HasWaveImage(8));
    PlayEffectNow(7);
    EXPECT_EQ(NextLevel(), 0);
    PlayEffectNow(8);
    EXPECT_EQ(Pull(6), (std::vector<int>{Level(8), Level(8), Level(8), Level(8), Level(8), 0}));
}

// The real back end on SDL's dummy driver: a device opens and its callback pulls the mixer.
TEST(SdlAudio, PlaysOnTheDummyDriver) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::InstallAudio(platform::MakeSdlAudio());
    std::shared_ptr<platform::AudioMixer> mixer = platform::OpenAudio();
    ASSERT_TRUE(mixer);
    auto clip = std::make_shared<platform::AudioClip>();
    clip->samples.assign(2 * 4410, 100);  // 0.1 s
    EXPECT_TRUE(platform::SimplePlay(clip, false));
    bool finished = false;
    for (int i = 0; i < 300 && !finished; ++i) {
        finished = !mixer->SimpleBusy();
        if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(finished) << "the device never pulled the sound";
    platform::UninstallAudio();
}

// The real back end rests its device: once nothing has played for the linger the device
// closes (SDL's disk driver stops writing), a sound started then opens it again and is heard
// whole from its beginning (the driver starts a new file on each open), and Warm opens it with
// nothing to play.
TEST(SdlAudio, TheDeviceRestsAfterTheLingerAndWakesForTheNextSoundWhole) {
    const ScratchFolder scratch("audio");
    const std::filesystem::path out = scratch.Path() / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    platform::InstallAudio(platform::MakeSdlAudio(std::chrono::milliseconds(200)));
    std::shared_ptr<platform::AudioMixer> mixer = platform::OpenAudio();
    ASSERT_TRUE(mixer);
    auto size = [&] {
        std::error_code error;
        const auto n = std::filesystem::file_size(out, error);
        return error ? std::uintmax_t{0} : n;
    };
    // Written to for as long as the device is open; still for six buffers once it rests.
    auto resting = [&] {
        for (int i = 0; i < 100; ++i) {
            const auto before = size();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (size() == before) return true;
        }
        return false;
    };
    auto growing = [&] {
        const auto before = size();
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (size() != before) return true;
        }
        return false;
    };
    auto clip = [](std::int16_t level) {
        auto c = std::make_shared<platform::AudioClip>();
        c->samples.assign(2 * 2205, level);  // 50 ms
        return c;
    };
    auto playToTheEnd = [&](std::int16_t level) {
        EXPECT_TRUE(platform::SimplePlay(clip(level), false));
        for (int i = 0; i < 300 && mixer->SimpleBusy(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(mixer->SimpleBusy()) << "the device never pulled the sound";
    };
    playToTheEnd(100);
    ASSERT_TRUE(resting()) << "the device never rested";
    playToTheEnd(200);
    // The driver writes a buffer after the mixer filled it: the file is whole once it rests.
    ASSERT_TRUE(resting());
    std::ifstream file(out, std::ios::binary);
    std::vector<std::int16_t> written(size() / 2);
    file.read(reinterpret_cast<char*>(written.data()), std::streamsize(written.size() * 2));
    EXPECT_EQ(std::count(written.begin(), written.end(), std::int16_t{200}), 2 * 2205);
    platform::WarmAudio();
    EXPECT_TRUE(growing()) << "warming did not open the device";
    platform::UninstallAudio();
    unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace
