// The game's still pictures: the panel, headers, dialog pictures, menu, logos, controls and
// the intro.
#include <cmath>
#include <cstdint>

#include "tools/assetgen/art.h"
#include "tools/assetgen/glyphs.h"

namespace assetgen {
namespace {

const Colour kInk = Rgb(49, 49, 186);  // the dialogs' text colour
// The window colour as a straight-alpha Colour, for the fills and gradient ends that must match
// the colour every picture here is flattened onto through ToPicture(kWindowColour).
const Colour kWindow = Hex(kWindowColour);

// A small deterministic generator so that scattered decorations are the same every run.
class Lcg {
public:
    // The same seed always yields the same sequence, so a picture that draws from it is identical
    // on every run.
    explicit Lcg(std::uint32_t seed) : s_(seed) {}
    float Next() {
        // One linear congruential step; the multiply and add wrap modulo 2^32 through unsigned
        // 32-bit overflow.
        s_ = s_ * 1664525u + 1013904223u;
        // Keeps the top 24 bits and divides by 2^24, giving a value in [0, 1) that callers scale
        // and truncate to pick an index.
        return (s_ >> 8) / 16777216.0f;
    }

private:
    std::uint32_t s_;
};

// Draws one line of text with its pen at (x, baseline); with `centred`, x is the middle of the
// text's advance instead of its left end.
void Label(Canvas& c, const std::string& text, float x, float baseline, float size,
           Colour colour = kInk, bool centred = false, const char* face = "DejaVu Sans:bold") {
    TextStyle st{face, size, 1.0f, 0};
    const TextMask m = RenderText(st, text);
    // Centring uses half the advance, not the ink width, so side bearings count towards the
    // placement.
    const float left = centred ? x - m.advance * 0.5f : x;
    // The mask's left and top offsets are added to the rounded pen position; top is measured from
    // the baseline, as in the letter sprites.
    DrawMask(c, m.mask, static_cast<int>(std::lround(left)) + m.left,
             static_cast<int>(std::lround(baseline)) + m.top,
             [colour](float, float) { return colour; });
}

// A thin rounded outline with a light lower lip: marks a well without changing the colour
// the sprites inside stand on.
void Well(Canvas& c, float x0, float y0, float x1, float y1, float r) {
    // First ring: a band about 1.2 pixels wide on the box's edge, shaded from a darker blue at y0
    // to a lighter one at y1.
    c.Paint(
        [=](float x, float y) {
            return Coverage(std::fabs(SdRoundBox(x, y, x0, y0, x1, y1, r)) - 0.6f);
        },
        [=](float, float y) {
            // The ratio is clamped, so pixels of the ring above y0 or below y1 take the end
            // colours.
            return Mix(Rgb(96, 96, 200), Rgb(150, 150, 228), Clamp01((y - y0) / (y1 - y0)));
        });
    // Second ring: the same box grown by 1.4 pixels on every side with a 0.5-pixel band, nearly
    // white, drawn after the first ring so it lies outside it.
    c.Paint(
        [=](float x, float y) {
            return Coverage(
                std::fabs(SdRoundBox(x, y, x0 - 1.4f, y0 - 1.4f, x1 + 1.4f, y1 + 1.4f, r + 1.4f)) -
                0.5f);
        },
        Rgb(244, 244, 255, 0.9f));
}

// A title ribbon: a rounded blue pill with a white outlined title and a ball at each end.
Canvas HeaderCanvas(int width, int height, int top, const std::string& title) {
    Canvas c(width, height);
    // The pill spans x 24 to width − 24 and rows `top` to height − 3; the 24-pixel sides leave
    // room for the end balls to overhang.
    const float x0 = 24, x1 = width - 24.0f, y0 = static_cast<float>(top), y1 = height - 3.0f;
    // A corner radius of half the height makes both ends full semicircles.
    const float r = (y1 - y0) * 0.5f;
    // Shadow pass: the pill's shape sampled at y + 2, so the translucent copy covers rows y0 − 2
    // to y1 − 2 and shows only as a thin band just above the body painted next.
    c.Paint([=](float x, float y) { return Coverage(SdRoundBox(x, y + 2, x0, y0, x1, y1, r)); },
            Rgb(40, 36, 140, 0.25f));
    // The body: a four-stop vertical gradient, lighter in the upper half and darker in the lower
    // half, split at the middle row.
    c.Paint([=](float x, float y) { return Coverage(SdRoundBox(x, y, x0, y0, x1, y1, r)); },
            [=](float, float y) {
                const float t = Clamp01((y - y0) / (y1 - y0));
                return t < 0.5f ? Mix(Rgb(128, 132, 240), Rgb(92, 94, 222), t * 2)
                                : Mix(Rgb(70, 68, 196), Rgb(54, 50, 172), (t - 0.5f) * 2);
            });
    // A dark outline about 1.6 pixels wide on the body's edge.
    c.Paint(
        [=](float x, float y) {
            return Coverage(std::fabs(SdRoundBox(x, y, x0, y0, x1, y1, r)) - 0.8f);
        },
        Rgb(30, 26, 100));
    c.Paint(
        [=](float x, float y) {
            return Coverage(
                std::fabs(SdRoundBox(x, y, x0 + 2.5f, y0 + 2.5f, x1 - 2.5f, y1 - 2.5f, r - 2.5f)) -
                0.5f);
        },
        Rgb(255, 255, 255, 0.35f));
    // Gold-to-amber caption with a navy outline; CaptionLook's other fields stay at their
    // defaults.
    CaptionLook look;
    look.top = Rgb(255, 252, 214);
    look.bottom = Rgb(255, 196, 50);
    look.outline = Rgb(30, 26, 100);
    look.outlineWidth = 2.0f;
    // The title fits between the balls that cap the ribbon's ends, with room to spare: the
    // face shrinks (and then narrows) until it does.
    const float cap = r * 0.78f;
    // The free width between the two end balls, minus the outline on both sides and 16 pixels of
    // slack. For Header(250, 60, 14, "OPTIONS"): x0 = 24, x1 = 226, r = 21.5, cap ≈ 16.77, so room
    // ≈ 207.23 − 42.77 − 4 − 16 ≈ 144.5 pixels.
    const float room = (x1 - 2 - cap) - (x0 + 2 + cap) - 2 * look.outlineWidth - 16;
    // Starts at 62 % of the pill's height; in the example above, 43 × 0.62 ≈ 26.7 pixels.
    TextStyle st{"DejaVu Sans:bold", (y1 - y0) * 0.62f, 1.0f, 1.0f};
    // Shrinks the face in half-pixel steps, but not below half the pill's height (21.5 pixels in
    // the example); a title may still be too wide after this loop.
    while (RenderText(st, title).advance > room && st.pixelHeight > (y1 - y0) * 0.5f)
        st.pixelHeight -= 0.5f;
    while (RenderText(st, title).advance > room && st.xScale > 0.7f) st.xScale -= 0.02f;
    // The caption is centred on the ribbon; placing the baseline half a cap height below the
    // middle row centres capital letters vertically.
    DrawCaption(c, st, title, width * 0.5f, (y0 + y1) * 0.5f + CapHeight(st) * 0.5f, look);
    // The end balls are drawn after the caption, so they sit over the title's ends if it still
    // overlaps them.
    DrawBall(c, x0 + 2, (y0 + y1) * 0.5f, cap, 0, BallLook{0, 0, false, -1});
    DrawBall(c, x1 - 2, (y0 + y1) * 0.5f, cap, 5, BallLook{0, 0, false, -1});
    return c;
}

// Flattens the ribbon onto the window colour; ResultPicture calls HeaderCanvas directly instead,
// so that the ribbon is composited before any flattening.
Picture Header(int width, int height, int top, const std::string& title) {
    return HeaderCanvas(width, height, top, title).ToPicture(kWindowColour);
}

// A 25-pixel round hollow: a rim lit from below surrounding a darker face.
Picture Socket() {
    Canvas c(25, 25);
    const float cx = 12.5f, cy = 12.5f;
    // The outer disc, graded from blue at the top to almost white at the bottom, shows only as the
    // 1.3-pixel ring left around the inner disc.
    c.Paint([=](float x, float y) { return Coverage(SdCircle(x, y, cx, cy, 12.2f)); },
            [=](float, float y) {
                return Mix(Rgb(120, 120, 214), Rgb(236, 236, 255), Clamp01((y - 1) / 23));
            });
    // The inner disc fades into the window colour towards the bottom, so the hollow blends into
    // the surface around it.
    c.Paint([=](float x, float y) { return Coverage(SdCircle(x, y, cx, cy, 10.9f)); },
            [=](float x, float y) {
                // t runs from 0 at the disc's top (cy − 11) to 1 at its bottom (cy + 11).
                const float t = Clamp01((y - cy + 11) / 22);
                const float rr = std::hypot(x - cx, y - cy) / 11;
                // The darkening grows towards the rim (rr) and towards the top (1 − t), to at most
                // 8 %, giving the inner face its depth.
                return Darken(Mix(Rgb(176, 176, 240), kWindow, t), 0.08f * rr * (1 - t));
            });
    return c.ToPicture(kWindowColour);
}

// A 316 × 30 rounded strip with a vertical pale gradient and a blue hairline border, both on the
// same box.
Picture TopRow() {
    Canvas c(316, 30);
    c.Paint(
        [](float x, float y) { return Coverage(SdRoundBox(x, y, 0.5f, 0.5f, 315.5f, 29.5f, 10)); },
        [](float, float y) { return Mix(Rgb(246, 246, 255), Rgb(222, 222, 252), y / 30); });
    c.Paint(
        [](float x, float y) {
            return Coverage(std::fabs(SdRoundBox(x, y, 0.5f, 0.5f, 315.5f, 29.5f, 10)) - 0.5f);
        },
        Rgb(128, 128, 214));
    return c.ToPicture(kWindowColour);
}

// The right-hand panel of the game screen; sprites stand on its plain window colour.
Picture Panel() {
    // The full 220 × 600 panel; the wells and labels below are placed in panel coordinates.
    Canvas c(220, 600);
    // Fill stores the colour premultiplied, so with the alpha of 1 that Hex gives, every pixel
    // starts opaque.
    c.Fill(kWindow);
    // A soft light band along the separator.
    c.Paint([](float x, float) { return x < 6 ? 1.0f : 0.0f; },
            [](float x, float) { return Rgb(255, 255, 255, 0.35f * (1 - x / 6)); });
    // Each Well only outlines its area and leaves the window colour inside, so sprites drawn there
    // sit on the same plain colour.
    Well(c, 2, 280, 207, 325, 12);
    Label(c, "SCORE", 12, 274, 11);
    Well(c, 2, 328, 207, 361, 12);
    Label(c, "MISSES", 10, 406, 11);
    Well(c, 104, 385, 207, 416, 12);
    // Flattened as an opaque picture, unlike most pictures here, which go through
    // ToPicture(kWindowColour).
    return c.ToOpaquePicture();
}

// A small window onto each packing, for the panel.
Picture PackingPicture(int kind) {
    // A 190 × 106 tile: a dark frame, a light inner window from y 5 to h − 24, and a caption strip
    // beneath.
    const int w = 190, h = 106;
    Canvas c(w, h);
    c.Paint([=](float x,
                float y) { return Coverage(SdRoundBox(x, y, 0.5f, 0.5f, w - 0.5f, h - 0.5f, 12)); },
            [=](float, float y) { return Mix(Rgb(58, 54, 170), Rgb(30, 26, 100), y / h); });
    c.Paint(
        [=](float x, float y) { return Coverage(SdRoundBox(x, y, 5, 5, w - 5.0f, h - 24.0f, 8)); },
        [=](float, float y) { return Mix(Rgb(214, 214, 255), Rgb(188, 188, 250), y / h); });
    // Balls of radius 6.2 on a 13-pixel grid; neighbouring balls are 0.6 pixels apart.
    const float pitch = 13.0f, r = 6.2f;
    // Each kind gets its own seed, so the three tiles show different but repeatable colour orders.
    Lcg rng(0xB0B + kind * 17);
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 14; ++col) {
            float cx = 12.0f + col * pitch, cy = 12.0f + row * pitch;
            // Kind 1 drops every odd column by half a pitch; kind 2 shifts every odd row right by
            // half a pitch; kind 0 keeps the plain grid.
            if (kind == 1 && col % 2 == 1) cy += pitch * 0.5f;
            if (kind == 2 && row % 2 == 1) cx += pitch * 0.5f;
            // Skips any ball that would cross the inner window's right side (w − 6) or bottom (h −
            // 25). For kind 0, column 13 ends at 181 + 6.2 = 187.2 > 184 and row 5 ends at 77 +
            // 6.2 = 83.2 > 81, so 13 × 5 balls are drawn.
            if (cx + r > w - 6 || cy + r > h - 25) continue;
            // The generator only advances for balls that are drawn. Kind 0 picks from the first 5
            // ball colours and the other kinds from 6.
            const int colour = static_cast<int>(rng.Next() * (kind == 0 ? 5 : 6));
            DrawBall(c, cx, cy, r, colour, BallLook{0, 0, false, -1});
        }
    const char* names[3] = {"SQUARES", "HEXAGONS", "BUBBLES"};
    // `names` has three entries, so `kind` must be 0, 1 or 2; the name is centred in the bottom
    // strip.
    Label(c, names[kind], w * 0.5f, h - 7.0f, 13, Rgb(255, 236, 150), true);
    // The dark border is painted last so it runs over the ball grid and the name.
    c.Paint(
        [=](float x, float y) {
            return Coverage(std::fabs(SdRoundBox(x, y, 0.5f, 0.5f, w - 0.5f, h - 0.5f, 12)) - 0.6f);
        },
        Rgb(20, 16, 70));
    return c.ToPicture(kWindowColour);
}

// A raindrop, the studio's mark.
void Drop(Canvas& c, float cx, float cy, float s) {
    // Shape and shade work in units of `s` around (cx, cy), so one call draws the drop at any
    // size.
    c.Paint(
        [=](float x, float y) {
            const float u = (x - cx) / s, v = (y - cy) / s;
            // The round body is centred a quarter unit below the centre, with a radius of 0.55
            // units.
            const float body = SdCircle(u, v, 0, 0.25f, 0.55f);
            const std::vector<float> tip = {0.0f, -0.85f, 0.5f, 0.05f, -0.5f, 0.05f};
            // The minimum of the two distances is the union of the body and the triangular tip
            // reaching up to v = −0.85; multiplying by s turns the distance back into pixels for
            // Coverage.
            return Coverage(std::min(body, SdPolygon(u, v, tip)) * s);
        },
        [=](float x, float y) {
            const float u = (x - cx) / s, v = (y - cy) / s;
            // A vertical gradient from light blue near the tip to deep blue at the bottom,
            // spanning v from −0.8 to 0.8.
            Colour col = Mix(Rgb(120, 210, 255), Rgb(30, 90, 210), Clamp01((v + 0.8f) / 1.6f));
            // A Gaussian highlight left of centre, narrow across and taller along v, that lightens
            // the colour by up to 80 %.
            const float g =
                std::exp(-((u + 0.18f) * (u + 0.18f) * 30 + (v - 0.1f) * (v - 0.1f) * 8));
            return Lighten(col, g * 0.8f);
        });
}

Picture LogoWide() {
    const int w = 180, h = 36;
    Canvas c(w, h);
    // A 180 × 36 pill (corner radius 18 is half the height), shaded from lighter blue at the top
    // to darker at the bottom.
    c.Paint([=](float x,
                float y) { return Coverage(SdRoundBox(x, y, 0.5f, 0.5f, w - 0.5f, h - 0.5f, 18)); },
            [=](float, float y) { return Mix(Rgb(72, 70, 204), Rgb(38, 34, 140), y / h); });
    // A translucent white inner line, 2 pixels in from the edge.
    c.Paint(
        [=](float x, float y) {
            return Coverage(std::fabs(SdRoundBox(x, y, 2, 2, w - 2.0f, h - 2.0f, 16)) - 0.5f);
        },
        Rgb(255, 255, 255, 0.4f));
    // The mark sits at the left; both text lines start at x 38, to its right.
    Drop(c, 20, 19, 13);
    Label(c, "drizzle works", 38, 17, 13, Rgb(255, 255, 255));
    Label(c, "more games online", 38, 30, 10, Rgb(255, 226, 120), false, "DejaVu Sans");
    return c.ToPicture(kWindowColour);
}

Picture LogoSmall() {
    const int w = 56, h = 66;
    Canvas c(w, h);
    // A pale disc of radius 25 with a thin blue ring on its edge; the drop sits inside it and the
    // label below it.
    c.Paint([=](float x, float y) { return Coverage(SdCircle(x, y, 28, 27, 25)); },
            [=](float, float y) { return Mix(Rgb(246, 246, 255), Rgb(200, 200, 250), y / 52); });
    c.Paint(
        [=](float x, float y) { return Coverage(std::fabs(SdCircle(x, y, 28, 27, 25)) - 0.7f); },
        Rgb(72, 70, 204));
    Drop(c, 28, 29, 19);
    Label(c, "WEB", 28, 64, 10, kInk, true);
    return c.ToPicture(kWindowColour);
}

// The result window's picture; its ribbon says how the game ended.
Picture ResultPicture(const std::string& title) {
    // 316 × 340; the ribbon covers the top 66 rows and the three wells follow below it.
    const int w = 316, h = 340;
    Canvas c(w, h);
    // Picture coordinates are the window's minus (10, 10).
    Label(c, "POINTS", w * 0.5f, 97, 15, kInk, true);
    Well(c, 22, 100, w - 22.0f, 140, 14);
    Label(c, "BONUS", w * 0.5f, 182, 15, kInk, true);
    Well(c, 22, 185, w - 22.0f, 225, 14);
    c.Paint(
        [=](float x, float y) { return Coverage(SdSegment(x, y, 60, 240, w - 60.0f, 240) - 0.8f); },
        Rgb(120, 120, 214));
    Label(c, "TOTAL", w * 0.5f, 262, 15, kInk, true);
    Well(c, 22, 265, w - 22.0f, 305, 14);
    Label(c, "YOUR NAME", w * 0.5f, 338, 13, kInk, true);
    // The ribbon is drawn last, as a canvas, so it is composited over the picture before the
    // single flattening in ToPicture.
    c.Draw(HeaderCanvas(w, 66, 8, title), 0, 0);
    return c.ToPicture(kWindowColour);
}

// 273 × 360 of transparent canvas holding only two horizontal rules at y 133 and 205, 12 pixels in
// from each side.
Picture OptionsPicture() {
    const int w = 273, h = 360;
    Canvas c(w, h);
    // Window coordinates minus (39, 66). The labels are the window's own text, set at the size
    // the window is shown; the picture keeps the rules between the sections.
    c.Paint(
        [=](float x, float y) { return Coverage(SdSegment(x, y, 12, 133, w - 12.0f, 133) - 0.7f); },
        Rgb(128, 128, 214));
    c.Paint(
        [=](float x, float y) { return Coverage(SdSegment(x, y, 12, 205, w - 12.0f, 205) - 0.7f); },
        Rgb(128, 128, 214));
    return c.ToPicture(kWindowColour);
}

// 400 × 271 on an opaque window-colour fill: a title band at the top, three choice wells and a row
// of balls at the foot.
Picture MenuBackground() {
    const int w = 400, h = 271;
    Canvas c(w, h);
    c.Fill(kWindow);
    // The title band, in the drag area.
    c.Paint([=](float x, float y) { return Coverage(SdRoundBox(x, y, 18, 14, w - 18.0f, 92, 30)); },
            [=](float, float y) { return Mix(Rgb(72, 68, 200), Rgb(34, 28, 120), (y - 14) / 78); });
    // A translucent white line about 2.5 pixels inside the band's edge, with a corner radius 2
    // smaller to stay parallel to it.
    c.Paint(
        [=](float x, float y) {
            return Coverage(std::fabs(SdRoundBox(x, y, 20.5f, 16.5f, w - 20.5f, 89.5f, 28)) - 0.5f);
        },
        Rgb(255, 255, 255, 0.35f));
    // The band's ends carry a ball each, clear of the name, which stands alone on the band.
    DrawBall(c, 42, 53, 13, 0, BallLook{0, 0, false, -1});
    DrawBall(c, w - 42.0f, 53, 13, 5, BallLook{0, 0, false, -1});
    // The same kind of gold caption as the ribbons, with a slightly wider outline and a shadow.
    CaptionLook look;
    look.top = Rgb(255, 252, 214);
    look.bottom = Rgb(255, 180, 40);
    look.outline = Rgb(24, 20, 90);
    look.outlineWidth = 2.2f;
    look.shadow = 0.6f;
    DrawCaption(c, TextStyle{"DejaVu Sans:bold", 28, 1.0f, 0.5f}, "Bubble Drizzler", w * 0.5f, 63,
                look);
    // The three choices stand on plain window colour inside light wells.
    for (int i = 0; i < 3; ++i) Well(c, 60, 118 + 40.0f * i, w - 60.0f, 153 + 40.0f * i, 17);
    // One ball of each of the seven colours, at 46-pixel spacing from x 62 to 338, with DrawBall's
    // default look.
    for (int i = 0; i < 7; ++i) DrawBall(c, 62 + i * 46.0f, 251, 8, i);
    return c.ToOpaquePicture();
}

}  // namespace

