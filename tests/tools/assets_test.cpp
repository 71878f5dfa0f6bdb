// Every generated start-up file: parsed independently of the writer and checked against what
// the screens need (frame counts, sizes, rates, placement).
#include "tools/assetgen/assets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace assetgen {
namespace {

// A view of one 24-bit picture inside the generated clip bytes: rows points into the vector held
// in the suite's file map, so a parsed picture stays valid only while that map lives. Pixel rounds
// each row up to a multiple of four bytes and counts rows from the bottom of the stored block,
// flipping y so 0 is the top; for width 5 the stride is ((120 + 31) / 32) * 4 = 16 bytes, 15 of
// them pixels. The three bytes are packed as p[0] low, p[2] in bits 16 to 23, the same packing
// kKeyColour is compared in.
struct ParsedPicture {
    int width = 0, height = 0;
    std::uint32_t key = 0;
    const std::uint8_t* rows = nullptr;
    std::uint32_t Pixel(int x, int y) const {  // y = 0 at the top
        const int stride = ((24 * width + 31) / 32) * 4;
        const std::uint8_t* p = rows + static_cast<std::size_t>(height - 1 - y) * stride + 3 * x;
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
};

// One 32-byte frame record: the three doubles at offsets 0, 8 and 16, the picture index as an
// int16 at 24, and the commands that follow the record.
struct ParsedFrame {
    double x, y, z;
    int picture;
    std::vector<std::int32_t> commands;
};

// Frame(i) goes through the frame's picture index, which Parse has checked lies inside pictures; i
// itself is not checked against frames.
struct ParsedClip {
    float fps = 0;
    std::vector<ParsedPicture> pictures;
    std::vector<ParsedFrame> frames;
    const ParsedPicture& Frame(int i) const { return pictures[frames[i].picture]; }
};

// memcpy reads a value at any offset without alignment or aliasing trouble, in the host's byte
// order; it checks no bounds, so callers keep at + sizeof(T) within the vector.
template <class T>
T Read(const std::vector<std::uint8_t>& b, std::size_t at) {
    T v;
    std::memcpy(&v, &b[at], sizeof v);
    return v;
}

// Reads a clip as the format describes it and reports the first inconsistency.
std::optional<ParsedClip> Parse(const std::vector<std::uint8_t>& b, std::string& why) {
    // The 32-byte header holds the magic at 0, the table size at 8, fps as a float at 20 and the
    // picture and frame counts at 24 and 28; each failure sets why through the comma expression
    // and then returns nullopt.
    if (b.size() < 32) return why = "shorter than its header", std::nullopt;
    if (Read<std::int32_t>(b, 0) != 137) return why = "magic is not 137", std::nullopt;
    const std::int32_t table = Read<std::int32_t>(b, 8);
    ParsedClip clip;
    clip.fps = Read<float>(b, 20);
    const std::int32_t pictures = Read<std::int32_t>(b, 24), frames = Read<std::int32_t>(b, 28);
    // table is the byte length of the records after the header; the picture entries and frame
    // records together must fill exactly bytes 32 to 32 + table, which the check after the frames
    // enforces.
    if (table < 0 || 32u + table > b.size()) return why = "table runs past the end", std::nullopt;
    std::size_t at = 32;
    // Each picture entry is 12 bytes: an absolute offset, a block size, and a kind whose low 16
    // bits must be 1.
    for (int i = 0; i < pictures; ++i, at += 12) {
        const std::uint32_t pos = Read<std::uint32_t>(b, at), size = Read<std::uint32_t>(b, at + 4);
        if ((Read<std::uint32_t>(b, at + 8) & 0xFFFF) != 1)
            return why = "picture kind", std::nullopt;
        // A block of 16 bytes or less has no room for rows after its 16-byte head; pos + size is
        // summed in size_t so the end test is not done in 32 bits.
        if (size <= 16 || pos + static_cast<std::size_t>(size) > b.size())
            return why = "picture block outside the file", std::nullopt;
        ParsedPicture p;
        p.width = Read<std::int32_t>(b, pos);
        p.height = Read<std::int32_t>(b, pos + 4);
        p.key = Read<std::uint32_t>(b, pos + 8);
        // The bytes after width, height and key give the bits per channel; only 8, 8, 8 matches
        // the three bytes per pixel that Pixel reads.
        if (b[pos + 12] != 8 || b[pos + 13] != 8 || b[pos + 14] != 8)
            return why = "channels are not 8, 8, 8", std::nullopt;
        // The block must hold exactly the head plus padded rows: a 32 x 32 ball has a 96-byte
        // stride, so its size must be 16 + 96 * 32 = 3088.
        const std::size_t stride = ((24 * p.width + 31) / 32) * 4;
        if (p.width <= 0 || p.height <= 0 || size != 16 + stride * p.height)
            return why = "picture size does not match its rows", std::nullopt;
        p.rows = &b[pos + 16];
        clip.pictures.push_back(p);
    }
    for (int i = 0; i < frames; ++i) {
        // Each frame record is checked against the table's end before its 32 fixed bytes are read.
        if (at + 32 > 32u + table) return why = "frame records exceed the table", std::nullopt;
        ParsedFrame f{Read<double>(b, at),
                      Read<double>(b, at + 8),
                      Read<double>(b, at + 16),
                      Read<std::int16_t>(b, at + 24),
                      {}};
        // The uint16 at 26 counts 4-byte commands after the record, so a frame with 2 commands
        // takes 40 bytes and the next record starts that much further on.
        const int count = Read<std::uint16_t>(b, at + 26);
        at += 32;
        for (int c = 0; c < count; ++c, at += 4) f.commands.push_back(Read<std::int32_t>(b, at));
        if (f.picture < 0 || f.picture >= pictures)
            return why = "frame picture index", std::nullopt;
        clip.frames.push_back(f);
    }
    // Any bytes left over or overrun in the table show here, since at must land exactly on its
    // end.
    if (at != 32u + table) return why = "table size does not match its records", std::nullopt;
    return clip;
}

// Generates every file once for the whole suite and keeps the bytes in a static map keyed by path;
// all tests parse from that map, and the pictures they get point into it until TearDownTestSuite
// deletes it.
class Assets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        files_ = new std::map<std::string, std::vector<std::uint8_t>>();
        // A path generated twice would keep only its last bytes, leaving the map smaller than the
        // list GenerateFiles returns, which the determinism test then catches.
        for (AssetFile& f : GenerateFiles()) (*files_)[f.path] = std::move(f.bytes);
    }
    static void TearDownTestSuite() { delete files_; }

