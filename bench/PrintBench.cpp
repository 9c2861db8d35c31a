// Printing speed: the generated benchmark document (chapters with headings, formatted body
// text, footnotes, lists, a header and footer with page fields) printed page by page into a
// PDF file at the PDF target's default resolution, 1,000 pages a run. The document comes from
// the shared generator beside the project; without it the benchmark reports that it was
// skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "bench/BenchRun.h"
#include "bench/GeneratedDoc.h"
#include "bench/QuietPrintHost.h"
#include "document/Doc.h"
#include "layout/DocLayout.h"
#include "layout/HeadlessRender.h"
#include "layout/Printing.h"

using namespace mv;

namespace {

const int Paragraphs = bench::Size(11000);
constexpr int32_t Pages = 1000;

struct TPrintBenchDoc {
    TWindowlessRoot Env;
    std::unique_ptr<TDoc> Doc;

    TPrintBenchDoc() {
        Doc = bench::LoadGeneratedRtf(Paragraphs, true);
        if (Doc) DocLayout(*Doc).PaginateAll();
    }
};

TPrintBenchDoc& BenchDoc() {
    static TPrintBenchDoc Doc;
    return Doc;
}

void BM_PrintToPdf(benchmark::State& State) {
    TPrintBenchDoc& B = BenchDoc();
    if (!B.Doc || DocLayout(*B.Doc).PageCount() < Pages) {
        State.SkipWithError("the generated document is not available");
        return;
    }
    const std::filesystem::path File = std::filesystem::temp_directory_path() / "mv_printbench.pdf";
    bench::TQuietPrintHost Host;
    PrintJobSettings Settings;
    int32_t Sheets = 0;
    for (auto _ : State) {
        TPdfPrinterTarget Target(File.string());
        const TPrintOutcome Out =
            PrintDocumentPages(*B.Doc, Settings, {{0, Pages - 1}}, Target, &Host, "bench");
        if (Out.Result != prtPrinted) {
            State.SkipWithError(Out.Message.c_str());
            break;
        }
        Sheets = Out.SheetsPrinted;
    }
    State.counters["pages"] = Sheets;
    State.counters["pdf_MB"] = double(std::filesystem::file_size(File)) / 1e6;
    std::filesystem::remove(File);
}
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond)->Iterations(bench::Runs(3));

} // namespace
