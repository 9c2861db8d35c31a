// The photograph-like picture the picture benchmarks decode, encode and resample: smooth
// gradients with a little noise, so that neither compressor finds it trivial.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "platform/gdi/Graphic.h"

namespace mv::bench {

inline void PaintPhoto(platform::TBitmap& Image, int32_t Width, int32_t Height) {
    Image.SetPixelFormat(platform::TPixelFormat::pf24bit);
    Image.SetSize(Width, Height);
    std::mt19937 rnd(7);
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* p = Image.ScanLine(y);
        for (int32_t x = 0; x < Width; ++x, p += 3) {
            const double u = x / double(Width), v = y / double(Height);
            const int noise = int(rnd() % 9) - 4;
            p[0] = uint8_t(std::clamp(int(128 + 100 * std::sin(6 * u + 2 * v)) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(int(255 * u * v) + noise, 0, 255));
            p[2] = uint8_t(std::clamp(int(200 * (1 - v)) + noise, 0, 255));
        }
    }
}

} // namespace mv::bench