    // On a missing or malformed file it records a non-fatal failure and returns an empty clip, so
    // the calling test carries on and its own frame-count checks stop it.
    static ParsedClip Clip(const std::string& path) {
        const auto it = files_->find(path);
        if (it == files_->end()) {
            ADD_FAILURE() << path << " was not generated";
            return {};
        }
        std::string why;
        std::optional<ParsedClip> c = Parse(it->second, why);
        if (!c) {
            ADD_FAILURE() << path << ": " << why;
            return {};
        }
        return *c;
    }

    static std::map<std::string, std::vector<std::uint8_t>>* files_;
};

std::map<std::string, std::vector<std::uint8_t>>* Assets::files_ = nullptr;

TEST_F(Assets, EveryStartUpFileIsAWellFormedClip) {
    // The fixed names plus the numbered patterns below give 4 + 87 = 91 clips; with ten waves and
    // the icon the map must hold exactly 102 files.
    std::vector<std::string> names = {"clp/Intro_dz.clp", "clp/def_cbox.clp",
                                      "clp/Controls/edit.clp", "clp/Keys/page.clp"};
    const std::pair<const char*, int> tables[] = {
        {"clp/Alphabet/%d.clp", 2}, {"clp/WndTetris/%d.clp", 5}, {"clp/AllWnd/%d.clp", 8},
        {"clp/MainWnd/%d.clp", 11}, {"clp/%d.clp", 22},          {"clp/Controls/%d.clp", 10},
        {"clp/Buttons/%d.clp", 20}, {"clp/Balls/ball%d.clp", 7}, {"clp/Keys/%d.clp", 2}};
    for (const auto& [pattern, count] : tables)
        for (int i = 0; i < count; ++i) {
            char name[64];
            // The pattern takes the index in its %d, so "clp/Balls/ball%d.clp" with 3 gives
            // "clp/Balls/ball3.clp".
            std::snprintf(name, sizeof name, pattern, i);
            names.push_back(name);
        }
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        const ParsedClip c = Clip(n);
        ASSERT_GE(c.frames.size(), 1u);
        // Every picture carries kKeyColour as its key, opaque ones included; those simply draw no
        // key pixel.
        for (const ParsedPicture& p : c.pictures) EXPECT_EQ(p.key, kKeyColour);
    }
    // Nothing else is written besides the ten waves and the icon (the build lists exactly
    // these files as its outputs).
    EXPECT_EQ(files_->size(), names.size() + 10 + 1);
}

