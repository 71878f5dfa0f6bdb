// clipview: `clipview --info FILE...` describes clip files; `clipview FILE...` plays them side
// by side in an engine window, each at its own rate with its frame commands.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/program.h"
#include "engine/window.h"
#include "graphics/clip.h"
#include "platform/backend.h"
#include "platform/files.h"

namespace {

constexpr int kMargin = 20;

// Loads a clip from a path as given on the command line (not placed next to the program).
OClip* LoadPath(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return nullptr;
    }
    auto* clip = new OClip;
    if (!clip->Load(in, 0xFFFFFFFFu)) {
        error = clip->loadError.empty() ? "cannot be read" : clip->loadError;
        Release(clip);
        return nullptr;
    }
    return clip;
}

int Info(const std::vector<std::string>& files) {
    int status = 0;
    for (const std::string& file : files) {
        std::string error;
        OClip* clip = LoadPath(file, error);
        ClipFile parsed;
        std::vector<std::uint8_t> bytes;
        if (clip &&
            (!platform::ReadWholeFile(file, bytes) || !ParseClipFile(bytes, parsed, error))) {
            Release(clip);
            clip = nullptr;
        }
        if (!clip) {
            std::printf("%s: error %s\n", file.c_str(), error.c_str());
            status = 1;
            continue;
        }
        std::printf("%s: fps %d pictures %zu frames %d size %dx%d\n", file.c_str(),
                    clip->framesPerSecond, parsed.pictures.size(), clip->frameCount,
                    Nearest(clip->size.x), Nearest(clip->size.y));
        Release(clip);
    }
    return status;
}

class ViewWindow : public OWindow {
public:
    ViewWindow(std::vector<OClip*> clips) : OWindow(nullptr), clips_(std::move(clips)) {}
    bool Start() override {
        double x = kMargin;
        for (OClip* clip : clips_) {
            clip->SetPosition(x, kMargin, 0);
            x += clip->size.x + kMargin;
            AddGraph(clip);
        }
        SetTitle("clipview");
        return OWindow::Start();
    }
    void OnPress(int code, int, int) override {
        if (code == 1 || code == platform::VK_ESCAPE) RequestClose();
    }

private:
    std::vector<OClip*> clips_;
};

int View(const std::vector<std::string>& files) {
    std::vector<OClip*> clips;
    int width = kMargin, height = 0;
    for (const std::string& file : files) {
        std::string error;
        OClip* clip = LoadPath(file, error);
        if (!clip) {
            std::fprintf(stderr, "%s: error %s\n", file.c_str(), error.c_str());
            return 1;
        }
        width += Nearest(clip->size.x) + kMargin;
        height = std::max(height, Nearest(clip->size.y));
        clips.push_back(clip);
    }
    if (!StartDesktop("clipview")) return 2;
    SetWindowCreation(std::clamp(width, 160, 1600), std::clamp(height + 2 * kMargin, 120, 1000),
                      0xFFCCCC);  // light periwinkle
    if (!OpenQuitWindow(new ViewWindow(clips))) return 2;
    RunMessageLoop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    bool info = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--info") {
            info = true;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: clipview [--info] FILE...\n");
        return 2;
    }
    return info ? Info(files) : View(files);
}
