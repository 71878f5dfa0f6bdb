// Shared test scaffolding: the headless back end, windows that are cleaned up, and a plain
// coloured box drawable that reports its areas the way the picture drawables do.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "controls/control.h"
#include "engine/engine_lock.h"
#include "engine/frame_clock.h"
#include "engine/window.h"
#include "graphics/graph.h"
#include "platform/headless/headless_backend.h"

// A solid rectangle: repaints its old area when it moves or hides, its new one when it shows.
class TestBox : public OGraph {
public:
    explicit TestBox(std::uint32_t rgb = 0xFF0000, double w = 10, double h = 10) : colour(rgb) {
        size = {w, h, 0};
    }
    bool SetPosition(double x, double y, double z) override {
        if (window && visible) RequestOwnRedraw(true);
        OGraph::SetPosition(x, y, z);
        if (window && visible) RequestOwnRedraw(false);
        return true;
    }
    void SetVisible(bool show) override {
        if (show == visible) return;
        if (!show && window) RequestOwnRedraw(true);
        visible = show;
        if (show && window) RequestOwnRedraw(false);
    }
    void Draw(RectD& rect) override {
        OGraph::Draw(rect);
        ++draws;
        drawOrder().push_back(this);
        if (!window || rect.Empty()) return;
        IntRect r = window->ToSurfaceRect(ToIntRect(rect));
        Surface& s = window->CurrentSurface();
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, s.height); ++y) {
            for (int x = std::max(r.left, 0); x < std::min(r.right, s.width); ++x) {
                std::uint8_t* p = s.Line(y) + x * 3;
                p[0] = colour & 0xFF, p[1] = (colour >> 8) & 0xFF, p[2] = (colour >> 16) & 0xFF;
            }
        }
    }
    static std::vector<const OGraph*>& drawOrder() {
        static std::vector<const OGraph*> order;
        return order;
    }
    std::uint32_t colour;
    int draws = 0;
};

// A plain control with a frame rate of its own that records when it is drawn.
class TestControl : public OControl {
public:
    explicit TestControl(int fps = 0) {
        framesPerSecond = fps;
        size = {10, 10, 0};
    }
    // Painted as a whole, as the controls are.
    void RequestRedraw(OGraph*, bool* handled, bool hiding, RectD rect) override {
        OGraph::RequestRedraw(this, handled, hiding, rect);
    }
    void Draw(RectD& rect) override {
        OGraph::Draw(rect);
        TestBox::drawOrder().push_back(this);
    }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = std::make_unique<platform::HeadlessBackend>();
        backend = b.get();
        platform::Install(std::move(b));
        OWindow::creation = WindowCreation{};
        TestBox::drawOrder().clear();
    }
    void TearDown() override {
        // Close whatever a test left open so the next one starts from an empty window set.
        while (!LiveWindows().empty()) LiveWindows().back()->Close();
        platform::Uninstall();
    }
    // Creates and opens a window as every creator does: size, colour, style 3.
    template <class W = OWindow>
    W* OpenWindow(int w = 400, int h = 300, std::uint32_t colour = 0xFFCCCC,
                  OWindow* parent = nullptr) {
        OWindow::creation.clientWidth = w;
        OWindow::creation.clientHeight = h;
        OWindow::creation.backgroundColour = colour;
        OWindow::creation.styleFlags = 3;
        auto* window = new W(parent);
        return OWindow::Open(window) ? window : nullptr;
    }
    // Frames: advances the clock by `ms` and runs one pass of the frame clock.
    unsigned Frame(std::uint32_t ms = 20) {
        backend->AdvanceTime(ms);
        return FrameClock::Pass();
    }
    platform::HeadlessBackend* backend = nullptr;
};
