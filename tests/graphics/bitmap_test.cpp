// OBitmap: drawing with key and transparency, sub-pixel moves, scaled copies, clones, loading.
#include "graphics/bitmap.h"

#include <limits>
#include <sstream>

#include "tests/graphics/graphics_fixture.h"

namespace {

constexpr std::uint32_t kBackground = 0xCCCCFF;  // the window colour 0xFFCCCC as 0xRRGGBB

class BitmapTest : public GraphicsTest {};

TEST_F(BitmapTest, BlankOfItsOwnKeyDrawsNothingAndOtherKeysDraw) {
    OWindow* w = OpenWindow(100, 100);
    auto* invisible = new OBitmap;
    invisible->CreateBlank(20, 20, 24, 0x123456);
    invisible->SetPosition(5, 5, 0);
    w->AddGraph(invisible);
    auto* solid = new OBitmap;
    solid->CreateBlank(10, 10, 24, 0x00FF00);
    solid->colourKey = 0xFFFFFF;
    solid->SetPosition(50, 60, 0);
    w->AddGraph(solid);
    Frame();
    w->Redraw(true);  // present the whole window, not only the dirty areas
    EXPECT_EQ(Screen(w, 10, 10), kBackground);
    EXPECT_EQ(Screen(w, 50, 60), 0x00FF00u);
    EXPECT_EQ(Screen(w, 59, 69), 0x00FF00u);
    EXPECT_EQ(Screen(w, 60, 60), kBackground);
    EXPECT_EQ(Screen(w, 50, 70), kBackground);
}

TEST_F(BitmapTest, PixelsKeyAndTransparencyReachTheScreenUpright) {
    OWindow* w = OpenWindow(100, 100);
    auto* b = new OBitmap;
    b->CreateBlank(4, 4, 24, 0xFF00FF);  // all key
    b->SetPixel(0, 0, 0x0000FF);         // bottom-left
    b->SetPixel(3, 3, 0xFF0000);         // top-right
    b->SetPosition(10, 20, 0);
    w->AddGraph(b);
    Frame();
    EXPECT_EQ(Screen(w, 10, 23), 0x0000FFu);
    EXPECT_EQ(Screen(w, 13, 20), 0xFF0000u);
    EXPECT_EQ(Screen(w, 11, 21), kBackground);  // a key pixel

    b->SetTransparency(150);
    Frame();
    // p + floor((d - p) * 150 / 256) per channel: blue 255 over 255 stays; red 0 under 0xCC
    const int red = (0xCC * 150) >> 8, green = (0xCC * 150) >> 8;
    EXPECT_EQ(Screen(w, 10, 23), std::uint32_t(red << 16 | green << 8 | 0xFF));
    b->SetTransparency(240);
    Frame();
    EXPECT_EQ(Screen(w, 10, 23), kBackground);
}

TEST_F(BitmapTest, SubPixelMovesRequestNoRepaint) {
    OWindow* w = OpenWindow(100, 100);
    auto* b = new OBitmap;
    b->CreateBlank(10, 10, 24, 0x00FF00);
    b->colourKey = 0xFFFFFF;
    b->SetPosition(10, 10, 0);
    w->AddGraph(b);
    Frame();
    b->SetPosition(10.4, 10, 0);
    EXPECT_EQ(w->PendingCount(), 0u);
    b->SetPosition(10.6, 10, 0);
    EXPECT_EQ(w->PendingCount(), 2u);  // the old area and the new one
    Frame();
    EXPECT_EQ(Screen(w, 10, 10), kBackground);
    EXPECT_EQ(Screen(w, 11, 10), 0x00FF00u);
    EXPECT_EQ(Screen(w, 20, 10), 0x00FF00u);
}

TEST_F(BitmapTest, ZoomedWindowDrawsTheResampledCopy) {
    OWindow* w = OpenWindow(100, 100);
    auto* b = new OBitmap;
    b->CreateBlank(10, 10, 24, 0xFF00FF);
    b->keyTolerance = 5;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 10; ++x) b->SetPixel(x, y, 0x0000C0);  // the bottom half
    }
    b->SetPosition(10, 10, 0);
    w->AddGraph(b);
    backend->ResizeClient(w->osWindow, 200, 200);
    Frame();
    ASSERT_NE(b->scaledCopy, nullptr);
    EXPECT_EQ(b->scaledCopy->size.x, 20);
    EXPECT_EQ(b->scaledCopy->size.y, 20);
    EXPECT_EQ(b->scaledCopy->colourKey, 0xFF00FFu);  // the key of a resampled blank
    EXPECT_EQ(b->scaledCopy->keyTolerance, 30);
    EXPECT_EQ(b->scaledCopy->scaledCopySource, b);
    EXPECT_EQ(Screen(w, 20, 39), 0x0000C0u);  // bottom half, doubled
    EXPECT_EQ(Screen(w, 39, 30), 0x0000C0u);
    EXPECT_EQ(Screen(w, 20, 20), kBackground);  // the key half stays background
    // The same size asks for the cached copy again.
    OBitmap* copy = b->scaledCopy.Get();
    Frame();
    EXPECT_EQ(b->GetScaledCopy(20.3, 19.8), copy);
    EXPECT_EQ(b->GetScaledCopy(30, 30)->size.x, 30);
}

