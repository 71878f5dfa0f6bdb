// The prototype tables: every table from the generated assets with its settings, release at
// shutdown without leftovers, the unreadable clip that stops start-up with its file name, the
// unreadable button clip that gives an empty button, and the silent missing wave.
#include "app/prototypes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "controls/button.h"
#include "engine/engine_lock.h"
#include "graphics/ball_str.h"
#include "graphics/clip.h"
#include "graphics/kill_ball.h"
#include "persistence/data_path.h"
#include "persistence/settings.h"
#include "platform/audio.h"
#include "platform/headless/headless_backend.h"
#include "sound/sound.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kProgramDir = BDZ_PROGRAM_DIR;

// Each test starts with a headless window backend and headless audio, and with the data
// directories and working directory pointed at the generated assets. TearDown releases the tables
// and checks that the count of live graphics objects is back where it was before the test.
class PrototypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Install(std::make_unique<platform::HeadlessBackend>());
        auto a = std::make_unique<platform::HeadlessAudio>();
        // The raw pointer is kept before ownership moves into InstallAudio, so the wave test can
        // read the starts. It stays usable until UninstallAudio in TearDown.
        audio = a.get();
        platform::InstallAudio(std::move(a));
        // Sound is switched on because the missing-wave test expects PlayEffectNow(3) to reach the
        // headless audio as one start.
        soundOn = true;
        useDirectSound = false;
        previousDir = fs::current_path();
        liveBefore = OGraph::LiveCount();
        UseProgramDir(kProgramDir);
    }
    void TearDown() override {
        // The release runs here even after a test has released the tables itself, so a second
        // release in a row must leave the live count unchanged.
        ReleasePrototypeTables();
        EXPECT_EQ(OGraph::LiveCount(), liveBefore) << "every prototype is freed";
        // The working directory leaves the scratch folder before scratchFolder.reset() removes
        // that folder. The data directories go back to their defaults before the backends are
        // uninstalled.
        fs::current_path(previousDir);
        OverrideDataDirectories(std::nullopt);
        platform::UninstallAudio();
        platform::Uninstall();
        scratchFolder.reset();
    }
    // Clips are read from `dir`, waves from the working directory, which becomes `dir` too.
    void UseProgramDir(const fs::path& dir) {
        const std::string base = dir.string() + "/";
        OverrideDataDirectories(DataDirectories{base, base});
        fs::current_path(dir);
    }
    // A program directory holding every generated asset but `missing` (a relative path).
    void ProgramDirWithout(const std::string& missing) {
        // emplace destroys any earlier scratch folder before making the new one, so each case of a
        // loop starts from a complete copy with only its own file gone.
        scratchFolder.emplace("prototypes");  // a fresh one each time
        scratch = scratchFolder->Path();
        bool left = false;
        for (const char* top : {"clp", "wav"}) {
            // Directories are recreated and every other file is linked rather than copied. The
            // match is on the generic form, so `missing` is written with forward slashes, for
            // example "clp/Balls/ball6.clp", on any platform.
            for (const auto& e : fs::recursive_directory_iterator(kProgramDir / top)) {
                const fs::path rel = fs::relative(e.path(), kProgramDir);
                if (e.is_directory()) {
                    fs::create_directories(scratch / rel);
                } else if (rel.generic_string() == missing) {
                    left = true;
                } else {
                    fs::create_directories((scratch / rel).parent_path());
                    fs::create_symlink(e.path(), scratch / rel);
                }
            }
        }
        // A name that matches no generated file would make the case test nothing, so it fails
        // here. Being an ASSERT inside a void helper, it ends only the helper.
        ASSERT_TRUE(left) << missing << " is not a generated asset";
        UseProgramDir(scratch);
    }

    platform::HeadlessAudio* audio = nullptr;
    std::optional<ScratchFolder> scratchFolder;
    fs::path previousDir, scratch;
    std::size_t liveBefore = 0;
};

// Checks every entry of one prototype table. T must expose keepFlag, frameCount, framesPerSecond,
// visible and velocity. The trace names the table and the index, so a failure points at the entry.
template <class T, std::size_t N>
void ExpectKeptClips(const std::array<T*, N>& table, const char* name, int fps, bool hidden) {
    for (std::size_t i = 0; i < N; ++i) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(i));
        T* entry = table[i];
        ASSERT_TRUE(OGraph::IsLive(entry));
        EXPECT_TRUE(entry->keepFlag);
        EXPECT_GT(entry->frameCount, 0);
        EXPECT_EQ(entry->framesPerSecond, fps);
        if (hidden) {
            EXPECT_FALSE(entry->visible);
        }
        EXPECT_EQ(entry->velocity.y, 0);
    }
}