// For each of the seven colours, frames 0 to 9 are 32 x 32 at offset 0, 0; frames 0 to 6 grow, 7
// is the highlight and 9 the rest image.
TEST_F(Assets, BallsGrowThenHighlightAndRest) {
    for (int colour = 0; colour < 7; ++colour) {
        SCOPED_TRACE(colour);
        const ParsedClip c = Clip("clp/Balls/ball" + std::to_string(colour) + ".clp");
        ASSERT_GE(c.frames.size(), 10u);
        EXPECT_EQ(c.fps, 20.0f);
        for (int f = 0; f < 10; ++f) {
            EXPECT_EQ(c.Frame(f).width, 32);
            EXPECT_EQ(c.Frame(f).height, 32);
            EXPECT_EQ(c.frames[f].x, 0.0);
            EXPECT_EQ(c.frames[f].y, 0.0);
        }
        // Drawn area of each growing frame: it grows centred on the cell, as the highlighted
        // and rest frames sit, and frame 6 stays inside the 21 x 21 square (pixels 5 to 25)
        // that the 25-pixel sockets leave for it.
        int previous = 0;
        // Counts the non-key pixels of each growing frame with their centroid and bounding box;
        // since previous starts at 0, frame 0 must already draw something, and each later frame
        // must draw strictly more.
        for (int f = 0; f <= 6; ++f) {
            int drawn = 0, left = 32, top = 32, right = 0, bottom = 0;
            double sumX = 0, sumY = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    if (c.Frame(f).Pixel(x, y) != kKeyColour) {
                        ++drawn;
                        sumX += x;
                        sumY += y;
                        left = std::min(left, x);
                        top = std::min(top, y);
                        right = std::max(right, x);
                        bottom = std::max(bottom, y);
                    }
            EXPECT_GT(drawn, previous) << "frame " << f;
            previous = drawn;
            // 15.5 is the middle of columns and rows 0 to 31; the drawn > 0 guard avoids dividing
            // by zero when the growth check has already failed.
            if (drawn > 0) {
                EXPECT_NEAR(sumX / drawn, 15.5, 0.6) << "frame " << f;
                EXPECT_NEAR(sumY / drawn, 15.5, 0.6) << "frame " << f;
            }
            if (f == 6) {
                EXPECT_GE(left, 5);
                EXPECT_GE(top, 5);
                EXPECT_LE(right, 25);
                EXPECT_LE(bottom, 25);
            }
        }
        // The corners stay transparent; the rest ball fills its cell.
        EXPECT_EQ(c.Frame(9).Pixel(0, 0), kKeyColour);
        // Row 1 at the middle column must be drawn, so the rest ball reaches within one pixel of
        // the cell's top.
        EXPECT_NE(c.Frame(9).Pixel(16, 1), kKeyColour);
        EXPECT_NE(c.Frame(7), c.Frame(9)) << "the highlight must differ from the rest image";
    }
}

// Pictures differ when their sizes differ or any pixel differs; key and offsets are not compared.
bool operator!=(const ParsedPicture& a, const ParsedPicture& b) {
    if (a.width != b.width || a.height != b.height) return true;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return true;
    return false;
}

// Rec. 601 weights applied to bits 16 to 23, 8 to 15 and 0 to 7; 0xFFFFFF gives 255 and 0xFF0000
// gives about 76.2.
double Lightness(std::uint32_t c) {
    return 0.299 * ((c >> 16) & 255) + 0.587 * ((c >> 8) & 255) + 0.114 * (c & 255);
}

// Mean Rec. 601 lightness (0 to 255) of the drawn pixels of a picture.
double MeanLightness(const ParsedPicture& p) {
    // A picture drawn only in the key colour yields 0 rather than dividing by zero.
    double sum = 0;
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.Pixel(x, y);
            if (c == kKeyColour) continue;
            sum += Lightness(c);
            ++n;
        }
    return n ? sum / n : 0;
}

