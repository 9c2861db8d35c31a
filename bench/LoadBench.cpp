// Loading speed: the generated benchmark document of 12,000 paragraphs (about 1,170 pages,
// 5 MB of RTF: a style sheet, chapters with headings and bookmarks, formatted body text, a
// footnote every fifth paragraph, bulleted lists, a header and footer with page fields and a
// contents field) read into a windowless document, from memory and from a file. The document
// is generated once by the shared generator beside the project; without it the benchmark
// reports that it was skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/BenchRun.h"
#include "bench/GeneratedRtf.h"
#include "document/Doc.h"
#include "files/LoadDocument.h"
#include "foundation/Fonts.h"
#include "foundation/Kerning.h"
#include "foundation/TabTables.h"
#include "tests/support/Managers.h"

using namespace mv;

namespace {

const int Paragraphs = bench::Size(12000);

struct TLoadBenchFile {
    std::string Path;
    std::string Bytes;

    TLoadBenchFile() { Bytes = bench::GeneratedRtf(Paragraphs, &Path); }
};

TLoadBenchFile& BenchFile() {
    static TLoadBenchFile File;
    return File;
}

void Load(benchmark::State& State, bool FromFile) {
    TLoadBenchFile& File = BenchFile();
    if (File.Bytes.empty()) {
        State.SkipWithError(
            "the benchmark document generator (../shared/bench/gen_rtf.py) is absent");
        return;
    }
    test::TLayoutManagers Managers;
    int32_t Pars = 0;
    for (auto _ : State) {
        auto Doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions O;
        if (FromFile) {
            O.FileName = File.Path;
        } else {
            O.Source = 1;
            O.Format = dfmtRtf;
            O.Buffer = reinterpret_cast<const uint8_t*>(File.Bytes.data());
            O.Size = int32_t(File.Bytes.size());
        }
        if (!LoadDocument(*Doc, O)) {
            State.SkipWithError("the document did not load");
            return;
        }
        Pars = Doc->ParCount();
        State.PauseTiming();
        Doc.reset();
        State.ResumeTiming();
    }
    State.counters["paragraphs"] = Pars;
    State.counters["MB"] = double(File.Bytes.size()) / 1e6;
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(File.Bytes.size()));
}

void BM_LoadRtfFromMemory(benchmark::State& State) {
    Load(State, false);
}
void BM_LoadRtfFromFile(benchmark::State& State) {
    Load(State, true);
}

} // namespace

BENCHMARK(BM_LoadRtfFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRtfFromFile)->Unit(benchmark::kMillisecond);
