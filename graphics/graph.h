// OGraph: the base of everything a window shows, with positions, visibility, redraw requests,
// velocity, shared content and the deletion rule.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/live_ref.h"

class OWindow;

class OGraph {
public:
    // `state` bits.
    static constexpr std::uint32_t kDying = 2;
    static constexpr std::uint32_t kLayoutInProgress = 4;
    // `alignmentFlags` bits.
    static constexpr std::uint8_t kAlignLeft = 1, kAlignRight = 2, kAlignTop = 4, kAlignBottom = 8;

    OGraph();
    OGraph(const OGraph&) = delete;
    OGraph& operator=(const OGraph&) = delete;

    virtual ~OGraph();
    // Frees the content; clones give up their share here.
    virtual void Clear() {}
    virtual void SetKeep(bool keep) { keepFlag = keep; }
    virtual void SetParent(OGraph* newParent);
    virtual void SetWindow(OWindow* newWindow);
    // The window is shown at another size: what is set at the shown size (text) measures
    // again. A group passes it to its children.
    virtual void ZoomChanged() {}
    virtual OGraph* Clone() { return nullptr; }
    virtual void MoveBy(double dx, double dy, double dz);
    virtual bool SetPosition(double x, double y, double z);
    virtual bool SetSize(double width, double height, double depth);
    virtual bool ParentMoved(double dx, double dy, double dz);
    virtual bool LoadFile(const std::string& fileName);
    virtual bool Load(std::istream& in, std::uint32_t byteSize);
    virtual int Reserved() { return 0; }
    virtual void Tick(std::uint32_t now);
    // What NextChange answers for a drawable that changes only when told to.
    static constexpr std::uint32_t kAtRest = 0xFFFFFFFFu;
    // How soon (ms from `now`) one of its ticks can change it without a call from outside:
    // 0 at its next tick, kAtRest never. The frame clock sleeps while every drawable rests.
    virtual std::uint32_t NextChange(std::uint32_t now) const;
    // Paints the part of the drawable inside `rect`, which is clipped in place.
    virtual void Draw(RectD& rect);
    virtual void SetVisible(bool show) { visible = show; }
    virtual void SetTransparency(int value) { transparency = value; }
    virtual void RequestRedraw(OGraph* originator, bool* handled, bool hiding, RectD rect);
    // Containers (clips and groups) hold other drawables as frames or children.
    virtual void AddFrame(OGraph*) {}
    virtual void RemoveFrame(OGraph*) {}
    // The frames per second this drawable wants from its window's clock; 0 for none.
    virtual int FrameRate() const { return 0; }
    // Controls go to their window's control list instead of the graph list.
    virtual bool IsControl() const { return false; }

    // The only way the engine deletes a drawable.
    static void Release(OGraph* g);
    // Whether a drawable lives at this address now; a stored pointer needs a GraphRef, since
    // a new drawable may have been built where a departed one was.
    static bool IsLive(const OGraph* p);
    template <class T>
    static bool IsLive(const LiveRef<T>& ref) {
        return ref.IsLive();
    }
    static std::size_t LiveCount();
    LiveId Id() const { return liveId; }

    // The common part of every Clone: share `src`'s content root.
    bool ShareFrom(OGraph* src);
    void SetVelocity(double vx, double vy, double vz) { velocity = {vx, vy, vz}; }
    void Layout();
    bool IsDying() const { return (state & kDying) != 0; }
    // (window x, window y, window x + width, window y + height)
    RectD OwnRect() const;
    // Announces the drawable's own rectangle to its window.
    void RequestOwnRedraw(bool hiding);
    // For a drawable that sleeps at rest: a change made during a clock pass by someone else's
    // tick (the game logic setting a ball going) must wake it, or it misses the rest of that
    // pass's ticks. Changes made between passes need no wake.
    void Wake() { asleep = false; }

    bool keepFlag = false;
    WindowRef window;
    GraphRef parent;
    std::uint32_t lastTickTime = 0;
    std::int32_t orderNumber = 0;
    std::int32_t shareCount = 0;
    std::vector<std::int32_t> commandList;
    std::uint32_t state = 0;
    std::uint8_t alignmentFlags = 0;
    Vec3 windowPos;
    Vec3 relativePos;
    Vec3 size;
    Vec3 velocity;
    bool visible = true;
    // Set by a class whose tick does nothing while NextChange says it is at rest: its window
    // then stops ticking it (`asleep`) until a pass begins or someone wakes it. A board of
    // resting balls costs a tick nothing that way.
    bool sleepsAtRest = false;
    bool asleep = false;
    std::int32_t transparency = 0;
    std::int32_t tag = 0;
    GraphRef sharedRoot;

private:
    LiveId liveId;
};

inline bool IsLive(const OGraph* p) {
    return OGraph::IsLive(p);
}
inline void Release(OGraph* g) {
    OGraph::Release(g);
}
