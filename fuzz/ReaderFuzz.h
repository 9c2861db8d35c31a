// What the fuzz targets of the document readers share: a windowless document and a load
// state whose input window is the fuzz input (a memory source, with the four zero bytes
// behind it that the scanners may read), and the checks that hold for any document a reader
// made: every paragraph's character buffer is in step with its text, normalising keeps the
// characters, and the UTF-16 text has one unit per character.
#pragma once

#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "files/LoadState.h"
#include "fuzz/FuzzSupport.h"

namespace mv::fuzz {

class TReaderInput {
public:
    TDoc Doc{true};
    TDocOpeningOptions Options;
    TDocLoadState State;

    TReaderInput(const uint8_t* Data, size_t Size) : Bytes(Data, Data + Size) {
        Bytes.resize(Size + 4, 0);
        Options.Source = 1;
        Options.Buffer = Bytes.data();
        Options.Size = int32_t(Size);
        State.Doc = &Doc;
        State.Options = &Options;
        State.CurPar = &Doc.Par(0);
        State.DefaultCharFormat = DefaultCharFormat;
        State.DefaultParFormat = DefaultParFormat;
        State.Buffer = Bytes.data();
        State.End = int32_t(Size);
        State.FileSize = int64_t(Size);
    }

private:
    std::vector<uint8_t> Bytes;
};

inline std::string CharsOfText(const TMemory& Text) {
    std::string Chars;
    for (int32_t Pos = 0; Pos < Text.Size;) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (Item.Code == TTextItem::Plain)
            Chars.append(reinterpret_cast<const char*>(Text.Data + Pos), size_t(Item.Len));
        else if (Item.IsRecord() && IsCharCode(Item.Code))
            Chars += char(CharByteOfRecord(Item.Code, Item.Value));
        Pos += Item.Len;
    }
    return Chars;
}

inline void CheckReaderDocument(TDoc& Doc) {
    MV_FUZZ_CHECK(Doc.ParCount() >= 1, "the document has no paragraph");
    for (int32_t i = 0; i < Doc.ParCount(); ++i) {
        TPar& P = Doc.Par(i);
        const std::string Chars(reinterpret_cast<const char*>(P.Chars.Data), size_t(P.Chars.Size));
        MV_FUZZ_CHECK(CharsOfText(P.Text) == Chars,
                      "paragraph " + std::to_string(i) + ": the characters are out of step");
        // Only the last paragraph is open; every other one ends with its mark or with the
        // section break that ends its section.
        const bool Last = i == Doc.ParCount() - 1;
        MV_FUZZ_CHECK(Last || (!Chars.empty() && (Chars.back() == char(scParMark) ||
                                                  Chars.back() == char(SectionBreakCharByte))),
                      "paragraph " + std::to_string(i) + " does not end with its mark");
        P.BuildWideText();
        MV_FUZZ_CHECK(CharsOfText(P.Text) == Chars, "normalising changed the characters");
        MV_FUZZ_CHECK(P.WideText().size() == size_t(P.Chars.Size),
                      "the UTF-16 text has another number of characters");
    }
}

} // namespace mv::fuzz
