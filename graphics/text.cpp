// OText and OLongText: measuring, selection painting in three runs, and word wrapping.
#include "graphics/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/window.h"

FontDescription MakeFont(std::string_view face, std::int32_t height, std::int32_t weight,
                         std::uint32_t colour) {
    FontDescription f;
    // Copies at most one byte fewer than the face array holds, so the copy never writes the
    // array's last byte and a longer name is cut to its first size-1 characters.
    const std::size_t n = std::min(face.size(), sizeof f.face - 1);
    std::memcpy(f.face, face.data(), n);
    f.height = height;
    f.weight = weight;
    f.colour = colour;
    return f;
}

int TextWidth(OWindow* window, std::string_view text, const FontDescription& font) {
    if (!window) return 0;
    // Here the window is only checked for null. The width is taken at the font as given, not at
    // the zoomed size ShownFont gives, so on a zoomed window it can differ from ShownTextExtent.
    return platform::TextWidth(font, text);
}

int TextHeight(OWindow* window, std::string_view text, const FontDescription& font) {
    if (!window) return 0;
    return platform::TextHeight(font, text);
}

FontDescription ShownFont(const OWindow& window, const FontDescription& font) {
    FontDescription shown = font;
    if (window.IsZoomed()) {
        // Only height and width follow the zoom, each on its own axis. For example, height 24 at
        // scaleY 1.5 becomes Nearest(36) = 36. Weight, face and colour stay as they were.
        shown.height = Nearest(font.height * window.scaleY);
        shown.width = Nearest(font.width * window.scaleX);
    }
    return shown;
}

RectD ShownTextExtent(OWindow* window, std::string_view text, const FontDescription& font) {
    if (!window) return {};
    const platform::TextExtent e = platform::MeasureText(ShownFont(*window, font), text);
    if (!window->IsZoomed()) return {0, 0, double(e.width), double(e.height)};
    // The text is measured in shown pixels and then divided back to logical ones, so the result
    // keeps fractions: 101 pixels wide at scaleX 2 gives 50.5.
    return {0, 0, e.width / window->scaleX, e.height / window->scaleY};
}

void PaintText(OWindow* window, const OText* object, std::string_view text,
               const FontDescription& font, double x, double y, const RectD* clip,
               int selectionStart, int selectionEnd) {
    // Empty text, a missing window or (next) an invalid surface paints nothing, and returns before
    // any clipping or measuring.
    if (!window || text.empty()) return;
    Surface& surface = window->CurrentSurface();
    if (!surface.Valid()) return;
    const bool zoomed = window->IsZoomed();
    const double sx = zoomed ? window->scaleX : 1.0, sy = zoomed ? window->scaleY : 1.0;
    // With no clip the box is the whole logical window. It is then scaled to shown pixels, so a
    // logical clip from 0 to 100 at scaleX 1.5 covers pixels 0 to 150.
    RectD box = clip ? *clip : RectD{0, 0, window->logicalWidth, window->logicalHeight};
    box = {box.left * sx, box.top * sy, box.right * sx, box.bottom * sy};
    // Set at the shown size from the shown pixel of its origin: a text's box covers what its
    // glyphs cover at this size, so nothing is cut and a change repaints every glyph.
    int px = zoomed && object ? Nearest(x * sx) : Trunc(x * sx);
    const int py = zoomed && object ? Nearest(y * sy) : Trunc(y * sy);
    const FontDescription scaled = ShownFont(*window, font);
    platform::ClipRect pixels;
    pixels.left = Nearest(box.left);
    pixels.top = Nearest(box.top);
    // The edges the window's repaint of the same rectangle has.
    pixels.right = Nearest(box.right);
    pixels.bottom = Nearest(box.bottom);

    const int length = int(text.size());
    // The selection is ordered and clamped to the text, so (7, 2) on a five-character text paints
    // characters 2 to 5 as selected. Equal ends leave the middle run empty.
    const int c = std::clamp(std::min(selectionStart, selectionEnd), 0, length);
    const int e = std::clamp(std::max(selectionStart, selectionEnd), 0, length);
    const platform::PaintSurface target{surface.pixels.data(), surface.width, surface.height,
                                        surface.stride};
    // Without an object, the same colours OText uses by default are used.
    const std::uint32_t selectionBackground = object ? object->selectionBackground : 0x555555;
    const std::uint32_t selectionText = object ? object->selectionTextColour : 0xAAAAAA;
    // The three runs are the text before, inside and after the selection, each a view into text.
    // Their lengths always add up to the whole text.
    const std::string_view runs[3] = {text.substr(0, c), text.substr(c, e - c), text.substr(e)};
    for (int i = 0; i < 3; ++i) {
        // A run that measures no width is skipped and does not move px.
        if (runs[i].empty() || platform::TextWidth(scaled, runs[i]) <= 0) continue;
        if (i == 1) {
            // Each painted run returns its advance, which moves px so the next run starts where
            // this one ended. Only the selected run gets a background.
            px += platform::PaintText(target, scaled, runs[i], px, py, pixels, selectionText,
                                      &selectionBackground);
        } else {
            px += platform::PaintText(target, scaled, runs[i], px, py, pixels, font.colour);
        }
    }
}

