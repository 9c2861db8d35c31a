// Inputs made to hurt: each row at two sizes four times apart, so that the larger taking
// more than about four times as long shows a cost that grows faster than the input. The
// documents are made here in memory: a font table of unknown faces, one paragraph of
// megabytes without a paragraph mark, thousands of sections, thousands of notes in one
// paragraph, one long RTF paragraph of formatted words, megabytes of random bytes read as
// plain text (its time, and the peak memory of reading it from a file), millions of tabs in
// one printed paragraph; and the files of the hostile-input report, made here as files and
// read as the converter reads them (loaded, and where the row says so laid out and printed to
// PDF through the converter's routine): OpenDocument whitespace, list tables, chains of based-on
// styles, long style sheets, notes and links, pictures, long lines, zero bytes, Word files of
// a million pieces and of pieces that all hold the same bytes. Each of these
// reports "ratio": its time at the larger size over its time at the smaller (linear is about
// 4). The smoke run (the test command) uses sizes that keep it to seconds (bench/BenchRun.h);
// scripts/bench.sh sets MV_BENCH_FULL for the sizes of the report, each run several times.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "bench/BenchRun.h"
#include "bench/GeneratedDoc.h"
#include "bench/QuietPrintHost.h"
#include "layout/DocLayout.h"
#include "layout/HeadlessRender.h"
#include "layout/Printing.h"
#include "tests/support/MadeWordDoc.h"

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
BENCHMARK(BM_UnknownFonts)
    ->Arg(bench::Size(5000))
    ->Arg(bench::Size(20000))
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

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
    ->Arg(bench::Size(512 << 10))
    ->Arg(bench::Size(2 << 20))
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
BENCHMARK(BM_ManySections)
    ->Arg(bench::Size(5000))
    ->Arg(bench::Size(20000))
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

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
    ->Arg(bench::Size(5000))
    ->Arg(bench::Size(20000))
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
    ->Arg(bench::Size(250000))
    ->Arg(bench::Size(1000000))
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
    ->MinTime(bench::FullRun() ? 2.0 : 0.01)
    ->Arg(bench::Size(5 << 20))
    ->Arg(bench::Size(20 << 20))
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The memory of reading N random bytes as plain text from a file: each load runs in a child
// process of its own, whose peak resident memory less what it had before the load is the
// counter "peak_MB"; "peak_per_file" is that over the file's size (the goal is under 4: a
// full run above it fails), and "held_per_file" what the loaded document still holds.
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

// The goal of BM_RandomTextPeakMemory: the peak under this many times the file.
constexpr double MaxPeakPerFile = 4.0;

void BM_RandomTextPeakMemory(benchmark::State& State) {
    const int64_t N = State.range(0);
    const std::filesystem::path File =
        std::filesystem::temp_directory_path() / "mv_hostile_random.txt";
    std::ofstream(File, std::ios::binary) << RandomBytes(N);
    double GrowthKB = 0, HeldKB = 0;
    for (auto _ : State) {
        int Pipe[2];
        if (pipe(Pipe) != 0) {
            State.SkipWithError("no pipe");
            break;
        }
        const pid_t Child = fork();
        if (Child == 0) {
            close(Pipe[0]);
            long Growth = -1, Held = -1;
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
                    Held = StatusKilobytes("VmRSS") - Before;
                }
            }
            if (write(Pipe[1], &Growth, sizeof Growth) != sizeof Growth ||
                write(Pipe[1], &Held, sizeof Held) != sizeof Held)
                _exit(1);
            _exit(0);
        }
        close(Pipe[1]);
        long Growth = -1, Held = -1;
        if (read(Pipe[0], &Growth, sizeof Growth) != sizeof Growth ||
            read(Pipe[0], &Held, sizeof Held) != sizeof Held)
            Growth = -1;
        close(Pipe[0]);
        int Status = 0;
        waitpid(Child, &Status, 0);
        if (Growth < 0) {
            State.SkipWithError("the file did not load");
            break;
        }
        GrowthKB = double(Growth);
        HeldKB = double(Held);
    }
    std::filesystem::remove(File);
    const double PeakPerFile = GrowthKB * 1024.0 / double(N);
    State.counters["peak_MB"] = GrowthKB / 1024.0;
    State.counters["peak_per_file"] = PeakPerFile;
    State.counters["held_per_file"] = HeldKB * 1024.0 / double(N);
    // The goal holds at the sizes of the report in the optimised build (scripts/bench.sh); the
    // smoke run reads a tenth of them, where the program around the load weighs more.
    if (bench::FullRun() && PeakPerFile >= MaxPeakPerFile) {
        char Message[96];
        std::snprintf(Message, sizeof Message,
                      "the peak is %.2f times the file (the goal is under %g)", PeakPerFile,
                      MaxPeakPerFile);
        State.SkipWithError(Message);
    }
}
BENCHMARK(BM_RandomTextPeakMemory)
    ->Arg(bench::Size(12 << 20))
    ->Arg(bench::Size(50 << 20))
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
BENCHMARK(BM_TabsPrinted)
    ->Arg(bench::Size(250000))
    ->Arg(bench::Size(1000000))
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

