// The document commands on a long document: the generated benchmark document of 3,000
// paragraphs (about 290 pages: chapters with headings, formatted body text, footnotes,
// bulleted lists, a header and footer with page fields), read once and laid out. Timed:
// collecting the word frequencies of the whole document, generating a table of contents at
// its start (with the page-number pass that paginates and updates every page reference) and
// taking it back, and upper-casing the whole main text and taking it back. The document comes
// from the shared generator beside the project; without it the benchmarks report that they
// were skipped.
#include <benchmark/benchmark.h>

#include <any>
#include <memory>
#include <string>

#include "bench/LaidOutDoc.h"
#include "document/ConvertText.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/PerformOp.h"
#include "document/TableOfContents.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "tests/support/Managers.h"

using namespace mv;

namespace {

constexpr int Paragraphs = 3000;

using TCommandsBenchDoc = bench::TLaidOutGeneratedDoc;

TCommandsBenchDoc& BenchDoc() {
    static TCommandsBenchDoc Doc(Paragraphs);
    return Doc;
}

TDoc* DocOrSkip(benchmark::State& State) {
    TDoc* Doc = BenchDoc().Doc.get();
    if (!Doc)
        State.SkipWithError(
            "the benchmark document generator (../shared/bench/gen_rtf.py) is absent");
    return Doc;
}

void BM_WordFrequencies(benchmark::State& State) {
    TDoc* Doc = DocOrSkip(State);
    if (!Doc) return;
    for (auto _ : State) {
        Doc->WordFrequencies.Free();
        Doc->CollectWordFrequencies();
        benchmark::DoNotOptimize(Doc->WordFrequencies.WordList);
    }
}
BENCHMARK(BM_WordFrequencies)->Unit(benchmark::kMillisecond);

void BM_TableOfContentsAndUndo(benchmark::State& State) {
    TDoc* Doc = DocOrSkip(State);
    if (!Doc) return;
    TGenerateTOCRequest Request;
    Request.Levels = 3;
    for (auto _ : State) {
        Doc->Selection->Clear();
        MakePos(0, 0, Doc->Caret);
        const TPerformResult R =
            Doc->PerformOperation(opTableOfContents, TOpArgs{std::any(Request)});
        if (!R.Recorded()) {
            State.SkipWithError("no table of contents was made");
            return;
        }
        Doc->Undo();
    }
}
BENCHMARK(BM_TableOfContentsAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpperCaseAndUndo(benchmark::State& State) {
    TDoc* Doc = DocOrSkip(State);
    if (!Doc) return;
    for (auto _ : State) {
        TDocRange All;
        Doc->GetMainTextRange(All);
        const TPerformResult R =
            Doc->PerformOperation(opConvertText, TOpArgs{std::monostate{}, std::any(All),
                                                         uint8_t(cmUpperCase), uint16_t(0)});
        if (!R.Recorded()) {
            State.SkipWithError("nothing was converted");
            return;
        }
        Doc->Undo();
    }
}
BENCHMARK(BM_UpperCaseAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