// Mean change of lightness between two pictures over the pixels both draw.
double MeanLightnessChange(const ParsedPicture& a, const ParsedPicture& b) {
    // Only the top-left area both pictures cover is compared, and a pixel is skipped if either
    // side is the key, so a change only in transparency adds nothing.
    double sum = 0;
    int n = 0;
    for (int y = 0; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x) {
            const std::uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
            if (p == kKeyColour || q == kKeyColour) continue;
            sum += std::abs(Lightness(p) - Lightness(q));
            ++n;
        }
    return n ? sum / n : 0;
}

// Seven colours give 21 pairs, each of whose mean rest-frame lightness must differ by at least 14
// on the 0 to 255 scale.
TEST_F(Assets, EveryPairOfBallColoursPartsInGreyscale) {
    // A colour-blind player, or a greyscale screenshot, tells the balls at rest apart by
    // lightness as well as by emblem: every pair must differ clearly.
    double lightness[7];
    for (int colour = 0; colour < 7; ++colour)
        lightness[colour] =
            MeanLightness(Clip("clp/Balls/ball" + std::to_string(colour) + ".clp").Frame(9));
    for (int a = 0; a < 7; ++a)
        for (int b = a + 1; b < 7; ++b)
            EXPECT_GE(std::abs(lightness[a] - lightness[b]), 14.0)
                << "colours " << a << " (" << lightness[a] << ") and " << b << " (" << lightness[b]
                << ")";
}

TEST_F(Assets, LettersFitTheirPitch) {
    const ParsedClip letters = Clip("clp/Alphabet/0.clp");
    // The letter clip's first ten frames are the digits, in the order of the glyph string of the
    // next test, so the score digits are compared with the small ones at the same index.
    ASSERT_EQ(letters.frames.size(), 38u);
    for (std::size_t i = 0; i < letters.frames.size(); ++i) {
        EXPECT_LE(letters.Frame(i).width, 25) << i;
        EXPECT_GE(letters.Frame(i).height, 26) << i;
        EXPECT_LE(letters.Frame(i).height, 34) << i;
    }
    const ParsedClip digits = Clip("clp/Alphabet/1.clp");
    ASSERT_EQ(digits.frames.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_LE(digits.Frame(i).width, 22) << i;
        EXPECT_GT(digits.Frame(i).height, letters.Frame(i).height) << "score digits are bigger";
    }
    // Every glyph differs from every other.
    for (std::size_t a = 0; a < 38; ++a)
        for (std::size_t b = a + 1; b < 38; ++b)
            EXPECT_NE(letters.frames[a].picture, letters.frames[b].picture) << a << " " << b;
}

// Finds the drawn columns and lowest drawn row of each glyph; right stays -1 when nothing is
// drawn, which stops the glyph before its margins are checked.
TEST_F(Assets, GlyphsStayInsideTheirCellsAndFillThePitch) {
    // Descenders (J, Q) and outlines must not be cut at the bottom or the sides, the score
    // digits keep two columns of air, and every letter is wide enough that a caption placed
    // at the fixed pitch reads as a word rather than as letters with holes between them.
    struct Set {
        const char* clip;
        int margin;      // clear columns at each side, and clear rows at the bottom
        int minColumns;  // drawn columns each glyph spans at least
        const char* glyphs;
    };
    // With margin 1 and width 25, columns 0 and 24 and the bottom row must stay clear; the dash is
    // exempt from the width rule.
    const Set sets[] = {
        {"clp/Alphabet/0.clp", 1, 13, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-?"},
        {"clp/Alphabet/1.clp", 2, 10, "0123456789"},
    };
    for (const Set& set : sets) {
        const ParsedClip c = Clip(set.clip);
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const char glyph = set.glyphs[i];
            SCOPED_TRACE(std::string(set.clip) + " glyph " + glyph);
            const ParsedPicture& p = c.Frame(static_cast<int>(i));
            int left = p.width, right = -1, bottom = -1;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    if (p.Pixel(x, y) != kKeyColour) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        bottom = std::max(bottom, y);
                    }
            ASSERT_GE(right, 0) << "nothing drawn";
            EXPECT_GE(left, set.margin);
            EXPECT_LT(right, p.width - set.margin);
            EXPECT_LT(bottom, p.height - set.margin);
            if (glyph != '-') {
                EXPECT_GE(right - left + 1, set.minColumns);
            }
        }
    }
}

