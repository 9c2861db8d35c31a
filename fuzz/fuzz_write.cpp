// The Windows Write reader (files/WriteReader): the input is a Write file, read from memory,
// with a tab manager of its own for each input (fonts are parsed but not registered: no font
// manager). Checked: the paragraphs are well formed (fuzz/ReaderFuzz.h) and every picture
// record refers to a picture of the document.
#include "document/DocObjects.h"
#include "files/WriteReader.h"
#include "foundation/TabTables.h"
#include "fuzz/ReaderFuzz.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > (1u << 20)) return 0;
    TTabManager Tabs;
    TabManager = &Tabs;
    {
        fuzz::TReaderInput In(Data, Size);
        ReadWrite(In.State);
        fuzz::CheckReaderDocument(In.Doc);
        size_t Pictures = 0;
        for (const auto& P : In.Doc.Paragraphs)
            for (int32_t Pos = 0; Pos < P->Text.Size;) {
                const TTextItem Item = TextItemAt(P->Text, Pos);
                if (Item.Code == rcPicture) {
                    ++Pictures;
                    MV_FUZZ_CHECK(ObjectOfHandle(TObjectHandle(uint32_t(Item.Value))) != nullptr,
                                  "a picture record names no picture");
                }
                Pos += Item.Len;
            }
        MV_FUZZ_CHECK(Pictures == In.Doc.Objects.size(), "pictures without records");
    }
    TabManager = nullptr;
    return 0;
}