OText::OText(const char* initialText) {
    if (initialText) text = initialText;
}

void OText::Clear() {
    text.clear();
    measuredWidth = measuredHeight = 0;
    OBitmap::Clear();
}

void OText::Measure() {
    if (window) {
        // An empty text is measured as a single W, so it still has a line's height and a box that
        // is not empty.
        const std::string_view sample = text.empty() ? std::string_view("W") : text;
        const RectD shown = ShownTextExtent(window.Get(), sample, font);
        measuredWidth = shown.right;
        measuredHeight = shown.bottom;
        // With autoSize the box follows the measure. SetSize then ignores its width and height and
        // covers originX and originY plus the measure.
        if (autoSize) SetSize(measuredWidth, measuredHeight, size.z);
    } else {
        // Without a window nothing can be measured, so the current box size is taken as the
        // measure.
        measuredWidth = size.x;
        measuredHeight = size.y;
    }
}

void OText::ZoomChanged() {
    Measure();
}

void OText::PlaceAt(double x, double y, double z) {
    // The position is split into the whole pixel below it and the fraction above. x = 10.3 gives
    // left 10 and originX 0.3; x = -2.5 gives left -3 and originX 0.5.
    const double left = std::floor(x), top = std::floor(y);
    originX = x - left;
    originY = y - top;
    // The box is resized before it moves, so it covers the new fraction. With originX 0.3 and
    // measured width 20.5, SetSize makes it 21 wide.
    if (autoSize) SetSize(measuredWidth, measuredHeight, size.z);
    SetPosition(left, top, z);
}

void OText::SetWindow(OWindow* newWindow) {
    // The base call sets window first, which Measure needs. A null window leaves the last measure
    // as it was.
    OBitmap::SetWindow(newWindow);
    if (window) Measure();
}

OGraph* OText::Clone() {
    auto* copy = new OText;
    copy->ShareFrom(this);
    copy->text = text;
    copy->font = font;
    copy->selectionBackground = selectionBackground;
    copy->selectionTextColour = selectionTextColour;
    copy->autoSize = autoSize;
    copy->measuredWidth = measuredWidth;
    copy->measuredHeight = measuredHeight;
    copy->originX = originX;
    copy->originY = originY;
    return copy;
}

bool OText::SetSize(double width, double height, double depth) {
    const bool wasVisible = visible;
    SetVisible(false);
    // With autoSize the width, height and depth arguments are ignored and depth stays size.z, so
    // the box is always what the glyphs cover from the origin.
    if (autoSize) {
        // Whole pixels that cover the glyphs from their origin: the window repaints whole
        // pixels, and a text set at a zoomed size measures in fractions of one.
        auto cover = [](double origin, double measured) {
            // The small slack keeps a sum that misses a whole number only by rounding from taking
            // one more pixel: 21.0000000001 gives 21, not 22.
            return std::ceil(origin + measured - 1e-9);
        };
        OGraph::SetSize(cover(originX, measuredWidth), cover(originY, measuredHeight), size.z);
    } else {
        OGraph::SetSize(width, height, depth);
    }
    // The earlier visibility is restored, whichever it was. The call returns true in both
    // branches.
    SetVisible(wasVisible);
    return true;
}

void OText::SetText(const char* newText) {
    const bool wasVisible = visible;
    // A hidden text is only hidden around the change if it was shown, so an invisible text gets no
    // SetVisible calls at all.
    if (wasVisible) SetVisible(false);
    Clear();
    text = newText ? newText : "";
    Measure();
    if (wasVisible) SetVisible(true);
}

bool OText::SetFont(std::uint32_t colour, std::int32_t height, std::int32_t weight,
                    std::string_view face) {
    // The face must leave room for a terminating zero, so a face as long as the array is refused.
    // On refusal, colour, height and weight stay unchanged too.
    if (face.size() >= sizeof font.face) return false;
    // The face may be this text's own (a caller copying its font): move, then clear the rest.
    std::memmove(font.face, face.data(), face.size());
    // Zeroing every byte after the name keeps the face terminated and clears what remains of a
    // longer earlier name. For example, "Arial" zeroes every byte from index 5 on.
    std::memset(font.face + face.size(), 0, sizeof font.face - face.size());
    font.colour = colour;
    font.height = height;
    font.weight = weight;
    Measure();
    return true;
}