namespace {

// ---- The files of the hostile-input report --------------------------------------------------

// Larger sizes and several runs for scripts/bench.sh; seconds for the smoke run.
int64_t Scale() {
    return bench::FullRun() ? 4 : 1;
}
int Runs() {
    return bench::FullRun() ? 3 : 1;
}

// A ZIP archive of stored entries, made in memory (the readers take stored and deflated
// entries alike; stored keeps the whitespace rows past the archive's ratio check as a real
// document of that size would be).
class TStoredZip {
public:
    void Add(const std::string& Name, const std::string& Data) {
        const uint32_t Crc = Crc32(Data);
        const uint32_t Offset = uint32_t(Out.size());
        Header(Out, 0x04034B50u, Name, Data, Crc, 0);
        Out += Data;
        Header(Central, 0x02014B50u, Name, Data, Crc, Offset);
        ++Count;
    }
    std::string Finish() {
        std::string Z = Out + Central;
        Put32(Z, 0x06054B50u);
        Put16(Z, 0);
        Put16(Z, 0);
        Put16(Z, uint16_t(Count));
        Put16(Z, uint16_t(Count));
        Put32(Z, uint32_t(Central.size()));
        Put32(Z, uint32_t(Out.size()));
        Put16(Z, 0);
        return Z;
    }

private:
    std::string Out, Central;
    int Count = 0;
    static void Put16(std::string& S, uint16_t V) {
        S += char(V & 0xFF);
        S += char(V >> 8);
    }
    static void Put32(std::string& S, uint32_t V) {
        Put16(S, uint16_t(V & 0xFFFF));
        Put16(S, uint16_t(V >> 16));
    }
    static uint32_t Crc32(const std::string& Data) {
        static const std::vector<uint32_t> Table = [] {
            std::vector<uint32_t> T(256);
            for (uint32_t I = 0; I < 256; ++I) {
                uint32_t C = I;
                for (int K = 0; K < 8; ++K)
                    C = C & 1 ? 0xEDB88320u ^ (C >> 1) : C >> 1;
                T[I] = C;
            }
            return T;
        }();
        uint32_t C = 0xFFFFFFFFu;
        for (unsigned char B : Data)
            C = Table[(C ^ B) & 0xFF] ^ (C >> 8);
        return C ^ 0xFFFFFFFFu;
    }
    static void Header(std::string& S, uint32_t Sig, const std::string& Name,
                       const std::string& Data, uint32_t Crc, uint32_t Offset) {
        const bool Central = Sig == 0x02014B50u;
        Put32(S, Sig);
        if (Central) Put16(S, 20);
        Put16(S, 20);
        Put16(S, 0); // flags
        Put16(S, 0); // stored
        Put16(S, 0);
        Put16(S, 0x21); // time and date
        Put32(S, Crc);
        Put32(S, uint32_t(Data.size()));
        Put32(S, uint32_t(Data.size()));
        Put16(S, uint16_t(Name.size()));
        Put16(S, 0);
        if (Central) {
            Put16(S, 0);
            Put16(S, 0);
            Put16(S, 0);
            Put32(S, 0);
            Put32(S, Offset);
        }
        S += Name;
    }
};

const char* const WNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
const char* const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A DOCX package of the body, the paragraph styles, the main part's further relationships
// and further entries.
std::string MakeDocx(const std::string& Body, const std::string& Styles = {},
                     const std::string& Rels = {},
                     const std::vector<std::pair<std::string, std::string>>& Extra = {}) {
    TStoredZip Z;
    Z.Add("[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Default Extension=\"png\" ContentType=\"image/png\"/>"
          "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
          "<Override PartName=\"/word/footnotes.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml\"/></Types>");
    Z.Add("_rels/.rels", std::string("<?xml version=\"1.0\"?><Relationships "
                                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                     "relationships\"><Relationship Id=\"rId1\" Type=\"") +
                             RelNs +
                             "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    Z.Add("word/_rels/document.xml.rels",
          std::string("<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rIdS\" Type=\"") +
              RelNs + "styles\" Target=\"styles.xml\"/>" + Rels + "</Relationships>");
    Z.Add("word/document.xml", std::string("<?xml version=\"1.0\"?><w:document ") + WNamespaces +
                                   "><w:body>" + Body + "</w:body></w:document>");
    Z.Add("word/styles.xml", std::string("<?xml version=\"1.0\"?><w:styles ") + WNamespaces +
                                 "><w:style w:type=\"paragraph\" w:default=\"1\" "
                                 "w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>" +
                                 Styles + "</w:styles>");
    for (const auto& E : Extra)
        Z.Add(E.first, E.second);
    return Z.Finish();
}

std::string Para(const std::string& Text) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + Text + "</w:t></w:r></w:p>";
}

