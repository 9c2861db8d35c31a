// Autocorrect speed in the middle of the generated benchmark document of 12,000 paragraphs
// (about 1,170 pages): the correction after a typed word (its 99th percentile is reported as
// the counter p99_us, goal 100 microseconds), and the whole-document run over a document with
// nothing left to change (goal 2 seconds; the generated text begins its sentences in lower
// case, so sentence capitals are off for that run). The document comes from the shared generator
// beside the project; without it the benchmark reports that it was skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "bench/BenchRun.h"
#include "bench/GeneratedDoc.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "proofing/AutocorrectEngine.h"

using namespace mv;

namespace {

const int Paragraphs = bench::Size(12000);

// Message boxes answered without a window.
class TQuietPresenter : public TMsgDlgPresenter {
public:
    TModalResult ShowModal(TMessageDlgForm&) override { return mrOk; }
    void ShowPlainMessageBox(const std::string&, const std::string&) override {}
};

struct TAutocorrectBenchDoc {
    TWindowlessRoot Env;
    TQuietPresenter Presenter;
    std::unique_ptr<TDoc> Doc;
    int32_t FirstRunChanges = 0;

    TAutocorrectBenchDoc() {
        TFoundationHooks F = FoundationHooks();
        F.MsgDlgPresenter = &Presenter;
        SetFoundationHooks(F);
        // The spelling test answers from a fixed rule: the benchmark times the engine, not a
        // lexicon.
        TAutocorrectHooks H = AutocorrectHooks();
        H.IsSpelledCorrectly = [](uint32_t, const std::string&) { return false; };
        H.Notice = [](TDoc&, const std::string&, const std::string&, uint32_t, bool Poll) {
            return Poll ? int(anrNone) : int(anrAutoCorrectAll);
        };
        SetAutocorrectHooks(H);
        Doc = bench::LoadGeneratedRtf(Paragraphs, false);
        if (!Doc) return;
        // The generated text starts its sentences in lower case; capitals are left out of the
        // whole-document runs, and what else it has to correct is corrected once, so that the
        // timed runs find nothing left to change.
        const bool CapSent = Options.Autocorrect.CapSent;
        Options.Autocorrect.CapSent = false;
        FirstRunChanges = AutocorrectDocument(*Doc);
        Options.Autocorrect.CapSent = CapSent;
        Doc->ClearUndoHistory();
    }
};

TAutocorrectBenchDoc& BenchDoc() {
    static TAutocorrectBenchDoc Doc;
    return Doc;
}

// A body paragraph in the middle of the document with text in it.
int32_t MiddleParagraph(TDoc& D) {
    for (int32_t p = D.ParCount() / 2; p < D.ParCount(); ++p)
        if (D.Par(p).CharCount() > 40 && !D.Par(p).ParFormat.HasList()) return p;
    return D.ParCount() / 2;
}

void TypeChar(TDoc& D, char C) {
    TMemory Text;
    Text.AppendByte(uint8_t(C));
    D.PerformOperation(opTypeFormattedText, {&Text, uint16_t(0)});
}

// Types Word and a space in the middle of a paragraph, times the autocorrect operation that
// follows, and takes it all back again.
void AfterTypedWord(benchmark::State& State, const char* Word) {
    TAutocorrectBenchDoc& B = BenchDoc();
    if (!B.Doc) {
        State.SkipWithError("the generated document is not available");
        return;
    }
    TDoc& D = *B.Doc;
    const int32_t Par = MiddleParagraph(D);
    std::vector<double> Micros;
    for (auto _ : State) {
        State.PauseTiming();
        D.SetCaretAt(Par, D.Par(Par).CharCount() / 2, 0, 4);
        // The word goes in at a word start: after the space before the caret's word.
        while (D.Caret.Char > 0 && D.Par(Par).Chars.Data[D.Caret.Char - 1] != ' ')
            --D.Caret.Char;
        D.UpdateFieldPositions();
        const int32_t Mark = D.UndoIndex;
        for (const char* c = Word; *c; ++c)
            TypeChar(D, *c);
        TypeChar(D, ' ');
        State.ResumeTiming();
        const auto T0 = std::chrono::steady_clock::now();
        D.PerformOperation(opAutoCorrectTyping, {uint8_t(' '), D.Caret});
        const auto T1 = std::chrono::steady_clock::now();
        State.PauseTiming();
        Micros.push_back(std::chrono::duration<double, std::micro>(T1 - T0).count());
        while (D.UndoIndex > Mark)
            D.Undo();
        D.ClearRedo();
        // Undo leaves every field position to be found again; a user's typing finds them
        // found (typing leaves only its own paragraph to look at again).
        D.UpdateFieldPositions();
        State.ResumeTiming();
    }
    if (Micros.empty()) return;
    std::sort(Micros.begin(), Micros.end());
    State.counters["p50_us"] = Micros[Micros.size() / 2];
    State.counters["p99_us"] = Micros[std::min(Micros.size() - 1, Micros.size() * 99 / 100)];
}

void BM_AutocorrectAfterCorrectWord(benchmark::State& State) {
    AfterTypedWord(State, "house");
}
void BM_AutocorrectAfterMisspeltWord(benchmark::State& State) {
    AfterTypedWord(State, "teh");
}

void BM_AutocorrectDocumentNothingToChange(benchmark::State& State) {
    TAutocorrectBenchDoc& B = BenchDoc();
    if (!B.Doc) {
        State.SkipWithError("the generated document is not available");
        return;
    }
    int32_t Changes = 0;
    const bool CapSent = Options.Autocorrect.CapSent;
    Options.Autocorrect.CapSent = false;
    for (auto _ : State) {
        B.Doc->SetCaretAt(0, 0, 0, 4);
        Changes = AutocorrectDocument(*B.Doc);
    }
    Options.Autocorrect.CapSent = CapSent;
    State.counters["changes"] = Changes;
    State.counters["first_run_changes"] = B.FirstRunChanges;
    State.counters["paragraphs"] = B.Doc->ParCount();
}

} // namespace

BENCHMARK(BM_AutocorrectAfterCorrectWord)
    ->Iterations(bench::Runs(300))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutocorrectAfterMisspeltWord)
    ->Iterations(bench::Runs(300))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutocorrectDocumentNothingToChange)
    ->Iterations(bench::Runs(1))
    ->Unit(benchmark::kMillisecond);
