// Text: the font description, OText (one line in one font, with a selection), OLongText (a
// word-wrapped flow of texts), and the window-side text services.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/bitmap.h"
#include "platform/font.h"

using FontDescription = platform::FontDescription;

// A description with a face name (at most 19 characters), height, weight and colour.
FontDescription MakeFont(std::string_view face, std::int32_t height, std::int32_t weight,
                         std::uint32_t colour);

class OText;

// Window-side text services: measuring with the window's logical font, painting into its
// current surface (set at the shown size on a zoomed window).
int TextWidth(OWindow* window, std::string_view text, const FontDescription& font);
int TextHeight(OWindow* window, std::string_view text, const FontDescription& font);
// The font at the size `window` shows it.
FontDescription ShownFont(const OWindow& window, const FontDescription& font);
// The extent of `text` set at the size the window shows it, in the window's logical pixels
// (fractions of one on a zoomed window): right is the width, bottom the height.
RectD ShownTextExtent(OWindow* window, std::string_view text, const FontDescription& font);
void PaintText(OWindow* window, const OText* object, std::string_view text,
               const FontDescription& font, double x, double y, const RectD* clip,
               int selectionStart, int selectionEnd);

class OText : public OBitmap {
public:
    explicit OText(const char* initialText = nullptr);
    ~OText() override = default;

    void Clear() override;
    void SetWindow(OWindow* newWindow) override;
    OGraph* Clone() override;
    bool SetSize(double width, double height, double depth) override;
    void Draw(RectD& rect) override;

    void SetText(const char* newText);
    const std::string& GetText() const { return text; }
    // False (and nothing changes) when the face name does not fit the description.
    bool SetFont(std::uint32_t colour, std::int32_t height, std::int32_t weight,
                 std::string_view face);
    void SetFontDescription(const FontDescription& description);
    void SetSelection(int a, int b);
    void GetSelection(int& start, int& end) const {
        start = selectionStart;
        end = selectionEnd;
    }
    // Character i's box relative to the text's left edge.
    RectD CharBounds(int i) const;
    int CharIndexAt(double x) const;
    // Takes the measured size (after any change of text, font or window): the size the text
    // has as the window shows it, in logical pixels.
    void Measure();
    void ZoomChanged() override;
    // Places the text's origin at (x, y), fractions included: the box starts at the whole
    // pixel below and covers the glyphs from there.
    void PlaceAt(double x, double y, double z);

    std::string text;
    std::int32_t selectionStart = 0;
    std::int32_t selectionEnd = 0;
    std::uint32_t selectionBackground = 0x555555;
    std::uint32_t selectionTextColour = 0xAAAAAA;
    FontDescription font = MakeFont("Arial", 24, 400, 0);
    bool autoSize = true;
    double measuredWidth = 0;
    double measuredHeight = 0;
    // Where the glyphs start inside the box: a fraction of a pixel when placed by PlaceAt.
    double originX = 0;
    double originY = 0;
};

// Lays out paragraphs as words (one OText each) in a window, wrapped between two margins.
class OLongText {
public:
    static constexpr std::int32_t kAlignLeft = 1, kAlignCentre = 3;

    explicit OLongText(OWindow* window);
    ~OLongText();
    OLongText(const OLongText&) = delete;
    OLongText& operator=(const OLongText&) = delete;

    void SetMargins(std::int32_t left, std::int32_t right);
    // Lays out one paragraph from the pen; afterwards the pen stands at the next line.
    void AddText(std::string_view paragraph);
    // Lays every paragraph out again with the words' sizes as they are now measured (the
    // window is shown at another size), each paragraph as far below the one before as it was.
    void Reflow();
    // Reflows every layout of `window`.
    static void ReflowIn(const OWindow* window);

    std::vector<LiveRef<OText>> texts;
    double x = 0, y = 0;
    std::int32_t leftEdge = 0, rightEdge = 0, topEdge = 0, bottomEdge = 0;
    char face[20] = "Arial";
    std::uint32_t colour = 0;
    std::int32_t height = 18;
    std::int32_t charWidth = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    bool italic = false;
    bool underline = false;
    std::int32_t alignment = kAlignLeft;
    WindowRef window;

private:
    // One AddText: its words and the pen and style it was laid out with.
    struct Run {
        FontDescription font;
        std::int32_t alignment = kAlignLeft;
        double startX = 0, startY = 0, endY = 0;
        double gapBefore = 0;  // from the end of the paragraph before
        std::size_t firstWord = 0, wordCount = 0;
    };
    void Flow(Run& run);
    std::vector<Run> runs;
};
