// OClip: advancing at its own rate, frame commands, clones sharing pictures, loading.
#include "graphics/clip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "graphics/bitmap.h"
#include "platform/files.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

// Fixture for clip tests that adds a Play helper; the window, the 20 ms frame clock and the clip
// files on disk come from GraphicsTest.
class ClipTest : public GraphicsTest {
protected:
    // Adds the clip to a window and records the frame shown after each of `ticks` frames of
    // 20 ms.
    std::vector<int> Play(OWindow* w, OClip* clip, int ticks) {
        w->AddGraph(clip);
        std::vector<int> shown;
        for (int i = 0; i < ticks; ++i) {
            Frame(20);
            // A clip that is no longer live is recorded as -9, so a release caused by a frame
            // command shows up as a value in the sequence.
            shown.push_back(IsLive(clip) ? ShownFrame(clip) : -9);
        }
        return shown;
    }
};

TEST_F(ClipTest, WorkedExampleLoadsFromItsFile) {
    WriteFile("still.clp", WorkedExampleClip());
    auto* clip = new OClip;
    ASSERT_TRUE(clip->LoadFile("still.clp")) << clip->loadError;
    EXPECT_EQ(clip->framesPerSecond, 10);
    EXPECT_EQ(clip->frameCount, 1);
    EXPECT_EQ(clip->size.x, 2);
    EXPECT_EQ(clip->size.y, 2);
    // The only frame holds command list {1}. The later check that the clip is stopped shows that
    // this list ran once the clip was added to a window.
    EXPECT_EQ(clip->frames[0]->commandList, std::vector<std::int32_t>{1});
    EXPECT_EQ(clip->frames[0]->parent, clip);
    OWindow* w = OpenWindow(50, 50);
    clip->SetPosition(5, 6, 0);
    w->AddGraph(clip);
    Frame();
    EXPECT_TRUE(clip->stopped);             // command 1 ran when the clip got its window
    // The clip is placed at (5, 6) and is 2 x 2, so y = 6 is its top row and y = 7 its bottom row.
    EXPECT_EQ(Screen(w, 5, 7), 0x0000FFu);  // bottom row: blue, red
    EXPECT_EQ(Screen(w, 6, 7), 0xFF0000u);
    EXPECT_EQ(Screen(w, 5, 6), 0x00FF00u);  // top row: green, then the white key
    EXPECT_EQ(Screen(w, 6, 6), 0xCCCCFFu);
}

TEST_F(ClipTest, ThreeFramesAtTenPerSecondEachShow100Ms) {
    OWindow* w = OpenWindow();
    auto* clip = LoadClip(Frames(3, 10));
    const auto shown = Play(w, clip, 20);
    // At 10 fps a frame lasts 100 ms. With 20 ms ticks the switches happen at 100, 200, 300 and
    // 400 ms. Frame 0 therefore appears four times, the next frames five times each, and the clip
    // wraps from 2 back to 0.
    const std::vector<int> expected = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(shown, expected);
    // The twentieth tick lands at 400 ms, which is one wrap plus frame 1.
    EXPECT_EQ(clip->currentFrame, 1);
}

TEST_F(ClipTest, StopCommandHoldsTheFrameUntilShowRestarts) {
    OWindow* w = OpenWindow();
    // At 50 fps each 20 ms tick moves one frame on. Frame 2 carries command 1, so the clip
    // advances to 1, then to 2, and stays there.
    auto* clip = LoadClip(Frames(4, 50, {{}, {}, {1}, {}}));
    const auto shown = Play(w, clip, 6);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 2, 2, 2, 2}));
    EXPECT_TRUE(clip->stopped);
    // Show with true clears the stop, so the next tick advances from frame 0 to frame 1.
    clip->Show(0, true);
    EXPECT_FALSE(clip->stopped);
    Frame(20);
    EXPECT_EQ(ShownFrame(clip), 1);
}

TEST_F(ClipTest, PlayToThenShowJumpsAndStopsWithoutTheTargetsOwnCommands) {
    OWindow* w = OpenWindow();
    // Frame 3's own commands would jump back to 1; the override list runs instead.
    auto* clip = LoadClip(Frames(5, 50, {{4, 3}, {}, {}, {3, 1}, {}}));
    const auto shown = Play(w, clip, 4);
    EXPECT_EQ(shown, (std::vector<int>{3, 3, 3, 3}));
    EXPECT_TRUE(clip->stopped);
    // A dangling 3 or 4 at the end of a list is ignored.
    clip->frames[1]->commandList = {4};
    clip->Show(1, true);
    EXPECT_FALSE(clip->stopped);
    // Showing frame 1 ran its list, and the trailing 4 did not change where the clip goes next, so
    // the following frame is the plain successor.
    EXPECT_EQ(clip->nextFrame, 2);
}

