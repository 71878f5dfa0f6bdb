// Letter sprites: the caption alphabet (25-pixel pitch) and the score digits (22-pixel pitch).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetgen/art.h"
#include "tools/assetgen/glyphs.h"

namespace assetgen {
namespace {

struct LetterStyle {
    const char* face;  // a monospaced face: every glyph is designed for the same pitch
    float pixelHeight;
    int width, height;
    float embolden;  // pixels the strokes grow by, for a heavier display weight
    float outline;
    int margin;  // columns kept clear at each side, and rows at the bottom
};

// The shadow falls one pixel right and one down from the outline.
constexpr int kShadow = 1;

// Renders every glyph of a set with one horizontal scale, chosen so that a glyph of typical
// width (the set's own reference) plus its outline and shadow fills the cell up to the
// margins; the letters thus sit at an even pitch, as the captions place them. The few wider
// glyphs (M, W) are squeezed on their own rather than cut.
TextMask Glyph(const LetterStyle& ls, char ch, float xScale) {
    TextMask m = RenderText(TextStyle{ls.face, ls.pixelHeight, xScale, 0}, {ch});
    if (ls.embolden > 0) {
        const Canvas heavy = Dilate(m.mask, ls.embolden);
        const int grow = (heavy.Width() - m.mask.Width()) / 2;
        m.mask = heavy;
        m.left -= grow;
        m.top -= grow;
    }
    return m;
}

std::vector<TextMask> FitGlyphs(const LetterStyle& ls, const std::string& set, char reference) {
    const float inkRoom = ls.width - 2 * ls.margin - 2 * ls.outline - kShadow;
    const float xScale = inkRoom / Glyph(ls, reference, 1.0f).inkWidth();
    std::vector<TextMask> masks;
    for (char ch : set) {
        float own = xScale;
        TextMask m = Glyph(ls, ch, own);
        while (m.inkWidth() > inkRoom && own > 0.4f) {
            own -= 0.02f;
            m = Glyph(ls, ch, own);
        }
        masks.push_back(std::move(m));
    }
    return masks;
}

// One golden glyph with a navy outline and a soft shadow. All glyphs of a set share the
// baseline `baseline` and the gradient from `capTop` to the baseline; each is centred in its
// cell.
Picture Letter(const LetterStyle& ls, const TextMask& m, int baseline, float capTop) {
    Canvas c(ls.width, ls.height);
    const int x = (ls.width - kShadow - m.inkWidth() + 1) / 2;
    const int y = baseline + m.top;
    const Canvas outline = Dilate(m.mask, ls.outline);
    const int r = (outline.Width() - m.mask.Width()) / 2;
    DrawMask(
        c, outline.Blurred(0.6f), x - r + kShadow, y - r + kShadow,
        [](float, float) { return Rgb(24, 20, 80); }, 0.45f);
    DrawMask(c, outline, x - r, y - r, [](float, float) { return Rgb(38, 34, 128); });
    const float capH = std::max(1.0f, baseline - capTop);
    DrawMask(c, m.mask, x, y, [&](float, float fy) {
        const float t = Clamp01((fy - capTop) / capH);
        // Bright top, a crisp gloss line at 45 %, warm bottom.
        return t < 0.45f ? Mix(Rgb(255, 252, 214), Rgb(255, 224, 96), t / 0.45f)
                         : Mix(Rgb(255, 190, 40), Rgb(236, 112, 18), (t - 0.45f) / 0.55f);
    });
    return c.ToPicture(kWindowColour);
}

Clip LetterClip(const LetterStyle& ls, const std::string& set, char reference) {
    const std::vector<TextMask> masks = FitGlyphs(ls, set, reference);
    // The set's ink from its highest top to its lowest descender (the Q's tail), with the
    // outline and shadow, is centred in the rows above the bottom margin.
    int top = 0, bottom = 0, capTop = 0;
    for (std::size_t i = 0; i < set.size(); ++i) {
        top = std::min(top, masks[i].top);
        bottom = std::max(bottom, masks[i].top + masks[i].inkHeight());
        if (set[i] == 'H' || set[i] == '0') capTop = masks[i].top;
    }
    const float reach = std::ceil(ls.outline);
    const float room = ls.height - ls.margin - (bottom - top) - 2 * reach - kShadow - 1;
    const int baseline = static_cast<int>(std::floor(reach + std::max(0.0f, room) * 0.5f)) - top;
    Clip clip;
    for (std::size_t i = 0; i < set.size(); ++i)
        clip.AddFrame(Letter(ls, masks[i], baseline, static_cast<float>(baseline + capTop)));
    return clip;
}

}  // namespace

void AddLetterClips(std::vector<NamedClip>& out) {
    const LetterStyle caption{"DejaVu Sans Mono:bold", 25, 25, 30, 0.5f, 1.6f, 1};
    out.push_back(
        {"clp/Alphabet/0.clp", LetterClip(caption, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-?", 'N')});
    // The score digits keep some air inside their 22-pixel pitch so that they do not run
    // into one another.
    const LetterStyle score{"DejaVu Sans Mono:bold", 34, 22, 36, 0.3f, 1.8f, 2};
    out.push_back({"clp/Alphabet/1.clp", LetterClip(score, "0123456789", '0')});
}

}  // namespace assetgen
