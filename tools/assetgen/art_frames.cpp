// The rims: the dialog frame shared by every framed window, and the board's frame pieces.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/art.h"

namespace assetgen {
namespace {

constexpr float kRim = 10.0f;    // rim thickness, as the dialog frame's edges are placed
constexpr float kShadow = 3.0f;  // soft shadow the board rim casts inward

// Colour of the rim at depth t pixels in from its outer edge: a dark outline two pixels wide
// that the window's one-bit rounded cut falls on, a shading that rises from it into a lit
// bevel, the blue body and a light inner lip. The bands blend over a pixel, so that on the
// rounded corners their inner edges draw smooth curves and hide the stair-steps of the cut.
Colour RimColour(float t) {
    auto band = [t](float edge) { return Clamp01(t - edge + 0.5f); };
    const Colour outline = Rgb(22, 18, 78);
    Colour c = outline;
    c = Mix(c,
            Mix(Mix(outline, Rgb(150, 156, 246), 0.45f), Rgb(156, 162, 248),
                Clamp01((t - 2.0f) / 1.4f)),
            band(2.0f));
    c = Mix(c, Mix(Rgb(104, 106, 226), Rgb(58, 56, 178), Clamp01((t - 3.6f) / 4.4f)), band(3.6f));
    c = Mix(c, Rgb(232, 232, 255), band(8.0f));
    c = Mix(c, Rgb(132, 132, 222), band(9.0f));
    return c;
}

// Paints a rim given the depth function (pixels in from the outer edge, negative outside);
// with `shadow`, the area just inside the rim darkens softly.
void PaintRim(Canvas& c, const std::function<float(float, float)>& depth, bool shadow) {
    c.Paint(
        [&](float x, float y) {
            const float t = depth(x, y);
            if (t < -0.35f) return 0.0f;
            if (t <= kRim) return 1.0f;
            return Clamp01(kRim + 0.5f - t);
        },
        [&](float x, float y) { return RimColour(std::min(depth(x, y), kRim - 0.01f)); });
    if (shadow) {
        c.Paint(
            [&](float x, float y) {
                const float t = depth(x, y) - kRim;
                return t > 0 && t < kShadow + 1 ? 1.0f : 0.0f;
            },
            [&](float x, float y) {
                const float t = (depth(x, y) - kRim) / kShadow;
                return Rgb(40, 36, 140, 0.30f * (1 - Clamp01(t)) * (1 - Clamp01(t)));
            });
    }
}

Picture RimPicture(int w, int h, const std::function<float(float, float)>& depth,
                   bool shadow = false) {
    Canvas c(w, h);
    PaintRim(c, depth, shadow);
    return c.ToPicture(kWindowColour);
}

// Depth inside a rounded box: the distance in from its rounded outline.
std::function<float(float, float)> InBox(float x0, float y0, float x1, float y1, float r) {
    return [=](float x, float y) { return -SdRoundBox(x, y, x0, y0, x1, y1, r); };
}

// The bottom of the board: the rim's lower-left corner, the separator to the panel, and the
// tray the new balls rise through. Coordinates are the window's; (ox, oy) is where the clip
// is placed.
Picture BoardBottom(int ox, int oy, int width, int regionLeft, int rimLeft, int trayTop,
                    int ballLeft, bool hexagons) {
    const int h = 600 - oy;
    Canvas c(width, h);
    auto toWin = [=](float x, float y) { return std::pair<float, float>{x + ox, y + oy}; };
    // The left rim running down into the rounded bottom-left corner and along the bottom.
    PaintRim(
        c,
        [=](float x, float y) {
            auto [wx, wy] = toWin(x, y);
            const float d = -SdRoundBox(wx, wy, float(rimLeft), -200.0f, 900.0f, 600.0f,
                                        15.0f - (rimLeft - regionLeft));
            return d;
        },
        true);
    // The separator between board and panel.
    c.Paint(
        [=](float x, float y) {
            auto [wx, wy] = toWin(x, y);
            return (wx >= 576 && wx < 580 && wy < 595) ? 1.0f : 0.0f;
        },
        [=](float x, float) {
            const float wx = x + ox;
            return wx < 577 ? Rgb(232, 232, 255) : (wx < 579 ? Rgb(96, 98, 222) : Rgb(50, 48, 170));
        });
    // The tray: a shallow groove with a marker under every column.
    const float tx0 = ballLeft + 2.0f, tx1 = 573.0f - 2.0f;
    const float ty0 = static_cast<float>(trayTop), ty1 = 586.0f;
    c.Paint(
        [=](float x, float y) {
            auto [wx, wy] = toWin(x, y);
            return Coverage(SdRoundBox(wx, wy, tx0, ty0, tx1, ty1, (ty1 - ty0) * 0.5f));
        },
        [=](float, float y) {
            const float wy = y + oy;
            const float t = Clamp01((wy - ty0) / (ty1 - ty0));
            Colour col = Mix(Rgb(150, 152, 230), Rgb(190, 192, 250), t);
            if (wy < ty0 + 2.5f) col = Mix(Rgb(108, 108, 206), col, (wy - ty0) / 2.5f);
            if (wy > ty1 - 1.5f) col = Rgb(236, 236, 255);
            return col;
        });
    const float cy = (ty0 + ty1) * 0.5f;
    for (int col = 0; col < 18; ++col) {
        const float cx = ballLeft + 16.0f + 32.0f * col + (hexagons ? 0.0f : 0.0f);
        if (cx > tx1 - 6) break;
        const float s = std::min(3.2f, (ty1 - ty0) * 0.22f);
        c.Paint(
            [=](float x, float y) {
                auto [wx, wy] = toWin(x, y);
                const float d =
                    std::min(SdSegment(wx, wy, cx - s, cy + s * 0.5f, cx, cy - s * 0.5f),
                             SdSegment(wx, wy, cx, cy - s * 0.5f, cx + s, cy + s * 0.5f));
                return Coverage(d - 0.9f);
            },
            Rgb(244, 244, 255, 0.9f));
    }
    // Nothing outside the window's rounded region, nor where the dialog rim lies in front.
    Canvas clipped(width, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < width; ++x) {
            auto [wx, wy] = toWin(x + 0.5f, y + 0.5f);
            if (wx < regionLeft) continue;
            clipped.At(x, y) = c.At(x, y);
        }
    return clipped.ToPicture(kWindowColour);
}

}  // namespace

void AddFrameClips(std::vector<NamedClip>& out) {
    // Dialog frame: corners 20 x 20 rounded like the window's region (corner size 30), edges
    // 10 pixels thick and long enough for an 800 x 600 window.
    const int edge = 762;
    const int side = 562;
    const Picture corners[4] = {
        RimPicture(20, 20, InBox(0, 0, 60, 60, 15)),      // top-left
        RimPicture(20, 20, InBox(-40, 0, 20, 60, 15)),    // top-right
        RimPicture(20, 20, InBox(-40, -40, 20, 20, 15)),  // bottom-right
        RimPicture(20, 20, InBox(0, -40, 60, 20, 15)),    // bottom-left
    };
    const Picture edges[4] = {
        RimPicture(edge, 10, [](float, float y) { return y; }),
        RimPicture(10, side, [](float x, float) { return 10 - x; }),
        RimPicture(edge, 10, [](float, float y) { return 10 - y; }),
        RimPicture(10, side, [](float x, float) { return x; }),
    };
    for (int i = 0; i < 8; ++i) {
        const Picture& p = (i % 2 == 0) ? corners[i / 2] : edges[i / 2];
        out.push_back({"clp/AllWnd/" + std::to_string(i) + ".clp", StillClip(p)});
    }

    // Board frame. The top-left corner serves both at x 16 (Squares, Hexagons, whose region
    // starts there) and at x 0 (Bubbles); the left rim runs one pixel in from the region.
    const Picture topLeft = RimPicture(30, 30, InBox(1, 0, 90, 90, 14), true);
    const Picture top = RimPicture(
        539, 13, [](float, float y) { return y; }, true);
    Canvas topRight(18, 30);
    PaintRim(
        topRight, [](float, float y) { return y; }, true);
    topRight.Paint([](float x, float) { return x >= 14 ? 1.0f : 0.0f; },
                   [](float x, float) {
                       return x < 15 ? Rgb(232, 232, 255)
                                     : (x < 17 ? Rgb(96, 98, 222) : Rgb(50, 48, 170));
                   });
    PaintRim(
        topRight, [](float, float y) { return y; }, false);
    const Picture leftRim = RimPicture(
        12, 576, [](float x, float) { return x; }, true);
    Canvas separator(4, 576);
    separator.Paint([](float, float) { return 1.0f; },
                    [](float x, float) {
                        return x < 1 ? Rgb(232, 232, 255)
                                     : (x < 3 ? Rgb(96, 98, 222) : Rgb(50, 48, 170));
                    });

    out.push_back({"clp/MainWnd/1.clp", StillClip(topLeft)});
    out.push_back({"clp/MainWnd/2.clp", StillClip(top)});
    out.push_back({"clp/MainWnd/3.clp", StillClip(topRight.ToPicture(kWindowColour))});
    out.push_back({"clp/WndTetris/0.clp", StillClip(separator.ToPicture(kWindowColour))});
    out.push_back({"clp/WndTetris/4.clp", StillClip(leftRim)});
    for (int i : {1, 2, 3})
        out.push_back({"clp/WndTetris/" + std::to_string(i) + ".clp", NeutralClip()});
    for (int i = 4; i < 11; ++i)
        out.push_back({"clp/MainWnd/" + std::to_string(i) + ".clp", NeutralClip()});

    // Bottom edges: Squares (0, 547), Hexagons (16, 564), Bubbles (0, 547).
    out.push_back({"clp/16.clp", StillClip(BoardBottom(0, 547, 580, 16, 17, 563, 29, false))});
    out.push_back({"clp/17.clp", StillClip(BoardBottom(16, 564, 564, 16, 17, 576, 29, true))});
    // Bubbles' region starts at 0, where the dialog frame's left edge stands in front of the
    // board's left rim: the bottom's rim follows that edge, or it steps a pixel aside at 547.
    out.push_back({"clp/18.clp", StillClip(BoardBottom(0, 547, 580, 0, 0, 563, 13, false))});
}

}  // namespace assetgen
