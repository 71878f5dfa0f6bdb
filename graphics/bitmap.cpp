// OBitmap: loading, blank pictures, scaled copies and drawing through the blitter.
#include "graphics/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>

#include "engine/window.h"
#include "graphics/graph_helpers.h"
#include "persistence/data_path.h"
#include "platform/files.h"

namespace {

// Doubles from callers become picture sides; anything not a sane size becomes 0.
int SideFromDouble(double v) {
    // NaN fails this comparison too, so NaN and non-positive sides become 0; larger sides are
    // capped at kMaxPictureSide, and the rest go through Nearest.
    if (!(v > 0)) return 0;
    if (v > kMaxPictureSide) return kMaxPictureSide;
    return Nearest(v);
}

// A tolerance's magnitude, as far as 32 bits hold it: only its low bits are drawn, but the
// magnitude of the most negative value (or one with 25 added) must still be defined.
std::int32_t ToleranceMagnitude(std::int64_t tolerance) {
    // -30 gives 30; the magnitude of INT32_MIN, 2147483648, is capped at 2147483647, so the result
    // always fits in 32 bits.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(tolerance < 0 ? -tolerance : tolerance, INT32_MAX));
}

}  // namespace

// A visible bitmap that moves by at least a pixel is hidden before `change` and shown after it, so
// both its old and its new area get a redraw request; otherwise `change` runs alone. The result is
// whatever `change` returns.
template <class Change>
bool OBitmap::MoveRepainting(const Vec3& newWindowPos, Change change) {
    const bool moved = visible && MovedAPixel(windowPos, newWindowPos);
    if (moved) SetVisible(false);
    const bool result = change();
    if (moved) SetVisible(true);
    return result;
}

// The link to a scaled copy is cut in both directions first, whatever else happens. A bitmap whose
// picture is shared by clones (shareCount above 0) keeps its size and pixels.
void OBitmap::Clear() {
    if (OBitmap* source = scaledCopySource.Get()) {
        if (source->scaledCopy.Is(this)) source->scaledCopy = nullptr;
    }
    scaledCopySource = nullptr;
    if (OBitmap* copy = scaledCopy.Get()) {
        scaledCopy = nullptr;
        copy->scaledCopySource = nullptr;
        Release(copy);
    }
    if (shareCount > 0) return;
    const bool wasVisible = visible;
    SetVisible(false);
    size.x = size.y = 0;
    // A clone gives up its hold on the bitmap it shares from, lowering that bitmap's share count.
    if (OGraph* root = sharedRoot.Get()) {
        sharedRoot = nullptr;
        root->shareCount--;
        Release(root);
    }
    sharedRoot = nullptr;
    store.reset();
    // Turning visibility off and back on requests a redraw of the area the picture covered.
    if (wasVisible) SetVisible(true);
}

// The copy shares the root's pixel store, so pixels, cached scaled copies and key spans are
// shared, not duplicated.
OGraph* OBitmap::Clone() {
    auto* copy = new OBitmap;
    copy->ShareFrom(this);
    if (auto* root = dynamic_cast<OBitmap*>(copy->sharedRoot.Get())) copy->store = root->store;
    copy->colourKey = colourKey;
    copy->keyTolerance = ToleranceMagnitude(keyTolerance);
    return copy;
}

// The window position moves by the same amount the relative position does.
bool OBitmap::SetPosition(double x, double y, double z) {
    const Vec3 next{windowPos.x + x - relativePos.x, windowPos.y + y - relativePos.y,
                    windowPos.z + z - relativePos.z};
    return MoveRepainting(next, [&] { return OGraph::SetPosition(x, y, z); });
}

// With a parent, the new window position is the parent's window position plus the relative one;
// without one, it is the current window position, so no repaint happens.
bool OBitmap::ParentMoved(double dx, double dy, double dz) {
    Vec3 next = windowPos;
    if (const OGraph* p = parent.Get()) {
        next = {p->windowPos.x + relativePos.x, p->windowPos.y + relativePos.y,
                p->windowPos.z + relativePos.z};
    }
    return MoveRepainting(next, [&] { return OGraph::ParentMoved(dx, dy, dz); });
}