TEST_F(PrototypesTest, EveryTableLoadsFromTheGeneratedAssetsAndIsReleased) {
    LoadPrototypeTables();
    ExpectKeptClips(AlphabetClips, "AlphabetClips", 0, true);
    ExpectKeptClips(GameScreenClips, "GameScreenClips", 0, true);
    ExpectKeptClips(DialogClips, "DialogClips", 0, true);
    ExpectKeptClips(MenuClips, "MenuClips", 0, true);
    ExpectKeptClips(CommonClips, "CommonClips", 0, true);
    ExpectKeptClips(BallPrototypes, "BallPrototypes", 0, false);
    ExpectKeptClips(FragmentPrototypes, "FragmentPrototypes", 0, false);
    ExpectKeptClips(KeyboardClips, "KeyboardClips", 0, true);
    // The letters are bouncing sprites: 38 caption glyphs, 10 score digits.
    EXPECT_NE(dynamic_cast<ABallStr*>(static_cast<OGraph*>(AlphabetClips[0])), nullptr);
    EXPECT_EQ(AlphabetClips[0]->frameCount, 38);
    EXPECT_EQ(AlphabetClips[1]->frameCount, 10);
    // The six fragment prototypes take colours 0 to 5 in table order. Each has start value 0,
    // frame parameter 1 and no owner.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(FragmentPrototypes[i]->colour, i);
        EXPECT_EQ(FragmentPrototypes[i]->startValue, 0);
        EXPECT_EQ(FragmentPrototypes[i]->frameParameter, 1);
        EXPECT_EQ(FragmentPrototypes[i]->owner, nullptr);
        // Table 9 reads the same files as table 8.
        EXPECT_EQ(FragmentPrototypes[i]->frameCount, BallPrototypes[i]->frameCount);
    }
    for (OButton* b : ControlPrototypes) {
        ASSERT_TRUE(OGraph::IsLive(b));
        EXPECT_TRUE(b->keepFlag);
        EXPECT_TRUE(OGraph::IsLive(b->normalClip));
        EXPECT_EQ(b->GetText(), "");
    }
    for (OButton* b : ButtonPrototypes) {
        ASSERT_TRUE(OGraph::IsLive(b));
        EXPECT_TRUE(b->keepFlag);
        EXPECT_EQ(b->framesPerSecond, 6);
        EXPECT_TRUE(OGraph::IsLive(b->normalClip));
        EXPECT_TRUE(OGraph::IsLive(b->pressedClip));
    }
    for (int n = 0; n < kEffectCount; ++n) EXPECT_TRUE(HasWaveImage(n)) << "wave " << n;

    // Clones share the templates, and releasing a clone never takes a template with it.
    OGraph* letter = AlphabetClips[0]->Clone();
    EXPECT_NE(dynamic_cast<ABallStr*>(letter), nullptr);
    OGraph::Release(letter);
    EXPECT_TRUE(OGraph::IsLive(AlphabetClips[0]));

    // After release every table slot is null and the waves are gone. The checks sample the first
    // letter table, button slot 19 and the sixth fragment.
    ReleasePrototypeTables();
    EXPECT_EQ(OGraph::LiveCount(), liveBefore);
    EXPECT_EQ(AlphabetClips[0], nullptr);
    EXPECT_EQ(ButtonPrototypes[19], nullptr);
    EXPECT_EQ(FragmentPrototypes[5], nullptr);
    EXPECT_FALSE(HasWaveImage(0));
}

// A second load with the tables already in place must free the first set: the live count after it
// equals the count after one load, not twice the growth.
TEST_F(PrototypesTest, LoadingAgainReplacesTheTables) {
    LoadPrototypeTables();
    const std::size_t once = OGraph::LiveCount();
    LoadPrototypeTables();
    EXPECT_EQ(OGraph::LiveCount(), once);
}

