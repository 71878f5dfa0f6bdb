// Letter sprites: the caption alphabet (25-pixel pitch) and the score digits (22-pixel pitch).
#include <algorithm>
#include <cmath>

#include "tools/assetgen/art.h"
#include "tools/assetgen/glyphs.h"

namespace assetgen {
namespace {

struct LetterStyle {
    const char* face;
    float pixelHeight;
    int width, height;
    int baseline;
    float outline;
};

// One glowing golden glyph with a navy outline, centred in a width x height cell; glyphs too
// wide for the pitch are squeezed horizontally rather than cut.
Picture Letter(const LetterStyle& ls, char ch) {
    const std::string text(1, ch);
    const int pad = static_cast<int>(std::ceil(ls.outline)) + 1;
    const int maxInk = ls.width - 2 * pad;
    TextStyle st{ls.face, ls.pixelHeight, 1.0f, 0};
    TextMask m = RenderText(st, text);
    if (m.inkWidth() > maxInk) {
        st.xScale = static_cast<float>(maxInk) / m.inkWidth();
        m = RenderText(st, text);
        while (m.inkWidth() > maxInk && st.xScale > 0.4f) {
            st.xScale -= 0.02f;
            m = RenderText(st, text);
        }
    }
    Canvas c(ls.width, ls.height);
    const int x = (ls.width - m.inkWidth()) / 2;
    const int y = ls.baseline + m.top;
    const Canvas outline = Dilate(m.mask, ls.outline);
    const int r = (outline.Width() - m.mask.Width()) / 2;
    DrawMask(
        c, outline.Blurred(0.9f), x - r + 1, y - r + 1,
        [](float, float) { return Rgb(24, 20, 80); }, 0.5f);
    DrawMask(c, outline, x - r, y - r, [](float, float) { return Rgb(38, 34, 128); });
    const float capTop = static_cast<float>(ls.baseline) - CapHeight(st);
    const float capH = static_cast<float>(ls.baseline) - capTop;
    DrawMask(c, m.mask, x, y, [&](float, float fy) {
        const float t = Clamp01((fy - capTop) / capH);
        // Bright top, a crisp gloss line at 45 %, warm bottom.
        Colour col = t < 0.45f ? Mix(Rgb(255, 252, 214), Rgb(255, 224, 96), t / 0.45f)
                               : Mix(Rgb(255, 190, 40), Rgb(236, 112, 18), (t - 0.45f) / 0.55f);
        return col;
    });
    return c.ToPicture(kWindowColour);
}

}  // namespace

void AddLetterClips(std::vector<NamedClip>& out) {
    const LetterStyle caption{"DejaVu Sans Condensed:bold", 30, 25, 30, 25, 1.8f};
    Clip letters;
    const std::string order = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-?";
    for (char ch : order) letters.AddFrame(Letter(caption, ch));
    out.push_back({"clp/Alphabet/0.clp", std::move(letters)});

    const LetterStyle score{"DejaVu Sans:bold", 38, 22, 36, 30, 2.0f};
    Clip digits;
    for (char ch = '0'; ch <= '9'; ++ch) digits.AddFrame(Letter(score, ch));
    out.push_back({"clp/Alphabet/1.clp", std::move(digits)});
}

}  // namespace assetgen
