// RTF and Word 97 writing speed: the generated benchmark document of 12,000 paragraphs (about
// 1,170 pages: a style sheet, chapters with headings and bookmarks, formatted body text, a
// footnote every fifth paragraph, bulleted lists, a header and footer with page fields and a
// contents field), read once, then written as RTF and as Word 97 into memory and to a file.
// The document comes from the shared generator beside the project; without it the benchmark
// reports that it was skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/GeneratedDoc.h"
#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/LoadDocument.h"
#include "files/SaveToFile.h"
#include "formats/word/WordWriter.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "tests/support/Managers.h"

using namespace mv;

namespace {

constexpr int Paragraphs = 12000;

struct TWriteBenchDoc {
    test::TLayoutManagers Managers;
    std::unique_ptr<TDoc> Doc;
    size_t RtfBytes = 0;

    TWriteBenchDoc() {
        Doc = bench::LoadGeneratedRtf(Paragraphs, true, &RtfBytes);
        TFilesHooks Hooks = FilesHooks();
        Hooks.Word97Writer = &word::WriteWord97;
        SetFilesHooks(Hooks);
    }
};

TWriteBenchDoc& BenchDoc() {
    static TWriteBenchDoc Doc;
    return Doc;
}

void Write(benchmark::State& State, bool ToFile, int32_t Format) {
    TWriteBenchDoc& B = BenchDoc();
    if (!B.Doc) {
        State.SkipWithError(
            "the benchmark document generator (../shared/bench/gen_rtf.py) is absent");
        return;
    }
    TDoc& Doc = *B.Doc;
    const std::string Path =
        (std::filesystem::temp_directory_path() / "mv_rtfwritebench_out").string();
    Doc.FileName = Path;
    int64_t Size = 0;
    for (auto _ : State) {
        TMemory Target;
        TDocSavingOptions O;
        O.Format = Format;
        O.Flags = dsfCopy;
        Doc.GetMainTextRange(O.Range);
        if (!ToFile) {
            O.ToMemory = true;
            O.Target = &Target;
        }
        if (DocFiles(Doc).SaveToFile(O) != 0) {
            State.SkipWithError("the document was not written");
            return;
        }
        Size = ToFile ? int64_t(std::filesystem::file_size(Path)) : Target.Size;
    }
    std::remove(Path.c_str());
    State.counters["paragraphs"] = Doc.ParCount();
    State.counters["MB"] = double(Size) / 1e6;
    State.SetBytesProcessed(int64_t(State.iterations()) * Size);
}

void BM_WriteRtfToMemory(benchmark::State& State) {
    Write(State, false, dfmtRtf);
}
void BM_WriteRtfToFile(benchmark::State& State) {
    Write(State, true, dfmtRtf);
}
void BM_WriteWord97ToMemory(benchmark::State& State) {
    Write(State, false, dfmtWord97);
}
void BM_WriteWord97ToFile(benchmark::State& State) {
    Write(State, true, dfmtWord97);
}

} // namespace

BENCHMARK(BM_WriteRtfToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRtfToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWord97ToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWord97ToFile)->Unit(benchmark::kMillisecond);