// The cases follow the tables' load order, each with one file taken away. The error names the file
// with backslashes, as the table's pattern writes it, while the disk path uses slashes:
// "clp/Alphabet/1.clp" is reported as "clp\Alphabet\1.clp".
TEST_F(PrototypesTest, AnUnreadableClipStopsLoadingWithItsFileName) {
    struct Case {
        const char* missing;   // as it lies on disk
        const char* reported;  // as the table's pattern gives it
        int alphabetLoaded;    // entries of the first table filled before the error
        // False for the failures up to the AllWnd folder and true from the MainWnd folder on,
        // which shows whether loading got past DialogClips[7].
        bool dialogsLoaded;
    };
    const Case cases[] = {
        {"clp/Alphabet/1.clp", "clp\\Alphabet\\1.clp", 1, false},
        {"clp/WndTetris/4.clp", "clp\\WndTetris\\4.clp", 2, false},
        {"clp/AllWnd/3.clp", "clp\\AllWnd\\3.clp", 2, false},
        {"clp/MainWnd/0.clp", "clp\\MainWnd\\0.clp", 2, true},
        {"clp/21.clp", "clp\\21.clp", 2, true},
        {"clp/Balls/ball0.clp", "clp\\Balls\\ball0.clp", 2, true},
        {"clp/Balls/ball6.clp", "clp\\Balls\\ball6.clp", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        ProgramDirWithout(c.missing);
        try {
            LoadPrototypeTables();
            ADD_FAILURE() << "no LoadFileError";
        } catch (const LoadFileError& e) {
            EXPECT_EQ(e.fileName(), c.reported);
        }
        EXPECT_EQ(OGraph::IsLive(AlphabetClips[1]), c.alphabetLoaded == 2);
        EXPECT_EQ(OGraph::IsLive(DialogClips[7]), c.dialogsLoaded);
        EXPECT_EQ(FragmentPrototypes[0], nullptr) << "nothing after the failed table";
        // The lock is free again: another thread can take it.
        std::thread([] {
            // The lock is tried from a second thread, because only a thread other than the loader
            // can show that the exception left the lock free.
            EXPECT_TRUE(EngineLock().try_lock());
            EngineLock().unlock();
        }).join();
        // Each case releases the tables and restores the directory itself, since TearDown runs
        // only once, after the whole loop. The live count returning to liveBefore shows that the
        // partly built tables and the failed clip were all freed.
        ReleasePrototypeTables();
        EXPECT_EQ(OGraph::LiveCount(), liveBefore) << "the failed clip is freed too";
        fs::current_path(previousDir);
        scratchFolder.reset();
    }
}

TEST_F(PrototypesTest, AnUnreadableButtonClipGivesAnEmptyButton) {
    for (const char* missing : {"clp/Buttons/5.clp", "clp/Controls/2.clp"}) {
        SCOPED_TRACE(missing);
        ProgramDirWithout(missing);
        ASSERT_NO_THROW(LoadPrototypeTables());
        // The table is chosen from the missing path: the Buttons folder feeds ButtonPrototypes and
        // the Controls folder feeds ControlPrototypes, with the clip number as the index.
        OButton* empty = std::string(missing).find("Buttons") != std::string::npos
                             ? ButtonPrototypes[5]
                             : ControlPrototypes[2];
        ASSERT_TRUE(OGraph::IsLive(empty));
        EXPECT_TRUE(empty->keepFlag);
        EXPECT_EQ(empty->size.x, 60);
        EXPECT_EQ(empty->size.y, 30);
        ASSERT_TRUE(OGraph::IsLive(empty->normalClip));
        EXPECT_EQ(empty->normalClip->frameCount, 1);
        // The rest of the tables are there, down to the waves.
        EXPECT_TRUE(OGraph::IsLive(FragmentPrototypes[5]));
        EXPECT_TRUE(HasWaveImage(9));
        ReleasePrototypeTables();
        fs::current_path(previousDir);
        scratchFolder.reset();
    }
}

TEST_F(PrototypesTest, AMissingWaveIsSilent) {
    ProgramDirWithout("wav/4.wav");
    ASSERT_NO_THROW(LoadPrototypeTables());
    for (int n = 0; n < kEffectCount; ++n) EXPECT_EQ(HasWaveImage(n), n != 4) << "wave " << n;
    // The missing effect starts nothing, while effect 3 starts one sound. So the empty list for
    // effect 4 does not come from sound being off.
    PlayEffectNow(4);
    EXPECT_TRUE(audio->Starts().empty());
    PlayEffectNow(3);
    EXPECT_EQ(audio->Starts().size(), 1u);
}

}  // namespace
