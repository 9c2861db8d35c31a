// Loading speed of the OpenDocument reader: the generated benchmark document of 12,000
// paragraphs (about 1,170 pages) converted once to ODT by the office suite installed for the
// tests (headless, with a private profile in the temporary folder), then read into a windowless
// document from the file. Without the generator or the office suite the benchmark reports
// that it was skipped. The counter "peakMB" is the process's peak resident memory after the
// runs.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchRun.h"
#include "bench/GeneratedRtf.h"
#include "document/Doc.h"
#include "files/Hooks.h"
#include "files/LoadDocument.h"
#include "formats/odt/OdtReader.h"
#include "tests/support/Managers.h"

using namespace mv;

namespace {

const int Paragraphs = bench::Size(12000);

// The ODT file beside the generated RTF; empty when it cannot be made.
std::string GeneratedOdt() {
    std::string Rtf;
    if (bench::GeneratedRtf(Paragraphs, &Rtf).empty()) return {};
    const std::filesystem::path Odt = std::filesystem::path(Rtf).replace_extension(".odt");
    if (std::filesystem::exists(Odt)) return Odt.string();
    const std::filesystem::path Profile =
        std::filesystem::temp_directory_path() / "mv_odtbench_profile";
    const std::string Cmd = "soffice -env:UserInstallation=file://" + Profile.string() +
                            " --headless --convert-to odt --outdir '" + Odt.parent_path().string() +
                            "' '" + Rtf + "' >/dev/null 2>&1";
    if (std::system(Cmd.c_str()) != 0 || !std::filesystem::exists(Odt)) return {};
    return Odt.string();
}

void BM_LoadOdtFromFile(benchmark::State& State) {
    static const std::string Path = GeneratedOdt();
    if (Path.empty()) {
        State.SkipWithError("the generator (../shared/bench/gen_rtf.py) or soffice is absent");
        return;
    }
    test::TLayoutManagers Managers;
    TFilesHooks Hooks = FilesHooks();
    Hooks.OdtReader = &ReadOpenDocument;
    TFilesHooksScope Scope(Hooks);
    int32_t Pars = 0;
    for (auto _ : State) {
        auto Doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions O;
        O.FileName = Path;
        if (!LoadDocument(*Doc, O)) {
            State.SkipWithError("the document did not load");
            return;
        }
        Pars = Doc->ParCount();
        State.PauseTiming();
        Doc.reset();
        State.ResumeTiming();
    }
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    State.counters["paragraphs"] = Pars;
    State.counters["peakMB"] = double(Usage.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(BM_LoadOdtFromFile)->Unit(benchmark::kMillisecond);
