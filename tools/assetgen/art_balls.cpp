// Balls: glossy spheres with a quiet emblem per colour, their appearing frames, and the ball
// buttons built from them.
#include <cmath>
#include <numbers>

#include "tools/assetgen/art.h"
#include "tools/assetgen/glyphs.h"

namespace assetgen {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Hue and lightness both differ, in steps a greyscale picture still separates: blue darkest,
// then purple, red, green, orange, cyan, yellow lightest.
const Colour kBallColours[7] = {
    Rgb(212, 32, 36),    // 0 red, ring
    Rgb(255, 250, 104),  // 1 yellow, triangle
    Rgb(76, 200, 80),    // 2 green, square
    Rgb(8, 20, 124),     // 3 blue, star
    Rgb(90, 22, 142),    // 4 purple, plus
    Rgb(128, 238, 250),  // 5 cyan, heart
    Rgb(255, 164, 46),   // 6 orange, diamond
};

bool IsLight(int colour) {
    return colour == 1 || colour == 2 || colour == 5 || colour == 6;
}

std::vector<float> StarPoints(float cx, float cy, float outer, float inner, int points,
                              float rotation) {
    std::vector<float> v;
    for (int i = 0; i < 2 * points; ++i) {
        const float a = rotation + i * kPi / points;
        const float r = (i % 2 == 0) ? outer : inner;
        v.push_back(cx + r * std::sin(a));
        v.push_back(cy - r * std::cos(a));
    }
    return v;
}

// The emblem's outline around its own centre, about 0.7 across.
float EmblemShape(int colour, float u, float v) {
    switch (colour) {
        case 0:
            return std::fabs(SdCircle(u, v, 0, 0, 0.225f)) - 0.09f;
        case 1: {
            static const std::vector<float> tri = {0.0f, -0.36f, 0.34f, 0.25f, -0.34f, 0.25f};
            return SdPolygon(u, v, tri) - 0.03f;
        }
        case 2:
            return SdRoundBox(u, v, -0.26f, -0.26f, 0.26f, 0.26f, 0.05f);
        case 3: {
            static const std::vector<float> star = StarPoints(0, 0.02f, 0.40f, 0.17f, 5, 0);
            return SdPolygon(u, v, star);
        }
        case 4:
            return std::min(SdRoundBox(u, v, -0.34f, -0.11f, 0.34f, 0.11f, 0.04f),
                            SdRoundBox(u, v, -0.11f, -0.34f, 0.11f, 0.34f, 0.04f));
        case 5: {
            const float a = SdCircle(u, v, -0.14f, -0.09f, 0.16f);
            const float b = SdCircle(u, v, 0.14f, -0.09f, 0.16f);
            static const std::vector<float> tip = {-0.29f, -0.03f, 0.29f, -0.03f, 0.0f, 0.32f};
            return std::min(std::min(a, b), SdPolygon(u, v, tip));
        }
        default: {
            static const std::vector<float> diamond = {0.0f, -0.36f, 0.30f,  0.0f,
                                                       0.0f, 0.36f,  -0.30f, 0.0f};
            return SdPolygon(u, v, diamond);
        }
    }
}

// Signed distance of the emblem of a colour in unit ball coordinates (radius 1). The emblem
// sits low on the face, below the gloss with a clear gap, so the two never read as one shape.
float EmblemDistance(int colour, float u, float v) {
    return EmblemShape(colour, u, v - 0.22f);
}

}  // namespace

Colour BallColour(int colour) {
    return kBallColours[colour % 7];
}