constexpr std::uint32_t kLeft = 0x0000C0, kRight = 0x00C000, kPainted = 0xC00000;

// A 10 x 10 picture keyed 0xFF00FF: its left half kLeft, its right half kRight.
OBitmap* TwoHalves() {
    auto* b = new OBitmap;
    b->CreateBlank(10, 10, 24, 0xFF00FF);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) b->SetPixel(x, y, x < 5 ? kLeft : kRight);
    }
    return b;
}

// The shown colour at the middle of the left (`half` 0) or right (1) half of a 10 x 10 picture
// at logical (x, y) in a window zoomed `zoom` times.
std::uint32_t HalfOnScreen(platform::HeadlessBackend* backend, OWindow* w, int x, int y, int half,
                           int zoom) {
    return backend->ScreenPixel(w->osWindow, (x + 2 + 5 * half) * zoom + zoom / 2,
                                (y + 5) * zoom + zoom / 2);
}

TEST_F(BitmapTest, ClonesAtOneZoomShareOneResampledCopy) {
    OWindow* w = OpenWindow(100, 100);
    OBitmap* root = TwoHalves();
    auto* a = static_cast<OBitmap*>(root->Clone());
    auto* b = static_cast<OBitmap*>(root->Clone());
    a->SetPosition(10, 10, 0);
    b->SetPosition(50, 50, 0);
    w->AddGraph(a);
    w->AddGraph(b);
    backend->ResizeClient(w->osWindow, 200, 200);
    Frame();
    ASSERT_NE(a->scaledCopy, nullptr);
    ASSERT_NE(b->scaledCopy, nullptr);
    EXPECT_NE(a->scaledCopy.Get(), b->scaledCopy.Get());  // each clone its own copy...
    EXPECT_EQ(a->scaledCopy->store.get(), b->scaledCopy->store.get());  // ...of one picture
    ASSERT_EQ(root->store->scaled.size(), 1u);
    const OBitmap::PixelStore* shared = a->scaledCopy->store.get();
    w->Redraw(true);
    EXPECT_EQ(a->scaledCopy->store.get(), shared);  // drawn again, not resampled again
    EXPECT_EQ(b->scaledCopy->store.get(), shared);
    for (const int at : {10, 50}) {
        EXPECT_EQ(HalfOnScreen(backend, w, at, at, 0, 2), kLeft) << at;
        EXPECT_EQ(HalfOnScreen(backend, w, at, at, 1, 2), kRight) << at;
    }
    Release(root);
}