void OText::SetFontDescription(const FontDescription& description) {
    font = description;
    // A terminator is forced into the last byte, so a description whose face fills the array still
    // reads as a bounded string; its last character is dropped.
    font.face[sizeof font.face - 1] = 0;
    Measure();
}

void OText::SetSelection(int a, int b) {
    const bool wasVisible = visible;
    SetVisible(false);
    const int length = int(text.size());
    // The ends are ordered and clamped the way PaintText does it. A later SetText can leave the
    // selection past the end of the new text, which Draw clamps again.
    selectionStart = std::clamp(std::min(a, b), 0, length);
    selectionEnd = std::clamp(std::max(a, b), 0, length);
    SetVisible(wasVisible);
}

RectD OText::CharBounds(int i) const {
    // Each of these cases gives an empty box at the left edge, still at the text's full height.
    if (!window || text.empty() || i < 0) return {0, 0, 0, size.y};
    const int length = int(text.size());
    const std::string_view s(text);
    // Each edge is the shown width of a prefix: character i runs from the width of the first i
    // characters to the width of the first i+1. At or past the end, both prefixes are the whole
    // text, which gives a zero-width box at its right.
    const double x0 = ShownTextExtent(window.Get(), s.substr(0, std::min(i, length)), font).right;
    const double x1 =
        ShownTextExtent(window.Get(), s.substr(0, std::min(i + 1, length)), font).right;
    return {originX + x0, 0, originX + x1, size.y};
}

int OText::CharIndexAt(double x) const {
    // Negative x, an empty text or no window gives 0.
    if (!window || x < 0 || text.empty()) return 0;
    const int length = int(text.size());
    double left = 0;
    x -= originX;
    // Each step measures a longer prefix, so the scan makes one measurement for every character up
    // to the hit.
    for (int i = 0; i < length; ++i) {
        const double right =
            ShownTextExtent(window.Get(), std::string_view(text).substr(0, i + 1), font).right;
        // The spans are half-open: an x exactly on a boundary belongs to the character to its
        // right.
        if (left <= x && x < right) return i;
        left = right;
    }
    // An x past the last character's right edge gives the length, the place after the text.
    return length;
}

void OText::Draw(RectD& rect) {
    if (!visible || !window) return;
    // The base draws first, so the text is painted over it. An empty text stops after the base
    // draw.
    OGraph::Draw(rect);
    if (text.empty()) return;
    const int length = int(text.size());
    // The selection is clamped again because SetText does not reset it.
    const int a = std::clamp(selectionStart, 0, length);
    const int b = std::clamp(selectionEnd, 0, length);
    PaintText(window.Get(), this, text, font, windowPos.x + originX, windowPos.y + originY, &rect,
              a, b);
}

namespace {
// Every layout there is, each reflowed when its window is shown at another size.
std::vector<OLongText*>& Layouts() {
    // The registry holds raw pointers. Each OLongText adds itself when constructed and removes
    // itself when destroyed.
    static std::vector<OLongText*> layouts;
    return layouts;
}
}  // namespace

void OLongText::ReflowIn(const OWindow* w) {
    // The loop runs over a copy of the registry taken before any reflow, not over the live vector.
    for (OLongText* layout : std::vector<OLongText*>(Layouts()))
        if (layout->window.Is(w)) layout->Reflow();
}

OLongText::OLongText(OWindow* w) : window(w) {
    Layouts().push_back(this);
    if (window) {
        // The margins start at the window's logical width and height. Without a window every edge
        // stays 0.
        rightEdge = Trunc(window->logicalWidth);
        bottomEdge = Trunc(window->logicalHeight);
    }
}

OLongText::~OLongText() {
    // The layout leaves the registry before its words are released, so ReflowIn no longer finds
    // it.
    std::erase(Layouts(), this);
    // The window may have released the words already, and new drawables taken their places.
    for (const LiveRef<OText>& t : texts) {
        if (OText* live = t.Get()) Release(live);
    }
}

void OLongText::SetMargins(std::int32_t left, std::int32_t right) {
    leftEdge = left;
    // Setting the margins also moves the pen to the new left margin; y stays where it was.
    x = left;
    rightEdge = right;
}