void DrawBall(Canvas& c, float cx, float cy, float r, int colour, const BallLook& look) {
    const Colour base = Darken(Lighten(BallColour(colour), look.brighten), look.darken);
    // Near-white on the dark colours, a deep shade of the colour on the light ones: the emblem
    // keeps strong contrast whatever the hue; on the dark colours a thin dark rim edges it.
    const bool light = IsLight(colour);
    const Colour emblemInk = light ? Darken(base, 0.72f) : Lighten(base, 0.9f);
    const Colour emblemRim = Darken(base, 0.55f);
    const float lx = -0.45f, ly = -0.62f, lz = 0.64f;
    // Half vector between the light and the viewer for the specular spot.
    float hx = lx, hy = ly, hz = lz + 1;
    const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    hx /= hl, hy /= hl, hz /= hl;
    const int x0 = static_cast<int>(std::floor(cx - r - 1)),
              y0 = static_cast<int>(std::floor(cy - r - 1));
    const int x1 = static_cast<int>(std::ceil(cx + r + 1)),
              y1 = static_cast<int>(std::ceil(cy + r + 1));
    c.Paint(
        x0, y0, x1, y1, [&](float x, float y) { return Coverage(SdCircle(x, y, cx, cy, r)); },
        [&](float x, float y) {
            const float u = (x - cx) / r, v = (y - cy) / r;
            const float d2 = std::min(1.0f, u * u + v * v);
            const float z = std::sqrt(1 - d2);
            const Colour& col = base;
            const float diff = std::max(0.0f, u * lx + v * ly + z * lz);
            // Shadows turn a little warmer (less green) as they deepen, so that yellow shades
            // to gold rather than to olive.
            const float level = 0.42f + 0.72f * diff,
                        warm = 0.8f + 0.2f * std::min(1.0f, diff * 1.4f);
            Colour lit = Colour{col.r * level, col.g * level * warm, col.b * level, 1};
            // Light bouncing back from below lifts the lower rim.
            const float bounce = SmoothStep(0.35f, 1.0f, v) * SmoothStep(0.2f, 0.9f, d2) * 0.35f;
            lit = Mix(lit, Lighten(col, 0.35f), bounce);
            // The rim darkens a little for roundness.
            lit = Darken(lit, SmoothStep(0.75f, 1.0f, d2) * 0.22f);
            // The emblem is printed on the lit surface, only gently shaded, so that it keeps
            // its contrast on the shadowed side too.
            if (look.emblem && r >= 6) {
                const float d = EmblemDistance(colour, u, v) * r;
                const float shade = 0.82f + 0.25f * diff;
                const Colour ink{emblemInk.r * shade, emblemInk.g * shade, emblemInk.b * shade, 1};
                if (!light)
                    lit = Mix(lit, emblemRim, Coverage(d - std::max(0.7f, r * 0.06f)) * 0.8f);
                lit = Mix(lit, ink, Coverage(d));
            }
            const float specular = std::pow(std::max(0.0f, u * hx + v * hy + z * hz), 60.0f);
            lit = Lighten(lit, specular * 0.9f);
            // The glossy window reflection, kept to the upper third so that it stays apart
            // from the emblem.
            const float gu = (u + 0.1f) / 0.58f, gv = (v + 0.52f) / 0.29f;
            const float gd = gu * gu + gv * gv;
            if (gd < 1) {
                const float edge = SmoothStep(1.0f, 0.7f, gd);
                const float fade = 0.75f - 0.5f * Clamp01((v + 0.8f) / 0.55f);
                lit = Lighten(lit, edge * std::max(0.0f, fade));
            }
            if (look.sparkle >= 0) {
                const float sx = 0.55f * std::cos(look.sparkle),
                            sy = 0.55f * std::sin(look.sparkle);
                const float dx = u - sx, dy = v - sy;
                const float glint = std::exp(-(dx * dx + dy * dy) * 90.0f) +
                                    0.6f * std::exp(-(dx * dx * 4 + dy * dy * 400.0f) * 12.0f) +
                                    0.6f * std::exp(-(dx * dx * 400.0f + dy * dy * 4) * 12.0f);
                lit = Lighten(lit, Clamp01(glint));
            }
            lit.a = 1;
            return lit;
        });
}

void AddBallClips(std::vector<NamedClip>& out) {
    for (int colour = 0; colour < 7; ++colour) {
        Clip clip;
        clip.framesPerSecond = 20;
        // Frames 0 to 6 grow from a speck centred on the cell. Frame 6 is also the ball the
        // miss counter and the speed bar show in their 25-pixel sockets: its 21-pixel ball
        // fills the clip's pixels 5 to 25, whole pixels, so the screens can stand it in a
        // socket 5 pixels up and left.
        for (int k = 0; k < 7; ++k) {
            const float t = (k + 1) / 7.0f;
            const float r = std::max(1.6f, 10.5f * t);
            const float centre = k < 6 ? 16.0f : 15.5f;
            Canvas c(32, 32);
            DrawBall(c, centre, centre, r, colour);
            clip.AddFrame(c.ToPicture(kWindowColour));
        }
        {  // 7: highlighted, with a bright ring
            Canvas c(32, 32);
            c.Paint(
                [](float x, float y) {
                    return Coverage(std::fabs(SdCircle(x, y, 16, 16, 14.4f)) - 1.5f);
                },
                Rgb(255, 255, 255));
            c.Paint(
                [](float x, float y) {
                    return Coverage(std::fabs(SdCircle(x, y, 16, 16, 15.6f)) - 0.45f);
                },
                Rgb(40, 36, 130, 0.9f));
            DrawBall(c, 16, 16, 12.6f, colour, BallLook{0.22f, 0, true, 5.5f});
            clip.AddFrame(c.ToPicture(kWindowColour));
        }
        {  // 8: settling back from the highlight
            Canvas c(32, 32);
            c.Paint(
                [](float x, float y) {
                    return Coverage(std::fabs(SdCircle(x, y, 16, 16, 14.6f)) - 0.7f);
                },
                Rgb(255, 255, 255, 0.7f));
            DrawBall(c, 16, 16, 13.8f, colour, BallLook{0.1f, 0, true, -1});
            clip.AddFrame(c.ToPicture(kWindowColour));
        }
        {  // 9: at rest
            Canvas c(32, 32);
            DrawBall(c, 16, 16, 15.0f, colour);
            clip.AddFrame(c.ToPicture(kWindowColour));
        }
        out.push_back({"clp/Balls/ball" + std::to_string(colour) + ".clp", std::move(clip)});
    }
}