// Hiding first and then restoring the old visibility requests redraws for the old and the new
// size; the result is always true.
bool OBitmap::SetSize(double width, double height, double depth) {
    const bool wasVisible = visible;
    SetVisible(false);
    OGraph::SetSize(width, height, depth);
    SetVisible(wasVisible);
    return true;
}

// Only a real change of visibility flips the flag and requests a redraw.
void OBitmap::SetVisible(bool show) {
    if (show == visible) return;
    visible = show;
    RequestOwnRedraw(!show);
}

// The scaled copy gets the same value, so zoomed drawing blends like unzoomed drawing.
void OBitmap::SetTransparency(int value) {
    transparency = value;
    if (scaledCopy) scaledCopy->transparency = value;
    if (visible) RequestOwnRedraw(false);
}

// Does nothing on a bitmap whose picture is shared. Otherwise it builds a new store of the given
// size, with every pixel and the colour key set to `fill`, and a key tolerance of 0.
void OBitmap::CreateBlank(double width, double height, int bitsPerPixel, std::uint32_t fill) {
    if (shareCount > 0) return;
    Clear();
    // Any other depth becomes 24 bits.
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) bitsPerPixel = 24;
    auto fresh = std::make_shared<PixelStore>();
    Picture& pic = fresh->picture;
    pic.width = SideFromDouble(width);
    pic.height = SideFromDouble(height);
    pic.bitsPerPixel = bitsPerPixel;
    pic.stride = std::int32_t(PixelStride(pic.width, bitsPerPixel));
    // The image plus four spare zero bytes, the same padding Load adds.
    pic.pixels.assign(pic.imageSize() + 4, 0);
    pic.key = fill;
    store = std::move(fresh);
    size.x = pic.width;
    size.y = pic.height;
    // Each pixel takes the first bitsPerPixel/8 bytes of fill as it lies in memory: three bytes at
    // 24 bits. A zero fill is already in place from the assign.
    if (fill != 0) {
        const int bytes = bitsPerPixel / 8;
        for (int y = 0; y < pic.height; ++y) {
            std::uint8_t* row = pic.pixels.data() + std::size_t(y) * pic.stride;
            for (int x = 0; x < pic.width; ++x) std::memcpy(row + x * bytes, &fill, bytes);
        }
    }
    colourKey = fill;
    keyTolerance = 0;
}

// The height can be negative, so the vertical size is rows(). The key comes from the picture and
// the tolerance starts at 0.
bool OBitmap::TakePicture(Picture&& picture) {
    if (shareCount > 0) return false;
    Clear();
    auto fresh = std::make_shared<PixelStore>();
    fresh->picture = std::move(picture);
    store = std::move(fresh);
    size.x = store->picture.width;
    size.y = store->picture.rows();
    colourKey = store->picture.key;
    keyTolerance = 0;
    return true;
}

// A 16-byte header, then exactly imageSize pixel bytes; a short read or a bad header returns false
// and leaves the bitmap cleared.
bool OBitmap::Load(std::istream& in, std::uint32_t byteSize) {
    if (shareCount > 0) return false;
    Clear();
    if (byteSize <= 16) return false;
    std::uint8_t header[16];
    if (!in.read(reinterpret_cast<char*>(header), 16)) return false;
    Picture pic;
    std::string error;
    if (!ParsePictureHeader(header, pic, error)) return false;
    // Read in pieces so that a header claiming more than the stream holds allocates no more
    // than what actually arrives.
    const std::size_t image = pic.imageSize();
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    // A 3 MiB image is read in three 1 MiB pieces, so the buffer grows only as far as data
    // actually arrives.
    while (pic.pixels.size() < image) {
        const std::size_t have = pic.pixels.size();
        const std::size_t want = std::min(kPiece, image - have);
        pic.pixels.resize(have + want);
        if (!in.read(reinterpret_cast<char*>(pic.pixels.data() + have), std::streamsize(want))) {
            return false;
        }
    }
    pic.pixels.resize(image + 4, 0);
    return TakePicture(std::move(pic));
}