// A cleared board has a result picture of its own: the same size as the game-over one, the
// same below its ribbon, a different ribbon.
TEST_F(Assets, BoardClearResultPictureDiffersOnlyInItsRibbon) {
    // Rows above y 66 count as ribbon; the two pictures must differ in more than 200 ribbon pixels
    // and in none below it.
    const ParsedClip over = Clip("clp/5.clp"), clear = Clip("clp/11.clp");
    const ParsedPicture& a = over.Frame(0);
    const ParsedPicture& b = clear.Frame(0);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    int ribbon = 0, below = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) ++(y < 66 ? ribbon : below);
    EXPECT_GT(ribbon, 200);
    EXPECT_EQ(below, 0);
}

// Even pieces are 20 x 20 corners, pieces 1 and 5 are 10-pixel-high horizontal edges and 3 and 7
// are 10-pixel-wide vertical ones; an edge starting at 19 must reach 781 across 800 or 581 down
// 600, so at least 762 or 562 long.
TEST_F(Assets, DialogFrameFitsAnyWindowUpTo800By600) {
    for (int i = 0; i < 8; ++i) {
        const ParsedClip c = Clip("clp/AllWnd/" + std::to_string(i) + ".clp");
        const ParsedPicture& p = c.Frame(0);
        if (i % 2 == 0) {
            EXPECT_EQ(p.width, 20);
            EXPECT_EQ(p.height, 20);
        } else if (i == 1 || i == 5) {
            EXPECT_EQ(p.height, 10);
            EXPECT_GE(19 + p.width, 800 - 19);
        } else {
            EXPECT_EQ(p.width, 10);
            EXPECT_GE(19 + p.height, 600 - 19);
        }
    }
}

// A clip path and the top-left position a window gives it.
struct Placed {
    std::string clip;
    int x, y;
};

// Buttons and controls of one window must lie inside it and must not overlap each other.
void ExpectApart(const std::vector<Placed>& items, int width, int height,
                 const std::function<ParsedClip(const std::string&)>& get) {
    // Each box spans the union of all frames, offset plus size with offsets truncated to int, so a
    // larger hover or pressed frame counts; boxes are half-open, so one ending at x 100 and
    // another starting at 100 do not overlap.
    struct Box {
        int x0, y0, x1, y1;
        std::string name;
    };
    std::vector<Box> boxes;
    for (const Placed& p : items) {
        const ParsedClip c = get(p.clip);
        int w = 0, h = 0;
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            w = std::max(w, static_cast<int>(c.frames[f].x) + c.Frame(f).width);
            h = std::max(h, static_cast<int>(c.frames[f].y) + c.Frame(f).height);
        }
        boxes.push_back({p.x, p.y, p.x + w, p.y + h, p.clip});
        EXPECT_LE(p.x + w, width) << p.clip;
        EXPECT_LE(p.y + h, height) << p.clip;
    }
    for (std::size_t a = 0; a < boxes.size(); ++a)
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            const Box& p = boxes[a];
            const Box& q = boxes[b];
            const bool overlap = p.x0 < q.x1 && q.x0 < p.x1 && p.y0 < q.y1 && q.y0 < p.y1;
            EXPECT_FALSE(overlap) << p.name << " overlaps " << q.name;
        }
}