// A small PNG picture of Side x Side grey pixels, stored (deflate's stored blocks, so no
// compressor is needed here) and distinct for each Seed.
std::string MakePng(int Side, int Seed) {
    std::string Raw;
    for (int Y = 0; Y < Side; ++Y) {
        Raw += char(0);
        for (int X = 0; X < Side; ++X)
            Raw += char((X * 7 + Y * 13 + Seed) & 0xFF);
    }
    // A zlib stream of one stored block (the rows of a small picture fit in one).
    std::string Z = "\x78\x01";
    Z += char(1);
    const uint16_t Len = uint16_t(Raw.size());
    Z += char(Len & 0xFF);
    Z += char(Len >> 8);
    Z += char(~Len & 0xFF);
    Z += char((uint16_t(~Len) >> 8) & 0xFF);
    Z += Raw;
    uint32_t A = 1, B = 0;
    for (unsigned char C : Raw) {
        A = (A + C) % 65521;
        B = (B + A) % 65521;
    }
    const uint32_t Adler = (B << 16) | A;
    for (int K = 3; K >= 0; --K)
        Z += char((Adler >> (8 * K)) & 0xFF);
    const auto Chunk = [](const std::string& Type, const std::string& Data) {
        std::string C;
        const uint32_t N = uint32_t(Data.size());
        for (int K = 3; K >= 0; --K)
            C += char((N >> (8 * K)) & 0xFF);
        std::string Body = Type + Data;
        uint32_t Crc = 0xFFFFFFFFu;
        for (unsigned char Byte : Body) {
            Crc ^= Byte;
            for (int I = 0; I < 8; ++I)
                Crc = Crc & 1 ? 0xEDB88320u ^ (Crc >> 1) : Crc >> 1;
        }
        Crc ^= 0xFFFFFFFFu;
        C += Body;
        for (int K = 3; K >= 0; --K)
            C += char((Crc >> (8 * K)) & 0xFF);
        return C;
    };
    std::string Ihdr;
    for (uint32_t V : {uint32_t(Side), uint32_t(Side)})
        for (int K = 3; K >= 0; --K)
            Ihdr += char((V >> (8 * K)) & 0xFF);
    Ihdr += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", Ihdr) + Chunk("IDAT", Z) +
           Chunk("IEND", "");
}

std::string Drawing(const std::string& Rid, int64_t I) {
    const std::string Id = std::to_string(I + 1);
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"457200\" cy=\"457200\"/><wp:docPr id=\"" +
           Id + "\" name=\"P" + Id +
           "\"/><a:graphic><a:graphicData "
           "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:nvPicPr><pic:cNvPr id=\"" +
           Id + "\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" +
           Rid +
           "\"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic>"
           "</wp:inline></w:drawing></w:r>";
}

// Where the rows write their files: a folder of the benchmark's own in the temporary folder.
std::filesystem::path RowFile(const std::string& Name) {
    const std::filesystem::path Dir = std::filesystem::temp_directory_path() / "mv_hostile_bench";
    std::filesystem::create_directories(Dir);
    return Dir / Name;
}

// The seconds of one run at each size of each row, for the ratio of the larger to the smaller.
std::map<std::string, double>& SmallerSizeSeconds() {
    static std::map<std::string, double> Seconds;
    return Seconds;
}

