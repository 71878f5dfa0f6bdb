// What the keyboard shows: the board cursor's ring and the menu's lit bar.
#include <cmath>

#include "tools/assetgen/art.h"

namespace assetgen {
namespace {

// A ring a little wider than a ball's 32-pixel cell, centred on it: a bright gold band edged
// in navy on both sides, so that it reads over every ball colour and over the empty board.
Picture CursorRing() {
    const int size = 40;
    const float c = size * 0.5f;
    Canvas cv(size, size);
    auto ring = [&](float radius, float halfWidth, Colour colour) {
        cv.Paint(
            [=](float x, float y) {
                return Coverage(std::fabs(SdCircle(x, y, c, c, radius)) - halfWidth);
            },
            colour);
    };
    ring(17.0f, 2.9f, Rgb(24, 20, 90));
    ring(17.0f, 1.8f, Rgb(255, 214, 40));
    // A light inner rim lifts the ring off dark balls.
    ring(13.9f, 0.45f, Rgb(255, 255, 255, 0.8f));
    return cv.ToPicture(kWindowColour);
}

// The menu item under the pointer: a well filled with a light glow and ringed in white edged
// with navy, as a ball button lights up under the pointer.
Picture LitBar() {
    const int w = 288, h = 41;
    const float x0 = 2, y0 = 2, x1 = w - 2.0f, y1 = h - 2.0f, r = 18;
    Canvas cv(w, h);
    cv.Paint([=](float x, float y) { return Coverage(SdRoundBox(x, y, x0, y0, x1, y1, r)); },
             [=](float, float y) {
                 return Mix(Rgb(255, 250, 214), Rgb(255, 214, 120), Clamp01((y - y0) / (y1 - y0)));
             });
    cv.Paint(
        [=](float x, float y) {
            return Coverage(std::fabs(SdRoundBox(x, y, x0, y0, x1, y1, r)) - 1.1f);
        },
        Rgb(30, 26, 110));
    cv.Paint(
        [=](float x, float y) {
            return Coverage(
                std::fabs(SdRoundBox(x, y, x0 + 2.4f, y0 + 2.4f, x1 - 2.4f, y1 - 2.4f, r - 2.4f)) -
                0.8f);
        },
        Rgb(255, 255, 255, 0.95f));
    return cv.ToPicture(kWindowColour);
}

}  // namespace

void AddKeyboardClips(std::vector<NamedClip>& out) {
    out.push_back({"clp/Keys/0.clp", StillClip(CursorRing())});
    out.push_back({"clp/Keys/1.clp", StillClip(LitBar())});
}

}  // namespace assetgen
