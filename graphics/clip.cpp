// OClip: frames, frame commands, advancing at the clip's own rate, clones and loading.
#include "graphics/clip.h"

#include <algorithm>
#include <fstream>
#include <istream>

#include "engine/frame_rate.h"
#include "engine/window.h"
#include "graphics/bitmap.h"
#include "graphics/graph_helpers.h"
#include "persistence/data_path.h"
#include "platform/backend.h"
#include "platform/files.h"

namespace {

// Reads the stream to its end in 64 KiB pieces: the buffer grows by one piece, and after each read
// it shrinks back to what gcount reports. The loop stops once more than kMaxClipFileBytes are
// held, so an endless stream is cut off at most one piece past the limit and reported as false. A
// plain end of file sets the fail bit but not the bad bit, so it still counts as success.
bool ReadRest(std::istream& in, std::vector<std::uint8_t>& out) {
    constexpr std::size_t kPiece = 1 << 16;
    out.clear();
    while (in && out.size() <= kMaxClipFileBytes) {
        const std::size_t have = out.size();
        out.resize(have + kPiece);
        in.read(reinterpret_cast<char*>(out.data() + have), kPiece);
        out.resize(have + std::size_t(in.gcount()));
    }
    return out.size() <= kMaxClipFileBytes && !in.bad();
}

// Milliseconds from the installed platform backend; without a backend the clock reads 0.
std::uint32_t NowMs() {
    return platform::IsInstalled() ? platform::Current().Milliseconds() : 0;
}

}  // namespace

// The list is swapped out before any frame is released. Releasing a frame calls back into this
// clip's RemoveFrame through the frame's parent link, and it then finds an empty list and
// frameCount already 0 instead of editing the vector being walked.
void OClip::Clear() {
    commandList.clear();
    std::vector<GraphRef> old;
    old.swap(frames);
    frameCount = 0;
    for (const GraphRef& f : old) {
        if (OGraph* g = f.Get()) Release(g);
    }
}

// keepFlag stops Release from deleting the clip, and each live frame gets the same flag so the
// frames survive together with it.
void OClip::SetKeep(bool keep) {
    keepFlag = keep;
    for (const GraphRef& f : frames) {
        if (OGraph* g = f.Get()) g->SetKeep(keep);
    }
}

// The delta is how far this clip's window position moved since `before`. Each live frame's
// ParentMoved gets it. The walk is over a copy of the list, so a frame whose move changes this
// clip's list cannot disturb the loop.
void OClip::PassMoveToFrames(const Vec3& before) {
    const double dx = windowPos.x - before.x, dy = windowPos.y - before.y,
                 dz = windowPos.z - before.z;
    for (const GraphRef& f : std::vector<GraphRef>(frames)) {
        if (OGraph* g = f.Get()) g->ParentMoved(dx, dy, dz);
    }
}

// A dying clip ignores a new parent. Otherwise playback restarts at frame 0 with frame 1 next, and
// the frames are moved by however far the new parent shifted the clip.
void OClip::SetParent(OGraph* newParent) {
    if (IsDying()) return;
    const Vec3 before = windowPos;
    OGraph::SetParent(newParent);
    nextFrame = 1;
    currentFrame = 0;
    PassMoveToFrames(before);
}

// The frames follow the clip into the new window, walked over a copy because leaving the old
// window can change the list. Both clocks are then set to now, so the next advance waits a full
// period from attachment, and the current frame's commands run.
void OClip::SetWindow(OWindow* newWindow) {
    if (newWindow == window) return;
    OGraph::SetWindow(newWindow);
    for (const GraphRef& f : std::vector<GraphRef>(frames)) {
        if (OGraph* g = f.Get()) g->SetWindow(newWindow);
    }
    // A clip being released is past running commands (command 2 would release it again).
    if (IsDying()) return;
    clipTime = lastAdvanceTime = NowMs();
    RunCommands();
}