void OLongText::AddText(std::string_view s) {
    if (s.empty()) return;
    Run run;
    // Each run keeps its own copy of the style at the time of the call. Later style changes do not
    // alter words already laid out, and Reflow uses this copy.
    std::memcpy(run.font.face, face, sizeof run.font.face);
    run.font.face[sizeof run.font.face - 1] = 0;
    run.font.colour = colour;
    run.font.height = height;
    run.font.width = charWidth;
    run.font.escapement = escapement;
    run.font.orientation = orientation;
    run.font.weight = weight;
    run.font.italic = italic;
    run.font.underline = underline;
    run.alignment = alignment;
    run.startX = x;
    run.startY = y;
    // The gap is the distance from where the previous run ended to the pen now, kept so Reflow can
    // restore it. If that run ended at y 100 and the pen stands at 112, the gap is 12.
    run.gapBefore = runs.empty() ? 0 : y - runs.back().endY;
    // This run's words are the next wordCount entries of texts, starting at this index.
    run.firstWord = texts.size();

    // Every blank ends a word and stays with it, so runs of blanks (an indent) keep their width.
    std::string word;
    const std::size_t n = s.size();
    // The loop runs to n inclusive, so the last word is emitted when the text ends.
    for (std::size_t i = 0; i <= n; ++i) {
        if (i != n && !std::isspace(static_cast<unsigned char>(s[i]))) {
            word += s[i];
            continue;
        }
        // Each word ends in one space, and the blank character itself is not kept, so a tab
        // becomes a space. "ab  c" gives "ab ", " " and "c "; the second blank becomes a word of
        // its own.
        word += ' ';
        auto* t = new OText;
        t->SetFontDescription(run.font);
        t->SetText(word.c_str());
        word.clear();
        // Without a window the word is still made and kept, but not added to any window.
        if (OWindow* w = window.Get()) w->AddGraph(t);
        texts.push_back(LiveRef<OText>::FromLive(t));
    }
    run.wordCount = texts.size() - run.firstWord;
    runs.push_back(run);
    // Only the new run is flowed; earlier runs stay where they are.
    Flow(runs.back());
}

void OLongText::Reflow() {
    if (runs.empty()) return;
    // The distance from the last run's end to the pen is kept across the reflow.
    const double after = y - runs.back().endY;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Each later run starts its own gap below where the run before now ends. The first run
        // keeps its startY, and every run keeps its startX.
        if (i > 0) runs[i].startY = runs[i - 1].endY + runs[i].gapBefore;
        Flow(runs[i]);
    }
    // For example, if the last run now ends at 240 and the pen was 12 below it, the pen is set
    // back to 252.
    y = runs.back().endY + after;
}

void OLongText::Flow(Run& run) {
    // The pen restarts at the run's own origin; each later line starts at leftEdge.
    x = run.startX;
    y = run.startY;
    std::vector<OText*> line;
    // Ends the current line: aligns its words, moves the pen to the start of the next line.
    // Whole-pixel shifts keep each word's place within its pixel.
    auto endLine = [&](double lineRight, double wordHeight) {
        // The space is measured against the right margin only, so a line that runs past it gives a
        // negative space.
        const double space = rightEdge - lineRight;
        double shift = 0;
        // Any alignment other than left or centre shifts by the full space. With rightEdge 300 and
        // a line ending at 250.6, centre shifts by Trunc(24.7) and the other alignments by
        // Trunc(49.4).
        if (run.alignment == kAlignCentre) {
            shift = Trunc(space / 2);
        } else if (run.alignment != kAlignLeft) {
            shift = Trunc(space);
        }
        if (shift != 0) {
            for (OText* t : line) t->MoveBy(shift, 0, 0);
        }
        line.clear();
        x = leftEdge;
        // The next line is as far down as the height of the word that ended this one, not the
        // tallest word on the line.
        y += wordHeight;
    };
    // The words follow each other by their widths as shown, fractions of a logical pixel
    // included: the gaps between them are even at every size.
    for (std::size_t k = 0; k < run.wordCount; ++k) {
        OText* t = texts[run.firstWord + k].Get();
        // A word whose OText is no longer live is skipped without moving the pen.
        if (!t) continue;
        const bool ended = k + 1 == run.wordCount;
        // Each word is placed at the pen before the fit test; if it does not fit, it is placed
        // again on the line below.
        t->PlaceAt(x, y, 0);
        const double width = t->measuredWidth, wordHeight = t->measuredHeight;
        // The fit test uses the measured width, fractions included, not the box's whole-pixel
        // width.
        if (x + width <= rightEdge) {
            line.push_back(t);
            if (!ended) {
                x += width;
            } else {
                // When the last word fits, the line ends at that word's right edge, so alignment
                // works from the line's true width.
                endLine(x + width, wordHeight);
            }
            continue;
        }
        // The word does not fit: the line ends without it and it starts the next one.
        endLine(x, wordHeight);
        t->PlaceAt(x, y, 0);
        line.push_back(t);
        x += width;
        // If this was the run's last word, its line ends as well, which leaves the pen at the
        // start of the line below.
        if (ended) endLine(x, wordHeight);
    }
    // endY is where the pen stands after the last line: the top of the line that would follow.
    run.endY = y;
}