TEST_F(ClipTest, ReleaseCommandEndsAOneShotClipUnlessKeptOrShared) {
    OWindow* w = OpenWindow();
    auto* once = LoadClip(Frames(2, 50, {{}, {2}}));
    const auto shown = Play(w, once, 2);
    // At 50 fps the clip reaches frame 1 on a tick, and command 2 releases it, so the second
    // sample already finds it gone.
    EXPECT_EQ(shown[1], -9);  // deleted on reaching frame 1
    EXPECT_FALSE(IsLive(once));

    auto* kept = LoadClip(Frames(2, 50, {{}, {2, 1}}));
    kept->SetKeep(true);
    Play(w, kept, 3);
    ASSERT_TRUE(IsLive(kept));
    // Keep stops command 2 from releasing the clip. The 1 that follows it in the list was not
    // processed, because the clip is still running.
    EXPECT_FALSE(kept->stopped);  // commands after 2 are not processed
    kept->SetKeep(false);

    auto* shared = LoadClip(Frames(2, 50, {{}, {2}}));
    // The clone shares the clip, which keeps the clip alive when command 2 fires.
    auto* clone = static_cast<OClip*>(shared->Clone());
    Play(w, shared, 2);
    EXPECT_TRUE(IsLive(shared));
    Release(clone);
}

TEST_F(ClipTest, WrongMagicThrowsLoadFileErrorAndReleasesTheClip) {
    auto bytes = WorkedExampleClip();
    // The first byte is overwritten so the header no longer matches what the loader expects.
    bytes[0] = 138;
    WriteFile("bad.clp", bytes);
    // The live count taken before the load shows that a failed load leaves no drawable behind.
    const auto before = OGraph::LiveCount();
    auto* clip = new OClip;
    try {
        OClip::LoadOrThrow(clip, "bad.clp");
        FAIL() << "no exception";
    } catch (const LoadFileError& e) {
        EXPECT_EQ(e.fileName(), "bad.clp");
    }
    // LoadOrThrow releases the clip it was given before it throws.
    EXPECT_FALSE(IsLive(clip));
    EXPECT_EQ(OGraph::LiveCount(), before);
    // CreateStatic on a missing file throws and leaves the live count unchanged.
    EXPECT_THROW(OClip::CreateStatic("missing.clp"), LoadFileError);
    EXPECT_EQ(OGraph::LiveCount(), before);
}

// A clip name that leads to a pipe, a device or a huge file is refused at once, and the error
// names the file and says what is wrong with it.
TEST_F(ClipTest, APipeADeviceOrAHugeFileIsRefusedAtOnceSayingWhy) {
    // A named pipe: opening it for reading can block until a writer appears.
    ASSERT_EQ(::mkfifo((dir / "pipe.clp").c_str(), 0600), 0);
    // The link leads to a character device, so it is not a regular file.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.clp");
    WriteFile("huge.clp", WorkedExampleClip());
    // resize_file pads the file with zero bytes to one byte past the limit, so only the size is
    // wrong.
    std::filesystem::resize_file(dir / "huge.clp", kMaxClipFileBytes + 1);
    struct Case {
        const char* name;
        platform::ReadFailure failure;
    };
    const Case cases[] = {
        {"pipe.clp", platform::ReadFailure::kNotRegularFile},
        {"zero.clp", platform::ReadFailure::kNotRegularFile},
        {"huge.clp", platform::ReadFailure::kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded on a thread of its own: a reader that waits for the pipe's writer must fail
        // this test, not hang it, so the pipe is opened for writing if the load does not end.
        auto result = std::make_shared<std::promise<std::pair<std::string, std::string>>>();
        std::future<std::pair<std::string, std::string>> done = result->get_future();
        // The promise is held through a shared_ptr so the detached thread can still set it after
        // this iteration's locals are gone.
        std::thread([result, name = std::string(c.name)] {
            auto* clip = new OClip;
            try {
                OClip::LoadOrThrow(clip, name);
                result->set_value({"", "loaded"});
            } catch (const LoadFileError& e) {
                result->set_value({e.path(), e.reason()});
            }
        }).detach();
        if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the load waited on the file";
            // Opening the pipe for writing, without blocking, lets a reader stuck in open go on.
            // Closing it then gives that reader end of file, so the thread can finish.
            const int unblock = ::open((dir / "pipe.clp").c_str(), O_WRONLY | O_NONBLOCK);
            if (unblock >= 0) ::close(unblock);
            done.wait();
            continue;
        }
        const auto [path, reason] = done.get();
        // The error carries the full path under the test directory, not the bare name.
        EXPECT_EQ(path, (dir / c.name).string());
        EXPECT_EQ(reason, platform::DescribeReadFailure(c.failure));
    }
}

TEST_F(ClipTest, KindTwoRecordsTakeNoIndexAndRepeatedPicturesAreClones) {
    ClipBytes b;
    b.AddPicture(4, 4, 0, 0x111111);
    b.AddPicture(4, 4, 0, 0x222222);
    // Picture 0 is made kind 2, so it takes no index. Index 0 then refers to the 0x222222 picture,
    // which the first frame shows.
    b.pictures[0].kind = 2;
    b.AddFrame(0, {});
    // Both frames use picture index 0, the second placed at x = 8. The second becomes a clone of
    // the first, and the width grows to 8 + 4 = 12.
    b.AddFrame(0, {}, 8, 0, 0);
    auto* clip = LoadClip(b.Bytes());
    ASSERT_EQ(clip->frameCount, 2);
    auto* first = static_cast<OBitmap*>(clip->frames[0].Get());
    auto* second = static_cast<OBitmap*>(clip->frames[1].Get());
    EXPECT_EQ(first->GetPixel(0, 0), 0x222222u);
    EXPECT_EQ(second->sharedRoot, first);
    EXPECT_EQ(second->store, first->store);
    EXPECT_EQ(clip->size.x, 12);
    Release(clip);
}

