// OClip: an animated sprite of frames with frame commands, loaded from clip files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/clip_file.h"
#include "graphics/graph.h"

class OClip : public OGraph {
public:
    // Frame command values.
    static constexpr std::int32_t kCommandStop = 1, kCommandRelease = 2, kCommandShow = 3,
                                  kCommandPlayTo = 4;

    OClip() = default;
    ~OClip() override = default;

    void Clear() override;
    void SetKeep(bool keep) override;
    void SetParent(OGraph* newParent) override;
    void SetWindow(OWindow* newWindow) override;
    OGraph* Clone() override;
    bool SetPosition(double x, double y, double z) override;
    bool ParentMoved(double dx, double dy, double dz) override;
    // Loads a clip file; the name is placed next to the program.
    bool LoadFile(const std::string& fileName) override;
    // Loads a clip file from the stream's position to its end; positions inside the file
    // count from that position.
    bool Load(std::istream& in, std::uint32_t byteSize) override;
    // Load on the bytes of a whole clip file.
    bool LoadBytes(std::span<const std::uint8_t> bytes);
    void Tick(std::uint32_t now) override;
    std::uint32_t NextChange(std::uint32_t now) const override;
    void Draw(RectD& rect) override;
    void SetVisible(bool show) override;
    void SetTransparency(int value) override;
    void RequestRedraw(OGraph* originator, bool* handled, bool hiding, RectD rect) override;
    void AddFrame(OGraph* frame) override;
    void RemoveFrame(OGraph* frame) override;
    int FrameRate() const override { return framesPerSecond; }

    // Makes frame `index` current now (immediate) or at the next advance.
    void Show(int index, bool immediate);
    // Plays on to frame `index` and stops there.
    void PlayTo(int index, bool immediate);
    // Runs the commands of the frame just shown.
    void RunCommands();
    // Loads the clip from parsed file content.
    bool LoadParsed(ClipFile&& file);
    // Reads and parses a clip file (the name placed next to the program) without loading it,
    // so that clips made from one file can share the parsing; `error` says why it failed.
    // `path`, when given, receives the file on disk that was read or tried.
    static bool ReadClipFile(const std::string& fileName, ClipFile& out, std::string& error,
                             std::string* path = nullptr);

    // A still clip (it changes frame only through Show), made visible.
    static OClip* CreateStatic(const std::string& fileName);
    // LoadFile, or release the clip and throw LoadFileError.
    static void LoadOrThrow(OClip* clip, const std::string& fileName);

    bool ValidIndex(int index) const { return index >= 0 && index < frameCount; }

    std::uint32_t clipTime = 0;
    std::uint32_t lastAdvanceTime = 0;
    std::vector<GraphRef> frames;
    std::int32_t currentFrame = 0;
    std::int32_t nextFrame = -1;
    std::vector<std::int32_t> overrideCommands;
    std::int32_t frameCount = 0;
    bool stopped = false;
    std::int32_t framesPerSecond = 0;
    // Why the last load failed, for tools and messages.
    std::string loadError;
    // The file the last LoadFile read, or tried to.
    std::string loadPath;

protected:
    // The content part of Clone, for clip classes whose Clone makes their own type: `copy`
    // shares the root's content, takes its frame rate, clones every frame and starts on the
    // root's current frame.
    void CloneInto(OClip* copy);
    void PassMoveToFrames(const Vec3& before);
    // Adds a live drawable to the frame list as it is: grows the clip to cover it, takes its
    // rate when higher, and gives it this clip as parent and the clip's window.
    void AppendFrame(OGraph* frame);
};