// A resampled picture is shared by the clones of one picture; each change below must give the
// clone it touches a picture made anew (never the one made before the change, nor the other
// clone's), while the other clone goes on showing what it should.
TEST_F(BitmapTest, ScaledCopiesFollowTheWindowSizeThePixelsAndTheKey) {
    struct Case {
        const char* what;
        int zoom;  // after the change
        void (*change)(platform::HeadlessBackend*, OWindow*, OBitmap* root, OBitmap* shown);
        std::uint32_t shownLeft, shownRight, otherLeft, otherRight;
    };
    const Case cases[] = {
        {"the window grows", 3,
         [](platform::HeadlessBackend* backend, OWindow* w, OBitmap*, OBitmap*) {
             backend->ResizeClient(w->osWindow, 300, 300);
         },
         kLeft, kRight, kLeft, kRight},
        {"the picture is painted", 2,
         [](platform::HeadlessBackend*, OWindow*, OBitmap* root, OBitmap*) {
             for (int y = 0; y < 10; ++y) {
                 for (int x = 0; x < 5; ++x) root->SetPixel(x, y, kPainted);
             }
         },
         kPainted, kRight, kPainted, kRight},
        {"one clone takes the left colour as its key", 2,
         [](platform::HeadlessBackend*, OWindow*, OBitmap*, OBitmap* shown) {
             shown->colourKey = kLeft;
         },
         kBackground, kRight, kLeft, kRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OWindow* w = OpenWindow(100, 100);
        OBitmap* root = TwoHalves();
        auto* shown = static_cast<OBitmap*>(root->Clone());
        auto* other = static_cast<OBitmap*>(root->Clone());
        shown->SetPosition(10, 10, 0);
        other->SetPosition(50, 50, 0);
        w->AddGraph(shown);
        w->AddGraph(other);
        backend->ResizeClient(w->osWindow, 200, 200);
        Frame();
        ASSERT_EQ(HalfOnScreen(backend, w, 10, 10, 0, 2), kLeft);

        c.change(backend, w, root, shown);
        Frame();
        w->Redraw(true);
        EXPECT_EQ(HalfOnScreen(backend, w, 10, 10, 0, c.zoom), c.shownLeft);
        EXPECT_EQ(HalfOnScreen(backend, w, 10, 10, 1, c.zoom), c.shownRight);
        EXPECT_EQ(HalfOnScreen(backend, w, 50, 50, 0, c.zoom), c.otherLeft);
        EXPECT_EQ(HalfOnScreen(backend, w, 50, 50, 1, c.zoom), c.otherRight);
        // What no copy shows any more is not kept: the old size, the old pixels.
        for (const OBitmap::ScaledPixels& e : root->store->scaled) {
            EXPECT_EQ(e.width, 10 * c.zoom);
            EXPECT_EQ(e.sourceVersion, root->store->version);
        }
        w->Close();
        Release(root);
    }
}

TEST_F(BitmapTest, ToleranceMagnitudesBeyondTheIntegerRangeClamp) {
    // The magnitude of the most negative tolerance, and the scaled copy's extra 25 on the
    // largest, do not fit 32 bits: both become the largest tolerance.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    OWindow* w = OpenWindow(100, 100);
    backend->ResizeClient(w->osWindow, 200, 200);
    Frame();
    for (const std::int32_t tolerance : {std::numeric_limits<std::int32_t>::min(), kMax}) {
        SCOPED_TRACE(tolerance);
        auto* b = new OBitmap;
        b->CreateBlank(4, 4, 24, 0xFF00FF);
        b->keyTolerance = tolerance;
        auto* clone = static_cast<OBitmap*>(b->Clone());
        EXPECT_EQ(clone->keyTolerance, kMax);
        w->AddGraph(b);
        OBitmap* copy = b->GetScaledCopy(8, 8);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->keyTolerance, tolerance == kMax ? kMax : kMax - 24);
        Release(clone);
    }
}

TEST_F(BitmapTest, ClonesSharePixelsUntilTheLastIsReleased) {
    auto* root = new OBitmap;
    root->CreateBlank(3, 3, 24, 0x010203);
    root->keyTolerance = -7;
    auto* clone = static_cast<OBitmap*>(root->Clone());
    EXPECT_EQ(root->shareCount, 1);
    EXPECT_EQ(clone->store, root->store);
    EXPECT_EQ(clone->keyTolerance, 7);
    root->SetPixel(1, 1, 0xABCDEF);
    EXPECT_EQ(clone->GetPixel(1, 1), 0xABCDEFu);
    // A shared bitmap refuses new content.
    root->CreateBlank(5, 5, 24, 0);
    EXPECT_EQ(root->size.x, 3);
    Release(root);  // still shared: survives
    EXPECT_TRUE(IsLive(root));
    Release(clone);
    EXPECT_FALSE(IsLive(clone));
    EXPECT_FALSE(IsLive(root));
}

