// A real-window program whose clock thread does what needs the OS's UI thread: it opens and
// centres a window, reads the pointer, the keys and the clipboard, and closes the window again.
#include <cstdio>
#include <string>

#include "engine/program.h"
#include "engine/window.h"
#include "platform/backend.h"

namespace {

class ChildWindow : public OWindow {
public:
    using OWindow::OWindow;
    bool Start() override {
        SetTitle("Threads child");
        return OWindow::Start();
    }
};

class DemoWindow : public OWindow {
public:
    using OWindow::OWindow;
    bool Start() override {
        SetTitle("Threads demo");
        return OWindow::Start();
    }
    // Counted on every pass of the clock, before the window's own throttling.
    void Tick(std::uint32_t time) override {
        ++passes;
        if (passes == 10) OpenChild();
        if (passes == 60) CloseChild();
        OWindow::Tick(time);
    }
    void OnPress(int code, int, int) override {
        if (code == platform::VK_ESCAPE) RequestClose();
    }

protected:
    // The passes it counts are its work until the child has come and gone.
    std::uint32_t NextChange(std::uint32_t now) override {
        return passes < 60 ? 0 : OWindow::NextChange(now);
    }

private:
    void OpenChild() {
        SetWindowCreation(200, 150, 0x40A040);
        child = new ChildWindow(nullptr);
        const bool opened = OWindow::Open(child);
        if (!opened) child = nullptr;
        int x = 0, y = 0;
        GetMousePos(x, y);
        const bool shift = platform::Current().IsKeyDown(platform::VK_SHIFT);
        platform::Current().SetClipboardText("drizzle");
        std::printf("threads_demo: child %s, shift %s\n", opened ? "opened" : "failed",
                    shift ? "down" : "up");
        std::fflush(stdout);
    }
    void CloseChild() {
        const std::string clip = platform::Current().GetClipboardText();
        if (OWindow::IsLive(child)) child->Close();
        std::printf("threads_demo: clipboard \"%s\", child closed\n", clip.c_str());
        std::fflush(stdout);
        SetTitle("Threads demo done");
    }

    int passes = 0;
    OWindow* child = nullptr;
};

}  // namespace

int main() {
    if (!StartDesktop("threads_demo")) return 2;
    SetWindowCreation(400, 300, 0xFFCCCC);
    if (!OpenQuitWindow(new DemoWindow(nullptr))) return 2;
    const bool clockEnded = RunMessageLoop();
    return EndDesktop(clockEnded, 0);
}
