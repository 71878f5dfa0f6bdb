// A real window with a button, an edit field and a check box from the program directory's clip
// files, and a drag strip along its top. It writes what its controls report to standard output
// for the real-window test. Esc closes it. Usage: controls_demo <program directory>
#include <cstdio>
#include <string>

#include "controls/button.h"
#include "controls/checkbox.h"
#include "controls/edit.h"
#include "engine/program.h"
#include "engine/window.h"
#include "graphics/bitmap.h"
#include "graphics/text.h"
#include "persistence/data_path.h"
#include "platform/backend.h"

namespace {

class DemoWindow : public OWindow {
public:
    using OWindow::OWindow;

    bool Start() override {
        // The drag strip: a dark bar with a caption; the window moves when it is dragged.
        auto* bar = new OBitmap;
        bar->CreateBlank(400, 40, 24, 0x3131BA);
        bar->colourKey = 0xFFFFFF;
        bar->SetPosition(0, 0, 1);
        AddGraph(bar);
        auto* caption = new OText("Drag me");
        caption->SetFont(0xFFFFFF, 22, 700, "Arial");
        caption->SetPosition(150, 8, 0);
        AddGraph(caption);
        SetDragRect(0, 0, 400, 40);

        button = new OButton("", "clp\\Buttons\\12.clp", 0, 1, 4, false);
        button->framesPerSecond = 6;
        button->SetPosition(30, 60, 0);
        AddGraph(button);

        edit = new OEdit("", "Clp\\Controls\\edit.clp", 0, 1, 1, true);
        edit->SetPosition(130, 80, 0);
        AddGraph(edit);

        auto* unticked = new OButton("", "clp\\Controls\\0.clp", 0, 1, 1, false);
        auto* ticked = new OButton("", "clp\\Controls\\1.clp", 0, 1, 1, false);
        checkbox = new OCheckbox(unticked, ticked, false, "CLP\\def_cbox.clp");
        checkbox->SetPosition(30, 200, 0);
        AddGraph(checkbox);
        auto* label = new OText("Check me");
        label->SetFont(0xBA3131, 22, 400, "Arial");
        label->SetPosition(70, 200, 0);
        AddGraph(label);

        SetTitle("Controls demo");
        return OWindow::Start();
    }

    void OnPress(int code, int x, int y) override {
        if (code == platform::VK_ESCAPE) {
            RequestClose();
            return;
        }
        OWindow::OnPress(code, x, y);
    }

    void OnChar(int ch) override {
        OWindow::OnChar(ch);
        if (OGraph::IsLive(edit)) Say("text: " + edit->GetText());
    }

    void OnCommand(OGraph* control, int code) override {
        if (code != OControl::kEventClicked) return;
        if (control == button) Say("button clicked");
        // The window hears the click before the state moves on.
        if (control == checkbox)
            Say("checkbox clicked in state " + std::to_string(checkbox->GetState()));
    }

private:
    static void Say(const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    OButton* button = nullptr;
    OEdit* edit = nullptr;
    OCheckbox* checkbox = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: controls_demo <program directory>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    OverrideDataDirectories(DataDirectories{dir, dir});
    if (!StartDesktop("controls_demo")) return 2;
    SetWindowCreation(400, 300, 0xFFCCCC);  // red 204, green 204, blue 255
    if (!OpenQuitWindow(new DemoWindow(nullptr))) return 2;
    RunMessageLoop();
    std::puts("controls_demo: closed");
    return 0;
}
