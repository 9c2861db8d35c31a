// E-book and web-page export speed: the generated benchmark document of 12,000 paragraphs
// (about 1,170 pages: chapters with headings and bookmarks, formatted body text, a footnote
// every fifth paragraph, bulleted lists) loaded from RTF once, then exported as an EPUB book
// and as an HTML page (the HTML writer lays the document out first). Targets: 1.5 s for the
// book and 1 s for the page, 100 MB peak resident memory (reported as "peak_MB"). The document
// comes from the shared generator beside the project; without it the benchmark reports that it
// was skipped.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchRun.h"
#include "bench/GeneratedDoc.h"
#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/Hooks.h"
#include "formats/epub/Ebook.h"
#include "formats/html/HtmlWriter.h"
#include "tests/support/Managers.h"

using namespace mv;

namespace {

const int Paragraphs = bench::Size(12000);

struct TEbookBench {
    test::TLayoutManagers Managers;
    std::unique_ptr<TFilesHooksScope> Hooks;
    std::string Rtf;

    TEbookBench() {
        TFilesHooks H = FilesHooks();
        H.HtmlWriter = &WriteHtml;
        Hooks = std::make_unique<TFilesHooksScope>(H);
        Rtf = bench::GeneratedRtf(Paragraphs);
    }
};

TEbookBench& Bench() {
    static TEbookBench B;
    return B;
}

double PeakMegabytes() {
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return double(U.ru_maxrss) / 1024.0;
}

std::string OutputPath(const char* Name) {
    return (std::filesystem::temp_directory_path() / Name).string();
}

std::unique_ptr<TDoc> LoadOrSkip(benchmark::State& State) {
    if (Bench().Rtf.empty()) {
        State.SkipWithError("the benchmark document generator (../shared/bench/gen_rtf.py) is "
                            "absent");
        return nullptr;
    }
    std::unique_ptr<TDoc> Doc = bench::LoadRtfBytes(Bench().Rtf, true);
    if (!Doc) State.SkipWithError("the document was not read");
    return Doc;
}

void BM_ExportEpub(benchmark::State& State) {
    std::unique_ptr<TDoc> Doc = LoadOrSkip(State);
    if (!Doc) return;
    const std::string File = OutputPath("mv_ebookbench.epub");
    TSaveDocAsEbook_Options Meta;
    Meta[efTitle] = u"Benchmark";
    TEbookExportInfo Info;
    for (auto _ : State) {
        try {
            ExportEbook(*Doc, File, Meta, {}, &Info);
        } catch (const EEbookError& E) {
            State.SkipWithError(E.what());
            return;
        }
    }
    State.counters["runs"] = Info.Runs;
    State.counters["MB"] = double(std::filesystem::file_size(File)) / 1e6;
    std::remove(File.c_str());
    State.counters["peak_MB"] = PeakMegabytes();
}

void BM_ExportHtml(benchmark::State& State) {
    std::unique_ptr<TDoc> Doc = LoadOrSkip(State);
    if (!Doc) return;
    const std::string File = OutputPath("mv_ebookbench.htm");
    for (auto _ : State)
        if (DocFiles(*Doc).WriteToFile(File, 1) != 0) {
            State.SkipWithError("the page was not written");
            return;
        }
    State.counters["MB"] = double(std::filesystem::file_size(File)) / 1e6;
    std::remove(File.c_str());
    State.counters["peak_MB"] = PeakMegabytes();
}

} // namespace

BENCHMARK(BM_ExportEpub)->Unit(benchmark::kMillisecond)->Iterations(bench::Runs(3));
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond)->Iterations(bench::Runs(3));