// Files are numbered 0 to 21 under clp/; every index without a case below gets NeutralClip, index
// 0 included.
void AddPictureClips(std::vector<NamedClip>& out) {
    // The panel goes out first, under its own name, before the numbered clips.
    out.push_back({"clp/MainWnd/0.clp", StillClip(Panel())});
    for (int i = 0; i < 22; ++i) {
        Clip clip = NeutralClip();
        switch (i) {
            case 1:
                clip = StillClip(Header(250, 60, 14, "OPTIONS"));
                break;
            case 2:
                clip = StillClip(Header(300, 62, 14, "HOW TO PLAY"));
                break;
            case 3:
                clip = StillClip(TopRow());
                break;
            case 4:
                clip = StillClip(Socket());
                break;
            case 5:
                clip = StillClip(ResultPicture("GAME OVER"));
                break;
            case 6:
                clip = StillClip(OptionsPicture());
                break;
            case 7:
                clip = StillClip(LogoWide());
                break;
            case 8:
                clip = StillClip(LogoSmall());
                break;
            case 9:
                clip = StillClip(Header(230, 52, 4, "TOP 10"));
                break;
            case 10:
                clip = StillClip(MenuBackground());
                break;
            case 11:
                clip = StillClip(ResultPicture("BOARD CLEAR"));
                break;
            // The three packing tiles, in the order squares, hexagons, bubbles.
            case 19:
            case 20:
            case 21:
                clip = StillClip(PackingPicture(i - 19));
                break;
            default:
                break;
        }
        // Indices 16 to 18 write no file at all, not even a neutral one.
        if (i >= 16 && i <= 18) continue;  // the board's bottom edges come with the frame
        out.push_back({"clp/" + std::to_string(i) + ".clp", std::move(clip)});
    }
}

