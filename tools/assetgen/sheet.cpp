// Contact sheet and window mock-ups for looking at the art as a player would.
#include "tools/assetgen/sheet.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

#include "tools/assetgen/glyphs.h"

namespace assetgen {
namespace {

// The pen origin is placed at (x, baseline) by adding the mask's left and top offsets; the text
// uses the plain, unscaled face in a single colour.
void Text(Canvas& c, const std::string& text, int x, int baseline, Colour colour, float size = 12) {
    const TextMask m = RenderText(TextStyle{"DejaVu Sans", size, 1.0f, 0}, text);
    DrawMask(c, m.mask, x + m.left, baseline + m.top, [colour](float, float) { return colour; });
}

// Draws a picture honouring its colour key, as the game's blitter does with tolerance 0.
void Blit(Canvas& dst, const Picture& p, int x, int y, bool checker) {
    // Pixels are read through Get, so y = 0 is the top row, and pixels outside dst are skipped.
    // Key-coloured pixels leave dst as it was, or show a 4x4 grey and white check when `checker`
    // is set. Every other pixel replaces dst outright as an opaque colour, with no blending.
    for (int py = 0; py < p.height; ++py)
        for (int px = 0; px < p.width; ++px) {
            const int tx = x + px, ty = y + py;
            if (tx < 0 || ty < 0 || tx >= dst.Width() || ty >= dst.Height()) continue;
            const std::uint32_t v = p.Get(px, py);
            if (v == p.key) {
                if (checker)
                    dst.At(tx, ty) =
                        ((px / 4 + py / 4) % 2) ? Rgb(255, 255, 255) : Rgb(228, 228, 228);
                continue;
            }
            dst.At(tx, ty) = Hex(v);
        }
}

}  // namespace

// libpng jumps back to the setjmp on any encoding error, which frees its structures and reports
// failure. Bytes are collected by the write callback, and the flush callback does nothing.
bool WritePng(const std::string& file, const Canvas& image, std::string& error, bool alpha) {
    // Encoded in memory and written whole: the tools open files as streams only.
    std::vector<png_byte> encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "PNG encoding failed for " + file;
        return false;
    }
    png_set_write_fn(
        png, &encoded,
        [](png_structp writer, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<png_byte>*>(png_get_io_ptr(writer));
            bytes->insert(bytes->end(), data, data + length);
        },
        [](png_structp) {});
    // Alpha output un-premultiplies each pixel: (0.25, 0, 0, 0.5) is written as RGBA 128, 0, 0,
    // 128. Without alpha the divisor is 1, so the premultiplied values come out as they would look
    // composited over black.
    const int channels = alpha ? 4 : 3;
    png_set_IHDR(png, info, image.Width(), image.Height(), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(image.Width()) * channels);
    auto byte = [](float v) { return static_cast<png_byte>(std::lround(Clamp01(v) * 255)); };
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Colour& c = image.At(x, y);
            // PNG keeps colour and alpha apart; the canvas holds them premultiplied.
            const float a = alpha && c.a > 0 ? c.a : 1;
            png_byte* p = &row[static_cast<std::size_t>(x) * channels];
            p[0] = byte(c.r / a);
            p[1] = byte(c.g / a);
            p[2] = byte(c.b / a);
            if (alpha) p[3] = byte(c.a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The file is opened and truncated only after encoding succeeds, and a write failure is
    // detected at the flush.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(encoded.data()),
              static_cast<std::streamsize>(encoded.size()));
    if (!out.flush()) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

// Layout runs at a fixed width of 1700. Each clip takes an 18-pixel title line, and each cell is
// the picture's width (at least 16) plus 6. A row wraps when the next cell would cross the right
// margin, except as a row's first cell, so an oversized picture is still placed. With 40-wide
// pictures, 36 cells fit per row.
Canvas ContactSheet(const std::vector<NamedClip>& clips) {
    const int width = 1700, margin = 8, labelH = 18;
    // First pass lays out, second draws.
    struct Place {
        // The pointer refers into the clip's own picture list, so the clips must stay alive until
        // drawing ends.
        const Picture* p;
        int x, y;
        std::string label;
    };
    std::vector<Place> places;
    std::vector<std::pair<std::string, int>> titles;
    int y = margin;
    for (const NamedClip& nc : clips) {
        char head[200];
        std::snprintf(head, sizeof head, "%s   %d frames, %g fps", nc.path.c_str(),
                      static_cast<int>(nc.clip.frames.size()), nc.clip.framesPerSecond);
        titles.push_back({head, y + 13});
        y += labelH;
        int x = margin, rowH = 0;
        for (std::size_t i = 0; i < nc.clip.frames.size(); ++i) {
            const Picture& p = nc.clip.pictures[nc.clip.frames[i].picture];
            const int cellW = std::max(p.width, 16) + 6;
            if (x + cellW > width - margin && x > margin) {
                x = margin;
                y += rowH + 16;
                rowH = 0;
            }
            places.push_back({&p, x, y, std::to_string(i)});
            x += cellW;
            rowH = std::max(rowH, p.height);
        }
        // Each row adds its tallest picture plus 16 pixels for labels, and each clip adds 6 more,
        // so the sheet's height is known only after this pass.
        y += rowH + 16 + 6;
    }
    Canvas sheet(width, y + margin);
    sheet.Fill(Rgb(250, 250, 250));
    for (const auto& [text, baseline] : titles)
        Text(sheet, text, margin, baseline, Rgb(20, 20, 20), 12);
    for (const Place& pl : places) {
        Blit(sheet, *pl.p, pl.x, pl.y, true);
        Text(sheet, pl.label, pl.x, pl.y + pl.p->height + 12, Rgb(120, 120, 120), 10);
    }
    return sheet;
}

namespace {

// Keeps pointers into the clip list it was built from, so that list must outlive it; Get throws
// std::out_of_range for an unknown path. Place only queues items; Render draws the queue and
// empties it, so each window starts from nothing.
class Composer {
public:
    Composer(const std::vector<NamedClip>& clips) {
        for (const NamedClip& c : clips) byPath_[c.path] = &c.clip;
    }
    const Clip& Get(const std::string& path) const { return *byPath_.at(path); }
    // Items are drawn far to near: greater depth first, then in the order placed.
    void Place(const std::string& path, int frame, int x, int y, double depth) {
        items_.push_back({&Get(path), frame, x, y, depth, order_++});
    }
    void Render(Canvas& dst, int ox, int oy) {
        // The sort is stable, so items of equal depth keep the order in which they were placed.
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& a, const Item& b) { return a.depth > b.depth; });
        for (const Item& it : items_) {
            const ClipFrame& f = it.clip->frames[it.frame];
            // Each item lands at its placed position plus its frame's own offset, truncated to
            // whole pixels.
            Blit(dst, it.clip->pictures[f.picture], ox + it.x + static_cast<int>(f.x),
                 oy + it.y + static_cast<int>(f.y), false);
        }
        items_.clear();
    }
    // Puts eight border clips at fixed positions along the edges; the odd-numbered ones get depth
    // 1, so the even ones at depth 0 are drawn over them.
    void Frame(int w, int h) {
        const int xs[8] = {0, 19, w - 20, w - 10, w - 20, 19, 0, 0};
        const int ys[8] = {0, 0, 0, 19, h - 20, h - 10, h - 20, 19};
        for (int i = 0; i < 8; ++i)
            Place("clp/AllWnd/" + std::to_string(i) + ".clp", 0, xs[i], ys[i], i % 2);
    }
    void Caption(const std::string& text, int x, int y, int windowWidth) {
        // A negative x centres the text on a 25-pixel advance per character: "500" in a width of
        // 336 starts at (336 - 75) / 2 = 130.
        if (x < 0) x = (windowWidth - 25 * static_cast<int>(text.size())) / 2;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char ch = text[i];
            int frame = -1, dx = 0;
            // Digits map to frames 0 to 9, and letters of either case to 10 to 35. '-' uses frame
            // 36 and '?' uses frame 37 shifted 15 pixels left. Any other character, such as a
            // space, draws nothing but still takes its 25 pixels.
            if (ch >= '0' && ch <= '9') frame = ch - '0';
            if (ch >= 'A' && ch <= 'Z') frame = 10 + ch - 'A';
            if (ch >= 'a' && ch <= 'z') frame = 10 + ch - 'a';
            if (ch == '-') frame = 36;
            if (ch == '?') frame = 37, dx = -15;
            if (frame >= 0)
                Place("clp/Alphabet/0.clp", frame, x + 25 * static_cast<int>(i) + dx, y, -2);
        }
    }

