// RTF and Word 97 writing speed: the generated benchmark document of 12,000 paragraphs (about
// 1,170 pages: a style sheet, chapters with headings and bookmarks, formatted body text, a
// footnote every fifth paragraph, bulleted lists, a header and footer with page fields and a
// contents field), read once, then written as RTF and as Word 97 into memory and to a file;
// and the Word 97 file made from it read back and converted to RTF.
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

#include "bench/BenchRun.h"
#include "bench/GeneratedDoc.h"
#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/DocFormats.h"
#include "files/LoadDocument.h"
#include "files/SaveToFile.h"
#include "formats/word/WordReader.h"
#include "formats/word/WordWriter.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "tests/support/Managers.h"

using namespace mv;

namespace {

const int Paragraphs = bench::Size(12000);

struct TWriteBenchDoc {
    test::TLayoutManagers Managers;
    std::unique_ptr<TDoc> Doc;
    size_t RtfBytes = 0;

    TWriteBenchDoc() {
        Doc = bench::LoadGeneratedRtf(Paragraphs, true, &RtfBytes);
        TFilesHooks Hooks = FilesHooks();
        Hooks.Word97Writer = &word::WriteWordDocument;
        Hooks.Word97Reader = &ReadWordDocument;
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

// The generated document as Word 97 bytes, made once; empty when it cannot be made.
const std::string& Word97Bytes() {
    static const std::string Bytes = [] {
        TWriteBenchDoc& B = BenchDoc();
        if (!B.Doc) return std::string();
        TMemory Target;
        TDocSavingOptions O;
        O.Format = dfmtWord97;
        O.Flags = dsfCopy;
        O.ToMemory = true;
        O.Target = &Target;
        B.Doc->GetMainTextRange(O.Range);
        if (DocFiles(*B.Doc).SaveToFile(O) != 0) return std::string();
        return std::string(reinterpret_cast<const char*>(Target.Data), size_t(Target.Size));
    }();
    return Bytes;
}

// Reads the Word 97 file (WriteRtf: and writes the document to an RTF file).
void ReadWordDocument(benchmark::State& State, bool WriteRtf) {
    const std::string& Bytes = Word97Bytes();
    if (Bytes.empty()) {
        State.SkipWithError("the benchmark document could not be made as Word 97");
        return;
    }
    const std::string Path =
        (std::filesystem::temp_directory_path() / "mv_word97bench_out.rtf").string();
    for (auto _ : State) {
        std::unique_ptr<TDoc> Doc = bench::LoadBytes(Bytes, true, dfmtWord97);
        if (!Doc) {
            State.SkipWithError("the Word 97 file was not read");
            return;
        }
        if (WriteRtf) {
            Doc->FileName = Path;
            TDocSavingOptions O;
            O.Format = dfmtRtf;
            O.Flags = dsfCopy;
            Doc->GetMainTextRange(O.Range);
            if (DocFiles(*Doc).SaveToFile(O) != 0) {
                State.SkipWithError("the document was not written as RTF");
                return;
            }
        }
    }
    std::remove(Path.c_str());
    State.counters["MB"] = double(Bytes.size()) / 1e6;
}

void BM_ReadWord97(benchmark::State& State) {
    ReadWordDocument(State, false);
}
void BM_ConvertWord97ToRtf(benchmark::State& State) {
    ReadWordDocument(State, true);
}

} // namespace

BENCHMARK(BM_ReadWord97)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWord97ToRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRtfToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRtfToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWord97ToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWord97ToFile)->Unit(benchmark::kMillisecond);
