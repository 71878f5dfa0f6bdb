// OBitmap: a rectangle of pixels drawn with a colour key, a tolerance band and transparency.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "graphics/blit.h"
#include "graphics/graph.h"
#include "graphics/picture.h"

class OBitmap : public OGraph {
public:
    struct PixelStore;
    // One resampled picture of a store: what it was made from and at what size. Clones draw
    // the same picture at the same zoom, so they share it instead of each resampling its own.
    struct ScaledPixels {
        int width = 0;
        int height = 0;
        std::uint32_t key = 0;            // the source key, kept out of the mix
        std::uint32_t sourceVersion = 0;  // the source's pixels it was made from
        std::uint32_t ownVersion = 0;     // its own pixels as made: a painted copy is stale
        std::uint32_t resampledKey = 0;   // how the key looks in the resampled picture
        std::shared_ptr<PixelStore> pixels;
    };
    // The header and pixels a bitmap and its clones share. The key spans are a cache of the
    // last key and tolerance the pixels were drawn with.
    struct PixelStore {
        Picture picture;
        std::uint32_t version = 0;  // bumped on every change of the pixels
        KeySpans spans;
        std::uint32_t spansVersion = 0;
        // Resampled copies of the current pixels: those of the size last made, and those of
        // other sizes that a scaled copy still shows (a window at another zoom).
        std::vector<ScaledPixels> scaled;
    };

    OBitmap() = default;
    ~OBitmap() override = default;

    void Clear() override;
    OGraph* Clone() override;
    bool SetPosition(double x, double y, double z) override;
    bool SetSize(double width, double height, double depth) override;
    bool ParentMoved(double dx, double dy, double dz) override;
    // Reads a BMP file; the name is placed next to the program.
    bool LoadFile(const std::string& fileName) override;
    // Reads one picture block at the stream's position.
    bool Load(std::istream& in, std::uint32_t byteSize) override;
    void Draw(RectD& rect) override;
    void SetVisible(bool show) override;
    void SetTransparency(int value) override;

    // An empty picture of the rounded size, every pixel `fill`, keyed on `fill`.
    void CreateBlank(double width, double height, int bitsPerPixel, std::uint32_t fill);
    // Takes a picture read elsewhere (a clip file's); fails when clones share this bitmap.
    bool TakePicture(Picture&& picture);
    // Pixel access with y = 0 on the bottom row.
    void SetPixel(int x, int y, std::uint32_t colour);
    std::uint32_t GetPixel(int x, int y) const;
    // The cached copy resampled to W x H for a zoomed window (null without a window).
    OBitmap* GetScaledCopy(double width, double height);
    static void StretchInto(OWindow* window, OBitmap* destination, OBitmap* source);

    bool HasPixels() const { return store && !store->picture.pixels.empty(); }
    const Picture* GetPicture() const { return store ? &store->picture : nullptr; }
    // Write access to the pixels for painters; marks them changed.
    std::uint8_t* MutablePixels();

    std::uint32_t colourKey = 0;
    std::int32_t keyTolerance = 0;
    LiveRef<OBitmap> scaledCopy;
    LiveRef<OBitmap> scaledCopySource;
    std::shared_ptr<PixelStore> store;

protected:
    // Hides, applies `change`, shows again, when the rounded window position moves.
    template <class Change>
    bool MoveRepainting(const Vec3& newWindowPos, Change change);

private:
    const KeySpans& SpansFor(std::uint32_t key, std::int32_t tolerance);
    // Made from the pixels as they are now, and not painted over since.
    bool CurrentScaledPixels(const ScaledPixels& e) const;
    // The store's resampled copy of the current pixels at `width` x `height` for this
    // bitmap's key; null when there is none, or no pixels.
    const ScaledPixels* FindScaledPixels(int width, int height) const;
    // The same, made when there is none yet, after dropping the copies nothing needs.
    const ScaledPixels* ScaledPixelsFor(int width, int height);
};