TEST_F(ClipTest, ClonesShareThePicturesOfTheirTemplate) {
    auto* tmpl = LoadClip(Frames(3, 10));
    tmpl->SetKeep(true);
    tmpl->Show(2, true);
    const auto live = OGraph::LiveCount();
    auto* clone = static_cast<OClip*>(tmpl->Clone());
    // The clone adds one clip and three frame drawables. Its frames point at the template's pixel
    // stores instead of copying them.
    EXPECT_EQ(OGraph::LiveCount(), live + 4);  // the clip and three frames, no new pixels
    EXPECT_EQ(clone->framesPerSecond, 10);
    EXPECT_EQ(clone->currentFrame, 2);
    EXPECT_EQ(ShownFrame(clone), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<OBitmap*>(clone->frames[i].Get())->store,
                  static_cast<OBitmap*>(tmpl->frames[i].Get())->store);
        // Each template frame is shared once while the clone lives, and the count drops to 0 when
        // the clone is released.
        EXPECT_EQ(tmpl->frames[i]->shareCount, 1);
    }
    Release(clone);
    EXPECT_EQ(OGraph::LiveCount(), live);
    EXPECT_EQ(tmpl->frames[0]->shareCount, 0);
    // Keep is cleared so the following Release can delete the template.
    tmpl->SetKeep(false);
    Release(tmpl);
}

TEST_F(ClipTest, StaticClipsAndStoppedClipsStayPut) {
    WriteFile("three.clp", Frames(3, 25));
    OWindow* w = OpenWindow();
    OClip* still = OClip::CreateStatic("three.clp");
    EXPECT_EQ(still->framesPerSecond, 0);
    const auto shown = Play(w, still, 10);
    // CreateStatic sets fps to 0, so the clip never leaves frame 0 by itself.
    EXPECT_EQ(shown, std::vector<int>(10, 0));
    still->Show(1, true);
    // Show switches the visible frame at once, with no tick needed.
    EXPECT_EQ(ShownFrame(still), 1);

    auto* moving = LoadClip(Frames(2, 25, {{1}, {}}));
    moving->SetVelocity(2, 0, 0);
    Play(w, moving, 5);
    EXPECT_TRUE(moving->stopped);
    // The stop command in frame 0 stops the clip, and its x position stays at 0 despite the
    // velocity.
    EXPECT_EQ(moving->relativePos.x, 0);
}

TEST_F(ClipTest, AdvancingRepaintsTheNewFrame) {
    OWindow* w = OpenWindow(60, 60);
    auto* clip = LoadClip(Frames(2, 10));
    clip->SetPosition(20, 20, 0);
    w->AddGraph(clip);
    Frame(20);
    // (25, 25) lies inside the 10 x 10 frame at (20, 20), and 0x000010 is frame 0's fill.
    EXPECT_EQ(Screen(w, 25, 25), 0x000010u);
    for (int i = 0; i < 5; ++i) Frame(20);
    // Six ticks make 120 ms, which passes the 100 ms frame time at 10 fps, so frame 1's fill is
    // presented.
    EXPECT_EQ(Screen(w, 25, 25), 0x000020u);
    clip->SetVisible(false);
    Frame(20);
    // Once the clip is hidden, the pixel shows the same colour as the worked example's key pixel.
    EXPECT_EQ(Screen(w, 25, 25), 0xCCCCFFu);
}

TEST_F(ClipTest, RemoveFrameDetachesAndAddFrameGrowsTheClip) {
    auto* clip = new OClip;
    auto* a = new OBitmap;
    a->CreateBlank(10, 5, 24, 1);
    auto* b = new OBitmap;
    b->CreateBlank(4, 4, 24, 1);
    b->SetPosition(20, 30, 0);
    clip->AddFrame(a);
    clip->AddFrame(b);
    // The clip's size covers every frame: b at (20, 30) with size 4 x 4 reaches 24 x 34.
    EXPECT_EQ(clip->size.x, 24);
    EXPECT_EQ(clip->size.y, 34);
    EXPECT_TRUE(a->visible);
    // Only the first frame added is visible; frames added later start hidden.
    EXPECT_FALSE(b->visible);
    clip->RemoveFrame(a);
    EXPECT_EQ(clip->frameCount, 1);
    // RemoveFrame clears the frame's parent, so a must be released on its own.
    EXPECT_EQ(a->parent, nullptr);
    Release(a);
    Release(clip);
    // Releasing the clip also released the frame it still held.
    EXPECT_FALSE(IsLive(b));
}

}  // namespace