// The first group is the 800 x 600 main window; each dialog's limits are passed as its size less
// 10, and a button repeated across windows is checked in each.
TEST_F(Assets, ButtonsFitWhereTheWindowsPlaceThem) {
    auto get = [](const std::string& p) { return Clip(p); };
    auto B = [](int i) { return "clp/Buttons/" + std::to_string(i) + ".clp"; };
    ExpectApart({{B(0), 755, 2},
                 {B(1), 685, 2},
                 {B(2), 720, 2},
                 {B(4), 582, 23},
                 {B(6), 669, 42},
                 {B(7), 715, 112},
                 {B(5), 669, 176},
                 {B(3), 591, 191},
                 {B(17), 773, 45},
                 {B(18), 773, 243},
                 {"clp/8.clp", 612, 107},
                 {"clp/7.clp", 600, 550},
                 {"clp/19.clp", 595, 435}},
                800, 600, get);
    ExpectApart({{B(8), 30, 196}, {B(3), 126, 196}, {B(9), 214, 196}}, 340 - 10, 300 - 10, get);
    ExpectApart({{B(8), 40, 435}, {B(9), 230, 435}}, 351 - 10, 530 - 10, get);
    ExpectApart({{B(12), 415, 404}, {B(3), 336, 435}}, 600 - 10, 520 - 10, get);
    ExpectApart({{B(8), 60, 410}, {B(9), 210, 410}, {"clp/Controls/edit.clp", 43, 358}}, 336 - 10,
                510 - 10, get);
    ExpectApart({{B(13), 24, 435}, {B(12), 125, 432}, {B(11), 233, 435}}, 336 - 10, 540 - 10, get);
    // The zoom widgets lie under the frame's zoom spots.
    EXPECT_GE(773 + Clip(B(17)).Frame(0).width, 751);
    // The zoom widget placed at y 45 must end by y 85, so its first frame is at most 40 pixels
    // high.
    EXPECT_LE(Clip(B(17)).Frame(0).height + 45, 80 + 5);
}

// Frame 0 is normal, 1 and 2 hover, 4 pressed; hover and pressed must each change mean lightness
// by at least 12 of 255 over the pixels both frames draw.
TEST_F(Assets, ButtonClipsHaveNormalHoverAndPressedFrames) {
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 17, 18}) {
        SCOPED_TRACE(i);
        const ParsedClip c = Clip("clp/Buttons/" + std::to_string(i) + ".clp");
        ASSERT_GE(c.frames.size(), 5u);
        EXPECT_NE(c.Frame(0), c.Frame(1));
        EXPECT_NE(c.Frame(1), c.Frame(2)) << "hover animates";
        EXPECT_NE(c.Frame(0), c.Frame(4)) << "pressed differs";
        // Seen at their real size, hover and pressed must stand clearly apart from normal.
        EXPECT_GE(MeanLightnessChange(c.Frame(0), c.Frame(1)), 12.0) << "hover";
        EXPECT_GE(MeanLightnessChange(c.Frame(0), c.Frame(4)), 12.0) << "pressed";
    }
    // The three buttons placed across the top of the main window are 32 pixels wide.
    for (int i : {0, 1, 2})
        EXPECT_EQ(Clip("clp/Buttons/" + std::to_string(i) + ".clp").Frame(0).width, 32);
}

// Exact frame counts and first-frame sizes for the pictures the screens lay out at fixed sizes.
TEST_F(Assets, PicturesHaveTheSizesTheScreensUse) {
    struct Want {
        const char* clip;
        int w, h;
        int frames;
    };
    const Want wants[] = {
        {"clp/MainWnd/0.clp", 220, 600, 1}, {"clp/Intro_dz.clp", 400, 400, 1},
        {"clp/10.clp", 400, 271, 1},        {"clp/3.clp", 316, 30, 1},
        {"clp/4.clp", 25, 25, 1},           {"clp/Controls/edit.clp", 250, 40, 2},
        {"clp/Controls/0.clp", 26, 26, 2},  {"clp/Controls/1.clp", 26, 26, 2},
        {"clp/Controls/2.clp", 26, 26, 2},  {"clp/Controls/3.clp", 26, 26, 2},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.clip);
        const ParsedClip c = Clip(w.clip);
        ASSERT_EQ(c.frames.size(), static_cast<std::size_t>(w.frames));
        EXPECT_EQ(c.Frame(0).width, w.w);
        EXPECT_EQ(c.Frame(0).height, w.h);
    }
    // The result picture ends above the name field at y 358; the options picture above OK.
    EXPECT_LE(10 + Clip("clp/5.clp").Frame(0).height, 358);
    EXPECT_LE(66 + Clip("clp/6.clp").Frame(0).height, 435);
    // Opaque pictures use no key pixel.
    for (const char* name : {"clp/Intro_dz.clp", "clp/10.clp", "clp/MainWnd/0.clp"}) {
        const ParsedClip c = Clip(name);
        const ParsedPicture& p = c.Frame(0);
        int keyed = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) keyed += p.Pixel(x, y) == kKeyColour;
        EXPECT_EQ(keyed, 0) << name;
    }
}

