// RTF reader (files/RtfReader): the input is an RTF file, read from memory into a windowless
// document.
//
// Checked: every paragraph's text is well-formed (plain bytes and whole records, no stray
// byte) and its one-byte-per-character buffer is in step with it; every paragraph but the last
// ends with its paragraph mark (field and bookmark ends may follow it).
#include <string>

#include "document/Doc.h"
#include "document/Par.h"
#include "files/LoadState.h"
#include "files/RtfReader.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

namespace {

void CheckParagraph(const TPar& Par, bool Last) {
    const std::span<const uint8_t> Text = Par.Text.Bytes();
    std::string Chars;
    int32_t Pos = 0, LastCode = TTextItem::Plain, LastValue = 0;
    while (Pos < int32_t(Text.size())) {
        const TTextItem Item = TextItemAt(Text, Pos);
        if (Item.Code == TTextItem::Stray) fuzz::Fail("fuzz_rtf", "a stray byte in the text");
        if (Item.Code == TTextItem::Plain)
            Chars.append(reinterpret_cast<const char*>(Text.data() + Pos), size_t(Item.Len));
        else if (IsCharCode(Item.Code))
            Chars += char(CharByteOfRecord(Item.Code, Item.Value));
        // Field and bookmark ends may follow the mark of the paragraph they close in.
        if (Item.Code != rcFieldEnd) {
            LastCode = Item.Code;
            LastValue = Item.Value;
        }
        Pos += Item.Len;
    }
    if (Chars != std::string(reinterpret_cast<const char*>(Par.Chars.Data), size_t(Par.Chars.Size)))
        fuzz::Fail("fuzz_rtf", "the character buffer is out of step with the text");
    // A paragraph ends with its mark, or with the section break that ends its section.
    if (!Last && !(LastCode == rcSpecialChar && LastValue == scParMark) &&
        LastCode != rcSectionBreak)
        fuzz::Fail("fuzz_rtf", "a paragraph without its paragraph mark");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    TDoc Doc(true);
    TDocOpeningOptions Options;
    Options.Source = 1;
    Options.Format = dfmtRtf;
    TDocLoadState State;
    State.Doc = &Doc;
    State.Options = &Options;
    State.Buffer = reinterpret_cast<uint8_t*>(Bytes.data());
    State.End = int32_t(Bytes.size());
    State.FileSize = int64_t(Bytes.size());
    State.DefaultCharFormat = DefaultCharFormat;
    State.DefaultParFormat = DefaultParFormat;
    ReadRtf(State);
    for (size_t I = 0; I < Doc.Paragraphs.size(); ++I)
        CheckParagraph(*Doc.Paragraphs[I], I + 1 == Doc.Paragraphs.size());
    return 0;
}