// Clips for the check boxes, the radio buttons and the name field, each with a normal and a hover
// frame.
void AddControlClips(std::vector<NamedClip>& out) {
    const int s = 26;
    // Builds one 26-pixel control picture from the three flags.
    auto box = [&](bool radio, bool ticked, bool hover) {
        Canvas c(s, s);
        // A radio button's corner radius of 12 makes its 24-pixel box a circle; a check box gets
        // 6-pixel corners.
        const float r = radio ? s * 0.5f - 1 : 6;
        // The control's rounded box shrunk by `inset` on every side, with the radius reduced to
        // match, so insets stay parallel to the edge.
        auto shape = [=](float x, float y, float inset) {
            return SdRoundBox(x, y, 1 + inset, 1 + inset, s - 1 - inset, s - 1 - inset, r - inset);
        };
        // A translucent shadow of the box, moved one pixel down.
        c.Paint([=](float x, float y) { return Coverage(shape(x, y - 1, 0)); },
                Rgb(40, 36, 140, 0.25f));
        c.Paint([=](float x, float y) { return Coverage(shape(x, y, 0)); },
                [=](float, float y) {
                    const Colour a = hover ? Rgb(120, 126, 246) : Rgb(92, 94, 222);
                    return Mix(a, Rgb(44, 40, 160), y / s);
                });
        // The light face, 2.5 pixels inside the frame, leaves a blue rim that is brighter on
        // hover.
        c.Paint([=](float x, float y) { return Coverage(shape(x, y, 2.5f)); },
                [=](float, float y) { return Mix(Rgb(214, 214, 250), Rgb(255, 255, 255), y / s); });
        // The tick: two segments meeting at (11, 18), each thickened to about 4 pixels, only for
        // check boxes.
        if (ticked && !radio) {
            c.Paint(
                [=](float x, float y) {
                    return Coverage(std::min(SdSegment(x, y, 7, 13.5f, 11, 18),
                                             SdSegment(x, y, 11, 18, 19.5f, 7.5f)) -
                                    2.0f);
                },
                Rgb(30, 150, 60));
        }
        // A ticked radio button shows a ball of colour 2 in its middle.
        if (ticked && radio) DrawBall(c, s * 0.5f, s * 0.5f, 7.0f, 2, BallLook{0, 0, false, -1});
        // Hover adds a white hairline on the outer edge, drawn last over everything.
        if (hover)
            c.Paint([=](float x, float y) { return Coverage(std::fabs(shape(x, y, 0)) - 0.6f); },
                    Rgb(255, 255, 255, 0.8f));
        return c.ToPicture(kWindowColour);
    };
    // Control clips 0 to 3 are real controls; 4 to 9 are written as neutral clips.
    for (int i = 0; i < 10; ++i) {
        Clip clip = NeutralClip();
        if (i < 4) {
            clip = Clip{};
            // 0 is an empty check box, 1 a ticked check box, 2 an empty radio button and 3 a
            // chosen one; in each, frame 0 is normal and frame 1 is hover.
            const bool radio = i >= 2, ticked = i % 2 == 1;
            clip.AddFrame(box(radio, ticked, false));
            clip.AddFrame(box(radio, ticked, true));
        }
        out.push_back({"clp/Controls/" + std::to_string(i) + ".clp", std::move(clip)});
    }
    // The name field of the result window: the text area starts 15 pixels in.
    const int w = 250, h = 40;
    Clip edit;
    // Two frames, normal first and hover second, as for the boxes.
    for (bool hover : {false, true}) {
        Canvas c(w, h);
        c.Paint([=](float x,
                    float y) { return Coverage(SdRoundBox(x, y, 1, 1, w - 1.0f, h - 1.0f, 12)); },
                [=](float, float y) {
                    return Mix(hover ? Rgb(120, 126, 246) : Rgb(92, 94, 222), Rgb(44, 40, 160),
                               y / h);
                });
        // The white face, 4 pixels inside the frame, brightens over its first 12 rows and is white
        // below.
        c.Paint([=](float x,
                    float y) { return Coverage(SdRoundBox(x, y, 4, 4, w - 4.0f, h - 4.0f, 9)); },
                [=](float, float y) {
                    return Mix(Rgb(226, 226, 250), Rgb(255, 255, 255), Clamp01(y / 12));
                });
        edit.AddFrame(c.ToPicture(kWindowColour));
    }
    out.push_back({"clp/Controls/edit.clp", std::move(edit)});
    out.push_back({"clp/def_cbox.clp", NeutralClip()});
}

