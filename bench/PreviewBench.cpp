// The document previewer: the generated benchmark document of 12,000 paragraphs (about 1,170
// pages) loaded from its file into a document nobody sees and its first page painted into an
// image of a 1600 × 1200 screen. Target: 150 ms. Without the shared generator the benchmark
// reports that it was skipped.
#include <benchmark/benchmark.h>

#include <string>

#include "app/core/WindowlessRoot.h"
#include "bench/GeneratedRtf.h"
#include "files/LoadState.h"
#include "panels/DocPreview.h"

using namespace mv;

namespace {

void BM_PreviewFirstPage(benchmark::State& State) {
    std::string Path;
    if (bench::GeneratedRtf(12000, &Path).empty()) {
        State.SkipWithError(
            "the benchmark document generator (../shared/bench/gen_rtf.py) is absent");
        return;
    }
    TWindowlessRoot Root;
    for (auto _ : State) {
        TDocPreviewer Previewer;
        Previewer.ScreenWidth = 1600;
        Previewer.ScreenHeight = 1200;
        if (!Previewer.LoadFile(Path, dfmtDetect) || !Previewer.Render()) {
            State.SkipWithError("the document was not previewed");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond);
