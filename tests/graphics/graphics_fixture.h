// Test scaffolding for drawables: a headless window, screen reads, clip files on disk.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "graphics/bitmap.h"
#include "graphics/clip.h"
#include "persistence/data_path.h"
#include "tests/engine/engine_fixture.h"
#include "tests/graphics/clip_bytes.h"

class GraphicsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("bdz-graphics-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        const std::string base = dir.string() + "/";
        OverrideDataDirectories(DataDirectories{base, base});
    }
    void TearDown() override {
        EngineTest::TearDown();
        OverrideDataDirectories(std::nullopt);
        std::filesystem::remove_all(dir);
    }
    // The presented pixel of the window as 0xRRGGBB.
    std::uint32_t Screen(OWindow* w, int x, int y) const {
        return backend->ScreenPixel(w->osWindow, x, y);
    }
    void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static OClip* LoadClip(const std::vector<std::uint8_t>& bytes) {
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        auto* clip = new OClip;
        EXPECT_TRUE(clip->Load(in, std::uint32_t(bytes.size()))) << clip->loadError;
        return clip;
    }
    // A clip of `n` 10 x 10 frames filled 0x000010, 0x000020, ... at `fps`.
    static std::vector<std::uint8_t> Frames(int n, float fps,
                                            std::vector<std::vector<std::int32_t>> commands = {}) {
        ClipBytes b;
        b.fps = fps;
        commands.resize(n);
        for (int i = 0; i < n; ++i) {
            b.AddPicture(10, 10, 0xFFFFFF, 0x10u * (i + 1));
            b.AddFrame(std::int16_t(i), commands[i]);
        }
        return b.Bytes();
    }
    std::filesystem::path dir;
};

// The frame index a clip shows, read from the colour of its visible frame.
inline int ShownFrame(OClip* clip) {
    for (int i = 0; i < clip->frameCount; ++i) {
        if (clip->frames[i]->visible) return i;
    }
    return -1;
}
