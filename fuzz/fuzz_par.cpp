// Paragraph buffers (document/Par): the input is the bytes of a paragraph's text, plain bytes
// and 8-byte inline records, possibly damaged. The values of field records are taken as an
// index into five fields of the fixture (a note's number mark, a note reference, an ordinary
// field, a SYMBOL field and a note text); font numbers select one of six character sets.
// The one-byte-per-character buffer is built from the text as the editing code builds it.
//
// Checked: character indexes map to the offsets of the character items; normalising keeps
// every character; the UTF-16 text has one unit per character; renumbering a note mark keeps
// the character buffer in step with the text.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Hooks.h"
#include "document/Par.h"
#include "document/TextSteps.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

namespace {

int32_t FuzzCharset(int32_t Font) {
    static constexpr int32_t Sets[] = {0, 2, 128, 134, 238, 161};
    return Sets[uint32_t(Font) % 6];
}

struct TFixture {
    TDoc Doc{true};
    TField NoteText, NoteNumber, NoteRef, Ordinary, Symbol;
    std::array<TField*, 5> Fields{&NoteNumber, &NoteRef, &Ordinary, &Symbol, &NoteText};
    TFixture() {
        TDocumentHooks Hooks = DocumentHooks();
        Hooks.FontCharset = &FuzzCharset;
        SetDocumentHooks(Hooks);
        NoteText.Kind = fkNoteText;
        NoteNumber.Kind = fkNoteNumber;
        NoteRef.Kind = fkNoteRef;
        NoteRef.AutoNumbered = 1;
        NoteRef.NoteText = &NoteText;
        NoteRef.NumberText = "12";
        Ordinary.Kind = fkField;
        Symbol.Kind = fkField;
        Symbol.FieldType = ftSymbol;
    }
};

std::string CharsOf(const TMemory& Text) {
    TMemory chars;
    AppendTextChars(chars, Text.Data, Text.Size);
    return std::string(reinterpret_cast<const char*>(chars.Data), size_t(chars.Size));
}

std::string CharsOf(const TPar& P) {
    return std::string(reinterpret_cast<const char*>(P.Chars.Data), size_t(P.Chars.Size));
}

// The byte offset of each character item, walking the text item by item.
std::vector<int32_t> CharOffsets(const TMemory& Text) {
    std::vector<int32_t> offsets;
    for (int32_t pos = 0; pos < Text.Size;) {
        const int32_t len = TextItemLength(Text.Data, Text.Size, pos);
        TMemory chars;
        AppendTextChars(chars, Text.Data + pos, len);
        if (Text.Data[pos] != 0)
            for (int32_t i = 0; i < chars.Size; ++i)
                offsets.push_back(pos + i);
        else if (chars.Size > 0)
            offsets.push_back(pos);
        pos += len;
    }
    return offsets;
}

void CheckCharIndexes(TPar& P, const char* When) {
    const std::vector<int32_t> offsets = CharOffsets(P.Text);
    MV_FUZZ_CHECK(int32_t(offsets.size()) == P.Chars.Size,
                  std::string("the text has another number of characters ") + When);
    // Every character of a short text, 64 spread over a long one (each lookup walks the text).
    const int32_t n = P.Chars.Size;
    std::vector<int32_t> indexes;
    for (int32_t k = 0; k < std::min(n, 64); ++k)
        indexes.push_back(n <= 64 ? k : int32_t(int64_t(k) * (n - 1) / 63));
    for (int32_t i : indexes) {
        const int32_t got = P.CharIndexToOffset(i);
        MV_FUZZ_CHECK(got == offsets[size_t(i)],
                      "character " + std::to_string(i) + " at offset " + std::to_string(got) +
                          ", its item is at " + std::to_string(offsets[size_t(i)]) + " " + When);
    }
    P.CharIndexToOffset(-1);
    P.CharIndexToOffset(n + 5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TFixture F;
    F.NoteRef.NumberText = "12";
    F.NoteRef.AutoNumbered = 1;
    if (Size > (1u << 20)) return 0;
    TPar P(&F.Doc);
    P.Text.Append(Data, int32_t(Size));
    // Field records name the fixture's fields.
    for (int32_t pos = 0; pos < P.Text.Size;) {
        const int32_t len = TextItemLength(P.Text.Data, P.Text.Size, pos);
        TControlRecord r;
        if (P.Text.Data[pos] == 0 && DecodeControlRecord(P.Text.Bytes(), pos, r) &&
            (r.Code == rcFieldStart || r.Code == rcFieldEnd)) {
            const TField* field = F.Fields[uint32_t(r.Value) % F.Fields.size()];
            EncodeControlRecord(P.Text.Data + pos, r.Code, int32_t(field->Handle()));
        }
        pos += len;
    }
    AppendTextChars(P.Chars, P.Text.Data, P.Text.Size);

    CheckCharIndexes(P, "before normalising");
    P.HasNoteMark();
    P.GetBreakSection();
    TCharFormat leading;
    P.GetLeadingCharFormat(leading);

    const std::string chars = CharsOf(P);
    P.BuildWideText(); // normalises first
    MV_FUZZ_CHECK(CharsOf(P.Text) == chars, "normalising changed the characters");
    MV_FUZZ_CHECK(P.WideText().size() == size_t(P.Chars.Size),
                  "UTF-16 text of " + std::to_string(P.WideText().size()) + " units for " +
                      std::to_string(P.Chars.Size) + " characters");
    CheckCharIndexes(P, "after normalising");
    for (int32_t i : P.GetSymbolCharIndexes())
        MV_FUZZ_CHECK(i >= 0 && i < P.Chars.Size, "a symbol character index out of range");

    int32_t footnote = 1, endnote = 1;
    P.NumberNotes(0, footnote, endnote);
    P.UpdateNoteMarks(&F.NoteRef);
    MV_FUZZ_CHECK(CharsOf(P.Text) == CharsOf(P),
                  "the character buffer is out of step after renumbering a note mark");
    CheckCharIndexes(P, "after renumbering a note mark");
    P.Normalize();
    MV_FUZZ_CHECK(CharsOf(P.Text) == CharsOf(P), "normalising changed the characters");
    P.Relayout(false, 0);
    return 0;
}