// Checks the fixed 44-byte layout: RIFF size as the file size less 8, format 1, one channel, byte
// rate rate * 2, block 2, 16 bits, and the data size at 40 covering the rest of the file exactly.
TEST_F(Assets, WavesAreCanonicalQuietAtTheEndsAndBelowFullScale) {
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const auto it = files_->find("wav/" + std::to_string(i) + ".wav");
        ASSERT_NE(it, files_->end());
        const std::vector<std::uint8_t>& w = it->second;
        ASSERT_GE(w.size(), 44u);
        EXPECT_EQ(std::memcmp(w.data(), "RIFF", 4), 0);
        EXPECT_EQ(std::memcmp(w.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(std::memcmp(w.data() + 36, "data", 4), 0);
        EXPECT_EQ(Read<std::uint32_t>(w, 4), w.size() - 8);
        EXPECT_EQ(Read<std::uint16_t>(w, 20), 1);
        EXPECT_EQ(Read<std::uint16_t>(w, 22), 1);
        const std::uint32_t rate = Read<std::uint32_t>(w, 24);
        EXPECT_TRUE(rate == 22050 || rate == 44100);
        EXPECT_EQ(Read<std::uint32_t>(w, 28), rate * 2);
        EXPECT_EQ(Read<std::uint16_t>(w, 32), 2);
        EXPECT_EQ(Read<std::uint16_t>(w, 34), 16);
        const std::uint32_t data = Read<std::uint32_t>(w, 40);
        ASSERT_EQ(44u + data, w.size());
        const std::size_t n = data / 2;
        // rate / 50 samples is 20 ms, 441 samples at 22050.
        ASSERT_GT(n, rate / 50) << "at least 20 ms";
        int peak = 0;
        for (std::size_t s = 0; s < n; ++s)
            peak = std::max(peak, std::abs(static_cast<int>(Read<std::int16_t>(w, 44 + 2 * s))));
        // The peak must stay below 29490 and above 6553.
        EXPECT_LT(peak, 32767 * 9 / 10);
        EXPECT_GT(peak, 32767 / 5) << "audible";
        // No click: the first and last half millisecond stay far below the peak, and the
        // very first and last samples are silence.
        const std::size_t edge = rate / 2000;
        // edge is 11 samples at 22050 or 22 at 44100; these edge samples must stay under a tenth
        // of the peak.
        EXPECT_EQ(Read<std::int16_t>(w, 44), 0);
        EXPECT_EQ(Read<std::int16_t>(w, 44 + 2 * (n - 1)), 0);
        for (std::size_t s = 0; s < edge; ++s) {
            EXPECT_LT(std::abs(Read<std::int16_t>(w, 44 + 2 * s)), peak / 10) << s;
            EXPECT_LT(std::abs(Read<std::int16_t>(w, 44 + 2 * (n - 1 - s))), peak / 10) << s;
        }
    }
    // The sounds that repeat quickly are short.
    EXPECT_LT(Read<std::uint32_t>(files_->at("wav/6.wav"), 40), 22050u * 2 / 8);
    // Data sizes in bytes: 6.wav stays under 5512, about 125 ms at 22050, and 0.wav under 8820,
    // 200 ms.
    EXPECT_LT(Read<std::uint32_t>(files_->at("wav/0.wav"), 40), 22050u * 2 / 5);
}

// The samples of a generated wave, as fractions of full scale.
std::vector<double> Samples(const std::vector<std::uint8_t>& w) {
    std::vector<double> s;
    for (std::size_t at = 44; at + 1 < w.size(); at += 2)
        s.push_back(Read<std::int16_t>(w, at) / 32768.0);
    return s;
}

double Peak(const std::vector<double>& s) {
    double peak = 0;
    for (double v : s) peak = std::max(peak, std::fabs(v));
    return peak;
}

// The 1e-9 floor keeps silence at -180 dB instead of minus infinity, still above the -200 that
// loudest starts from.
double Decibels(double v) {
    return 20 * std::log10(std::max(v, 1e-9));
}

TEST_F(Assets, SoundsHaveHeadroomAndEvenLoudness) {
    // Loudness as the ear takes a short effect: the RMS of its loudest 50 ms.
    double loudest = -200, quietest = 0;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("wav " + std::to_string(i));
        const std::vector<double> s = Samples(files_->at("wav/" + std::to_string(i) + ".wav"));
        // window is 1102 samples, 50 ms at 22050, stepped an eighth of that; sums near the end are
        // still divided by the full window, so a short tail reads quieter.
        const std::size_t window = 22050 / 20;
        ASSERT_GT(s.size(), 0u);
        double best = 0;
        for (std::size_t start = 0; start < s.size(); start += window / 8) {
            double sum = 0;
            const std::size_t end = std::min(s.size(), start + window);
            for (std::size_t k = start; k < end; ++k) sum += s[k] * s[k];
            best = std::max(best, std::sqrt(sum / window));
        }
        // -3 dB keeps the peak below about 0.708 of full scale.
        EXPECT_LT(Decibels(Peak(s)), -3.0) << "peak";
        loudest = std::max(loudest, Decibels(best));
        quietest = std::min(quietest, Decibels(best));
    }
    // The loudest 50 ms of every sound must lie within 4 dB of every other's.
    EXPECT_LE(loudest - quietest, 4.0) << "loudest " << loudest << " dB, quietest " << quietest;
}