// Makes a plain OClip and fills it through CloneInto.
OGraph* OClip::Clone() {
    auto* copy = new OClip;
    CloneInto(copy);
    return copy;
}

// ShareFrom links `copy` to the root (this clip, or the clip this one itself shares from) and
// copies its position, size and visibility. The rate and the frames come from the root, not from
// `this`. Each live frame is cloned rather than shared, and dead ones are skipped. When the root
// is not a clip, `copy` keeps only what ShareFrom set.
void OClip::CloneInto(OClip* copy) {
    copy->ShareFrom(this);
    auto* root = dynamic_cast<OClip*>(copy->sharedRoot.Get());
    if (!root) return;
    copy->framesPerSecond = root->framesPerSecond;
    for (const GraphRef& f : root->frames) {
        if (!IsLive(f)) continue;
        if (OGraph* fc = f->Clone()) copy->AddFrame(fc);
    }
    copy->currentFrame = root->currentFrame;
    // AddFrame shows the first frame; the clone shows the frame it starts on instead.
    if (copy->ValidIndex(copy->currentFrame) && copy->currentFrame != 0) {
        if (OGraph* first = copy->frames[0].Get()) first->SetVisible(false);
        if (OGraph* shown = copy->frames[copy->currentFrame].Get()) shown->SetVisible(true);
    }
}

bool OClip::SetPosition(double x, double y, double z) {
    const Vec3 before = windowPos;
    const Vec3 next{windowPos.x + x - relativePos.x, windowPos.y + y - relativePos.y,
                    windowPos.z + z - relativePos.z};
    const bool moved = visible && MovedAPixel(before, next);
    if (moved) SetVisible(false);
    OGraph::SetPosition(x, y, z);
    PassMoveToFrames(before);
    if (moved) SetVisible(true);
    return true;
}

// The base recomputes this clip's window position from its parent, and the frames then get the
// difference.
bool OClip::ParentMoved(double dx, double dy, double dz) {
    const Vec3 before = windowPos;
    OGraph::ParentMoved(dx, dy, dz);
    PassMoveToFrames(before);
    return true;
}

// clipTime records `now` for Show to stamp on the frame it shows. An empty, stopped or windowless
// clip returns before the base Tick, so it does not move by its velocity either.
void OClip::Tick(std::uint32_t now) {
    clipTime = now;
    if (frames.empty() || stopped || !window) return;
    if (TickDue(now, lastAdvanceTime, framesPerSecond)) {
        // A frame command may release the clip; a new drawable may then take its address.
        const GraphRef self = GraphRef::FromLive(this);
        // Shows the frame picked by the last RunCommands and runs that frame's commands.
        Show(nextFrame, true);
        if (!self) return;
        if (ValidIndex(currentFrame)) {
            if (OGraph* f = frames[currentFrame].Get()) f->Tick(now);
        }
        if (!self) return;
        // Show leaves lastAdvanceTime untouched when nextFrame is out of range, so the period is
        // restarted here in every case.
        lastAdvanceTime = now;
    }
    OGraph::Tick(now);
}

// Returns the delay until something changes: 0 means now and kAtRest means nothing pending. When
// the base already answers 0, nothing can come sooner. A clip with rate 0 never advances on its
// own, so only the base answer counts then.
std::uint32_t OClip::NextChange(std::uint32_t now) const {
    if (frames.empty() || stopped || !window) return kAtRest;
    std::uint32_t soonest = OGraph::NextChange(now);
    if (soonest == 0 || framesPerSecond <= 0) return soonest;
    const std::uint32_t advance = TimeUntilDue(now, lastAdvanceTime, framesPerSecond);
    // An advance changes the picture when there is another frame to go to or a command to
    // run; a single frame without commands shows itself again and nothing happens.
    const OGraph* shown = ValidIndex(currentFrame) ? frames[currentFrame].Get() : nullptr;
    // With one frame, RunCommands sets nextFrame to 0, which equals currentFrame 0. Without
    // commands, this is false and the clip waits only for motion or for its frame.
    bool advanceChanges = frameCount > 1 || nextFrame != currentFrame ||
                          !overrideCommands.empty() || (shown && !shown->commandList.empty());
    // A hidden clip that only loops through its pictures changes nothing anyone sees; it
    // rests until it is shown (a button's hover and pressed states wait so).
    if (advanceChanges && !visible && overrideCommands.empty()) {
        advanceChanges = std::any_of(frames.begin(), frames.end(), [](const GraphRef& f) {
            return f && !f->commandList.empty();
        });
    }
    if (advanceChanges) soonest = std::min(soonest, advance);
    // The shown frame ticks only when the clip advances.
    if (shown) {
        const std::uint32_t inner = shown->NextChange(now);
        // The frame's own change is held back to the advance. For example, a frame due in 5 ms
        // inside a clip due to advance in 40 ms reports 40.
        if (inner != kAtRest) soonest = std::min(soonest, std::max(inner, advance));
    }
    return soonest;
}

