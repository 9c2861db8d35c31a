// JPEG speed: a 3-megapixel 24-bit picture (smooth gradients with noise, like a photograph)
// compressed at the usual quality and decoded from memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "bench/BenchPictures.h"
#include "formats/images/Jpeg.h"

using namespace mv;

namespace {

// Times JPEG decompression and compression of one picture that is painted on first use and then
// shared. The decoder's input is made by the same Assign and Compress steps that the encoder
// benchmark uses, and is kept in a static so that later calls reuse it.
constexpr int32_t Width = 2048, Height = 1536;

const platform::TBitmap& Photo() {
    static const platform::TBitmap Image = [] {
        platform::TBitmap img;
        bench::PaintPhoto(img, Width, Height);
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
        // Asking for the pixels inside the loop means that any decoding put off until Bitmap() is
        // called is timed too.
        benchmark::DoNotOptimize(img.Bitmap().ScanLine(0));
    }
    State.SetItemsProcessed(State.iterations() * Width * Height);
    State.counters["jpeg_bytes"] = double(bytes.size());
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);

void BM_JpegEncode(benchmark::State& State) {
    TJPEGImage img;
    // The picture is handed over once, before the loop, so only Compress is timed.
    img.Assign(Photo());
    for (auto _ : State) {
        img.Compress();
        benchmark::DoNotOptimize(img.Data().data());
    }
    State.SetItemsProcessed(State.iterations() * Width * Height);
}
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond);

} // namespace
