// The DOCX reader (formats/docx/DocxReader): the input is a DOCX package, read from memory
// through the reader's own opening of the archive into a temporary folder, with a tab manager
// of its own for each input. Checked: the paragraphs of the body and of the stories collected
// apart are well formed (fuzz/ReaderFuzz.h); a read that fails leaves one empty paragraph and
// no fields; every field record names a field of the document.
#include <memory>
#include <vector>

#include "document/Fields.h"
#include "files/LoadState.h"
#include "files/UnpackedZip.h"
#include "formats/docx/DocxReader.h"
#include "foundation/Links.h"
#include "foundation/TabTables.h"
#include "fuzz/ReaderFuzz.h"

using namespace mv;

namespace {

void CheckFieldRecords(const std::vector<std::unique_ptr<TPar>>& Pars) {
    for (const auto& P : Pars)
        for (int32_t Pos = 0; Pos < P->Text.Size;) {
            const TTextItem Item = TextItemAt(P->Text, Pos);
            if (Item.Code == rcFieldStart || Item.Code == rcFieldEnd)
                MV_FUZZ_CHECK(FieldOfHandle(TObjectHandle(uint32_t(Item.Value))) != nullptr,
                              "a field record names no field");
            Pos += Item.Len;
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // A parsed part takes several times its size in memory: inputs stay small enough that
    // every part they can inflate to fits the fuzzing limits.
    if (Size > (64u << 10)) return 0;
    TTabManager Tabs;
    TabManager = &Tabs;
    {
        fuzz::TReaderInput In(Data, Size);
        In.Options.Format = dfmtDocx;
        const bool Ok = ReadDocx(In.State);
        fuzz::CheckReaderDocument(In.Doc);
        CheckFieldRecords(In.Doc.Paragraphs);
        for (auto* Story :
             {&In.State.FootnotePars, &In.State.EndnotePars, &In.State.HeaderFooterPars}) {
            CheckFieldRecords(*Story);
            for (const auto& P : *Story)
                MV_FUZZ_CHECK(P->Chars.Size > 0 && P->Chars.Data[P->Chars.Size - 1] == scParMark,
                              "a note or header paragraph without its mark");
        }
        if (!Ok)
            MV_FUZZ_CHECK(In.Doc.ParCount() == 1 && In.Doc.Par(0).Chars.Size == 0 &&
                              In.Doc.Fields.empty(),
                          "a failed read left part of the package behind");
        In.State.ZipArchive.reset();
        if (!In.State.UnzipFolder.empty()) WipeFolder(In.State.UnzipFolder);
    }
    TabManager = nullptr;
    return 0;
}