// Any call clears stopped, even one with an index out of range. A deferred call only picks the
// next frame. An immediate one hides the old frame and shows the new one; showing the same index
// again causes no visibility change. It then stamps the advance time and runs the frame's
// commands, which may release the clip, so callers check liveness afterwards.
void OClip::Show(int index, bool immediate) {
    stopped = false;
    if (!ValidIndex(index)) return;
    if (!immediate) {
        nextFrame = index;
        return;
    }
    if (ValidIndex(currentFrame) && currentFrame != index && IsLive(frames[currentFrame])) {
        frames[currentFrame]->SetVisible(false);
    }
    if (index != currentFrame && IsLive(frames[index])) frames[index]->SetVisible(true);
    currentFrame = index;
    lastAdvanceTime = clipTime;
    RunCommands();
}

void OClip::PlayTo(int index, bool immediate) {
    if (!ValidIndex(index)) return;
    // A Stop in overrideCommands is consumed by the next RunCommands in place of that frame's own
    // commands, so the clip halts on arriving at `index`.
    overrideCommands = {kCommandStop};
    if (immediate) {
        const GraphRef self = GraphRef::FromLive(this);
        Show(index, true);
        // The self reference guards this write, because the commands run by Show may have released
        // the clip.
        if (self) stopped = true;
    } else {
        nextFrame = index;
    }
}

// The default successor is set before any command runs, wrapping at the end: with 3 frames, frame
// 2 is followed by 0. Show and PlayTo commands then override it as deferred calls. Override
// commands are swapped out, so they act once. The frame's commands are copied, so changes to the
// frame list cannot affect the loop.
void OClip::RunCommands() {
    if (frames.empty() || !ValidIndex(currentFrame) || IsDying()) return;
    nextFrame = currentFrame + 1 >= frameCount ? 0 : currentFrame + 1;
    std::vector<std::int32_t> commands;
    if (!overrideCommands.empty()) {
        commands.swap(overrideCommands);
    } else if (IsLive(frames[currentFrame])) {
        commands = frames[currentFrame]->commandList;
    }
    for (std::size_t k = 0; k < commands.size(); ++k) {
        switch (commands[k]) {
            case kCommandStop:
                stopped = true;
                break;
            case kCommandRelease:
                // The clip may be deleted here, so nothing after this touches it.
                Release(this);
                return;
            case kCommandShow:
                // Show and PlayTo take the following value as their index. Such a command at the
                // very end, with no value after it, is ignored. Because Show clears stopped, a
                // Stop followed by a Show leaves the clip running.
                if (k + 1 < commands.size()) Show(commands[++k], false);
                break;
            case kCommandPlayTo:
                if (k + 1 < commands.size()) PlayTo(commands[++k], false);
                break;
            default:
                break;
        }
    }
}

void OClip::AddFrame(OGraph* frame) {
    // Null or dead pointers are ignored.
    if (!IsLive(frame)) return;
    // Frames are alternatives: only the first one added shows.
    frame->SetVisible(frames.empty());
    AppendFrame(frame);
}