// A single 400 × 400 still built in layers: background, arch of balls, glow, pile, then the
// captions on top.
void AddIntroClip(std::vector<NamedClip>& out) {
    const int w = 400, h = 400;
    Canvas c(w, h);
    // Deep indigo with a soft glow behind the name.
    c.Paint([](float, float) { return 1.0f; },
            [=](float x, float y) {
                // The distance is scaled down horizontally by 1.15, so the glow is an ellipse
                // wider than tall; it reaches the darkest colour 250 pixels from (200, 196).
                const float d = std::hypot((x - 200) / 1.15f, y - 196) / 250;
                return Mix(Rgb(84, 56, 186), Rgb(30, 16, 82), SmoothStep(0.0f, 1.0f, d));
            });
    // The seven colours in a gentle arch over the name.
    for (int i = 0; i < 7; ++i) {
        // x runs from 56 to 344 and t from −1 to 1. The middle ball (t = 0) sits at y 50 and the
        // end ones at 74, forming the arch.
        const float x = 56 + i * 48.0f, t = (x - 200) / 144;
        DrawBall(c, x, 50 + 24 * t * t, 18, i);
    }
    // A pile of balls at the foot, packed like a board, with a glow rising from it.
    c.Paint(
        [](float, float) { return 1.0f; },
        [](float, float y) { return Rgb(120, 100, 230, 0.35f * SmoothStep(300.0f, 400.0f, y)); });
    // Colour indices for the pile. Each row has 13 entries, but only the first 12 − row are used.
    const int pattern[3][13] = {{3, 5, 0, 2, 6, 4, 1, 3, 5, 0, 2, 6, 4},
                                {1, 4, 6, 3, 0, 5, 2, 4, 6, 1, 3, 0, 5},
                                {2, 0, 5, 1, 4, 3, 6, 0, 2, 5, 4, 1, 3}};
    // Row 0 is the bottom one at y 376 with 12 balls; each row above is 24 pixels higher and one
    // ball shorter.
    for (int row = 0; row < 3; ++row) {
        const float y = 376 - row * 24.0f;
        const int count = 12 - row;
        // Centres each row on x 200 at a 28-pixel pitch; for 12 balls the first is at 200 − 11 ×
        // 14 = 46.
        const float x0 = 200 - (count - 1) * 14.0f;
        for (int i = 0; i < count; ++i)
            DrawBall(c, x0 + i * 28.0f, y, 13.5f, pattern[row][i],
                     BallLook{0, 0.15f * row, true, -1});
    }
    CaptionLook look;
    look.top = Rgb(255, 252, 214);
    look.bottom = Rgb(255, 170, 30);
    look.outline = Rgb(20, 14, 70);
    look.outlineWidth = 3.0f;
    look.shadow = 0.8f;
    DrawCaption(c, TextStyle{"DejaVu Sans:bold", 66, 1.0f, 1.0f}, "Bubble", w * 0.5f, 184, look);
    DrawCaption(c, TextStyle{"DejaVu Sans:bold", 56, 1.0f, 1.0f}, "Drizzler", w * 0.5f, 246, look);
    CaptionLook tag;
    tag.top = Rgb(255, 255, 255);
    tag.bottom = Rgb(214, 214, 255);
    tag.outline = Rgb(20, 14, 70);
    tag.outlineWidth = 1.6f;
    tag.shadow = 0.6f;
    DrawCaption(c, TextStyle{"DejaVu Sans:bold", 15, 1.0f, 0.4f},
                "burst the bubbles, clear the board", w * 0.5f, 288, tag);
    // Flattened opaque, since every pixel was covered by the first full-canvas paint.
    out.push_back({"clp/Intro_dz.clp", StillClip(c.ToOpaquePicture())});
}

