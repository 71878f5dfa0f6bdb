// clipview: `clipview --info FILE...` describes clip files; `clipview FILE...` plays them side
// by side in an engine window, each at its own rate with its frame commands.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/program.h"
#include "engine/window.h"
#include "graphics/clip.h"
#include "platform/backend.h"
#include "platform/files.h"

namespace {

// Gap in pixels kept left of, between and around the clips; View sizes the window with it and
// ViewWindow::Start places clips with it.
constexpr int kMargin = 20;

// Reads a clip from a path as given on the command line (not placed next to the program);
// `parsed` gets what the file holds, for the description.
OClip* LoadPath(const std::string& path, std::string& error, ClipFile* parsed = nullptr) {
    std::vector<std::uint8_t> bytes;
    platform::ReadFailure why = platform::ReadFailure::kNone;
    // A file over kMaxClipFileBytes gets its own message; other read failures are described by the
    // platform layer.
    if (!platform::ReadWholeFile(path, bytes, kMaxClipFileBytes, &why)) {
        error = why == platform::ReadFailure::kTooLarge ? "is too large to be a clip file"
                                                        : platform::DescribeReadFailure(why);
        return nullptr;
    }
    // The separate parse only fills `parsed` for the picture count; failing here returns before
    // any OClip exists, so nothing needs releasing.
    if (parsed != nullptr && !ParseClipFile(bytes, *parsed, error)) return nullptr;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    auto* clip = new OClip;
    if (!clip->Load(in, 0xFFFFFFFFu)) {
        // An empty loadError falls back to a generic message, and the half-built clip is released
        // before returning null.
        error = clip->loadError.empty() ? "cannot be read" : clip->loadError;
        Release(clip);
        return nullptr;
    }
    return clip;
}

// A file that fails to load sets status 1 but the loop goes on, so every later file is still
// described.
int Info(const std::vector<std::string>& files) {
    int status = 0;
    for (const std::string& file : files) {
        std::string error;
        ClipFile parsed;
        OClip* clip = LoadPath(file, error, &parsed);
        if (!clip) {
            std::printf("%s: error: %s\n", file.c_str(), error.c_str());
            status = 1;
            continue;
        }
        // The picture count comes from the parsed file; rate, frame count and rounded size come
        // from the loaded clip.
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
        // Clips run left to right: with widths 100 and 60 they sit at x 20 and 140, matching
        // View's window width of 20+100+20+60+20 = 220.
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
        // Code 1 or Escape closes the window; the usage text calls these a click and Esc.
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
            std::fprintf(stderr, "%s: error: %s\n", file.c_str(), error.c_str());
            // One unreadable file stops the whole view with status 1 before any window opens.
            return 1;
        }
        width += Nearest(clip->size.x) + kMargin;
        height = std::max(height, Nearest(clip->size.y));
        clips.push_back(clip);
    }
    if (!StartDesktop("clipview")) return 2;
    // The height adds a margin above and below the tallest clip; both sides are clamped to fixed
    // bounds.
    SetWindowCreation(std::clamp(width, 160, 1600), std::clamp(height + 2 * kMargin, 120, 1000),
                      0xFFCCCC);  // light periwinkle
    if (!OpenQuitWindow(new ViewWindow(clips))) return 2;
    RunMessageLoop();
    return 0;
}

constexpr const char* kUsage =
    "usage: clipview FILE...          play clip files side by side (Esc or a click ends)\n"
    "       clipview --info FILE...   describe clip files: rate, pictures, frames, size\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    bool info = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--info") {
            info = true;
        } else {
            files.push_back(arg);
        }
    }
    // Without files the usage goes to stderr with status 2; --help or -h wins earlier and exits 0.
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return info ? Info(files) : View(files);
}