// The clip grows to cover the frame measured from its own origin: a frame at x 10 with width 50
// makes the clip at least 60 wide. A nested clip at 12 frames per second raises an 8 fps parent to
// 12. SetParent computes the frame's window position from this clip, and the frame joins the
// clip's window only when the clip has one.
void OClip::AppendFrame(OGraph* frame) {
    size.x = std::max(size.x, frame->relativePos.x + frame->size.x);
    size.y = std::max(size.y, frame->relativePos.y + frame->size.y);
    size.z = std::max(size.z, frame->relativePos.z + frame->size.z);
    frames.push_back(GraphRef::FromLive(frame));
    if (auto* clip = dynamic_cast<OClip*>(frame)) {
        framesPerSecond = std::max(framesPerSecond, clip->framesPerSecond);
    }
    frame->SetParent(this);
    if (OWindow* w = window.Get()) frame->SetWindow(w);
    // Counted from the list: a child that releases itself on arrival has already left it.
    frameCount = std::int32_t(frames.size());
}

// Matches by identity, not address alone. A frame that is dying is left to Release. Otherwise the
// parent link is cleared directly instead of through SetParent, which would call back into
// RemoveFrame.
void OClip::RemoveFrame(OGraph* frame) {
    auto it = std::find_if(frames.begin(), frames.end(),
                           [frame](const GraphRef& f) { return f.Is(frame); });
    if (it == frames.end()) return;
    frames.erase(it);
    frameCount = std::int32_t(frames.size());
    if (IsLive(frame) && !frame->IsDying()) {
        // Hidden while still attached, so that its area is repainted without it.
        frame->SetVisible(false);
        frame->parent = nullptr;
        frame->SetWindow(nullptr);
    }
}

// Nothing is drawn without a window, without a valid current frame, or when an ancestor hides the
// clip. The base narrows `rect` to the clip's rounded bounds, and only the current frame then
// draws.
void OClip::Draw(RectD& rect) {
    if (!window || !ValidIndex(currentFrame) || HiddenByAncestor(*this)) return;
    OGraph::Draw(rect);
    if (IsLive(frames[currentFrame])) frames[currentFrame]->Draw(rect);
}

// An unchanged flag, or no valid frame, just stores the value. Otherwise a redraw is requested
// over the current frame's area with that frame as originator. RequestRedraw drops requests from a
// hidden clip, so when showing, the flag is set before the request, and when hiding, it is cleared
// only after.
void OClip::SetVisible(bool show) {
    if (show == visible || !ValidIndex(currentFrame)) {
        visible = show;
        return;
    }
    if (show) visible = true;
    OGraph* f = frames[currentFrame].Get();
    if (f && f->visible) {
        bool handled = false;
        RequestRedraw(f, &handled, !show, f->OwnRect());
    }
    visible = show;
}

// Stored and passed to every live frame.
void OClip::SetTransparency(int value) {
    transparency = value;
    for (const GraphRef& f : frames) {
        if (OGraph* g = f.Get()) g->SetTransparency(value);
    }
}

// Requests from the clip itself are dropped, and a hidden clip swallows its frames' requests.
// Anything else passes upward and is marked handled.
void OClip::RequestRedraw(OGraph* originator, bool* handled, bool hiding, RectD rect) {
    if (originator == this || !visible) return;
    OGraph::RequestRedraw(originator, handled, hiding, rect);
    if (handled) *handled = true;
}