TEST_F(Assets, SoundsStartEveryVoiceWithARamp) {
    // A voice that starts at full level clicks. Its envelope (the largest level over the last
    // 4 ms, long enough to span a period of the lowest tones) then leaps within a millisecond;
    // a ramped voice rises over several.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("wav " + std::to_string(i));
        const std::vector<double> s = Samples(files_->at("wav/" + std::to_string(i) + ".wav"));
        // span is 88 samples and step 22 at 22050; envelope[k] is the largest magnitude over
        // samples k - span to k.
        const std::size_t span = 22050 * 4 / 1000, step = 22050 / 1000;
        std::vector<double> envelope(s.size());
        for (std::size_t k = 0; k < s.size(); ++k)
            for (std::size_t j = k >= span ? k - span : 0; j <= k; ++j)
                envelope[k] = std::max(envelope[k], std::fabs(s[j]));
        const double peak = Peak(s);
        double steepest = 0;
        for (std::size_t k = step; k < s.size(); ++k)
            steepest = std::max(steepest, envelope[k] - envelope[k - step]);
        // The envelope may rise at most 0.45 of the peak within any 22 samples.
        EXPECT_LE(steepest, 0.45 * peak);
    }
}

TEST_F(Assets, TheBurstSoundIsOverBeforeItRepeats) {
    // The burst sound restarts itself every 50 ms for the balls of a burst; whatever is still
    // sounding then is cut off with a click.
    const std::vector<double> s = Samples(files_->at("wav/6.wav"));
    const double peak = Peak(s);
    // From 1102 samples, 50 ms at 22050, on, every sample must stay under a thirtieth of the peak.
    for (std::size_t k = 22050 / 20; k < s.size(); ++k)
        ASSERT_LT(std::fabs(s[k]), peak / 30) << "sample " << k;
}

TEST_F(Assets, TheWindowIconIsA32BitBmp) {
    const std::vector<std::uint8_t>& b = files_->at(kIconFile);
    // The header fields read are the file size at 2, the pixel offset at 10, width and height at
    // 18 and 22 and the bit count at 28; 32-bit rows need no padding, so pixels take exactly w * h
    // * 4 bytes.
    ASSERT_GT(b.size(), 122u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Read<std::uint32_t>(b, 2), b.size());
    EXPECT_EQ(Read<std::uint16_t>(b, 28), 32);
    const std::int32_t w = Read<std::int32_t>(b, 18), h = Read<std::int32_t>(b, 22);
    EXPECT_EQ(b.size(), Read<std::uint32_t>(b, 10) + static_cast<std::size_t>(w) * h * 4);
}

// Generates everything again and compares each file byte for byte; counting the matches against
// the map's size also shows no path was added, dropped or written twice.
TEST_F(Assets, GenerationIsDeterministic) {
    std::size_t same = 0;
    for (const AssetFile& f : GenerateFiles()) {
        ASSERT_TRUE(files_->count(f.path)) << f.path;
        EXPECT_EQ(files_->at(f.path), f.bytes) << f.path;
        ++same;
    }
    EXPECT_EQ(same, files_->size());
}

}  // namespace
}  // namespace assetgen
