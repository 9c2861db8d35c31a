// Inputs made to hurt: each row at two sizes four times apart, so that the larger taking
// more than about four times as long shows a cost that grows faster than the input. The
// documents are made here in memory: a font table of unknown faces, one paragraph of
// megabytes without a paragraph mark, thousands of sections, thousands of notes in one
// paragraph, one long RTF paragraph of formatted words, megabytes of random bytes read as
// plain text (its time, and the peak memory of reading it from a file), millions of tabs in
// one printed paragraph.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "bench/GeneratedDoc.h"
#include "bench/QuietPrintHost.h"
#include "layout/DocLayout.h"
#include "layout/HeadlessRender.h"
#include "layout/Printing.h"

using namespace mv;

namespace {

// Loads the document and, when Paginate, lays out every page and paints the first; the
// document is freed outside the timing.
void LoadAndLayOut(benchmark::State& State, const std::string& Rtf, bool Paginate) {
    TWindowlessRoot Env;
    for (auto _ : State) {
        auto Doc = bench::LoadRtfBytes(Rtf, true);
        if (!Doc) {
            State.SkipWithError("the document did not load");
            return;
        }
        if (Paginate) {
            State.counters["pages"] = PaginateForRender(*Doc);
            benchmark::DoNotOptimize(RenderPage(*Doc, 0, THeadlessPageParams()));
        }
        State.PauseTiming();
        Doc.reset();
        State.ResumeTiming();
    }
    State.SetComplexityN(State.range(0));
}

// A font table of N faces no system has, each used once.
void BM_UnknownFonts(benchmark::State& State) {
    const int64_t N = State.range(0);
    std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (int64_t i = 0; i < N; ++i)
        Rtf += "{\\f" + std::to_string(i) + "\\fnil Unknown Face " + std::to_string(i) + ";}";
    Rtf += "}\n";
    for (int64_t i = 0; i < N; i += 97)
        Rtf += "\\f" + std::to_string(i) + " x";
    Rtf += "\\par}";
    LoadAndLayOut(State, Rtf, false);
}
BENCHMARK(BM_UnknownFonts)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// One paragraph of N bytes of words, without a paragraph mark until its end.
void BM_LongParagraph(benchmark::State& State) {
    const int64_t N = State.range(0);
    std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    Rtf.reserve(size_t(N) + 64);
    for (int64_t i = 0; int64_t(Rtf.size()) < N; ++i)
        Rtf += i % 7 ? "text " : "words ";
    Rtf += "\\par}";
    LoadAndLayOut(State, Rtf, true);
}
BENCHMARK(BM_LongParagraph)
    ->Arg(512 << 10)
    ->Arg(2 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// N sections of one short paragraph each, every section on a new page with its own header.
void BM_ManySections(benchmark::State& State) {
    const int64_t N = State.range(0);
    std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    for (int64_t i = 0; i < N; ++i)
        Rtf += "\\sectd\\sbkpage{\\header\\pard Header " + std::to_string(i) +
               "\\par}\\pard Section " + std::to_string(i) + "\\par\\sect ";
    Rtf += "\\pard End\\par}";
    LoadAndLayOut(State, Rtf, true);
}
BENCHMARK(BM_ManySections)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// One paragraph of N footnotes.
void BM_NotesInOneParagraph(benchmark::State& State) {
    const int64_t N = State.range(0);
    std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\\pard ";
    for (int64_t i = 0; i < N; ++i)
        Rtf += "word{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Note " + std::to_string(i) +
               ".}} ";
    Rtf += "\\par}";
    LoadAndLayOut(State, Rtf, true);
}
BENCHMARK(BM_NotesInOneParagraph)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// One RTF paragraph of N words, every other one bold and every tenth a special character:
// its text and its character records grow in turn while it is read. Loading only.
void BM_RtfLongFormattedParagraph(benchmark::State& State) {
    const int64_t N = State.range(0);
    std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\\pard ";
    for (int64_t i = 0; i < N; ++i)
        Rtf += i % 10 == 9 ? "\\emdash " : i % 2 ? "{\\b word} " : "plain ";
    Rtf += "\\par}";
    LoadAndLayOut(State, Rtf, false);
}
BENCHMARK(BM_RtfLongFormattedParagraph)
    ->Arg(250000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// N random bytes, the same on every run.
std::string RandomBytes(int64_t N) {
    std::string Bytes(size_t(N), '\0');
    uint64_t X = 0x9E3779B97F4A7C15ull;
    for (char& C : Bytes) {
        X ^= X << 13;
        X ^= X >> 7;
        X ^= X << 17;
        C = char(X >> 56);
    }
    return Bytes;
}

// N bytes of random bytes read as plain text: a line break about every 128 bytes, so many
// short paragraphs full of control bytes and characters outside ASCII. The bytes are the
// same on every run.
void BM_RandomBytesAsText(benchmark::State& State) {
    const int64_t N = State.range(0);
    const std::string Bytes = RandomBytes(N);
    TWindowlessRoot Env;
    for (auto _ : State) {
        auto Doc = bench::LoadBytes(Bytes, true, dfmtText);
        if (!Doc) {
            State.SkipWithError("the bytes did not load");
            return;
        }
        State.counters["paragraphs"] = Doc->ParCount();
        State.PauseTiming();
        Doc.reset();
        State.ResumeTiming();
    }
    State.SetComplexityN(State.range(0));
}
// Several runs at each size: the first fills a fresh heap, which the later ones reuse.
BENCHMARK(BM_RandomBytesAsText)
    ->MinTime(2.0)
    ->Arg(5 << 20)
    ->Arg(20 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The memory of reading N random bytes as plain text from a file: each load runs in a child
// process of its own, whose peak resident memory less what it had before the load is the
// counter "peak_MB"; "peak_per_file" is that over the file's size (the goal is about 2).
// A forked child starts with its parent's peak and with the heap the rows before freed still
// resident (which the load would reuse unseen): the child gives the free heap back, resets its
// peak before the load and reads it back from /proc afterwards.
long StatusKilobytes(const char* Key) {
    long Value = -1;
    if (FILE* F = std::fopen("/proc/self/status", "r")) {
        char Line[256];
        const size_t KeyLen = std::strlen(Key);
        while (std::fgets(Line, sizeof Line, F))
            if (std::strncmp(Line, Key, KeyLen) == 0 && Line[KeyLen] == ':') {
                Value = std::strtol(Line + KeyLen + 1, nullptr, 10);
                break;
            }
        std::fclose(F);
    }
    return Value;
}

bool ResetPeakResident() {
    FILE* F = std::fopen("/proc/self/clear_refs", "w");
    if (!F) return false;
    const bool Done = std::fputs("5", F) >= 0;
    return std::fclose(F) == 0 && Done;
}

void BM_RandomTextPeakMemory(benchmark::State& State) {
    const int64_t N = State.range(0);
    const std::filesystem::path File =
        std::filesystem::temp_directory_path() / "mv_hostile_random.txt";
    std::ofstream(File, std::ios::binary) << RandomBytes(N);
    double GrowthKB = 0;
    for (auto _ : State) {
        int Pipe[2];
        if (pipe(Pipe) != 0) {
            State.SkipWithError("no pipe");
            break;
        }
        const pid_t Child = fork();
        if (Child == 0) {
            close(Pipe[0]);
            long Growth = -1;
            {
                TWindowlessRoot Env;
                malloc_trim(0);
                const bool Reset = ResetPeakResident();
                const long Before = StatusKilobytes("VmRSS");
                auto Doc = std::make_unique<TDoc>(true);
                TDocOpeningOptions O;
                O.Format = dfmtText;
                O.FileName = File.string();
                DocFiles(*Doc).NoQuestions = true;
                if (LoadDocument(*Doc, O)) {
                    rusage U{};
                    getrusage(RUSAGE_SELF, &U);
                    Growth = (Reset ? StatusKilobytes("VmHWM") : U.ru_maxrss) - Before;
                }
            }
            if (write(Pipe[1], &Growth, sizeof Growth) != sizeof Growth) _exit(1);
            _exit(0);
        }
        close(Pipe[1]);
        long Growth = -1;
        if (read(Pipe[0], &Growth, sizeof Growth) != sizeof Growth) Growth = -1;
        close(Pipe[0]);
        int Status = 0;
        waitpid(Child, &Status, 0);
        if (Growth < 0) {
            State.SkipWithError("the file did not load");
            break;
        }
        GrowthKB = double(Growth);
    }
    std::filesystem::remove(File);
    State.counters["peak_MB"] = GrowthKB / 1024.0;
    State.counters["peak_per_file"] = GrowthKB * 1024.0 / double(N);
}
BENCHMARK(BM_RandomTextPeakMemory)
    ->Arg(12 << 20)
    ->Arg(50 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One paragraph of N tabs, laid out and printed whole to a PDF file: the memory printing
// takes grows with the lines on a page, not with the paragraph (the counter is the heap in
// use at the end of the print).
void BM_TabsPrinted(benchmark::State& State) {
    const int64_t N = State.range(0);
    std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\\pard ";
    Rtf.reserve(size_t(N) * 4 + 64);
    for (int64_t i = 0; i < N; ++i)
        Rtf += "\\tab";
    Rtf += "\\par}";
    const std::filesystem::path File =
        std::filesystem::temp_directory_path() / "mv_hostile_tabs.pdf";
    TWindowlessRoot Env;
    bench::TQuietPrintHost Host;
    for (auto _ : State) {
        auto Doc = bench::LoadRtfBytes(Rtf, true);
        if (!Doc) {
            State.SkipWithError("the document did not load");
            return;
        }
        const int32_t Pages = PaginateForRender(*Doc);
        TPdfPrinterTarget Target(File.string());
        const TPrintOutcome Out =
            PrintDocumentPages(*Doc, PrintJobSettings(), {{0, Pages - 1}}, Target, &Host, "tabs");
        if (Out.Result != prtPrinted) {
            State.SkipWithError(Out.Message.c_str());
            return;
        }
        State.counters["pages"] = Out.SheetsPrinted;
        State.counters["heap_MB"] = double(mallinfo2().uordblks) / 1e6;
        State.PauseTiming();
        Doc.reset();
        State.ResumeTiming();
    }
    std::filesystem::remove(File);
    State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_TabsPrinted)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