// Reads Bytes as a file of the given name (the format found by its content, as the converter
// does) and, with Pdf, lays it out and prints it to PDF through the converter's routine; the
// time of each run, Runs() runs at each size. The first size is the smaller.
void ReadFileRow(benchmark::State& State, const std::string& Row, const std::string& Bytes,
                 const std::string& Ext, bool Pdf, int64_t Size) {
    const std::filesystem::path File = RowFile(Row + Ext);
    const std::filesystem::path PdfFile = RowFile(Row + ".pdf");
    {
        std::ofstream Out(File, std::ios::binary | std::ios::trunc);
        Out.write(Bytes.data(), std::streamsize(Bytes.size()));
    }
    TWindowlessRoot Env;
    double Best = 0;
    for (auto _ : State) {
        for (int Run = 0; Run < Runs(); ++Run) {
            const auto Start = std::chrono::steady_clock::now();
            auto Doc = std::make_unique<TDoc>(true);
            TDocOpeningOptions O;
            O.FileName = File.string();
            DocFiles(*Doc).NoQuestions = true;
            if (!LoadDocument(*Doc, O)) {
                State.SkipWithError(("the " + Row + " file did not load").c_str());
                return;
            }
            if (Pdf) {
                Doc->UpdateListNumbers();
                State.counters["pages"] = PaginateForRender(*Doc);
                if (!RenderPagesToPdf(*Doc, -1, PdfFile)) {
                    State.SkipWithError(("the " + Row + " file did not print").c_str());
                    return;
                }
            }
            const double Seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
            Best = Run == 0 ? Seconds : std::min(Best, Seconds);
            State.PauseTiming();
            Doc.reset();
            State.ResumeTiming();
        }
    }
    std::error_code Ec;
    if (Pdf) State.counters["pdf_KB"] = double(std::filesystem::file_size(PdfFile, Ec)) / 1024.0;
    std::filesystem::remove(File);
    std::filesystem::remove(PdfFile);
    auto& Smaller = SmallerSizeSeconds();
    const auto It = Smaller.find(Row);
    if (It == Smaller.end())
        Smaller[Row] = Best;
    else if (It->second > 0)
        State.counters["ratio"] = Best / It->second;
    State.counters["size"] = double(Size);
    State.counters["best_ms"] = Best * 1e3;
}

