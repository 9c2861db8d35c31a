/*
 * Appends input characters to the paragraph being filled, keeping two buffers in step: Text takes
 * plain bytes and control records, Chars takes one byte for each plain byte or character record. A
 * code point goes from PutChar to PutUnit, which chooses between a byte of the code page in force,
 * a special character and a Unicode record; bytes then pass through PutByte. SetCodePageFont
 * chooses that code page, and before its first call units outside ASCII find no byte. State.Doc
 * and State.CurPar must be set before a paragraph is ended.
 */
#include "files/ReaderText.h"

#include <array>
#include <memory>
#include <string>

#include "document/Doc.h"
#include "document/InsertText.h"
#include "document/Par.h"
#include "files/LoadState.h"
#include "files/ReaderRoutines.h"
#include "foundation/MsgBox.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

// The byte of each UTF-16 unit in a single-byte code page (0: none), made once per page.
const uint8_t* CodePageTable(uint32_t CodePage) {
    struct TEntry {
        uint32_t CodePage;
        std::unique_ptr<uint8_t[]> Bytes;
    };
    static std::array<TEntry, 4> Cache;
    static size_t Next = 0;
    for (const TEntry& E : Cache)
        if (E.Bytes && E.CodePage == CodePage) return E.Bytes.get();
    // The array starts zeroed and spans all 65536 values of a UTF-16 unit, so PutUnit indexes it
    // without a range check.
    auto Bytes = std::make_unique<uint8_t[]>(65536);
    for (unsigned B = 128; B < 256; ++B) {
        const WideString W = platform::MultiByteToWide(CodePage, std::string(1, char(uint8_t(B))));
        // The lowest byte wins when two decode to the same unit. In Windows-1252 byte 0x80 decodes
        // to U+20AC, so Bytes[0x20AC] becomes 0x80.
        if (W.size() == 1 && W[0] >= 128 && Bytes[W[0]] == 0) Bytes[W[0]] = uint8_t(B);
    }
    TEntry& E = Cache[Next++ % Cache.size()];
    E.CodePage = CodePage;
    E.Bytes = std::move(Bytes);
    return E.Bytes.get();
}

bool IsDoubleByteCodePage(uint32_t Cp) {
    return Cp == 932 || Cp == 936 || Cp == 949 || Cp == 950;
}

} // namespace

uint8_t ImportSpecialChar(uint8_t Byte) {
    // Text files map their control bytes to special characters as typing does.
    return uint8_t(TypedSpecialKind(Byte));
}

void TReaderText::SetCodePageFont(int32_t Font) {
    uint32_t Cp = Font == NotSet ? 0 : FontCodePage(Font);
    if (Cp == 0) Cp = platform::AnsiCodePage();
    // A double-byte page never gets a table, so for it a null Table is no reason to look again.
    if (Cp == CodePage && (Table || IsDoubleByteCodePage(Cp))) return;
    CodePage = Cp;
    Table = IsDoubleByteCodePage(Cp) || !platform::IsCodePageSupported(Cp) ? nullptr
                                                                           : CodePageTable(Cp);
}

void TReaderText::StartParagraph(TPar& P, const TMemory& Prefix, const TParFormat& Format) {
    P.ParFormat = Format;
    // Prefix reaches Text alone, so it must hold records that are no characters, or Chars would
    // fall out of step.
    if (Prefix.Size > 0) P.Text.AppendMemory(Prefix);
    P.TextChanged();
}

void TReaderText::EndParagraph(const TMemory& Prefix, const TParFormat& Format) {
    TDoc& Doc = *State.Doc;
    PutCharRecord(rcSpecialChar, scParMark);
    // The finished paragraph grows no more: its buffers keep only its bytes, which for
    // files of many short lines is most of what they would hold.
    State.CurPar->Text.ShrinkToFit();
    State.CurPar->Chars.ShrinkToFit();
    TPar* Raw = &AppendReadParagraph(Doc);
    StartParagraph(*Raw, Prefix, Format);
    State.CurPar = Raw;
}

void TReaderText::PutByte(uint8_t B) {
    // The table is asked before the control-byte test; the other way round a tab would be dropped.
    if (const uint8_t Special = ImportSpecialChar(B)) {
        PutCharRecord(rcSpecialChar, Special);
        return;
    }
    if (B < 32) return;
    State.CurPar->Text.AppendByte(B);
    State.CurPar->Chars.AppendByte(B);
}

void TReaderText::PutPlain(const uint8_t* Bytes, int32_t Count) {
    State.CurPar->Text.Append(Bytes, Count);
    State.CurPar->Chars.Append(Bytes, Count);
}

void TReaderText::PutChar(char32_t C) {
    if (C < 0x10000) {
        PutUnit(char16_t(C));
        return;
    }
    C -= 0x10000;
    // U+1F600 leaves 0xF600 after the subtraction and is stored as 0xD83D and 0xDE00.
    PutCharRecord(rcUnicodeChar, int32_t(0xD800 + (C >> 10)));
    PutCharRecord(rcUnicodeChar, int32_t(0xDC00 + (C & 0x3FF)));
}

void TReaderText::PutUnit(char16_t U) {
    if (U < 128) {
        PutByte(uint8_t(U));
        return;
    }
    if (Table && Table[U] != 0) {
        // Goes through PutByte so that a page byte listed in the import table still becomes a
        // special character.
        PutByte(Table[U]);
        return;
    }
    switch (U) {
    case 0x2002:
        PutCharRecord(rcSpecialChar, scEnSpace);
        return;
    case 0x2003:
        PutCharRecord(rcSpecialChar, scEmSpace);
        return;
    case 0x2005:
        PutCharRecord(rcSpecialChar, scQuarterEmSpace);
        return;
    case 0x2013:
        PutCharRecord(rcSpecialChar, scEnDash);
        return;
    case 0x2014:
        PutCharRecord(rcSpecialChar, scEmDash);
        return;
    case 0x00A0:
        PutCharRecord(rcSpecialChar, scNonBreakingSpace);
        return;
    case 0xFEFF:
        return; // a byte-order mark inside the text is no character
    default:
        PutCharRecord(rcUnicodeChar, int32_t(U));
    }
}

void TReaderText::PutCharRecord(int Code, int32_t Value) {
    AppendControlRecord(State.CurPar->Text, Code, Value);
    State.CurPar->Chars.AppendByte(CharByteOfRecord(Code, Value));
}

void TReaderText::PutRecord(int Code, int32_t Value) {
    AppendControlRecord(State.CurPar->Text, Code, Value);
}

bool AtInputEnd(const TDocLoadState& State, int32_t End) {
    if (!State.Options || State.Options->Source != 0) return true;
    // BufferOffset 4096 with End 904 reaches a FileSize of 5000 and counts as the end.
    return State.BufferOffset + End >= State.FileSize;
}

void ShowReaderError(const TDocLoadState& State) {
    if (!State.Options || State.Options->Source != 0) return;
    const std::string Name =
        State.Options->FileName.empty() ? State.ReadFileName : State.Options->FileName;
    ShowErrorMsg("Error opening document \"" + Name + "\"");
}

} // namespace mv
