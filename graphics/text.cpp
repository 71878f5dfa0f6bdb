// OText and OLongText: measuring, selection painting in three runs, and word wrapping.
#include "graphics/text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/window.h"

FontDescription MakeFont(std::string_view face, std::int32_t height, std::int32_t weight,
                         std::uint32_t colour) {
    FontDescription f;
    const std::size_t n = std::min(face.size(), sizeof f.face - 1);
    std::memcpy(f.face, face.data(), n);
    f.height = height;
    f.weight = weight;
    f.colour = colour;
    return f;
}

int TextWidth(OWindow* window, std::string_view text, const FontDescription& font) {
    if (!window) return 0;
    return platform::TextWidth(font, text);
}

int TextHeight(OWindow* window, std::string_view text, const FontDescription& font) {
    if (!window) return 0;
    return platform::TextHeight(font, text);
}

void PaintText(OWindow* window, const OText* object, std::string_view text,
               const FontDescription& font, double x, double y, const RectD* clip,
               int selectionStart, int selectionEnd) {
    if (!window || text.empty()) return;
    Surface& surface = window->CurrentSurface();
    if (!surface.Valid()) return;
    const bool zoomed = window->IsZoomed();
    const double sx = zoomed ? window->scaleX : 1.0, sy = zoomed ? window->scaleY : 1.0;
    RectD box = clip ? *clip : RectD{0, 0, window->logicalWidth, window->logicalHeight};
    box = {box.left * sx, box.top * sy, box.right * sx, box.bottom * sy};
    int px = Trunc(x * sx), py = Trunc(y * sy);
    FontDescription scaled = font;
    scaled.height = Trunc(font.height * sy);
    scaled.width = Trunc(font.width * sx);
    if (zoomed && object) {
        // The scaled font rarely fills the scaled box exactly: centre the glyphs in it. The
        // glyphs start where the clip does, both rounded alike: a truncated start left of a
        // rounded clip cut the first column off every word at 512 ("clearing" read "dearing").
        const platform::TextExtent ext = platform::MeasureText(scaled, object->text);
        const double ox = (object->measuredWidth * sx - ext.width) * 0.5;
        const double oy = (object->measuredHeight * sy - ext.height) * 0.5;
        px = Nearest(x * sx + ox);
        py = Nearest(y * sy + oy);
        box = {box.left + ox, box.top + oy, box.right + ox, box.bottom + oy};
        // A clip that starts at the word keeps the pixel a first glyph may reach left of its
        // origin; the word before ends in a blank there.
        if (box.left <= x * sx + ox + 0.5) box.left -= 1;
    }
    platform::ClipRect pixels;
    pixels.left = Nearest(box.left);
    pixels.top = Nearest(box.top);
    pixels.right = pixels.left + Nearest(box.right - box.left);
    pixels.bottom = pixels.top + Nearest(box.bottom - box.top);

    const int length = int(text.size());
    const int c = std::clamp(std::min(selectionStart, selectionEnd), 0, length);
    const int e = std::clamp(std::max(selectionStart, selectionEnd), 0, length);
    const platform::PaintSurface target{surface.pixels.data(), surface.width, surface.height,
                                        surface.stride};
    const std::uint32_t selectionBackground = object ? object->selectionBackground : 0x555555;
    const std::uint32_t selectionText = object ? object->selectionTextColour : 0xAAAAAA;
    const std::string_view runs[3] = {text.substr(0, c), text.substr(c, e - c), text.substr(e)};
    for (int i = 0; i < 3; ++i) {
        if (runs[i].empty() || platform::TextWidth(scaled, runs[i]) <= 0) continue;
        if (i == 1) {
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
        const std::string_view sample = text.empty() ? std::string_view("W") : text;
        measuredWidth = TextWidth(window.Get(), sample, font);
        measuredHeight = TextHeight(window.Get(), sample, font);
        if (autoSize) SetSize(measuredWidth, measuredHeight, size.z);
    } else {
        measuredWidth = size.x;
        measuredHeight = size.y;
    }
}

void OText::SetWindow(OWindow* newWindow) {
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
    return copy;
}

bool OText::SetSize(double width, double height, double depth) {
    const bool wasVisible = visible;
    SetVisible(false);
    if (autoSize) {
        OGraph::SetSize(measuredWidth, measuredHeight, size.z);
    } else {
        OGraph::SetSize(width, height, depth);
    }
    SetVisible(wasVisible);
    return true;
}

void OText::SetText(const char* newText) {
    const bool wasVisible = visible;
    if (wasVisible) SetVisible(false);
    Clear();
    text = newText ? newText : "";
    Measure();
    if (wasVisible) SetVisible(true);
}

bool OText::SetFont(std::uint32_t colour, std::int32_t height, std::int32_t weight,
                    std::string_view face) {
    if (face.size() >= sizeof font.face) return false;
    // The face may be this text's own (a caller copying its font): move, then clear the rest.
    std::memmove(font.face, face.data(), face.size());
    std::memset(font.face + face.size(), 0, sizeof font.face - face.size());
    font.colour = colour;
    font.height = height;
    font.weight = weight;
    Measure();
    return true;
}

void OText::SetFontDescription(const FontDescription& description) {
    font = description;
    font.face[sizeof font.face - 1] = 0;
    Measure();
}

void OText::SetSelection(int a, int b) {
    const bool wasVisible = visible;
    SetVisible(false);
    const int length = int(text.size());
    selectionStart = std::clamp(std::min(a, b), 0, length);
    selectionEnd = std::clamp(std::max(a, b), 0, length);
    SetVisible(wasVisible);
}

RectD OText::CharBounds(int i) const {
    if (!window || text.empty() || i < 0) return {0, 0, 0, size.y};
    const int length = int(text.size());
    const std::string_view s(text);
    const int x0 = TextWidth(window.Get(), s.substr(0, std::min(i, length)), font);
    const int x1 = TextWidth(window.Get(), s.substr(0, std::min(i + 1, length)), font);
    return {double(x0), 0, double(x1), size.y};
}

int OText::CharIndexAt(double x) const {
    if (!window || x < 0 || text.empty()) return 0;
    const int length = int(text.size());
    int left = 0;
    for (int i = 0; i < length; ++i) {
        const int right = TextWidth(window.Get(), std::string_view(text).substr(0, i + 1), font);
        if (left <= x && x < right) return i;
        left = right;
    }
    return length;
}

void OText::Draw(RectD& rect) {
    if (!visible || !window) return;
    OGraph::Draw(rect);
    if (text.empty()) return;
    const int length = int(text.size());
    const int a = std::clamp(selectionStart, 0, length);
    const int b = std::clamp(selectionEnd, 0, length);
    PaintText(window.Get(), this, text, font, Trunc(windowPos.x), Trunc(windowPos.y), &rect, a, b);
}

OLongText::OLongText(OWindow* w) : window(w) {
    if (window) {
        rightEdge = Trunc(window->logicalWidth);
        bottomEdge = Trunc(window->logicalHeight);
    }
}

OLongText::~OLongText() {
    // The window may have released the words already, and new drawables taken their places.
    for (const LiveRef<OText>& t : texts) {
        if (OText* live = t.Get()) Release(live);
    }
}

void OLongText::SetMargins(std::int32_t left, std::int32_t right) {
    leftEdge = x = left;
    rightEdge = right;
}

void OLongText::AddText(std::string_view s) {
    if (s.empty()) return;
    FontDescription font;
    std::memcpy(font.face, face, sizeof font.face);
    font.face[sizeof font.face - 1] = 0;
    font.colour = colour;
    font.height = height;
    font.width = charWidth;
    font.escapement = escapement;
    font.orientation = orientation;
    font.weight = weight;
    font.italic = italic;
    font.underline = underline;

    std::vector<OText*> line;
    // Ends the current line: aligns its words, moves the pen to the start of the next line.
    auto endLine = [&](double lineRight, double wordHeight) {
        const double space = rightEdge - lineRight;
        double shift = 0;
        if (alignment == kAlignCentre) {
            shift = Trunc(space / 2);
        } else if (alignment != kAlignLeft) {
            shift = space;
        }
        if (shift != 0) {
            for (OText* t : line) t->MoveBy(shift, 0, 0);
        }
        line.clear();
        x = leftEdge;
        y = Trunc(y + wordHeight);
    };

    std::string word;
    const std::size_t n = s.size();
    for (std::size_t i = 0; i <= n; ++i) {
        const bool ended = i == n;
        if (!ended && !std::isspace(static_cast<unsigned char>(s[i]))) {
            word += s[i];
            continue;
        }
        word += ' ';
        auto* t = new OText;
        t->SetFontDescription(font);
        t->SetText(word.c_str());
        word.clear();
        if (OWindow* w = window.Get()) w->AddGraph(t);
        texts.push_back(LiveRef<OText>::FromLive(t));
        t->SetPosition(x, y, 0);
        const double width = t->size.x, wordHeight = t->size.y;
        if (x + width <= rightEdge) {
            line.push_back(t);
            if (!ended) {
                x = Trunc(x + width);
            } else {
                endLine(x + width, wordHeight);
            }
            continue;
        }
        // The word does not fit: the line ends without it and it starts the next one.
        endLine(x, wordHeight);
        t->SetPosition(x, y, 0);
        line.push_back(t);
        x = Trunc(x + width);
        if (ended) endLine(x, wordHeight);
    }
}
