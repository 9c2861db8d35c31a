// The Word reader (formats/word/WordReader): the input is a Word 6/95 or Word 97 file (a
// compound file), read from memory into a windowless document with a tab manager of its own
// (fonts are read but not registered: no font manager). Checked: the paragraphs are well
// formed (fuzz/ReaderFuzz.h); every field and picture record names a field or picture of the
// document; the story counts add up to the paragraphs; a failed read leaves the document as
// it was made.
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "formats/word/WordReader.h"
#include "foundation/TabTables.h"
#include "fuzz/ReaderFuzz.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > (4u << 20)) return 0;
    TTabManager Tabs;
    TabManager = &Tabs;
    {
        fuzz::TReaderInput In(Data, Size);
        In.Options.Format = dfmtWord97;
        const bool Read = ReadWordDocument(In.State);
        fuzz::CheckReaderDocument(In.Doc);
        if (!Read) {
            MV_FUZZ_CHECK(In.Doc.ParCount() == 1 && In.Doc.Par(0).CharCount() == 0,
                          "a failed read left text");
            MV_FUZZ_CHECK(In.Doc.Fields.empty() && In.Doc.Objects.empty(),
                          "a failed read left fields or pictures");
        } else {
            int32_t Total = 0;
            for (int32_t C : In.Doc.StoryCounts)
                Total += C;
            MV_FUZZ_CHECK(Total == In.Doc.ParCount(), "the story counts miss paragraphs");
        }
        size_t Pictures = 0;
        for (const auto& P : In.Doc.Paragraphs)
            for (int32_t Pos = 0; Pos < P->Text.Size;) {
                const TTextItem Item = TextItemAt(P->Text, Pos);
                const TObjectHandle H = TObjectHandle(uint32_t(Item.Value));
                if (Item.Code == rcPicture) {
                    ++Pictures;
                    MV_FUZZ_CHECK(ObjectOfHandle(H) != nullptr,
                                  "a picture record names no picture");
                }
                if (Item.Code == rcFieldStart || Item.Code == rcFieldEnd)
                    MV_FUZZ_CHECK(FieldOfHandle(H) != nullptr, "a field record names no field");
                Pos += Item.Len;
            }
        MV_FUZZ_CHECK(Pictures == In.Doc.Objects.size(), "pictures without records");
    }
    TabManager = nullptr;
    return 0;
}
