// The 24-bit pixel blitter and the area-averaging resampler.
#include "graphics/blit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The tolerance band around a key; `slope` depends on the transparency and is set per blit.
struct Band {
    int t = 0;
    int kb = 0, kg = 0, kr = 0;
    int lowB = 0, lowG = 0, lowR = 0;
    int highB = 0, highG = 0, highR = 0;
};

Band MakeBand(std::uint32_t key, std::int32_t tolerance) {
    Band band;
    band.t = tolerance & 0xFF;
    band.kb = int(key & 0xFF);
    band.kg = int((key >> 8) & 0xFF);
    band.kr = int((key >> 16) & 0xFF);
    const int t = band.t;
    auto low = [t](int k) { return k > t ? k - t : 0; };
    auto high = [t](int k) { return 255 - t > k ? k + t : 255; };
    band.lowB = low(band.kb);
    band.lowG = low(band.kg);
    band.lowR = low(band.kr);
    band.highB = high(band.kb);
    band.highG = high(band.kg);
    band.highR = high(band.kr);
    return band;
}

inline bool InBand(const Band& band, const std::uint8_t* p) {
    return p[0] >= band.lowB && p[0] <= band.highB && p[1] >= band.lowG && p[1] <= band.highG &&
           p[2] >= band.lowR && p[2] <= band.highR;
}

inline int BandAlpha(const Band& band, int slope, const std::uint8_t* p) {
    const int distance =
        std::abs(band.kb - p[0]) + std::abs(band.kg - p[1]) + std::abs(band.kr - p[2]);
    return 255 - distance * slope;
}

int ClampTransparency(int transparency) {
    return std::clamp(transparency, 0, 256);
}

int BandSlope(const Band& band, int transparency) {
    return band.t > 0 ? (255 - transparency) / (3 * band.t) : 0;
}

// d = p + floor((d - p) * a / 256) for each byte; the shift of a negative product floors.
inline void BlendBytes(std::uint8_t* __restrict d, const std::uint8_t* __restrict s, int count,
                       int a) {
    for (int k = 0; k < count; ++k) {
        const int p = s[k];
        d[k] = std::uint8_t(p + (((int(d[k]) - p) * a) >> 8));
    }
}

// One pixel whose alpha is already known.
inline void PutPixel(std::uint8_t* __restrict d, const std::uint8_t* __restrict s, int a) {
    if (a == 0) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    } else if (a < 240) {
        BlendBytes(d, s, 3, a);
    }
}

}  // namespace

void KeySpans::Build(const std::uint8_t* pixels, int width, int rows, std::ptrdiff_t stride,
                     std::uint32_t key, std::int32_t tolerance) {
    width_ = std::max(width, 0);
    rows_ = std::max(rows, 0);
    key_ = key;
    tolerance_ = tolerance;
    runs_.clear();
    rowStart_.assign(std::size_t(rows_) + 1, 0);
    const Band band = MakeBand(key, tolerance);
    for (int row = 0; row < rows_; ++row) {
        rowStart_[row] = std::int32_t(runs_.size());
        const std::uint8_t* p = pixels + row * stride;
        int x = 0;
        while (x < width_) {
            auto kindOf = [&](const std::uint8_t* q) {
                if (ReadPixel24(q) == key) return kKey;
                if (band.t > 0 && InBand(band, q)) return kBand;
                return kPlain;
            };
            const std::int32_t kind = kindOf(p + 3 * x);
            const int start = x++;
            while (x < width_ && kindOf(p + 3 * x) == kind) ++x;
            // Key runs are the gaps between the runs kept: drawing never visits them.
            if (kind != kKey) runs_.push_back({start, x, kind});
        }
    }
    rowStart_[rows_] = std::int32_t(runs_.size());
    built_ = true;
}

void BlitPixels(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src,
                std::ptrdiff_t srcStride, int width, int rows, int transparency, std::uint32_t key,
                std::int32_t tolerance) {
    if (std::abs(dstStride) < 3 || std::abs(srcStride) < 3 || width <= 0 || rows <= 0) return;
    const int T = ClampTransparency(transparency);
    if (T >= 240 && (tolerance & 0xFF) == 0) return;
    const Band band = MakeBand(key, tolerance);
    const int slope = BandSlope(band, T);
    for (int row = 0; row < rows; ++row, dst += dstStride, src += srcStride) {
        const std::uint8_t* s = src;
        std::uint8_t* d = dst;
        for (int x = 0; x < width; ++x, s += 3, d += 3) {
            if (ReadPixel24(s) == key) continue;
            int a = T;
            if (band.t > 0 && InBand(band, s)) a = BandAlpha(band, slope, s);
            PutPixel(d, s, a);
        }
    }
}