// ---------------------------------------------------------------------------------------------
// Ball buttons

namespace {

enum class Icon {
    Cross, Question, Minus, Globe, New, Menu, Gear, Top10, Check, Ok, Trash, Send, Keys
};

// Paints a white icon with a soft dark edge so it reads on light and dark balls alike.
void DrawIcon(Canvas& c, Icon icon, float cx, float cy, float r) {
    Canvas ink(c.Width(), c.Height());
    const Colour white = Rgb(255, 255, 255);
    auto shape = [&](const Canvas::ShapeFn& f) { ink.Paint(f, white); };
    const float s = r;  // unit: the ball radius
    auto P = [&](float u, float v) { return std::pair<float, float>{cx + u * s, cy + v * s}; };
    auto text = [&](const std::string& t, float size, float dy, float xScale = 1.0f) {
        TextStyle st{"DejaVu Sans:bold", size, xScale, 0};
        const TextMask m = RenderText(st, t);
        const float capTop = static_cast<float>(-m.top);
        const int x = static_cast<int>(std::lround(cx - m.advance * 0.5f)) + m.left;
        const int y = static_cast<int>(std::lround(cy + dy + capTop * 0.5f)) + m.top;
        DrawMask(ink, m.mask, x, y, [&](float, float) { return white; });
    };
    switch (icon) {
        case Icon::Cross: {
            const float w = 0.13f * s;
            auto [ax, ay] = P(-0.36f, -0.36f);
            auto [bx, by] = P(0.36f, 0.36f);
            auto [cx2, cy2] = P(0.36f, -0.36f);
            auto [dx, dy] = P(-0.36f, 0.36f);
            shape([=](float x, float y) {
                return Coverage(
                    std::min(SdSegment(x, y, ax, ay, bx, by), SdSegment(x, y, cx2, cy2, dx, dy)) -
                    w);
            });
            break;
        }
        case Icon::Question:
            text("?", r * 1.25f, 0);
            break;
        case Icon::Minus: {
            auto [ax, ay] = P(-0.4f, 0.22f);
            auto [bx, by] = P(0.4f, 0.22f);
            const float w = 0.13f * s;
            shape([=](float x, float y) { return Coverage(SdSegment(x, y, ax, ay, bx, by) - w); });
            break;
        }
        case Icon::Globe: {
            const float R = 0.5f * s, w = 0.055f * s;
            shape([=](float x, float y) {
                const float u = x - cx, v = y - cy;
                float d = std::fabs(std::hypot(u, v) - R) - w;
                d = std::min(d, std::fabs(std::hypot(u / 0.45f, v) * 0.45f - R * 0.45f) - w);
                d = std::max(d, std::hypot(u, v) - R - w);
                d = std::min(d, std::max(std::fabs(v) - w, std::fabs(u) - R));
                d = std::min(d, std::max(std::fabs(v - R * 0.5f) - w, std::fabs(u) - R * 0.85f));
                d = std::min(d, std::max(std::fabs(v + R * 0.5f) - w, std::fabs(u) - R * 0.85f));
                return Coverage(d);
            });
            break;
        }
        case Icon::New:
            text("NEW", r * 0.52f, -0.12f * s);
            text("GAME", r * 0.3f, 0.3f * s);
            break;
        case Icon::Menu:
            text("MENU", r * 0.42f, 0, 0.92f);
            break;
        case Icon::Gear: {
            const float R = 0.46f * s;
            shape([=](float x, float y) {
                const float u = x - cx, v = y - cy;
                const float a = std::atan2(v, u);
                const float teeth = SmoothStep(-0.25f, 0.25f, std::cos(a * 8)) * 0.13f * s;
                const float d = std::hypot(u, v) - (R * 0.8f + teeth);
                const float hole = 0.18f * s - std::hypot(u, v);
                return Coverage(std::max(d, hole));
            });
            break;
        }
        case Icon::Top10:
            text("TOP", r * 0.36f, -0.2f * s);
            text("10", r * 0.55f, 0.25f * s);
            break;
        case Icon::Check: {
            auto [ax, ay] = P(-0.38f, 0.02f);
            auto [bx, by] = P(-0.1f, 0.3f);
            auto [dx, dy] = P(0.4f, -0.3f);
            const float w = 0.12f * s;
            shape([=](float x, float y) {
                return Coverage(
                    std::min(SdSegment(x, y, ax, ay, bx, by), SdSegment(x, y, bx, by, dx, dy)) - w);
            });
            break;
        }
        case Icon::Ok:
            text("OK", r * 0.62f, 0);
            break;
        case Icon::Trash: {
            const std::vector<float> body = {cx - 0.3f * s,  cy - 0.18f * s, cx + 0.3f * s,
                                             cy - 0.18f * s, cx + 0.23f * s, cy + 0.45f * s,
                                             cx - 0.23f * s, cy + 0.45f * s};
            shape([=](float x, float y) {
                float d = SdPolygon(x, y, body);
                for (float k : {-0.1f, 0.1f}) {
                    d = std::max(d, -(SdSegment(x, y, cx + k * s, cy - 0.07f * s, cx + k * s,
                                                cy + 0.33f * s) -
                                      0.035f * s));
                }
                d = std::min(d, SdRoundBox(x, y, cx - 0.38f * s, cy - 0.32f * s, cx + 0.38f * s,
                                           cy - 0.22f * s, 0.03f * s));
                d = std::min(d, SdRoundBox(x, y, cx - 0.1f * s, cy - 0.42f * s, cx + 0.1f * s,
                                           cy - 0.3f * s, 0.03f * s));
                return Coverage(d);
            });
            break;
        }
        case Icon::Keys: {
            // A small keyboard: a rounded slab with two rows of keys cut out and a space bar.
            shape([=](float x, float y) {
                float d = SdRoundBox(x, y, cx - 0.52f * s, cy - 0.3f * s, cx + 0.52f * s,
                                     cy + 0.32f * s, 0.08f * s);
                for (int row = 0; row < 2; ++row)
                    for (int k = 0; k < 4; ++k) {
                        const float kx = cx + (-0.36f + 0.24f * k) * s;
                        const float ky = cy + (-0.15f + 0.2f * row) * s;
                        d = std::max(d, -SdRoundBox(x, y, kx - 0.075f * s, ky - 0.06f * s,
                                                    kx + 0.075f * s, ky + 0.06f * s, 0.02f * s));
                    }
                d = std::max(d, -SdRoundBox(x, y, cx - 0.25f * s, cy + 0.17f * s, cx + 0.25f * s,
                                            cy + 0.24f * s, 0.02f * s));
                return Coverage(d);
            });
            break;
        }
        case Icon::Send: {
            const std::vector<float> plane = {cx - 0.45f * s, cy - 0.02f * s, cx + 0.45f * s,
                                              cy - 0.38f * s, cx + 0.12f * s, cy + 0.42f * s,
                                              cx - 0.02f * s, cy + 0.12f * s};
            shape([=](float x, float y) { return Coverage(SdPolygon(x, y, plane)); });
            break;
        }
    }
    // A firm dark outline and a soft shadow under the white ink keep it readable on the light
    // balls (yellow, cyan) as well as on the dark ones.
    const Canvas outline = Dilate(ink, std::max(1.1f, r * 0.07f));
    const int pad = (outline.Width() - ink.Width()) / 2;
    DrawMask(
        c, outline.Blurred(1.0f), -pad, -pad + 1, [](float, float) { return Rgb(16, 12, 60); },
        0.45f);
    DrawMask(
        c, outline, -pad, -pad, [](float, float) { return Rgb(24, 20, 86); }, 0.85f);
    c.Draw(ink, 0, 0);
}

struct ButtonSpec {
    int index;
    int size;
    int colour;
    Icon icon;
};

// Each ball button has its burst colour (`tag` − 10, or `tag` − 20 for the small title
// buttons) and a size that fits where the screens place it.
const ButtonSpec kButtons[] = {
    {0, 32, 1, Icon::Cross}, {1, 32, 1, Icon::Question}, {2, 32, 1, Icon::Minus},
    {3, 64, 3, Icon::Globe}, {4, 80, 5, Icon::New},      {5, 64, 2, Icon::Menu},
    {6, 64, 0, Icon::Gear},  {7, 64, 4, Icon::Top10},    {8, 72, 2, Icon::Check},
    {9, 72, 1, Icon::Cross}, {11, 72, 5, Icon::Trash},   {12, 80, 4, Icon::Ok},
    {13, 72, 3, Icon::Send},
};

Clip BallButton(const ButtonSpec& b) {
    Clip clip;
    clip.framesPerSecond = 6;
    const float c = b.size * 0.5f, r = b.size * 0.5f - 1.0f;
    auto frame = [&](const BallLook& look, float dr, float dy, float ring) {
        Canvas cv(b.size, b.size);
        DrawBall(cv, c, c + dy, r - dr, b.colour, look);
        if (ring > 0) {
            // A white ring edged in navy inside the rim: it shows on light and dark colours
            // alike.
            const float width = std::max(1.0f, b.size * 0.03f);
            cv.Paint(
                [&](float x, float y) {
                    return Coverage(std::fabs(SdCircle(x, y, c, c, r - width * 1.6f)) -
                                    width * 0.5f);
                },
                Rgb(255, 255, 255, ring));
            cv.Paint(
                [&](float x, float y) {
                    return Coverage(std::fabs(SdCircle(x, y, c, c, r - 0.45f)) - 0.45f);
                },
                Rgb(30, 26, 110, ring));
        }
        DrawIcon(cv, b.icon, c, c + dy, r - dr);
        clip.AddFrame(cv.ToPicture(kWindowColour));
    };
    frame(BallLook{0, 0, false, -1}, 0, 0, 0);
    // Hover: clearly lighter, ringed like the board's highlighted balls, with a glint
    // travelling round the rim.
    for (int k = 0; k < 3; ++k) frame(BallLook{0.28f, 0, false, 3.6f + k * 0.9f}, 0, 0, 0.95f);
    // Pressed: darker and pushed in.
    frame(BallLook{0, 0.3f, false, -1}, 1.5f, 0.75f, 0);
    frame(BallLook{0, 0.15f, false, -1}, 0.75f, 0.4f, 0);
    return clip;
}

// The zoom widgets: narrow pills on the panel's right edge with a plus or a minus.
Clip ZoomWidget(bool zoomIn) {
    Clip clip;
    clip.framesPerSecond = 6;
    const int w = 17, h = 34;
    auto frame = [&](float glow, float press) {
        Canvas cv(w, h);
        cv.Paint(
            [&](float x, float y) {
                return Coverage(SdRoundBox(x, y, 0.5f, 0.5f, w - 0.5f, h - 0.5f, 8));
            },
            [&](float, float y) {
                const Colour top = Lighten(Rgb(92, 96, 214), glow);
                const Colour bottom = Darken(Rgb(52, 50, 160), press);
                return Mix(top, bottom, y / h);
            });
        cv.Paint(
            [&](float x, float y) {
                return Coverage(std::fabs(SdRoundBox(x, y, 1.5f, 1.5f, w - 1.5f, h - 1.5f, 7)) -
                                0.5f);
            },
            Rgb(255, 255, 255, 0.45f));
        const float cy = h * 0.5f + press * 4, cx = w * 0.5f;
        cv.Paint(
            [&](float x, float y) {
                float d = SdSegment(x, y, cx - 4.5f, cy, cx + 4.5f, cy) - 1.3f;
                if (zoomIn) d = std::min(d, SdSegment(x, y, cx, cy - 4.5f, cx, cy + 4.5f) - 1.3f);
                return Coverage(d);
            },
            Rgb(255, 255, 255));
        clip.AddFrame(cv.ToPicture(kWindowColour));
    };
    frame(0, 0);
    for (float g : {0.4f, 0.55f, 0.4f}) frame(g, 0);
    frame(0, 0.25f);
    return clip;
}

}  // namespace

void AddButtonClips(std::vector<NamedClip>& out) {
    for (int i = 0; i < 20; ++i) {
        Clip clip = NeutralClip();
        for (const ButtonSpec& b : kButtons)
            if (b.index == i) clip = BallButton(b);
        if (i == 17 || i == 18) clip = ZoomWidget(i == 17);
        out.push_back({"clp/Buttons/" + std::to_string(i) + ".clp", std::move(clip)});
    }
    // The help window's page button (burst colour 5, tag 15).
    out.push_back({"clp/Keys/page.clp", BallButton({-1, 64, 5, Icon::Keys})});
}

Clip StillClip(const Picture& picture) {
    Clip clip;
    clip.framesPerSecond = 0;
    clip.AddFrame(picture);
    return clip;
}

Clip NeutralClip() {
    return StillClip(Picture::Filled(2, 2, kKeyColour, kKeyColour));
}

}  // namespace assetgen
