#include "formats/images/ResampleImage.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace mv {

using platform::TBitmap;
using platform::TPixelFormat;

std::atomic<bool> FastResampling{false};

// Computed in double precision inside, so that the weights are the nearest single-precision
// values (16/18 and 1/18 at 0 and 1).
float MitchellFilter(float X) {
    const double a = std::fabs(double(X));
    if (a < 1.0) return float((7.0 * a * a * a - 12.0 * a * a + 16.0 / 3.0) / 6.0);
    if (a < 2.0)
        return float((-7.0 / 3.0 * a * a * a + 12.0 * a * a - 20.0 * a + 32.0 / 3.0) / 6.0);
    return 0.0f;
}

float TriangleFilter(float X) {
    const float a = std::fabs(X);
    return a < 1.0f ? 1.0f - a : 0.0f;
}

namespace resample {

struct TContributor {
    int32_t Pixel;
    float Weight;
};
using TContributors = std::vector<std::vector<TContributor>>;

// The scale from a source length to a destination length.
float Scale(int32_t Src, int32_t Dst) {
    // One source pixel, or one destination pixel (where (Dst - 1) / (Src - 1) would be 0 and
    // every weight infinite), scale by the plain ratio.
    if (Src == 1 || Dst == 1) return float(Dst) / float(Src);
    return float(Dst - 1) / float(Src - 1);
}

TContributors Contributors(int32_t Src, int32_t Dst, TResampleFilter Filter, float Radius) {
    const float s = Scale(Src, Dst);
    TContributors list(static_cast<size_t>(Dst));
    for (int32_t i = 0; i < Dst; ++i) {
        const float centre = float(i) / s;
        std::vector<TContributor>& c = list[size_t(i)];
        auto add = [&](int32_t j, float w) {
            if (w == 0.0f) return;
            // Left of the picture mirrors, right of it clamps to the last pixel.
            c.push_back({std::min(std::abs(j), Src - 1), w});
        };
        if (s < 1.0f) {
            const float width = Radius / s, fscale = 1.0f / s;
            c.reserve(size_t(2 * width + 1));
            for (int32_t j = int32_t(std::floor(centre - width));
                 j <= int32_t(std::ceil(centre + width)); ++j)
                add(j, Filter((centre - float(j)) / fscale) / fscale);
        } else {
            c.reserve(size_t(2 * Radius + 1));
            for (int32_t j = int32_t(std::floor(centre - Radius));
                 j <= int32_t(std::ceil(centre + Radius)); ++j)
                add(j, Filter(centre - float(j)));
        }
    }
    return list;
}

// Above 255 is 255, below 0 is 0, otherwise the nearest integer, halves to even.
uint8_t Clamp(float V) {
    if (V > 255.0f) return 255;
    if (V < 0.0f) return 0;
    return uint8_t(std::nearbyint(V));
}

} // namespace resample

void Stretch(const TBitmap& Source, TBitmap& Dest, TResampleFilter Filter, float Radius) {
    using namespace resample;
    if (Source.PixelFormat() != TPixelFormat::pf24bit ||
        Dest.PixelFormat() != TPixelFormat::pf24bit)
        throw std::invalid_argument("Resampling needs 24-bit bitmaps");
    const int32_t sw = Source.Width(), sh = Source.Height(), dw = Dest.Width(), dh = Dest.Height();
    if (sw < 1 || sh < 1 || dw < 1 || dh < 1)
        throw std::invalid_argument("Resampling an empty bitmap");

    TBitmap work;
    work.SetSize(dw, sh);
    {
        const TContributors cols = Contributors(sw, dw, Filter, Radius);
        for (int32_t y = 0; y < sh; ++y) {
            const uint8_t* src = Source.ScanLine(y);
            uint8_t* dst = work.ScanLine(y);
            for (int32_t i = 0; i < dw; ++i) {
                float b = 0, g = 0, r = 0;
                for (const TContributor& c : cols[size_t(i)]) {
                    const uint8_t* p = src + 3 * size_t(c.Pixel);
                    b += c.Weight * p[0], g += c.Weight * p[1], r += c.Weight * p[2];
                }
                dst[3 * i] = Clamp(b), dst[3 * i + 1] = Clamp(g), dst[3 * i + 2] = Clamp(r);
            }
        }
    }
    // Down the columns: each destination row sums whole work rows in contributor order, which
    // gives every pixel the same sum as walking its column.
    const TContributors rows = Contributors(sh, dh, Filter, Radius);
    std::vector<float> acc(size_t(dw) * 3);
    for (int32_t k = 0; k < dh; ++k) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (const TContributor& c : rows[size_t(k)]) {
            const uint8_t* p = work.ScanLine(c.Pixel);
            for (size_t n = 0; n < acc.size(); ++n)
                acc[n] += c.Weight * p[n];
        }
        uint8_t* dst = Dest.ScanLine(k);
        for (size_t n = 0; n < acc.size(); ++n)
            dst[n] = Clamp(acc[n]);
    }
}

void MitchellResample(const TBitmap& Source, TBitmap& Dest) {
    Stretch(Source, Dest, &MitchellFilter, MitchellRadius);
}

void TriangleResample(const TBitmap& Source, TBitmap& Dest) {
    Stretch(Source, Dest, &TriangleFilter, TriangleRadius);
}

void ResampleBitmap(const TBitmap& Source, TBitmap& Dest) {
    if (FastResampling.load(std::memory_order_relaxed))
        TriangleResample(Source, Dest);
    else
        MitchellResample(Source, Dest);
}

} // namespace mv