void BlitPixels(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* picture,
                std::ptrdiff_t pictureStride, const KeySpans& spans, int srcX, int srcRow,
                int rowStep, int width, int rows, int transparency) {
    if (std::abs(dstStride) < 3 || std::abs(pictureStride) < 3 || width <= 0 || rows <= 0) return;
    // Only rectangles inside the picture the spans describe.
    if (srcX < 0 || srcX + width > spans.width()) return;
    const int lastRow = srcRow + (rows - 1) * rowStep;
    if (std::min(srcRow, lastRow) < 0 || std::max(srcRow, lastRow) >= spans.rows()) return;

    const int T = ClampTransparency(transparency);
    const Band band = MakeBand(spans.key(), spans.tolerance());
    if (T >= 240 && band.t == 0) return;
    const int slope = BandSlope(band, T);
    const int xEnd = srcX + width;
    for (int i = 0; i < rows; ++i, dst += dstStride) {
        const int row = srcRow + i * rowStep;
        const std::uint8_t* srcRowBytes = picture + row * pictureStride;
        const KeySpans::Run* end = spans.RowEnd(row);
        // The first run reaching past srcX (a whole-width draw starts at the first run).
        const KeySpans::Run* run = spans.RowBegin(row);
        if (srcX > 0) {
            run = std::upper_bound(run, end, srcX,
                                   [](int x, const KeySpans::Run& r) { return x < r.end; });
        }
        for (; run < end && run->start < xEnd; ++run) {
            const int s0 = std::max(run->start, srcX);
            const int s1 = std::min(run->end, xEnd);
            if (s0 >= s1) continue;
            const std::uint8_t* s = srcRowBytes + 3 * s0;
            std::uint8_t* d = dst + 3 * (s0 - srcX);
            const int n = s1 - s0;
            if (run->kind == KeySpans::kPlain) {
                if (T == 0) {
                    std::memcpy(d, s, std::size_t(3) * n);
                } else if (T < 240) {
                    BlendBytes(d, s, 3 * n, T);
                }
            } else {
                for (int k = 0; k < n; ++k, s += 3, d += 3)
                    PutPixel(d, s, BandAlpha(band, slope, s));
            }
        }
    }
}

namespace {

// For each destination index, the source indices it covers and how much of each.
struct BoxTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<double> weight;  // count[i] weights per index, in order
    std::vector<int> offset;     // where index i's weights start
};

// Catmull-Rom: an interpolating cubic, so a pixel's own colour survives enlargement and edges
// stay sharp, without the steps of plain pixel repetition or the blur of linear mixing.
double CubicWeight(double d) {
    d = std::fabs(d);
    if (d < 1) return 1.5 * d * d * d - 2.5 * d * d + 1;
    if (d < 2) return -0.5 * d * d * d + 2.5 * d * d - 4 * d + 2;
    return 0;
}

// Enlarging: each destination pixel centre, mapped into the source, takes the four source
// pixels around it; indices beyond the picture's edge fall on the edge pixel.
BoxTaps MakeCubicTaps(int srcSize, int dstSize) {
    BoxTaps taps;
    const double scale = double(srcSize) / double(dstSize);
    for (int i = 0; i < dstSize; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int base = int(std::floor(centre));
        const int k0 = std::clamp(base - 1, 0, srcSize - 1);
        const int k1 = std::clamp(base + 2, 0, srcSize - 1);
        taps.first.push_back(k0);
        taps.offset.push_back(int(taps.weight.size()));
        for (int k = k0; k <= k1; ++k) taps.weight.push_back(0.0);
        for (int k = base - 1; k <= base + 2; ++k) {
            const int at = std::clamp(k, 0, srcSize - 1);
            taps.weight[taps.offset.back() + (at - k0)] += CubicWeight(centre - k);
        }
        taps.count.push_back(k1 - k0 + 1);
    }
    return taps;
}