// OpenDocument text of 2,000 paragraphs (10,000 in the full run) of N spaces each: plain
// spaces (0), counted spaces "text:s" (1), plain spaces in a styled span (2). To PDF.
void BM_OdtWhitespace(benchmark::State& State) {
    const int Kind = int(State.range(0));
    const int64_t N = State.range(1) * Scale();
    const int64_t Pars = bench::FullRun() ? 10000 : 2000;
    const std::string Spaces(size_t(N), ' ');
    std::string Content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "office:version=\"1.2\"><office:automatic-styles><style:style style:name=\"P1\" "
        "style:family=\"paragraph\"><style:paragraph-properties fo:margin-left=\"1cm\"/>"
        "</style:style><style:style style:name=\"T1\" style:family=\"text\">"
        "<style:text-properties fo:font-weight=\"bold\"/></style:style>"
        "</office:automatic-styles><office:body><office:text>";
    for (int64_t P = 0; P < Pars; ++P) {
        Content += "<text:p text:style-name=\"P1\">";
        if (Kind == 1)
            Content += "a<text:s text:c=\"" + std::to_string(N) + "\"/>b";
        else if (Kind == 2)
            Content += "<text:span text:style-name=\"T1\">a" + Spaces + "b</text:span>";
        else
            Content += "a" + Spaces + "b";
        Content += "</text:p>";
    }
    Content += "</office:text></office:body></office:document-content>";
    TStoredZip Z;
    Z.Add("mimetype", "application/vnd.oasis.opendocument.text");
    Z.Add("META-INF/manifest.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
          "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
          "<manifest:file-entry manifest:full-path=\"/\" "
          "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
          "<manifest:file-entry manifest:full-path=\"content.xml\" "
          "manifest:media-type=\"text/xml\"/></manifest:manifest>");
    Z.Add("content.xml", Content);
    ReadFileRow(State, "odt_whitespace_" + std::to_string(Kind), Z.Finish(), ".odt", true, N);
}
BENCHMARK(BM_OdtWhitespace)
    ->Args({0, 250})
    ->Args({0, 1000})
    ->Args({1, 250})
    ->Args({1, 1000})
    ->Args({2, 250})
    ->Args({2, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// An RTF list table of N list definitions, each with its override; one paragraph uses the
// first. To PDF.
void BM_RtfListDefinitions(benchmark::State& State) {
    const int64_t N = State.range(0) * Scale();
    std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable";
    for (int64_t I = 1; I <= N; ++I)
        Rtf += "{\\list\\listtemplateid" + std::to_string(I) +
               "{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1"
               "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid" +
               std::to_string(I) + "}";
    Rtf += "}{\\*\\listoverridetable";
    for (int64_t I = 1; I <= N; ++I)
        Rtf += "{\\listoverride\\listid" + std::to_string(I) + "\\listoverridecount0\\ls" +
               std::to_string(I) + "}";
    Rtf += "}\\pard\\ls1 item\\par}";
    ReadFileRow(State, "rtf_lists", Rtf, ".rtf", true, N);
}
BENCHMARK(BM_RtfListDefinitions)
    ->Arg(2500)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// N styles, each based on the one before (Chain) or all on Normal, each used by one paragraph:
// RTF (0) and DOCX (1). To text.
void StyleSheetRow(benchmark::State& State, bool Chain) {
    const bool Docx = State.range(0) == 1;
    const int64_t N = State.range(1) * Scale();
    std::string Bytes;
    if (Docx) {
        std::string Styles, Body;
        for (int64_t I = 1; I <= N; ++I) {
            const std::string Id = std::to_string(I);
            Styles += "<w:style w:type=\"paragraph\" w:styleId=\"S" + Id +
                      "\"><w:name w:val=\"Style " + Id + "\"/><w:basedOn w:val=\"" +
                      (Chain && I > 1 ? "S" + std::to_string(I - 1) : std::string("Normal")) +
                      "\"/><w:rPr><w:sz w:val=\"" + std::to_string(20 + (I % 4) * 2) +
                      "\"/></w:rPr></w:style>";
            Body += "<w:p><w:pPr><w:pStyle w:val=\"S" + Id + "\"/></w:pPr><w:r><w:t>Para " + Id +
                    "</w:t></w:r></w:p>";
        }
        Bytes = MakeDocx(Body, Styles);
    } else {
        Bytes = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}";
        for (int64_t I = 1; I <= N; ++I)
            Bytes += "{\\s" + std::to_string(I) + "\\sbasedon" + std::to_string(Chain ? I - 1 : 0) +
                     "\\fs" + std::to_string(20 + (I % 4) * 2) + " Style " + std::to_string(I) +
                     ";}";
        Bytes += "}";
        for (int64_t I = 1; I <= N; ++I)
            Bytes += "\\pard\\s" + std::to_string(I) + " Para " + std::to_string(I) + "\\par ";
        Bytes += "}";
    }
    ReadFileRow(State, std::string(Chain ? "chain_" : "sheet_") + (Docx ? "docx" : "rtf"), Bytes,
                Docx ? ".docx" : ".rtf", false, N);
}
void BM_StyleChain(benchmark::State& State) {
    StyleSheetRow(State, true);
}
void BM_StyleSheet(benchmark::State& State) {
    StyleSheetRow(State, false);
}
BENCHMARK(BM_StyleChain)
    ->Args({0, 1000})
    ->Args({0, 4000})
    ->Args({1, 1000})
    ->Args({1, 4000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_StyleSheet)
    ->Args({0, 5000})
    ->Args({0, 20000})
    ->Args({1, 5000})
    ->Args({1, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A DOCX of N footnote references (0) or N hyperlinks, each with its relationship (1). To
// text.
void BM_DocxNotesAndLinks(benchmark::State& State) {
    const bool Links = State.range(0) == 1;
    const int64_t N = State.range(1) * Scale();
    std::string Body, Rels, Notes;
    for (int64_t I = 0; I < N; ++I) {
        const std::string Id = std::to_string(I + 1);
        if (Links) {
            Body += "<w:p><w:hyperlink r:id=\"rL" + Id + "\"><w:r><w:t>link " + Id +
                    "</w:t></w:r></w:hyperlink></w:p>";
            Rels += std::string("<Relationship Id=\"rL") + Id + "\" Type=\"" + RelNs +
                    "hyperlink\" Target=\"http://example.com/" + Id +
                    "\" TargetMode=\"External\"/>";
        } else {
            Body += "<w:p><w:r><w:t>Text " + Id + "</w:t></w:r><w:r><w:footnoteReference w:id=\"" +
                    Id + "\"/></w:r></w:p>";
            Notes += "<w:footnote w:id=\"" + Id + "\">" + Para("Note " + Id) + "</w:footnote>";
        }
    }
    std::vector<std::pair<std::string, std::string>> Extra;
    if (!Links) {
        Rels = std::string("<Relationship Id=\"rIdF\" Type=\"") + RelNs +
               "footnotes\" Target=\"footnotes.xml\"/>";
        Extra.emplace_back("word/footnotes.xml",
                           std::string("<?xml version=\"1.0\"?><w:footnotes ") + WNamespaces + ">" +
                               Notes + "</w:footnotes>");
    }
    ReadFileRow(State, Links ? "docx_links" : "docx_notes", MakeDocx(Body, {}, Rels, Extra),
                ".docx", false, N);
}
BENCHMARK(BM_DocxNotesAndLinks)
    ->Args({0, 5000})
    ->Args({0, 20000})
    ->Args({1, 5000})
    ->Args({1, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A DOCX of N pictures each of its own (0), or of one picture that N places show (1). To PDF.
void BM_DocxPictures(benchmark::State& State) {
    const bool Shared = State.range(0) == 1;
    const int64_t N = State.range(1) * Scale();
    std::string Body, Rels;
    std::vector<std::pair<std::string, std::string>> Extra;
    for (int64_t I = 0; I < N; ++I) {
        const std::string Rid = "rP" + std::to_string(Shared ? 0 : I);
        Body += "<w:p>" + Drawing(Rid, I) + "</w:p>";
        if (!Shared || I == 0) {
            const std::string Media = "media/p" + std::to_string(Shared ? 0 : I) + ".png";
            Rels += "<Relationship Id=\"" + Rid + "\" Type=\"" + RelNs + "image\" Target=\"" +
                    Media + "\"/>";
            Extra.emplace_back("word/" + Media, MakePng(16, int(I)));
        }
    }
    ReadFileRow(State, Shared ? "docx_one_picture" : "docx_pictures",
                MakeDocx(Body, {}, Rels, Extra), ".docx", true, N);
}
BENCHMARK(BM_DocxPictures)
    ->Args({0, 500})
    ->Args({0, 2000})
    ->Args({1, 500})
    ->Args({1, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One RTF paragraph of N bytes of words (0), plain text of one line of N bytes (1), N zero
// bytes as plain text (2). To PDF.
void BM_LongInputsPrinted(benchmark::State& State) {
    const int Kind = int(State.range(0));
    const int64_t N = State.range(1) * Scale();
    std::string Bytes;
    Bytes.reserve(size_t(N) + 64);
    if (Kind == 0) Bytes = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard ";
    if (Kind == 2) {
        Bytes.assign(size_t(N), '\0');
    } else {
        while (int64_t(Bytes.size()) < N)
            Bytes += "word ";
    }
    if (Kind == 0) Bytes += "\\par}";
    static const char* const Names[] = {"rtf_paragraph", "text_line", "text_zeros"};
    ReadFileRow(State, Names[Kind], Bytes, Kind == 0 ? ".rtf" : ".txt", true, N);
}
BENCHMARK(BM_LongInputsPrinted)
    ->Args({0, 256 << 10})
    ->Args({0, 1 << 20})
    ->Args({1, 256 << 10})
    ->Args({1, 1 << 20})
    ->Args({2, 256 << 10})
    ->Args({2, 1 << 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The report's largest plain-text files at their full size, read as the converter reads them:
// one line of 25 and 100 MB (0), 50 and 200 MB of random bytes (1). Only in the full run
// (scripts/bench.sh), where they take about a minute; the smoke run has the smaller rows above.
void BM_FullSizeText(benchmark::State& State) {
    const bool Random = State.range(0) == 1;
    const int64_t N = State.range(1);
    std::string Bytes;
    if (Random) {
        Bytes = RandomBytes(N);
    } else {
        Bytes.reserve(size_t(N));
        while (int64_t(Bytes.size()) < N)
            Bytes += "word ";
    }
    ReadFileRow(State, Random ? "full_random_bytes" : "full_text_line", Bytes, ".txt", false, N);
}
const bool FullSizeTextRows = [] {
    if (bench::FullRun())
        for (const auto& Args : std::vector<std::vector<int64_t>>{
                 {0, 25 << 20}, {0, 100 << 20}, {1, 50 << 20}, {1, 200 << 20}})
            benchmark::RegisterBenchmark("BM_FullSizeText", BM_FullSizeText)
                ->Args(Args)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    return true;
}();

// N fonts no system has, each used by a word, printed to PDF: every one is substituted.
void BM_UnknownFontsPrinted(benchmark::State& State) {
    const int64_t N = State.range(0) * Scale();
    std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (int64_t I = 0; I < N; ++I)
        Rtf += "{\\f" + std::to_string(I) + "\\fnil Unknown Face " + std::to_string(I) + ";}";
    Rtf += "}";
    for (int64_t I = 0; I < N; ++I)
        Rtf += "\\f" + std::to_string(I) + " x ";
    Rtf += "\\par}";
    ReadFileRow(State, "unknown_fonts", Rtf, ".rtf", true, N);
}
BENCHMARK(BM_UnknownFontsPrinted)
    ->Arg(500)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// About 100 pages of words in N fonts in turn (two faces at N / 2 sizes each), printed to PDF:
// with more fonts in turn than the program's font cache holds (40), nearly every word makes a
// font again. The time and the PDF's size ("pdf_KB", as every printing row gives) should not
// grow with N.
void BM_FontsInRotation(benchmark::State& State) {
    const int64_t N = State.range(0);
    const int64_t Pages = bench::FullRun() ? 100 : 20;
    std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}"
                      "{\\f1\\fswiss Liberation Sans;}}";
    int64_t K = 0;
    for (int64_t P = 0; P < Pages * 30; ++P) {
        Rtf += "\\pard ";
        for (int J = 0; J < 12; ++J, ++K)
            Rtf += "{\\f" + std::to_string(K % 2) + "\\fs" +
                   std::to_string(16 + (K / 2) % (N / 2)) + " word" + std::to_string(J) + "} ";
        Rtf += "\\par ";
    }
    Rtf += "}";
    ReadFileRow(State, "fonts_in_rotation", Rtf, ".rtf", true, N);
}
BENCHMARK(BM_FontsInRotation)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond)->Iterations(1);

// A Word 97 file of 8-bit text cut into pieces: Pieces pieces of PieceChars characters each.
// Apart, each piece holds the next characters of the text (a file saved quickly many times
// over); overlapping, every piece holds the same PieceChars characters of the file (a damaged
// file, whose pieces read as one text would multiply it). The text is words, a paragraph mark
// every 64 characters, under one character run and one paragraph entry.
std::string MakeWordPieces(int64_t Pieces, uint32_t PieceChars, bool Overlapping) {
    const uint64_t Stored = Overlapping ? PieceChars : uint64_t(Pieces) * PieceChars;
    std::string Text;
    Text.reserve(size_t(Stored));
    while (Text.size() < Stored)
        Text += Text.size() % 64 == 63 ? "\r" : Text.size() % 6 == 5 ? " " : "w";
    Text.back() = '\r';
    mv::word::TMadeWordDoc Made;
    Made.Runs = {{std::move(Text), {}}};
    Made.Spans.reserve(size_t(Pieces));
    for (int64_t I = 0; I < Pieces; ++I)
        Made.Spans.emplace_back(Overlapping ? 0 : uint32_t(I) * PieceChars, PieceChars);
    const std::vector<uint8_t> File = Made.Build();
    return std::string(File.begin(), File.end());
}

// A Word 97 file of N pieces of four characters each, one after another. To PDF.
void BM_WordManyPieces(benchmark::State& State) {
    const int64_t N = State.range(0) * Scale();
    ReadFileRow(State, "word_pieces", MakeWordPieces(N, 4, false), ".doc", true, N);
}
BENCHMARK(BM_WordManyPieces)->Arg(62500)->Arg(250000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A Word 97 file of N pieces that all hold the same 1,000 characters. To PDF: the text is
// read once, as the file stores it.
void BM_WordOverlappingPieces(benchmark::State& State) {
    const int64_t N = State.range(0) * Scale();
    ReadFileRow(State, "word_overlapping", MakeWordPieces(N, 1000, true), ".doc", true, N);
}
BENCHMARK(BM_WordOverlappingPieces)
    ->Arg(4096)
    ->Arg(16384)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