// The file is read whole, up to 16 MiB, and decoded as a BMP; a missing path or a decode failure
// leaves the bitmap cleared.
bool OBitmap::LoadFile(const std::string& fileName) {
    if (shareCount > 0) return false;
    Clear();
    const std::string path = ResolveDataPathForReading(fileName);
    std::vector<std::uint8_t> bytes;
    // A 2048 x 2048 true-colour picture is 12 MiB; nothing the game shows comes near it.
    constexpr std::size_t kMaxPictureFileBytes = std::size_t{16} << 20;
    if (path.empty() || !platform::ReadWholeFile(path, bytes, kMaxPictureFileBytes)) return false;
    Picture pic;
    std::string error;
    if (!ReadBmp(bytes, pic, error)) return false;
    return TakePicture(std::move(pic));
}

// Every write to the pixels must go through here: the version bump makes scaled copies and key
// spans built from older pixels count as stale.
std::uint8_t* OBitmap::MutablePixels() {
    if (!HasPixels()) return nullptr;
    store->version++;
    return store->picture.pixels.data();
}

void OBitmap::SetPixel(int x, int y, std::uint32_t colour) {
    if (!HasPixels()) return;
    Picture& pic = store->picture;
    if (x < 0 || y < 0 || x >= pic.width || y >= pic.rows()) return;
    // A negative height stores rows in the opposite order: y 0 of a 10-row picture is stored row
    // 9.
    const int row = pic.height < 0 ? pic.rows() - 1 - y : y;
    const int bytes = pic.bitsPerPixel / 8;
    if (pic.bitsPerPixel != 16 && pic.bitsPerPixel != 24 && pic.bitsPerPixel != 32) return;
    std::memcpy(MutablePixels() + std::size_t(row) * pic.stride + std::size_t(x) * bytes, &colour,
                bytes);
}

// Coordinates are clamped to the picture, so (-5, 3) reads (0, 3). Missing pixels and unsupported
// depths give 0.
std::uint32_t OBitmap::GetPixel(int x, int y) const {
    if (!HasPixels()) return 0;
    const Picture& pic = store->picture;
    if (pic.width <= 0 || pic.rows() <= 0) return 0;
    if (pic.bitsPerPixel != 16 && pic.bitsPerPixel != 24 && pic.bitsPerPixel != 32) return 0;
    x = std::clamp(x, 0, pic.width - 1);
    y = std::clamp(y, 0, pic.rows() - 1);
    const int row = pic.height < 0 ? pic.rows() - 1 - y : y;
    const int bytes = pic.bitsPerPixel / 8;
    std::uint32_t colour = 0;
    std::memcpy(&colour, pic.pixels.data() + std::size_t(row) * pic.stride + std::size_t(x) * bytes,
                bytes);
    return colour;
}

// Works only on 24-bit pictures and does nothing otherwise; the window argument is not used.
void OBitmap::StretchInto(OWindow*, OBitmap* destination, OBitmap* source) {
    if (!destination || !source || !destination->HasPixels() || !source->HasPixels()) return;
    const Picture& src = source->store->picture;
    Picture& dst = destination->store->picture;
    if (src.bitsPerPixel != 24 || dst.bitsPerPixel != 24) return;
    // Walk a top-down source backwards so both are resampled bottom row first.
    const std::uint8_t* srcRows = src.pixels.data();
    std::ptrdiff_t srcStride = src.stride;
    if (src.height < 0 && src.rows() > 0) {
        srcRows += std::ptrdiff_t(src.rows() - 1) * src.stride;
        srcStride = -srcStride;
    }
    std::uint8_t* out = destination->MutablePixels();
    std::ptrdiff_t dstStride = dst.stride;
    if (dst.height < 0 && dst.rows() > 0) {
        out += std::ptrdiff_t(dst.rows() - 1) * dst.stride;
        dstStride = -dstStride;
    }
    // Key pixels are never drawn, so they stay out of the colours the resampling mixes.
    StretchPixels(srcRows, src.width, src.rows(), srcStride, out, dst.width, dst.rows(), dstStride,
                  source->colourKey);
}

