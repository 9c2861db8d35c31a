// JPEG speed: a 3-megapixel 24-bit picture (smooth gradients with noise, like a photograph)
// compressed at the usual quality and decoded from memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "formats/Jpeg.h"

using namespace mv;

namespace {

constexpr int32_t Width = 2048, Height = 1536;

const platform::TBitmap& Photo() {
    static const platform::TBitmap Image = [] {
        platform::TBitmap img;
        img.SetPixelFormat(platform::TPixelFormat::pf24bit);
        img.SetSize(Width, Height);
        std::mt19937 rnd(7);
        for (int32_t y = 0; y < Height; ++y) {
            uint8_t* p = img.ScanLine(y);
            for (int32_t x = 0; x < Width; ++x, p += 3) {
                const double u = x / double(Width), v = y / double(Height);
                const int noise = int(rnd() % 9) - 4;
                p[0] =
                    uint8_t(std::clamp(int(128 + 100 * std::sin(6 * u + 2 * v)) + noise, 0, 255));
                p[1] = uint8_t(std::clamp(int(255 * u * v) + noise, 0, 255));
                p[2] = uint8_t(std::clamp(int(200 * (1 - v)) + noise, 0, 255));
            }
        }
        return img;
    }();
    return Image;
}

const std::vector<uint8_t>& PhotoJpeg() {
    static const std::vector<uint8_t> Bytes = [] {
        TJPEGImage img;
        img.Assign(Photo());
        img.Compress();
        return img.Data();
    }();
    return Bytes;
}

void BM_JpegDecode(benchmark::State& State) {
    const std::vector<uint8_t>& bytes = PhotoJpeg();
    for (auto _ : State) {
        platform::TMemoryStream s(bytes);
        TJPEGImage img;
        img.LoadFromStream(s);
        benchmark::DoNotOptimize(img.Bitmap().ScanLine(0));
    }
    State.SetItemsProcessed(State.iterations() * Width * Height);
    State.counters["jpeg_bytes"] = double(bytes.size());
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);

void BM_JpegEncode(benchmark::State& State) {
    TJPEGImage img;
    img.Assign(Photo());
    for (auto _ : State) {
        img.Compress();
        benchmark::DoNotOptimize(img.Data().data());
    }
    State.SetItemsProcessed(State.iterations() * Width * Height);
}
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond);

} // namespace