BoxTaps MakeTaps(int srcSize, int dstSize) {
    if (dstSize > srcSize) return MakeCubicTaps(srcSize, dstSize);
    BoxTaps taps;
    const double scale = double(srcSize) / double(dstSize);
    for (int i = 0; i < dstSize; ++i) {
        const double a = i * scale;
        const double b = std::min(double(srcSize), (i + 1) * scale);
        const int k0 = std::min(int(std::floor(a)), srcSize - 1);
        const int k1 = std::max(k0 + 1, std::min(srcSize, int(std::ceil(b))));
        taps.first.push_back(k0);
        taps.offset.push_back(int(taps.weight.size()));
        int n = 0;
        for (int k = k0; k < k1; ++k) {
            const double overlap = std::min(b, double(k + 1)) - std::max(a, double(k));
            if (overlap <= 0) continue;
            if (n == 0) taps.first.back() = k;
            taps.weight.push_back(overlap / scale);
            ++n;
        }
        taps.count.push_back(n);
    }
    return taps;
}

}  // namespace

// Only the pixels that are not the key are averaged, and a destination pixel that such pixels
// cover for less than half its area becomes the key: mixing the key into the edge pixels
// would leave a rim of the key's colour around every shape that no tolerance band catches.
void StretchPixels(const std::uint8_t* src, int srcWidth, int srcRows, std::ptrdiff_t srcStride,
                   std::uint8_t* dst, int dstWidth, int dstRows, std::ptrdiff_t dstStride,
                   std::uint32_t key) {
    if (srcWidth <= 0 || srcRows <= 0 || dstWidth <= 0 || dstRows <= 0) return;
    if (srcWidth == dstWidth && srcRows == dstRows) {
        for (int row = 0; row < dstRows; ++row) {
            std::memcpy(dst + row * dstStride, src + row * srcStride, std::size_t(3) * dstWidth);
        }
        return;
    }
    const BoxTaps across = MakeTaps(srcWidth, dstWidth);
    const BoxTaps down = MakeTaps(srcRows, dstRows);

    // Horizontal pass into one row of sums per source row, then the vertical pass. Each sum
    // has four parts: blue, green, red and the weight of the pixels that went into them.
    std::vector<double> wide(std::size_t(srcRows) * dstWidth * 4);
    for (int row = 0; row < srcRows; ++row) {
        const std::uint8_t* s = src + row * srcStride;
        double* out = wide.data() + std::size_t(row) * dstWidth * 4;
        for (int i = 0; i < dstWidth; ++i) {
            double b = 0, g = 0, r = 0, covered = 0;
            const double* w = across.weight.data() + across.offset[i];
            const std::uint8_t* p = s + 3 * across.first[i];
            for (int k = 0; k < across.count[i]; ++k, p += 3) {
                if (ReadPixel24(p) == key) continue;
                b += w[k] * p[0];
                g += w[k] * p[1];
                r += w[k] * p[2];
                covered += w[k];
            }
            out[4 * i] = b;
            out[4 * i + 1] = g;
            out[4 * i + 2] = r;
            out[4 * i + 3] = covered;
        }
    }
    std::vector<double> sum(std::size_t(dstWidth) * 4);
    for (int j = 0; j < dstRows; ++j) {
        std::fill(sum.begin(), sum.end(), 0.0);
        const double* w = down.weight.data() + down.offset[j];
        for (int k = 0; k < down.count[j]; ++k) {
            const double* in = wide.data() + std::size_t(down.first[j] + k) * dstWidth * 4;
            for (std::size_t c = 0; c < sum.size(); ++c) sum[c] += w[k] * in[c];
        }
        std::uint8_t* d = dst + j * dstStride;
        for (int i = 0; i < dstWidth; ++i, d += 3) {
            const double* part = sum.data() + 4 * i;
            if (part[3] < 0.5) {
                WritePixel24(d, key);
                continue;
            }
            // A sum is scaled up from the part of the box it covers to the whole box.
            const double scale = 1.0 / part[3];
            for (int c = 0; c < 3; ++c)
                d[c] = std::uint8_t(std::clamp(int(part[c] * scale + 0.5), 0, 255));
        }
    }
}