bool OClip::LoadParsed(ClipFile&& file) {
    // A clip others share from is left as it is, and the call still reports success.
    if (shareCount > 0) return true;
    Clear();
    framesPerSecond = file.framesPerSecond;
    std::vector<OBitmap*> pictures;
    for (Picture& p : file.pictures) {
        auto* bitmap = new OBitmap;
        bitmap->TakePicture(std::move(p));
        pictures.push_back(bitmap);
    }
    for (const ClipFrameRecord& record : file.frames) {
        // The index was range-checked by ParseClipFile. The first frame to use a picture takes the
        // bitmap itself, and later ones get clones, since a drawable has one parent.
        OBitmap* picture = pictures[std::size_t(record.picture)];
        OGraph* frame = picture;
        // A picture already in use by an earlier frame is shared through a clone.
        if (IsLive(picture->parent)) frame = picture->Clone();
        size.x = std::max(size.x, picture->size.x);
        size.y = std::max(size.y, picture->size.y);
        frame->commandList = record.commands;
        // The record's offset becomes the frame's relative position before AddFrame, whose
        // SetParent turns it into a window position.
        frame->SetPosition(record.x, record.y, record.z);
        AddFrame(frame);
    }
    for (OBitmap* picture : pictures) {
        // Pictures that no frame took are released.
        if (!IsLive(picture->parent)) Release(picture);
    }
    return true;
}

// The byte size is not used: the stream is read to its end. A failed read clears the clip, so it
// is left empty.
bool OClip::Load(std::istream& in, std::uint32_t) {
    if (shareCount > 0) return true;
    std::vector<std::uint8_t> bytes;
    if (!ReadRest(in, bytes)) {
        Clear();
        loadError = "cannot be read";
        return false;
    }
    return LoadBytes(bytes);
}

// Clearing before parsing leaves an empty clip on a parse failure, with ParseClipFile's reason in
// loadError. A success clears the message.
bool OClip::LoadBytes(std::span<const std::uint8_t> bytes) {
    if (shareCount > 0) return true;
    Clear();
    ClipFile file;
    if (!ParseClipFile(bytes, file, loadError)) return false;
    loadError.clear();
    return LoadParsed(std::move(file));
}

// Reads and parses the same way as LoadFile, but touches no clip. The failure kind starts as
// kMissing, so a name that resolves to an empty path is described as missing.
bool OClip::ReadClipFile(const std::string& fileName, ClipFile& out, std::string& error,
                         std::string* path) {
    const std::string resolved = ResolveDataPathForReading(fileName);
    if (path != nullptr) *path = resolved;
    std::vector<std::uint8_t> bytes;
    // The safe reader: a pipe or a device in place of a clip is refused at once rather than
    // waited on or read without end.
    platform::ReadFailure failure = platform::ReadFailure::kMissing;
    if (resolved.empty() ||
        !platform::ReadWholeFile(resolved, bytes, kMaxClipFileBytes, &failure)) {
        error = platform::DescribeReadFailure(failure);
        return false;
    }
    if (!ParseClipFile(bytes, out, error)) return false;
    error.clear();
    return true;
}

bool OClip::LoadFile(const std::string& fileName) {
    // Kept even when the read fails, so LoadOrThrow can name the file that was tried.
    loadPath = ResolveDataPathForReading(fileName);
    std::vector<std::uint8_t> bytes;
    platform::ReadFailure failure = platform::ReadFailure::kMissing;
    if (loadPath.empty() ||
        !platform::ReadWholeFile(loadPath, bytes, kMaxClipFileBytes, &failure)) {
        loadError = platform::DescribeReadFailure(failure);
        return false;
    }
    return LoadBytes(bytes);
}

// Path and reason are copied before Release, which may delete the clip. The path falls back to the
// requested name when resolution gave none.
void OClip::LoadOrThrow(OClip* clip, const std::string& fileName) {
    if (!clip->LoadFile(fileName)) {
        const std::string path = clip->loadPath.empty() ? fileName : clip->loadPath;
        const std::string why = clip->loadError;
        Release(clip);
        throw LoadFileError(fileName, path, why);
    }
}

OClip* OClip::CreateStatic(const std::string& fileName) {
    auto* clip = new OClip;
    LoadOrThrow(clip, fileName);
    // The rate is zeroed after loading, because the file sets its own. With rate 0, NextChange
    // reports only motion. If the load throws, the clip has already been released.
    clip->framesPerSecond = 0;
    clip->SetVisible(true);
    return clip;
}