// An entry is current while neither the source pixels nor the entry's own pixels have been written
// since it was made.
bool OBitmap::CurrentScaledPixels(const ScaledPixels& e) const {
    return e.sourceVersion == store->version && e.pixels->version == e.ownVersion;
}

// Needs the same size, the current key and a current entry.
const OBitmap::ScaledPixels* OBitmap::FindScaledPixels(int width, int height) const {
    if (!HasPixels()) return nullptr;
    for (const ScaledPixels& e : store->scaled) {
        if (e.width == width && e.height == height && e.key == colourKey && CurrentScaledPixels(e))
            return &e;
    }
    return nullptr;
}

// Returns a current resampled copy for this size and key, building one only when none is found.
// Entries that a scaled bitmap still holds (use count above 1) survive pruning even at other
// sizes.
const OBitmap::ScaledPixels* OBitmap::ScaledPixelsFor(int width, int height) {
    if (!HasPixels()) return nullptr;
    PixelStore& s = *store;
    // A copy is about to be made or changed: what only this list still holds is of no more
    // use if it is of older pixels, or of another size (the window was resized) or key.
    std::erase_if(s.scaled, [&](const ScaledPixels& e) {
        return !CurrentScaledPixels(e) ||
               (e.pixels.use_count() == 1 &&
                (e.width != width || e.height != height || e.key != colourKey));
    });
    if (const ScaledPixels* found = FindScaledPixels(width, height)) return found;
    // The blank lives only in this function, but its store outlives it through made.pixels.
    OBitmap blank;
    blank.CreateBlank(width, height, s.picture.bitsPerPixel, colourKey);
    ScaledPixels made;
    made.width = width;
    made.height = height;
    made.key = colourKey;
    made.sourceVersion = s.version;
    // How the key colour looks once resampled: the resampling leaves a picture of nothing but
    // key as it is, so the blank shows it already.
    made.resampledKey = blank.GetPixel(Trunc(blank.size.x * 0.5), Trunc(blank.size.y * 0.5));
    StretchInto(nullptr, &blank, this);
    made.pixels = blank.store;
    made.ownVersion = made.pixels->version;
    s.scaled.push_back(std::move(made));
    return &s.scaled.back();
}

// Each bitmap keeps at most one scaled copy. It is reused while its size is within a pixel of the
// request and it still holds the current shared resampled pixels; otherwise it is released and
// replaced.
OBitmap* OBitmap::GetScaledCopy(double width, double height) {
    if (!window.Get()) return nullptr;
    const int w = SideFromDouble(width), h = SideFromDouble(height);
    if (OBitmap* old = scaledCopy.Get()) {
        // Still the shared copy of the current pixels at this size and key.
        const ScaledPixels* now = FindScaledPixels(w, h);
        if (std::abs(w - old->size.x) < 1 && std::abs(h - old->size.y) < 1 &&
            (!HasPixels() || (now && old->store == now->pixels))) {
            return old;
        }
        scaledCopy = nullptr;
        old->scaledCopySource = nullptr;
        Release(old);
    }
    auto* copy = new OBitmap;
    if (const ScaledPixels* shared = ScaledPixelsFor(w, h)) {
        copy->store = shared->pixels;
        copy->size.x = shared->width;
        copy->size.y = shared->height;
        copy->colourKey = shared->resampledKey;
    } else {
        // No picture: a blank of the key, which draws nothing.
        copy->CreateBlank(width, height, 24, colourKey);
        // The blank is all key, so its centre pixel gives the key as the copy stores it.
        copy->colourKey = copy->GetPixel(Trunc(copy->size.x * 0.5), Trunc(copy->size.y * 0.5));
    }
    copy->transparency = transparency;
    copy->scaledCopySource = LiveRef<OBitmap>::FromLive(this);
    // The copy matches its key with a tolerance 25 wider: a source tolerance of 0 becomes 25, and
    // -30 becomes 5.
    copy->keyTolerance = ToleranceMagnitude(std::int64_t{keyTolerance} + 25);
    scaledCopy = LiveRef<OBitmap>::FromLive(copy);
    return copy;
}

