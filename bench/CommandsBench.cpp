// The document commands on a long document: the generated benchmark document of 3,000
// paragraphs (about 290 pages: chapters with headings, formatted body text, footnotes,
// bulleted lists, a header and footer with page fields), read once and laid out. Timed:
// collecting the word frequencies of the whole document, generating a table of contents at
// its start (with the page-number pass that paginates and updates every page reference) and
// taking it back, and upper-casing the whole main text and taking it back; last, the word
// frequencies of documents of about 250 and 1,000 pages (2,625 and 10,500 paragraphs), and the
// first count of the larger in a process of its own, as a user meets it. The document
// comes from the shared generator beside the project; without it the benchmarks report that they
// were skipped.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchRun.h"
#include "bench/LaidOutDoc.h"
#include "document/ConvertText.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/TableOfContents.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "proofing/DocProofing.h"
#include "tests/support/Managers.h"

using namespace mv;

namespace {

const int Paragraphs = bench::Size(3000);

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

// A digest of the collected data (every listed text, its group's records): equal digests
// before and after a change of the collection show that its result did not change.
uint64_t WordFrequencyDigest(const TWordFrequencyData& Data) {
    bench::TDigest H;
    if (!Data.Exists()) return 0;
    for (const TWordListEntry& E : *Data.WordList) {
        H.Mix(E.Text.data(), E.Text.size());
        const TWordOccurrence First = ReadWordOccurrence(Data.Occurrences, E.Object);
        H.Mix(Data.Occurrences.Data + E.Object, size_t(First.Count) * WordOccurrenceSize);
    }
    return H.Value;
}

// Fresh: every run builds the paragraphs' word indexes too, as the first collection does;
// else they and the last collection's data are kept from the run before, as when the document
// is counted again after an edit.
void CollectWordFrequencies(benchmark::State& State, TDoc& Doc, bool Fresh = true) {
    for (auto _ : State) {
        for (int32_t p = 0; p < Doc.ParCount() && Fresh; ++p)
            Doc.Par(p).Flags &= uint8_t(~pfWordIndexValid);
        // A first collection starts with nothing; a repeated one finds the last one's data
        // stale, as after an edit.
        if (Fresh)
            DocProofing(Doc).WordFrequencies.Free();
        else
            DocProofing(Doc).WordFrequencies.Serial = WordFrequenciesStale;
        DocProofing(Doc).CollectWordFrequencies();
        benchmark::DoNotOptimize(DocProofing(Doc).WordFrequencies.WordList);
    }
    const TWordFrequencyData& Data = DocProofing(Doc).WordFrequencies;
    State.counters["entries"] = Data.Exists() ? double(Data.WordList->size()) : 0;
    // The low 32 bits keep the digest exact in a counter's double.
    State.counters["digest"] = double(WordFrequencyDigest(Data) & 0xFFFFFFFFu);
}

void BM_WordFrequencies(benchmark::State& State) {
    TDoc* Doc = DocOrSkip(State);
    if (!Doc) return;
    CollectWordFrequencies(State, *Doc);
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
BENCHMARK(BM_TableOfContentsAndUndo)->Unit(benchmark::kMillisecond)->Iterations(bench::Runs(3));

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
BENCHMARK(BM_UpperCaseAndUndo)->Unit(benchmark::kMillisecond)->Iterations(bench::Runs(3));

// Word frequencies on generated documents of about 250 and 1,000 pages (2,625 and 10,500
// paragraphs), last: each laid-out document installs its own layout services, and only one
// exists at a time. The larger should take at most about four times as long. Each size runs
// with its indexes built afresh first, then kept.
void BM_WordFrequencies1000Pages(benchmark::State& State) {
    static std::unique_ptr<bench::TLaidOutGeneratedDoc> Laid;
    static int LaidParagraphs = 0;
    const int Paragraphs = int(State.range(0));
    if (!Laid || LaidParagraphs != Paragraphs) {
        Laid.reset();
        Laid = std::make_unique<bench::TLaidOutGeneratedDoc>(Paragraphs);
        LaidParagraphs = Paragraphs;
    }
    if (!Laid->Doc) {
        State.SkipWithError(
            "the benchmark document generator (../shared/bench/gen_rtf.py) is absent");
        return;
    }
    CollectWordFrequencies(State, *Laid->Doc, State.range(1) != 0);
    State.SetComplexityN(State.range(0));
}
// Arguments: paragraphs, and whether the word indexes are built afresh (1) or kept (0).
BENCHMARK(BM_WordFrequencies1000Pages)
    ->Args({bench::Size(2625), 1})
    ->Args({bench::Size(2625), 0})
    ->Args({bench::Size(10500), 1})
    ->Args({bench::Size(10500), 0})
    ->Unit(benchmark::kMillisecond);

// The first count in a process, as a user meets it after opening the document: the rows above
// run in one process, where a count finds the memory of the counts and documents before it.
// Each run starts this program afresh in a child process (started anew, not forked, so that it
// holds none of this process's memory), which generates, reads and lays out the document,
// counts its word frequencies once and sends back the time of the count and the digest. The
// row's time is the mean of the runs; "best_ms" and "worst_ms" are the extremes, "cpu_ms" the
// mean of the counting thread's processor time (on a loaded machine the wall time also holds
// the waits for a processor).
constexpr const char* FirstCountVar = "MV_BENCH_FIRST_COUNT"; // "paragraphs,descriptor"
constexpr const char* FirstCountChildName = "BM_WordFrequenciesFirstCountChild";

struct TFirstCount {
    double Ms = -1;   // wall time
    double CpuMs = 0; // the counting thread's processor time, page faults included
    double Digest = 0;
    double Entries = 0;
};

double ThreadCpuMs() {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
}

// In the child: the one count, its result written to the parent's pipe.
void WordFrequenciesFirstCountChild(benchmark::State& State) {
    int Paragraphs = 0, Fd = -1;
    if (std::sscanf(std::getenv(FirstCountVar), "%d,%d", &Paragraphs, &Fd) != 2) return;
    bench::TLaidOutGeneratedDoc Laid(Paragraphs);
    TFirstCount R;
    for (auto _ : State) {
        if (!Laid.Doc) break;
        const auto T0 = std::chrono::steady_clock::now();
        const double Cpu0 = ThreadCpuMs();
        DocProofing(*Laid.Doc).CollectWordFrequencies();
        R.CpuMs = ThreadCpuMs() - Cpu0;
        R.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0)
                   .count();
        const TWordFrequencyData& Data = DocProofing(*Laid.Doc).WordFrequencies;
        R.Entries = Data.Exists() ? double(Data.WordList->size()) : 0;
        R.Digest = double(WordFrequencyDigest(Data) & 0xFFFFFFFFu);
    }
    if (write(Fd, &R, sizeof R) != sizeof R) State.SkipWithError("the parent went away");
}

const bool FirstCountChildRegistered = [] {
    if (!std::getenv(FirstCountVar)) return false;
    benchmark::RegisterBenchmark(FirstCountChildName, WordFrequenciesFirstCountChild)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

// In the parent: one child for each run.
TFirstCount FirstCountInChild(int Paragraphs) {
    TFirstCount R;
    int Pipe[2];
    if (pipe(Pipe) != 0) return R;
    const pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        const std::string Value = std::to_string(Paragraphs) + "," + std::to_string(Pipe[1]);
        setenv(FirstCountVar, Value.c_str(), 1);
        // The child's own report would break into this one's.
        if (const int Null = open("/dev/null", O_WRONLY); Null >= 0) dup2(Null, 1);
        const std::string Filter = std::string("--benchmark_filter=^") + FirstCountChildName + "/";
        execl("/proc/self/exe", "bench_commandsbench", Filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(Pipe[1]);
    if (Child < 0 || read(Pipe[0], &R, sizeof R) != sizeof R) R = TFirstCount();
    close(Pipe[0]);
    int Status = 0;
    if (Child > 0) waitpid(Child, &Status, 0);
    return R;
}

void BM_WordFrequencies1000PagesFirstInProcess(benchmark::State& State) {
    double Best = 0, Worst = 0, Cpu = 0;
    TFirstCount R;
    for (auto _ : State) {
        R = FirstCountInChild(int(State.range(0)));
        if (R.Ms < 0) {
            State.SkipWithError("the child process did not count (is the document generator "
                                "../shared/bench/gen_rtf.py absent?)");
            return;
        }
        State.SetIterationTime(R.Ms / 1000);
        Best = Best > 0 ? std::min(Best, R.Ms) : R.Ms;
        Worst = std::max(Worst, R.Ms);
        Cpu += R.CpuMs;
    }
    State.counters["best_ms"] = Best;
    State.counters["worst_ms"] = Worst;
    State.counters["cpu_ms"] = Cpu / double(std::max<int64_t>(1, State.iterations()));
    State.counters["entries"] = R.Entries;
    State.counters["digest"] = R.Digest;
}
BENCHMARK(BM_WordFrequencies1000PagesFirstInProcess)
    ->Arg(bench::Size(10500))
    ->UseManualTime()
    ->Iterations(bench::Runs(3))
    ->Unit(benchmark::kMillisecond);

} // namespace
