// Picture speed: a 3-megapixel 24-bit picture (smooth gradients with noise, like a photograph)
// encoded as PNG, decoded from memory, and resampled to half its size with each filter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "bench/BenchPictures.h"
#include "formats/images/Png.h"
#include "formats/images/ResampleImage.h"

using namespace mv;

namespace {

// Measures decoding, encoding and halving of one shared picture. The picture and its PNG bytes are
// function-local statics, built on first use and kept for the process, so repeated calls of a
// benchmark work on the same input. Items are source pixels, 2048 * 1536 = 3,145,728 per
// iteration, even for resampling, whose output has a quarter as many.
constexpr int32_t Width = 2048, Height = 1536;

const TPNGImage& Photo() {
    static const TPNGImage Image = [] {
        TPNGImage img;
        bench::PaintPhoto(img, Width, Height);
        return img;
    }();
    return Image;
}

const std::vector<uint8_t>& PhotoPng() {
    static const std::vector<uint8_t> Bytes = [] {
        TPNGImage img = Photo();
        platform::TMemoryStream s;
        img.SaveToStream(s);
        return s.Bytes();
    }();
    return Bytes;
}

void BM_PngDecode(benchmark::State& State) {
    const std::vector<uint8_t>& bytes = PhotoPng();
    for (auto _ : State) {
        platform::TMemoryStream s(bytes);
        TPNGImage img;
        img.LoadFromStream(s);
        benchmark::DoNotOptimize(img.ScanLine(0));
    }
    // The 64-bit iteration count comes first, so the product is formed in 64 bits; in 32 bits it
    // would overflow from 683 iterations on.
    State.SetItemsProcessed(State.iterations() * Width * Height);
    State.counters["png_bytes"] = double(bytes.size());
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

void BM_PngEncode(benchmark::State& State) {
    TPNGImage img = Photo();
    for (auto _ : State) {
        platform::TMemoryStream s;
        img.SaveToStream(s);
        benchmark::DoNotOptimize(s.Memory());
    }
    State.SetItemsProcessed(State.iterations() * Width * Height);
}
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond);

void BM_ResampleHalf(benchmark::State& State) {
    const bool fast = State.range(0) != 0;
    // This switch is global and outlives the call, so it is set back to false after the loop for
    // whatever runs next in the process.
    FastResampling = fast;
    platform::TBitmap half;
    half.SetSize(Width / 2, Height / 2);
    for (auto _ : State) {
        ResampleBitmap(Photo(), half);
        benchmark::DoNotOptimize(half.ScanLine(0));
    }
    FastResampling = false;
    State.SetItemsProcessed(State.iterations() * Width * Height);
    State.SetLabel(fast ? "triangle" : "Mitchell");
}
BENCHMARK(BM_ResampleHalf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
