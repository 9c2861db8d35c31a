// Replace All of a common word in the generated benchmark document of about 1,000 pages
// (10,500 paragraphs: chapters with headings, formatted body text, footnotes, lists, a header
// and a footer), read once and laid out. Timed: the whole command, every replacement with its
// undo step and the after-edit update at its end; the Undo that takes it back is not timed.
// The document comes from the shared generator beside the project; without it the benchmark
// reports that it was skipped.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchRun.h"
#include "bench/LaidOutDoc.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "docwindow/SearchEngine.h"
#include "foundation/Hooks.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "tests/support/Managers.h"
#include "tests/support/Messages.h"

using namespace mv;

namespace {

const int Paragraphs = bench::Size(10500);

// The messages of the command go to a recorder instead of message boxes.
struct TReplaceBenchDoc {
    TFoundationHooks OldFoundation;
    test::TMessageRecorder Messages;
    bench::TLaidOutGeneratedDoc Laid{Paragraphs};
    std::unique_ptr<TDoc>& Doc = Laid.Doc;

    TReplaceBenchDoc() : OldFoundation(FoundationHooks()) {
        TFoundationHooks F = OldFoundation;
        F.MsgDlgPresenter = &Messages;
        SetFoundationHooks(F);
    }
    ~TReplaceBenchDoc() { SetFoundationHooks(OldFoundation); }
};

TReplaceBenchDoc& BenchDoc() {
    static TReplaceBenchDoc Doc;
    return Doc;
}

void BM_ReplaceAllCommonWord(benchmark::State& State) {
    TReplaceBenchDoc& Bench = BenchDoc();
    TDoc* Doc = Bench.Doc.get();
    if (!Doc) {
        State.SkipWithError(
            "the benchmark document generator (../shared/bench/gen_rtf.py) is absent");
        return;
    }
    TDocSearchState Search;
    int32_t Count = 0;
    for (auto _ : State) {
        MakePos(0, 0, Doc->Caret);
        Doc->ClearSelection(1);
        TSearchEngine Engine(*Doc, Search);
        Engine.SearchText = u"dolor";
        Engine.ReplaceText = u"sorrow";
        Engine.Options = soWholeWords;
        Count = Engine.FindAll(true);
        State.PauseTiming();
        Doc->Undo();
        State.ResumeTiming();
    }
    State.counters["replacements"] = double(Count);
}
BENCHMARK(BM_ReplaceAllCommonWord)->Unit(benchmark::kMillisecond)->Iterations(bench::Runs(3));

// The search alone: Find and Select All of the same word (the matching share of Replace All).
void BM_SelectAllCommonWord(benchmark::State& State) {
    TReplaceBenchDoc& Bench = BenchDoc();
    TDoc* Doc = Bench.Doc.get();
    if (!Doc) {
        State.SkipWithError(
            "the benchmark document generator (../shared/bench/gen_rtf.py) is absent");
        return;
    }
    TDocSearchState Search;
    int32_t Count = 0;
    for (auto _ : State) {
        Doc->ClearSelection(1);
        TSearchEngine Engine(*Doc, Search);
        Engine.SearchText = u"dolor";
        Engine.Options = soWholeWords;
        Count = Engine.FindAll(false);
    }
    Doc->ClearSelection(1);
    State.counters["matches"] = double(Count);
}
BENCHMARK(BM_SelectAllCommonWord)->Unit(benchmark::kMillisecond);

} // namespace