TEST_F(BitmapTest, PixelAccessCountsRowsFromTheBottom) {
    OBitmap b;
    b.CreateBlank(4, 3, 24, 0);
    b.SetPixel(0, 0, 0x112233);
    b.SetPixel(9, 0, 0x445566);  // outside: ignored
    EXPECT_EQ(b.GetPixel(0, 0), 0x112233u);
    EXPECT_EQ(b.store->picture.pixels[0], 0x33);  // stored row 0 is the bottom row
    EXPECT_EQ(b.GetPixel(-5, -5), 0x112233u);     // clamped into the picture
    EXPECT_EQ(b.GetPixel(3, 2), 0u);
    OBitmap empty;
    EXPECT_EQ(empty.GetPixel(0, 0), 0u);
}

TEST_F(BitmapTest, LoadReadsOnePictureBlock) {
    const auto clip = WorkedExampleClip();
    std::string block(clip.begin() + 80, clip.end());
    OBitmap b;
    std::istringstream tooSmall(block);
    EXPECT_FALSE(b.Load(tooSmall, 16));
    std::istringstream shortRead(block.substr(0, 20));
    EXPECT_FALSE(b.Load(shortRead, 32));
    std::istringstream good(block);
    ASSERT_TRUE(b.Load(good, 32));
    EXPECT_EQ(b.size.x, 2);
    EXPECT_EQ(b.colourKey, 0xFFFFFFu);
    EXPECT_EQ(b.GetPixel(0, 0), 0x0000FFu);  // bottom-left blue
    EXPECT_EQ(b.GetPixel(0, 1), 0x00FF00u);  // top-left green
}

// A 24-bit BMP whose rows start after a gap that the file header points past.
std::vector<std::uint8_t> Bmp(std::int32_t w, std::int32_t h, std::uint32_t gap) {
    const std::uint32_t stride = ((24 * w + 31) / 32) * 4;
    const std::uint32_t offset = 54 + gap;
    std::vector<std::uint8_t> out(offset + stride * std::abs(h), 0xEE);
    auto put32 = [&out](std::size_t at, std::uint32_t v) { std::memcpy(&out[at], &v, 4); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, std::uint32_t(out.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, std::uint32_t(w));
    put32(22, std::uint32_t(h));
    out[26] = 1, out[27] = 0, out[28] = 24, out[29] = 0;
    put32(30, 0);
    put32(34, 0);  // image size 0: worked out from the geometry
    put32(46, 0);
    for (std::uint32_t row = 0; row < std::uint32_t(std::abs(h)); ++row) {
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &out[offset + row * stride + 3 * x];
            p[0] = std::uint8_t(row), p[1] = std::uint8_t(x), p[2] = 0x80;
        }
    }
    return out;
}

TEST_F(BitmapTest, LoadFileReadsBmpFilesNextToTheProgram) {
    WriteFile("pic.bmp", Bmp(3, 2, 10));
    OBitmap b;
    ASSERT_TRUE(b.LoadFile("pic.bmp"));
    EXPECT_EQ(b.size.x, 3);
    EXPECT_EQ(b.size.y, 2);
    EXPECT_EQ(b.colourKey, 0x800000u);  // the first stored pixel
    EXPECT_EQ(b.GetPixel(2, 1), 0x800201u);
    EXPECT_FALSE(b.LoadFile("missing.bmp"));
    auto truncated = Bmp(3, 2, 0);
    truncated.resize(truncated.size() - 1);
    WriteFile("short.bmp", truncated);
    EXPECT_FALSE(b.LoadFile("short.bmp"));
}

}  // namespace
