// The document previewer: the generated benchmark document of 12,000 paragraphs (about 1,170
// pages) loaded from its file into a document nobody sees and its first page painted into an
// image of a 1600 × 1200 screen; and the same document named in the Open dialog, shown by the
// dialog's preview panel (load, first page, scaled to the panel). Target: 150 ms. Without the
// shared generator the benchmarks report that they were skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "bench/BenchRun.h"
#include "bench/GeneratedRtf.h"
#include "files/LoadState.h"
#include "panels/DocPreview.h"
#include "panels/FilePreviewPanel.h"
#include "platform/ui/Forms.h"

using namespace mv;

namespace {

void BM_PreviewFirstPage(benchmark::State& State) {
    std::string Path;
    if (bench::GeneratedRtf(bench::Size(12000), &Path).empty()) {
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

platform::TApplication& App() {
    static platform::TApplication* A = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int Argc = 1;
        static char Name[] = "bench_preview";
        static char* Argv[] = {Name, nullptr};
        return new platform::TApplication(Argc, Argv);
    }();
    return *A;
}

void BM_OpenDialogPreview(benchmark::State& State) {
    std::string Path;
    if (bench::GeneratedRtf(bench::Size(12000), &Path).empty()) {
        State.SkipWithError(
            "the benchmark document generator (../shared/bench/gen_rtf.py) is absent");
        return;
    }
    App();
    TWindowlessRoot Root;
    TExOpenDialog Dialog(nullptr, true);
    int32_t Mode = 1; // readable preview
    Dialog.PreviewMode = &Mode;
    TFilePreviewPanel Panel(Dialog);
    Panel.SetBounds(0, 0, 300, 420);
    for (auto _ : State) {
        Panel.Forget();
        Panel.ShowPreview(Path);
        if (!Panel.PreviewValid()) {
            State.SkipWithError("the document was not previewed");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDialogPreview)->Unit(benchmark::kMillisecond);
