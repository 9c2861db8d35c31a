// DOCX writing speed: the generated benchmark document of 12,000 paragraphs (about 1,170
// pages: a style sheet, chapters with headings and bookmarks, formatted body text, a footnote
// every fifth paragraph, bulleted lists, a header and footer with page fields and a contents
// field) converted from RTF to DOCX, with the load and the save timed apart and the whole
// conversion as one. Targets for the conversion: 0.5 s and 60 MB peak resident memory (the
// process's peak, reported as "peak_MB"). The same conversion by the tool:
//   mv_convert gen.rtf --write=out.docx --write-format=2
// The document comes from the shared generator beside the project; without it the benchmark
// reports that it was skipped.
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
#include "files/DocFormats.h"
#include "files/Hooks.h"
#include "files/SaveToFile.h"
#include "formats/docx/DocxWriter.h"
#include "foundation/Memory.h"
#include "tests/support/Managers.h"

using namespace mv;

namespace {

const int Paragraphs = bench::Size(12000);

struct TDocxBench {
    test::TLayoutManagers Managers;
    std::unique_ptr<TFilesHooksScope> Hooks;
    std::string Rtf;

    TDocxBench() {
        TFilesHooks H = FilesHooks();
        H.DocxWriter = &WriteDocx;
        Hooks = std::make_unique<TFilesHooksScope>(H);
        Rtf = bench::GeneratedRtf(Paragraphs);
    }
};

TDocxBench& Bench() {
    static TDocxBench B;
    return B;
}

double PeakMegabytes() {
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return double(U.ru_maxrss) / 1024.0;
}

const std::string& OutputPath() {
    static const std::string Path =
        (std::filesystem::temp_directory_path() / "mv_docxwritebench_out.docx").string();
    return Path;
}

// Writes the document as DOCX to the output file; the package's size, -1 on failure.
int64_t SaveDocx(TDoc& Doc) {
    Doc.FileName = OutputPath();
    TDocSavingOptions O;
    O.Format = dfmtDocx;
    O.Flags = dsfCopy;
    Doc.GetMainTextRange(O.Range);
    if (DocFiles(Doc).SaveToFile(O) != 0) return -1;
    return int64_t(std::filesystem::file_size(OutputPath()));
}

bool Skipped(benchmark::State& State) {
    if (!Bench().Rtf.empty()) return false;
    State.SkipWithError("the benchmark document generator (../shared/bench/gen_rtf.py) is absent");
    return true;
}

void BM_LoadRtfForDocx(benchmark::State& State) {
    if (Skipped(State)) return;
    for (auto _ : State) {
        std::unique_ptr<TDoc> Doc = bench::LoadRtfBytes(Bench().Rtf, true);
        if (!Doc) {
            State.SkipWithError("the document was not read");
            return;
        }
        benchmark::DoNotOptimize(Doc->ParCount());
    }
    State.counters["peak_MB"] = PeakMegabytes();
}

void BM_SaveDocx(benchmark::State& State) {
    if (Skipped(State)) return;
    std::unique_ptr<TDoc> Doc = bench::LoadRtfBytes(Bench().Rtf, true);
    if (!Doc) {
        State.SkipWithError("the document was not read");
        return;
    }
    int64_t Size = 0;
    for (auto _ : State) {
        Size = SaveDocx(*Doc);
        if (Size < 0) {
            State.SkipWithError("the document was not written");
            return;
        }
    }
    std::remove(OutputPath().c_str());
    State.counters["paragraphs"] = Doc->ParCount();
    State.counters["MB"] = double(Size) / 1e6;
    State.counters["peak_MB"] = PeakMegabytes();
}

// The whole conversion: RTF read from memory, DOCX written to a file.
void BM_ConvertRtfToDocx(benchmark::State& State) {
    if (Skipped(State)) return;
    for (auto _ : State) {
        std::unique_ptr<TDoc> Doc = bench::LoadRtfBytes(Bench().Rtf, true);
        if (!Doc || SaveDocx(*Doc) < 0) {
            State.SkipWithError("the document was not converted");
            return;
        }
    }
    std::remove(OutputPath().c_str());
    State.counters["peak_MB"] = PeakMegabytes();
}

} // namespace

BENCHMARK(BM_LoadRtfForDocx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRtfToDocx)->Unit(benchmark::kMillisecond);
