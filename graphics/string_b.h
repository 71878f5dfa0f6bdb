// AStringB and AStringBStop: captions whose every character is a letter sprite, dropping in
// and bouncing, or standing still with a transparency.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/live_ref.h"
#include "graphics/prototype_tables.h"

class ABallStr;
class OWindow;

class AStringB {
public:
    static constexpr int kPitch = 25;          // pixels from one letter to the next
    static constexpr int kQuestionShift = 15;  // "?" stands this much to the left

    AStringB() = default;
    // Shows the text at once when a window is given; x or y -1 centre it (see ShowText).
    AStringB(OWindow* window, int x, int y, const std::string& text, int drop, double depth);
    virtual ~AStringB();
    AStringB(const AStringB&) = delete;
    AStringB& operator=(const AStringB&) = delete;

    // Replaces the letters by those of `text`. x = -1 centres the text across the window,
    // y = -1 puts it a third of the way down. With effects on, the letters start `drop` pixels
    // above their places and fall in one by one; otherwise they stand in place at once.
    void ShowText(OWindow* window, int x, int y, const std::string& text, int drop, double depth);
    // Releases the letters that still exist and empties the text.
    void ClearText();

    // The letter clip frame of a character; -1 for a space (no letter), -2 for a character
    // without a glyph (the letter keeps the template's frame).
    static int FrameOf(char ch);

    std::string text;
    std::vector<LiveRef<ABallStr>> letters;
    WindowRef window;
    std::int32_t x = 0;
    std::int32_t y = 0;

protected:
    // Steps common to both kinds: clears, stores, centres and makes one letter per
    // character; `falling` letters get a drop, the others stand at rest.
    void Build(OWindow* w, int atX, int atY, const std::string& s, bool falling, int drop,
               double depth);
};

class AStringBStop : public AStringB {
public:
    AStringBStop() = default;
    AStringBStop(OWindow* window, int x, int y, const std::string& text, double depth);

    // Still letters in place; the stored transparency is not applied to them.
    void ShowText(OWindow* window, int x, int y, const std::string& text, double depth);
    void SetTransparency(int t);
    int GetTransparency() const { return transparency; }

    std::int32_t transparency = 0;
};
