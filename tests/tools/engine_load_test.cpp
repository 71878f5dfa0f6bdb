// Every generated start-up clip, spelt as the game spells it, loads through OClip::LoadFile
// and draws with its key left out.
#include <cstdio>

#include "tests/graphics/graphics_fixture.h"
#include "tools/assetgen/assets.h"

namespace {

// Before each test, every generated file is written into the fixture's dir folder, so the engine's
// own loader finds the clips on disk under the names the game uses.
class GeneratedClips : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        std::string error;
        // An ASSERT in SetUp stops the test before its body runs, and the writer's error text is
        // shown.
        ASSERT_TRUE(assetgen::WriteFiles(assetgen::GenerateFiles(), dir.string(), error)) << error;
    }
    // The clip is returned even when LoadFile fails, so the remaining checks still run; every
    // caller must Release it.
    OClip* Load(const std::string& name) {
        auto* clip = new OClip;
        EXPECT_TRUE(clip->LoadFile(name)) << name << ": " << clip->loadError;
        return clip;
    }
};

// One row per family of files: the pattern is formatted with each index from 0 to count - 1.
struct Expect {
    const char* pattern;
    int count;
    int frames;         // at least
    int width, height;  // 0: not checked
    int fps;            // -1: not checked
};

TEST_F(GeneratedClips, LoadWithTheFrameCountsSizesAndRatesTheGameNeeds) {
    const Expect expects[] = {
        {"clp\\Balls\\ball%d.clp", 7, 10, 32, 32, 20},  {"clp\\Alphabet\\%d.clp", 2, 10, 0, 0, -1},
        {"clp\\WndTetris\\%d.clp", 5, 1, 0, 0, -1},     {"clp\\AllWnd\\%d.clp", 8, 1, 0, 0, -1},
        {"clp\\MainWnd\\%d.clp", 11, 1, 0, 0, -1},      {"clp\\%d.clp", 22, 1, 0, 0, -1},
        {"clp\\Controls\\%d.clp", 10, 1, 0, 0, -1},     {"clp\\Buttons\\%d.clp", 20, 1, 0, 0, -1},
        {"clp\\Intro_dz.clp", 1, 1, 400, 400, 0},       {"CLP\\def_cbox.clp", 1, 1, 0, 0, -1},
        {"Clp\\Controls\\edit.clp", 1, 2, 250, 40, -1},
    };
    for (const Expect& e : expects)
        for (int i = 0; i < e.count; ++i) {
            char name[64];
            // For example, "clp\\Balls\\ball%d.clp" with i = 3 gives clp\Balls\ball3.clp; patterns
            // without %d have a count of 1, and the unused argument is ignored.
            std::snprintf(name, sizeof name, e.pattern, i);
            SCOPED_TRACE(name);
            OClip* clip = Load(name);
            EXPECT_GE(clip->frameCount, e.frames);
            // A width of 0 skips the size check.
            if (e.width) {
                EXPECT_EQ(clip->size.x, e.width);
                EXPECT_EQ(clip->size.y, e.height);
            }
            if (e.fps >= 0) {
                EXPECT_EQ(clip->framesPerSecond, e.fps);
            }
            Release(clip);
        }
    // The first letters clip is checked more tightly than its row: exactly 38 frames, each at most
    // 25 pixels wide.
    OClip* letters = Load("clp\\Alphabet\\0.clp");
    EXPECT_EQ(letters->frameCount, 38);
    EXPECT_LE(letters->size.x, 25);
    Release(letters);
    // Only these button numbers are held to five frames; 10, 14 to 16 and 19 are not checked here.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 17, 18}) {
        OClip* button = Load("clp\\Buttons\\" + std::to_string(i) + ".clp");
        EXPECT_GE(button->frameCount, 5) << i;  // normal, three hover, pressed
        Release(button);
    }
}

TEST_F(GeneratedClips, ABallDrawsOnTheBoardWithoutItsKey) {
    OWindow* w = OpenWindow(100, 100);
    OClip* ball = Load("clp\\Balls\\ball3.clp");
    ball->Show(9, true);
    ball->framesPerSecond = 0;
    // The ball is 32 x 32, so its top-left corner lands at (10, 20) and its centre at (10 + 16, 20
    // + 16) = (26, 36).
    ball->SetPosition(10, 20, 0);
    ball->SetVisible(true);
    w->AddGraph(ball);
    Frame();
    w->Redraw(true);
    EXPECT_EQ(Screen(w, 10, 20), assetgen::kWindowColour) << "the corner is key";
    const std::uint32_t centre = Screen(w, 26, 36);
    EXPECT_NE(centre, assetgen::kWindowColour);
    // With colours as 0xRRGGBB, the low byte is blue and bits 16 to 23 are red.
    EXPECT_GT(centre & 0xFF, (centre >> 16) & 0xFF) << "ball 3 is blue";
}

}  // namespace
