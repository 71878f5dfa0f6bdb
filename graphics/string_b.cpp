// Letter-sprite captions: character to glyph frame, layout, the drop-in and the still form.
#include "graphics/string_b.h"

#include "base/random.h"
#include "engine/window.h"
#include "graphics/ball_str.h"
#include "persistence/settings.h"

namespace {
// Both markers are negative, so they never collide with a glyph frame (0 to 37).
constexpr int kSpace = -1, kNoGlyph = -2;
}  // namespace

// With a null window nothing is built, and the text stays empty.
AStringB::AStringB(OWindow* w, int atX, int atY, const std::string& s, int drop, double depth) {
    if (w) ShowText(w, atX, atY, s, drop, depth);
}

// Releases only the letters that are still live.
AStringB::~AStringB() {
    ClearText();
}

// Letters are mapped without regard to case, so 'C' and 'c' both give 10 + 2 = 12.
int AStringB::FrameOf(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'Z') return 10 + (ch - 'A');
    if (ch >= 'a' && ch <= 'z') return 10 + (ch - 'a');
    if (ch == '-') return 36;
    if (ch == '?') return 37;
    if (ch == ' ') return kSpace;
    return kNoGlyph;
}

void AStringB::ClearText() {
    // The window may have released the letters already, and new drawables taken their places.
    for (const LiveRef<ABallStr>& letter : letters) {
        if (ABallStr* live = letter.Get()) OGraph::Release(live);
    }
    letters.clear();
    text.clear();
}

void AStringB::ShowText(OWindow* w, int atX, int atY, const std::string& s, int drop,
                        double depth) {
    Build(w, atX, atY, s, true, drop, depth);
}

void AStringB::Build(OWindow* w, int atX, int atY, const std::string& s, bool falling, int drop,
                     double depth) {
    // The old letters go first. window, x, y and text are stored even when the early return below
    // makes no letters.
    ClearText();
    window = w;
    x = atX;
    y = atY;
    text = s;
    ABallStr* letterTemplate = AlphabetClips[0];
    // Without a window there is nowhere to show letters, without a template nothing to show.
    if (!window || !OGraph::IsLive(letterTemplate)) return;
    // Spaces count toward the width. For example, 4 characters in a 640-wide window give (640 -
    // 100) * 0.5 = 270.
    if (x == -1) x = std::int32_t((window->logicalWidth - kPitch * double(text.size())) * 0.5);
    if (y == -1) y = std::int32_t((window->logicalHeight - letterTemplate->size.y) / 3);
    // Falling letters with effects off still receive a velocity, wait and floor, but they start in
    // place and in the still state.
    const bool drops = falling && effectsOn;
    RandomGenerator& random = Random15();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int frame = FrameOf(text[i]);
        // A space makes no letter, yet it still takes up a pitch, because each position comes from
        // the index i.
        if (frame == kSpace) continue;
        auto* letter = static_cast<ABallStr*>(letterTemplate->Clone());
        letters.push_back(LiveRef<ABallStr>::FromLive(letter));
        const double lx = x + double(kPitch) * double(i);
        letter->SetPosition(lx, drops ? y - drop : y, depth);
        letter->fallState = drops ? ABallStr::kWaiting : ABallStr::kStill;
        letter->SetVisible(true);
        if (falling) {
            letter->startVelocity = 4 + int(random.Next() % 3);
            letter->wait = random.Next() % 500;
            letter->floor = y;
        }
        // For kNoGlyph no frame is shown, so the letter keeps the template's frame.
        if (frame >= 0) letter->Show(frame, true);
        if (text[i] == '?') {
            // The shift keeps the letter's current y, so a dropping "?" still starts above its
            // place.
            letter->SetPosition(lx - kQuestionShift, letter->relativePos.y, depth);
        }
        letter->framesPerSecond = 0;
        window->AddGraph(letter);
    }
}

AStringBStop::AStringBStop(OWindow* w, int atX, int atY, const std::string& s, double depth) {
    if (w) ShowText(w, atX, atY, s, depth);
}

void AStringBStop::ShowText(OWindow* w, int atX, int atY, const std::string& s, double depth) {
    Build(w, atX, atY, s, false, 0, depth);
}

// The value is applied to the letters that are live now. Letters made later by ShowText do not
// receive it.
void AStringBStop::SetTransparency(int t) {
    transparency = t;
    for (const LiveRef<ABallStr>& letter : letters) {
        if (ABallStr* live = letter.Get()) live->SetTransparency(t);
    }
}