// Spans are cached per store and rebuilt when the size, key or tolerance differs, or when the
// pixels changed since they were built.
const KeySpans& OBitmap::SpansFor(std::uint32_t key, std::int32_t tolerance) {
    PixelStore& s = *store;
    const Picture& pic = s.picture;
    if (!s.spans.Matches(pic.width, pic.rows(), key, tolerance) || s.spansVersion != s.version) {
        s.spans.Build(pic.pixels.data(), pic.width, pic.rows(), pic.stride, key, tolerance);
        s.spansVersion = s.version;
    }
    return s.spans;
}

// Draws the part of `rect` the picture covers, clipped to the picture's size. Hidden, unattached
// or empty bitmaps draw nothing.
void OBitmap::Draw(RectD& rect) {
    if (!window || !HasPixels() || HiddenByAncestor(*this)) return;
    OGraph::Draw(rect);
    const int x0 = Nearest(rect.left), y0 = Nearest(rect.top);
    const int w = std::min(Nearest(rect.right - rect.left), Nearest(size.x));
    const int h = std::min(Nearest(rect.bottom - rect.top), Nearest(size.y));
    if (w <= 0 || h <= 0) return;
    const int bx = Nearest(windowPos.x), by = Nearest(windowPos.y);

    OBitmap* source = this;
    IntRect dst{x0, y0, x0 + w, y0 + h};
    int sx = x0 - bx, sy = y0 - by;
    // Zoomed, the source is the scaled copy and both rectangles are scaled. At a scale of 2, x0 10
    // and bx 4 give dst.left 20 and sx 20 - 8 = 12.
    if (window->IsZoomed()) {
        const double scaleX = window->scaleX, scaleY = window->scaleY;
        source = GetScaledCopy(size.x * scaleX, size.y * scaleY);
        if (!source || !source->HasPixels()) return;
        dst = {Nearest(x0 * scaleX), Nearest(y0 * scaleY), Nearest((x0 + w) * scaleX),
               Nearest((y0 + h) * scaleY)};
        sx = dst.left - Nearest(bx * scaleX);
        sy = dst.top - Nearest(by * scaleY);
    }
    const Picture& pic = source->store->picture;
    Surface& surface = window->CurrentSurface();
    if (pic.bitsPerPixel != 24 || !surface.Valid()) return;

    // Clip the destination to the surface and the source to the picture, moving the other
    // rectangle's edge along, then make both the same size.
    int width = dst.right - dst.left, rows = dst.bottom - dst.top;
    // With a -3, b 5, extent 10 and limits 100 and 12, cut is 3, so a becomes 0, b becomes 8 and
    // extent becomes 7, then min(7, 100, 4) = 4.
    auto trim = [](int& a, int& b, int& extent, int limitA, int limitB) {
        const int cut = std::max({0, -a, -b});
        a += cut;
        b += cut;
        extent -= cut;
        extent = std::min({extent, limitA - a, limitB - b});
    };
    int dx = dst.left, dy = dst.top;
    trim(dx, sx, width, surface.width, pic.width);
    trim(dy, sy, rows, surface.height, pic.rows());
    if (width <= 0 || rows <= 0) return;

    // Stored rows: the bottom line of the rectangle first, walking up.
    std::uint8_t* out = surface.Line(dy + rows - 1) + 3 * dx;
    const int srcBottomLine = sy + rows - 1;
    // For a picture with positive height and 100 rows, a bottom source line of 29 is stored row
    // 70, and a step of +1 walks up the picture.
    const int srcRow = pic.height >= 0 ? pic.rows() - 1 - srcBottomLine : srcBottomLine;
    const int rowStep = pic.height >= 0 ? 1 : -1;
    // Pixels within the tolerance of the key are skipped as transparent.
    const KeySpans& spans = source->SpansFor(source->colourKey, source->keyTolerance);
    BlitPixels(out, surface.stride, pic.pixels.data(), pic.stride, spans, sx, srcRow, rowStep,
               width, rows, transparency);
}
