// Test scaffolding for controls: a headless window that records control events, clip files of
// solid frames in the scratch program folder, and input the way the OS delivers it.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/control.h"
#include "tests/graphics/graphics_fixture.h"

// A window that keeps every control event it hears, and can react to them.
class EventWindow : public OWindow {
public:
    using OWindow::OWindow;
    void OnCommand(OGraph* control, int code) override {
        events.emplace_back(control, code);
        if (onCommand) {
            // The handler may close this window, which deletes it and its copy of the handler.
            const WindowRef self = WindowRef::FromLive(this);
            const auto handler = onCommand;
            handler(control, code);
            if (!self) return;
        }
        OWindow::OnCommand(control, code);
    }
    // The codes heard from `control`, in order.
    std::vector<int> CodesFrom(const OGraph* control) const {
        std::vector<int> codes;
        for (const auto& [c, code] : events)
            if (c == control) codes.push_back(code);
        return codes;
    }
    std::vector<std::pair<OGraph*, int>> events;
    std::function<void(OGraph*, int)> onCommand;
};

class ControlsTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        window = OpenWindow<EventWindow>(400, 300, 0xFFCCCC);
        ASSERT_NE(window, nullptr);
    }

    // Frame i of the clip is a w x h picture filled with colours[i] (0xRRGGBB).
    void WriteClip(const std::string& name, const std::vector<std::uint32_t>& colours, int w, int h,
                   float fps = 0) {
        ClipBytes b;
        b.fps = fps;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            b.AddPicture(w, h, 0xFEFEFE, colours[i]);
            b.AddFrame(std::int16_t(i), {});
        }
        std::filesystem::create_directories((dir / name).parent_path());
        WriteFile(name, b.Bytes());
    }

    // Input as the OS delivers it; positions are client coordinates of the window.
    void Send(std::uint32_t message, platform::WParam w, platform::LParam l) {
        backend->PostMessage(window->osWindow, message, w, l);
        backend->PumpMessages();
    }
    void Move(int x, int y) {
        const auto r = backend->WindowRect(window->osWindow);
        backend->SetCursorPos(r.left + x, r.top + y);
        Send(platform::WM_MOUSEMOVE, 0, platform::MakePointParam(x, y));
    }
    void Down(int x, int y) {
        backend->SetKeyDown(platform::VK_LBUTTON, true);
        Send(platform::WM_LBUTTONDOWN, 1, platform::MakePointParam(x, y));
    }
    void Up(int x, int y) {
        backend->SetKeyDown(platform::VK_LBUTTON, false);
        Send(platform::WM_LBUTTONUP, 0, platform::MakePointParam(x, y));
    }
    void Click(int x, int y) {
        Move(x, y);
        Down(x, y);
        Up(x, y);
    }
    void KeyDown(int vk) {
        backend->SetKeyDown(vk, true);
        Send(platform::WM_KEYDOWN, platform::WParam(vk), 1);
    }
    void KeyUp(int vk) {
        backend->SetKeyDown(vk, false);
        Send(platform::WM_KEYUP, platform::WParam(vk), 1);
    }
    void Key(int vk) {
        KeyDown(vk);
        KeyUp(vk);
    }
    // Characters as WM_CHAR messages, bytes of the 8-bit text.
    void Type(const std::string& s) {
        for (unsigned char c : s) backend->PostMessage(window->osWindow, platform::WM_CHAR, c, 1);
        backend->PumpMessages();
    }
    // The presented pixel of the window as 0xRRGGBB.
    std::uint32_t Screen(int x, int y) const { return GraphicsTest::Screen(window, x, y); }

    EventWindow* window = nullptr;
};