// Two lower balls of colours 0 and 3, then colour 1 above them, drawn last so it overlaps both.
Canvas WindowIcon(int size) {
    // Laid out on 64 pixels and scaled, so that every size shows the same picture.
    const float k = size / 64.0f;
    Canvas c(size, size);
    DrawBall(c, 22 * k, 40 * k, 17 * k, 0);
    DrawBall(c, 44 * k, 40 * k, 17 * k, 3);
    DrawBall(c, 33 * k, 20 * k, 17 * k, 1);
    return c;
}

// Encodes the 64-pixel icon as a 32-bit BMP file with a BITMAPV4HEADER, so its alpha channel is
// kept.
std::vector<std::uint8_t> WindowIconBmp() {
    const int s = 64;
    const Canvas c = WindowIcon(s);
    std::vector<std::uint8_t> out;
    // Little-endian writers: u16 emits the low byte first, and u32 the low half first.
    auto u16 = [&](std::uint32_t v) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // 14 bytes of file header plus 108 of V4 header; the pixel data is 4 bytes per pixel and no
    // row padding is needed.
    const std::uint32_t header = 14 + 108, image = s * s * 4;
    out.push_back('B');
    out.push_back('M');
    // The total file size, then the reserved fields, then the offset to the pixels right after
    // both headers.
    u32(header + image);
    u32(0);
    u32(header);
    // BITMAPV4HEADER: 32 bits per pixel with an alpha mask, bottom-up.
    u32(108);
    u32(s);
    u32(s);
    u16(1);
    u16(32);
    u32(3);  // bit fields
    u32(image);
    // The horizontal and vertical resolution fields, then the palette size and important-colour
    // count, both zero.
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    // The red, green, blue and alpha channel masks; they match the B, G, R, A byte order written
    // for each pixel below.
    u32(0x00FF0000);
    u32(0x0000FF00);
    u32(0x000000FF);
    u32(0xFF000000);
    u32(0x73524742);                      // 'sRGB'
    for (int i = 0; i < 12; ++i) u32(0);  // endpoints and gamma, unused with sRGB
    // Rows are written from the bottom up, as a positive height in the header requires.
    for (int y = s - 1; y >= 0; --y)
        for (int x = 0; x < s; ++x) {
            const Colour& p = c.At(x, y);
            auto byte = [](float v) {
                return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255));
            };
            // Canvas pixels are premultiplied, so the colour is divided by alpha to get straight
            // colour; a zero-alpha pixel divides by 1 instead of 0.
            const float a = p.a > 0 ? p.a : 1;
            out.push_back(byte(p.b / a));
            out.push_back(byte(p.g / a));
            out.push_back(byte(p.r / a));
            out.push_back(byte(p.a));
        }
    return out;
}

}  // namespace assetgen
