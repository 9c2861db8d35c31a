// Typing into a large document through the operation door, one character at a time, and
// undoing it all: engine time only (layout, shell and proofing are the idle defaults).
#include <benchmark/benchmark.h>

#include "bench/BenchRun.h"
#include "bench/BenchSupport.h"
#include "document/Doc.h"
#include "document/Operations.h"
#include "document/PerformOp.h"

namespace {

using namespace mv;

const int Paragraphs = bench::Size(1000);
const int Keystrokes = bench::Size(10000);

// Fills the paragraph list directly, not through operations, so the counts, indexes and caret are
// set by hand once the list is complete.
std::unique_ptr<TDoc> MakeDocument() {
    auto Doc = std::make_unique<TDoc>(false);
    Doc->Paragraphs.clear();
    for (int p = 0; p < Paragraphs; ++p) {
        auto P = std::make_unique<TPar>(Doc.get());
        P->ParFormat = DefaultParFormat;
        if (p % 3 == 0) bench::AddRecord(*P, cfBold, 1);
        bench::AddPlain(*P, "The quick brown fox jumps over the lazy dog, paragraph " +
                                std::to_string(p) + ".");
        bench::AddParMark(*P);
        Doc->Paragraphs.push_back(std::move(P));
    }
    // The first story takes every paragraph pushed above and the other three stay empty; this
    // count must match the list's length.
    Doc->StoryCounts = {Paragraphs, 0, 0, 0};
    Doc->ReindexParagraphs(0);
    MakePos(Paragraphs / 2, 20, Doc->Caret);
    return Doc;
}

// Types one character as the window's character input does, grouping flags included.
void TypeChar(TDoc& Doc, char C) {
    TMemory Text;
    Text.AppendByte(uint8_t(C));
    const TMemory* T = &Text;
    if (Doc.PerformOperation(opTypeFormattedText, TOpArgs{T, uint16_t(0)}).Recorded()) {
        TOperation* Op = Doc.LastOperation();
        // The flags go on the newest operation, so they are set only if this call recorded one;
        // otherwise they would mark an earlier one.
        Op->TypedSeparator = C == ' ';
        Op->TypedWordChar = C != ' ';
    }
}

void BM_TypeIntoMiddle(benchmark::State& State) {
    for (auto _ : State) {
        // Building and freeing the document stay outside the timed part.
        State.PauseTiming();
        auto Doc = MakeDocument();
        State.ResumeTiming();
        // Six letters, then a space: i = 0 to 5 types "abcdef", 6 a space, and 7 goes on with "h".
        for (int i = 0; i < Keystrokes; ++i)
            TypeChar(*Doc, i % 7 == 6 ? ' ' : char('a' + i % 26));
        State.PauseTiming();
        Doc.reset();
        State.ResumeTiming();
    }
    // Rate and invert together give time per keystroke: 30,000 keystrokes in 0.3 s show as 10
    // microseconds.
    State.counters["per_keystroke"] =
        benchmark::Counter(double(Keystrokes) * double(State.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeIntoMiddle)->Unit(benchmark::kMillisecond)->Iterations(bench::Runs(3));

void BM_UndoAllTyping(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        auto Doc = MakeDocument();
        // The typing is untimed here; it only builds the undo list.
        for (int i = 0; i < Keystrokes; ++i)
            TypeChar(*Doc, i % 7 == 6 ? ' ' : char('a' + i % 26));
        State.ResumeTiming();
        Doc->UndoAll();
        State.PauseTiming();
        // The starting text is about 60 characters, so more than 80 means typed characters are
        // left.
        if (Doc->Par(Paragraphs / 2).CharCount() > 80) State.SkipWithError("undo incomplete");
        Doc.reset();
        State.ResumeTiming();
    }
    State.counters["per_keystroke"] =
        benchmark::Counter(double(Keystrokes) * double(State.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UndoAllTyping)->Unit(benchmark::kMillisecond)->Iterations(bench::Runs(3));

} // namespace