private:
    struct Item {
        const Clip* clip;
        int frame, x, y;
        double depth;
        int order;
    };
    std::map<std::string, const Clip*> byPath_;
    std::vector<Item> items_;
    int order_ = 0;
};

// Renders a window of w x h on its background and copies what its rounded region shows.
void Show(Canvas& dst, Composer& k, int ox, int oy, int w, int h, int regionLeft, Colour bg) {
    // The queued items are drawn on a w by h canvas filled with `bg`. Only pixels whose centres
    // fall inside the box from regionLeft to w, rounded with radius 15, are copied, so the whole
    // window must lie inside dst.
    Canvas win(w, h);
    win.Fill(bg);
    k.Render(win, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (SdRoundBox(x + 0.5f, y + 0.5f, float(regionLeft), 0, float(w), float(h), 15) <= 0)
                dst.At(ox + x, oy + y) = win.At(x, y);
}

}  // namespace

// Every window is built the same way: items are queued in `k`, then the frame is added and Show
// renders and copies it. The game windows differ by kind, and kind 2 uses a copy region starting
// at 0 instead of 16.
Canvas WindowPreview(const std::vector<NamedClip>& clips) {
    Composer k(clips);
    Canvas out(1660, 1830);
    out.Fill(Rgb(70, 74, 80));
    const Colour bg = Hex(kWindowColour);
    auto game = [&](int ox, int oy, int kind) {
        const int regionLeft = kind == 2 ? 0 : 16;
        k.Place("clp/" + std::to_string(19 + kind) + ".clp", 0, 595, 435, -1);
        k.Place("clp/MainWnd/0.clp", 0, 580, 0, 1);
        k.Place("clp/MainWnd/1.clp", 0, kind == 2 ? 0 : 16, 0, 1);
        k.Place("clp/MainWnd/2.clp", 0, kind == 2 ? 24 : 23, 0, 2);
        k.Place("clp/MainWnd/3.clp", 0, 562, 0, 1);
        k.Place("clp/WndTetris/0.clp", 0, 576, 24, 2);
        k.Place("clp/WndTetris/4.clp", 0, kind == 2 ? 1 : 17, 24, 2);
        k.Place("clp/" + std::to_string(16 + kind) + ".clp", 0, kind == 1 ? 16 : 0,
                kind == 1 ? 564 : 547, 0);
        for (int i = 0; i < 4; ++i) k.Place("clp/4.clp", 0, 688 + 25 * i, 388, -1);
        for (int i = 0; i < 3; ++i) k.Place("clp/Balls/ball6.clp", 6, 690 + 25 * i, 390, -2);
        // The board: a few rows empty at the bottom, a highlighted group, some appearing.
        const int left = kind == 2 ? 13 : 29;
        for (int row = 0; row < 17; ++row)
            for (int col = 0; col < 17; ++col) {
                // In the bottom three rows (14 to 16), only every third column keeps its ball.
                if (row > 13 && col % 3 != 0) continue;
                // For column 2, row 1 the sum is 14 + 3 + 2 = 19, giving colour 4 in kind 0, where
                // there are 5 colours; the other kinds use 6.
                const int colour = (col * 7 + row * 3 + (col * row) % 5) % (kind == 0 ? 5 : 6);
                int x = left + col * 32, y = 13 + row * 32;
                // Kind 1 drops odd columns by half a cell, and kind 2 shifts odd rows right by
                // half a cell.
                if (kind == 1 && col % 2) y += 16;
                if (kind == 2 && row % 2) x += 16;
                // Frame 9 is the default; colour 2 in the top five rows uses frame 7, and the
                // bottom row cycles through frames 3 to 6 by column.
                int frame = 9;
                if (colour == 2 && row < 5) frame = 7;
                if (row == 16) frame = 3 + col % 4;
                k.Place("clp/Balls/ball" + std::to_string(colour) + ".clp", frame, x, y, 0);
            }
        // Each entry gives a button clip number and its x and y; button 6 is shown at frame 2 and
        // the others at frame 0.
        const int buttons[][3] = {{0, 755, 2},   {1, 685, 2},   {2, 720, 2},  {3, 591, 191},
                                  {4, 582, 23},  {5, 669, 176}, {6, 669, 42}, {7, 715, 112},
                                  {17, 773, 45}, {18, 773, 243}};
        for (const auto& b : buttons)
            k.Place("clp/Buttons/" + std::to_string(b[0]) + ".clp", b[0] == 6 ? 2 : 0, b[1], b[2],
                    -1);
        k.Place("clp/7.clp", 0, 600, 550, 0);
        k.Place("clp/8.clp", 0, 612, 107, 5);
        const int score[] = {4, 2, 1, 0, 3};
        // Digits go right to left, each 22 pixels further left than the last, starting at x = 755.
        // The deeper ones come first, so the leftmost digit is drawn last.
        for (int i = 0; i < 5; ++i)
            k.Place("clp/Alphabet/1.clp", score[i], 579 + (8 - i) * 22, 286, -(i + 1));
        k.Caption(kind == 0 ? "NOVICE" : kind == 1 ? "EXPERT" : "MASTER", 620, 327, 800);
        k.Frame(800, 600);
        Show(out, k, ox, oy, 800, 600, regionLeft, bg);
    };
    // The content queues the dialog's items before its frame is added; dialogs copy from region
    // left 0.
    auto dialog = [&](int ox, int oy, int w, int h, auto&& content) {
        content();
        k.Frame(w, h);
        Show(out, k, ox, oy, w, h, 0, bg);
    };
    game(10, 10, 0);
    game(830, 10, 1);
    game(10, 620, 2);
    dialog(830, 620, 351, 530, [&] {
        // The first picture of the clip is centred across the 351-pixel width.
        k.Place("clp/1.clp", 0, (351 - k.Get("clp/1.clp").pictures[0].width) / 2, 0, 15);
        k.Place("clp/6.clp", 0, 39, 66, 1);
        k.Place("clp/Buttons/8.clp", 0, 40, 435, -1);
        k.Place("clp/Buttons/9.clp", 1, 230, 435, -1);
        for (int i = 0; i < 4; ++i)
            k.Place("clp/Controls/" + std::to_string(i % 2) + ".clp", i == 2, 70, 65 + 31 * i, -1);
        for (int i = 0; i < 5; ++i) {
            k.Place("clp/4.clp", 0, 153 + 25 * i - 2, 218, 1);
            if (i < 2) k.Place("clp/Balls/ball0.clp", 6, 153 + 25 * i, 220, 0);
        }
        k.Place("clp/Balls/ball0.clp", 6, 153 + 50, 220, -1);
        for (int i = 0; i < 3; ++i)
            k.Place("clp/Controls/" + std::to_string(i == 1 ? 3 : 2) + ".clp", 0, 70, 308 + 40 * i,
                    -1);
    });
    dialog(1200, 620, 336, 510, [&] {
        k.Place("clp/5.clp", 0, 10, 10, 1);
        k.Caption("12340", -1, 115, 336);
        k.Caption("500", -1, 200, 336);
        k.Caption("12840", -1, 280, 336);
        k.Place("clp/Controls/edit.clp", 0, (336 - 250) / 2, 358, -1);
        k.Place("clp/Buttons/8.clp", 0, 60, 410, -1);
        k.Place("clp/Buttons/9.clp", 0, 210, 410, -1);
    });
    dialog(10, 1240, 336, 540, [&] {
        k.Place("clp/9.clp", 0, (336 - k.Get("clp/9.clp").pictures[0].width) / 2, 10, 12);
        k.Caption("EXPERT", -1, 68, 336);
        for (int i = 0; i < 10; ++i) k.Place("clp/3.clp", 0, 10, 112 + 31 * i, 0);
        k.Place("clp/Buttons/12.clp", 0, 125, 432, -1);
        k.Place("clp/Buttons/11.clp", 0, 233, 435, -1);
        k.Place("clp/Buttons/13.clp", 0, 24, 435, -1);
    });
    dialog(360, 1240, 340, 300, [&] {
        k.Caption("QUIT THE", -1, 70, 340);
        k.Caption("GAME ?", -1, 140, 340);
        k.Place("clp/Buttons/8.clp", 0, 30, 196, -1);
        k.Place("clp/Buttons/3.clp", 0, 126, 196, -1);
        k.Place("clp/Buttons/9.clp", 0, 214, 196, -1);
    });
    dialog(720, 1240, 400, 271, [&] {
        k.Place("clp/10.clp", 0, 0, 0, 10);
        k.Caption("Squares", -1, 120, 400);
        k.Caption("Hexagons", -1, 160, 400);
        k.Caption("Bubbles", -1, 200, 400);
    });
    // The intro is shown without a window frame, on its own dark background.
    k.Place("clp/Intro_dz.clp", 0, 0, 0, 10);
    Show(out, k, 1140, 1240, 400, 400, 0, Rgb(30, 16, 82));
    dialog(360, 1550, 600, 270, [&] {
        k.Place("clp/2.clp", 0, (600 - k.Get("clp/2.clp").pictures[0].width) / 2, 0, 12);
        k.Place("clp/Buttons/12.clp", 0, 415, 154, -1);
        k.Place("clp/Buttons/3.clp", 0, 336, 185, -1);
        k.Caption("PAUSE", 100, 100, 600);
        k.Caption("P - CONTINUE", 30, 170, 600);
    });
    return out;
}

}  // namespace assetgen
