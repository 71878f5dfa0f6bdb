// The program's entry point. Until the game screens exist it opens a showcase of the engine:
// the game window's colour and panel, and a board of balls that pop in one by one.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "engine/program.h"
#include "engine/window.h"
#include "graphics/clip.h"
#include "persistence/settings.h"
#include "platform/backend.h"

namespace {

constexpr int kColours = 6;
constexpr int kCells = 17;
constexpr int kPitch = 32;

class ShowcaseWindow : public OWindow {
public:
    using OWindow::OWindow;

    bool Start() override {
        try {
            OClip* panel = OClip::CreateStatic("clp\\MainWnd\\0.clp");
            panel->SetPosition(580, 0, 0);
            AddGraph(panel);
            for (int c = 0; c < kColours; ++c) {
                auto* ball = new OClip;
                OClip::LoadOrThrow(ball, "clp\\Balls\\ball" + std::to_string(c) + ".clp");
                // The appearing animation ends on the ball at rest.
                if (ball->frameCount > 9 && OGraph::IsLive(ball->frames[9]))
                    ball->frames[9]->commandList = {1};
                ball->SetKeep(true);
                templates.push_back(ball);
            }
        } catch (const LoadFileError& e) {
            std::fprintf(stderr, "bubble-drizzler: cannot read %s\n", e.what());
            return false;
        }
        std::mt19937 rng(12345);
        for (int row = 0; row < kCells; ++row) {
            for (int col = 0; col < kCells; ++col) order.push_back(row * kCells + col);
        }
        std::shuffle(order.begin(), order.end(), rng);
        colours.resize(order.size());
        for (int& c : colours) c = static_cast<int>(rng() % kColours);
        SetTitle("Bubble Drizzler");
        SetDragRect(0, 0, 800, 600);
        return OWindow::Start();
    }

    bool Stop() override {
        for (OGraph* t : templates) {
            t->SetKeep(false);
            OGraph::Release(t);
        }
        templates.clear();
        return OWindow::Stop();
    }

    void Tick(std::uint32_t time) override {
        // A few balls pop in on every frame until the board is full.
        for (int i = 0; i < 3 && next < order.size(); ++i, ++next) {
            int cell = order[next];
            OGraph* ball = templates[colours[cell]]->Clone();
            auto* clip = static_cast<OClip*>(ball);
            clip->SetPosition(16 + (cell % kCells) * kPitch, 28 + (cell / kCells) * kPitch, 0);
            AddGraph(clip);
            clip->Show(0, true);
        }
        OWindow::Tick(time);
    }

    void OnPress(int code, int, int) override {
        if (code == 2 || code == platform::VK_ESCAPE) RequestClose();
    }

private:
    std::vector<OClip*> templates;
    std::vector<int> order;
    std::vector<int> colours;
    std::size_t next = 0;
};

}  // namespace

int main() {
    LoadSettings();
    if (!StartDesktop("bubble-drizzler")) return 2;
    SetWindowCreation(800, 600, 0xFFCCCC);  // red 204, green 204, blue 255
    if (!OpenQuitWindow(new ShowcaseWindow(nullptr))) return 1;
    const bool clockEnded = RunMessageLoop();
    SaveSettings();
    return EndDesktop(clockEnded, 0);
}
