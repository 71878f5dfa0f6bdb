// A small program on the real back end: one rounded 400 x 300 window with a background colour
// and a few drawables, one of them moving. Esc or a click closes it as the quit window.
#include <cstdio>

#include "engine/program.h"
#include "engine/window.h"
#include "graphics/graph.h"
#include "platform/backend.h"

namespace {

class SolidBox : public OGraph {
public:
    SolidBox(std::uint32_t rgb, double x, double y, double w, double h) : colour(rgb) {
        size = {w, h, 0};
        relativePos = windowPos = {x, y, 0};
    }
    // Redraws only when Nearest of x or y changes. It asks for the old area (hiding) before the
    // base class moves the box and for the new area after, so both get repainted.
    bool SetPosition(double x, double y, double z) override {
        bool moved = Nearest(x) != Nearest(relativePos.x) || Nearest(y) != Nearest(relativePos.y);
        if (moved && window && visible) RequestOwnRedraw(true);
        OGraph::SetPosition(x, y, z);
        if (moved && window && visible) RequestOwnRedraw(false);
        return true;
    }
    // Fills the requested rectangle after converting it to surface coordinates and clipping it to
    // the surface. Each pixel takes three bytes with the lowest colour byte first, so 0x3131BA
    // writes BA, 31, 31.
    void Draw(RectD& rect) override {
        OGraph::Draw(rect);
        if (!window || rect.Empty()) return;
        IntRect r = window->ToSurfaceRect(ToIntRect(rect));
        Surface& s = window->CurrentSurface();
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, s.height); ++y) {
            std::uint8_t* p = s.Line(y);
            for (int x = std::max(r.left, 0); x < std::min(r.right, s.width); ++x) {
                p[x * 3] = colour & 0xFF;
                p[x * 3 + 1] = (colour >> 8) & 0xFF;
                p[x * 3 + 2] = (colour >> 16) & 0xFF;
            }
        }
    }
    std::uint32_t colour;
};

class Bouncer : public SolidBox {
public:
    using SolidBox::SolidBox;
    // Flips the horizontal velocity before the base tick whenever the next step would take the
    // left edge below 20 or the right edge past 380. For example, at x 350 with width 30 and
    // velocity 2, 350 + 30 + 2 = 382, so the velocity becomes -2.
    void Tick(std::uint32_t now) override {
        if (relativePos.x + velocity.x < 20 || relativePos.x + size.x + velocity.x > 380)
            velocity.x = -velocity.x;
        OGraph::Tick(now);
    }
};

class DemoWindow : public OWindow {
public:
    using OWindow::OWindow;
    bool Start() override {
        AddGraph(new SolidBox(0x3131BA, 150, 100, 100, 100));  // dark blue square in the middle
        // Starts at x 20, the lower bounce limit, and moves right at 2 per tick.
        auto* b = new Bouncer(0xE04040, 20, 240, 30, 30);
        b->SetVelocity(2, 0, 0);
        AddGraph(b);
        SetTitle("Engine demo");
        return OWindow::Start();
    }
    void OnPress(int code, int, int) override {
        if (code == 1 || code == platform::VK_ESCAPE) RequestClose();
    }
};

}  // namespace

int main() {
    if (!StartDesktop("engine_demo")) return 2;
    SetWindowCreation(400, 300, 0xFFCCCC);  // red 204, green 204, blue 255
    if (!OpenQuitWindow(new DemoWindow(nullptr))) return 2;
    RunMessageLoop();
    std::puts("engine_demo: closed");
    return 0;
}
