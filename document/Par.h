// One paragraph: its text as plain bytes and 8-byte inline records in reading order, one byte
// per visible character, the paragraph format, the laid-out lines, the spellcheck state the
// painter shows and, for a list paragraph, the small paragraph holding its label. The text is
// kept in canonical form (Normalize) so that format queries can rely on it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "document/WordEntries.h"
#include "foundation/Formats.h"
#include "foundation/Memory.h"
#include "platform/base/Types.h"

namespace mv {

class TDoc;
class TPar;
class TPage;
class TField;
class TSection;

// Flag bits of TPar::Flags.
enum TParFlag : uint8_t {
    pfLaidOut = 1,    // Lines is valid
    pfNormalized = 2, // Text is in canonical form
    pfListLabel = 4,  // this is a list-label paragraph
    pfHasSymbols = 8, // symbol-font characters, SYMBOL field text or Unicode records
    pfWideTextValid = 16,
    pfWordIndexValid = 32,
};

// Colours of spell marks.
constexpr int32_t SpellMarkMisspelt = 0x0000FF; // red
constexpr int32_t SpellMarkNoSpellchecker = 0x800000;    // navy: no spellchecker for the language

struct TSpellMark {
    int32_t From = 0; // first character index
    int32_t To = 0;   // index after the last character
    int32_t Color = SpellMarkMisspelt;
};

// One laid-out line of a paragraph. The layout fills it (BuildLines); the document reads its
// character span, its page and its placement.
class TLine {
public:
    TLine() = default;
    // A line still on a page lets the page know (through the layout services) that it goes.
    ~TLine();
    // A copy is a scratch object (zoom measuring): it is on no page's lists, so destroying it
    // leaves the page alone.
    TLine(const TLine&) = default;
    TLine& operator=(const TLine&) = default;
    TLine(TLine&&) = default;
    TLine& operator=(TLine&&) = default;

    int32_t ZoomStart = 0;
    int32_t FontAscent = 0;
    TMemory ZoomWidths;
    int32_t ZoomKey = NotSet;
    TPar* Par = nullptr;
    int32_t StartFormat = 0;
    int32_t MaxWidth = 0;
    int32_t Column = -1;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t TextOffset = 0; // byte offset in the paragraph's Text
    int32_t TextLength = 0;
    int32_t SeparatorSpace = 0;
    int32_t BottomPush = 0;
    int32_t Height = 0;
    int32_t Top = 0;
    int32_t SpacingOverlap = 0;
    int32_t FirstChar = 0; // index in the paragraph's Chars
    int32_t CharCount = 0;
    int16_t MaxRaise = 0;
    int16_t MaxLower = 0;
    TPage* Page = nullptr; // null while not placed
    int32_t LineIndex = 0;
    int32_t PageLineIndex = 0;
    TField* LastFootnoteRef = nullptr;
    TField* LastEndnoteRef = nullptr;
    uint8_t Overhang = 0;
    uint8_t Hyphenated = 0;
    uint8_t Painting = 0;
    std::vector<int32_t> Positions; // CharCount + 1 boundaries in layout units

    // The last character is a column, line or page break.
    bool EndsWithBreak() const;
};

// A paragraph's laid-out lines: a list of lines kept behind one pointer, made with the first
// line, so that a paragraph that was never laid out (most of a long document just read) pays
// a pointer for it, not a whole list. Reads and writes as the list does (what of it the
// program uses).
class TParLines {
public:
    using TList = std::vector<std::unique_ptr<TLine>>;
    using value_type = TList::value_type;
    using iterator = TList::iterator;
    using const_iterator = TList::const_iterator;

    bool empty() const { return !List || List->empty(); }
    size_t size() const { return List ? List->size() : 0; }
    value_type& operator[](size_t I) { return (*List)[I]; }
    const value_type& operator[](size_t I) const { return (*List)[I]; }
    value_type& front() { return List->front(); }
    const value_type& front() const { return List->front(); }
    value_type& back() { return List->back(); }
    const value_type& back() const { return List->back(); }
    iterator begin() { return Items().begin(); }
    iterator end() { return Items().end(); }
    const_iterator begin() const { return Items().begin(); }
    const_iterator end() const { return Items().end(); }

    void push_back(value_type Line) {
        if (!List) List = std::make_unique<TList>();
        List->push_back(std::move(Line));
    }
    // The lines go; the list stays for the next layout.
    void clear() {
        if (List) List->clear();
    }
    // Keeps the first N lines (N no more than there are).
    void resize(size_t N) {
        if (List) List->resize(N);
    }

private:
    std::unique_ptr<TList> List;

    // The lines, or an empty list shared by every paragraph without any (never written: a
    // write makes the paragraph's own list first).
    TList& Items() const;
};

// A paragraph's lines and buffers put aside while it is laid out with other content.
struct TParLayoutSnapshot {
    TParLines Lines;
    TMemory Text;
    TMemory Chars;
    uint8_t Flags = 0;
};

// What a pagination keeps of one paragraph's automatic note references between the pages the
// paragraph spans. Every page numbers the references from its first line to the paragraph's
// end; when the numbers carry on from the previous page's, the references from there on
// already hold them and nothing is read again.
struct TNoteNumbering {
    const TPar* Par = nullptr;
    const uint8_t* Data = nullptr; // the text the references were collected from
    int32_t Size = -1;
    std::vector<int32_t> Pos; // byte offset of each reference's field start, ascending
    std::vector<TField*> Refs;
    std::vector<int32_t> FootBefore; // footnote references in front of each entry (and in all)
    std::vector<int32_t> EndBefore;
    int32_t LastFrom = -1; // first entry the last numbering assigned, and its two counters
    int32_t LastFoot = 0;
    int32_t LastEnd = 0;
};

// What few paragraphs need, kept apart so that a paragraph without it costs a pointer: the
// UTF-16 text (built on demand), the spellcheck marks and checked interval, the table a
// paragraph stands in, the label paragraph of a list paragraph, the geometry of a list-label
// paragraph and its owner, and the word index. Made on the first write.
struct TParExtra {
    WideString WideText; // valid with pfWideTextValid; one unit per character
    int32_t ProofedFrom = 0;
    int32_t ProofedTo = 0;
    std::vector<TSpellMark> SpellMarks;
    uint8_t HasMisspellings = 0;
    uint8_t HasForeignMarks = 0;
    uint8_t LabelAlign = 0;
    int32_t LabelShift = 0;
    int32_t BulletScaleX = 0;
    int32_t BulletScaleY = 0;
    TPar* OwnerPar = nullptr;
    void* Table = nullptr; // same value for the paragraphs of one table; null outside
    std::unique_ptr<TPar> LabelPar;
    // Word and phrase index (document/WordEntries.h), made when the layout first builds it.
    std::unique_ptr<TWordIndex> WordIndex;
};

// A paragraph. Its members are ordered so that the common ones pack without padding (a file
// of short lines makes one paragraph per line); the rare ones live in a TParExtra.
class TPar {
public:
    explicit TPar(TDoc* Doc);
    ~TPar();
    TPar(const TPar&) = delete;
    TPar& operator=(const TPar&) = delete;

    TDoc* Doc = nullptr;
    TParLines Lines; // empty before the first layout
    int32_t Index = 0;
    uint8_t Flags = 0;
    TParFormat ParFormat{};
    int32_t SpaceBefore = 0; // resolved by pagination
    int32_t SpaceAfter = 0;
    uint32_t SpellStamp = 0;
    TMemory Text;
    TMemory Chars;

    // The rare members: read through the accessors (defaults without a block), written
    // through Extra(), which makes the block.
    TParExtra& Extra();
    const TParExtra* ExtraIfAny() const { return ExtraBlock.get(); }
    const WideString& WideText() const;
    const std::vector<TSpellMark>& SpellMarks() const;
    int32_t ProofedFrom() const { return ExtraBlock ? ExtraBlock->ProofedFrom : 0; }
    int32_t ProofedTo() const { return ExtraBlock ? ExtraBlock->ProofedTo : 0; }
    bool HasMisspellings() const { return ExtraBlock && ExtraBlock->HasMisspellings; }
    bool HasForeignMarks() const { return ExtraBlock && ExtraBlock->HasForeignMarks; }
    uint8_t LabelAlign() const { return ExtraBlock ? ExtraBlock->LabelAlign : 0; }
    int32_t LabelShift() const { return ExtraBlock ? ExtraBlock->LabelShift : 0; }
    int32_t BulletScaleX() const { return ExtraBlock ? ExtraBlock->BulletScaleX : 0; }
    int32_t BulletScaleY() const { return ExtraBlock ? ExtraBlock->BulletScaleY : 0; }
    TPar* OwnerPar() const { return ExtraBlock ? ExtraBlock->OwnerPar : nullptr; }
    void* Table() const { return ExtraBlock ? ExtraBlock->Table : nullptr; }
    // The small paragraph holding a list paragraph's label (made by the list numbering).
    TPar* LabelPar() const { return ExtraBlock ? ExtraBlock->LabelPar.get() : nullptr; }
    TWordIndex* WordIndex() const { return ExtraBlock ? ExtraBlock->WordIndex.get() : nullptr; }

    int32_t CharCount() const { return Chars.Size; }
    int32_t SpellMarkCount() const { return int32_t(SpellMarks().size()); }

    // Canonical form: no stray zero bytes, field marks before the format records in front of
    // them, note marks around ordinary fields at the same place, no format record that changes
    // nothing, no format records at the end of a text longer than 15 bytes. The characters stay
    // as they are. Nothing while normalised.
    void Normalize();
    int32_t LineCount() const { return int32_t(Lines.size()); }
    // Frees the lines; with DoLayout normalises and lays out for Width twips (less the right
    // indent); without it the paragraph is only marked out of date.
    void Relayout(bool DoLayout, int32_t Width);
    void BuildLines(int32_t FromLine, int32_t Width);
    bool LinesCoverText() const;
    bool IsPaginated() const;
    // Byte offset of the character with that index (clamped), after the records in front.
    int32_t CharIndexToOffset(int32_t Index) { return CharIndexToOffset(Index, 0, 0); }
    // The same, reading on from byte From, where character FromCount starts (an item
    // boundary the caller knows, with FromCount characters in front of it); an Index in
    // front of that place reads from the start.
    int32_t CharIndexToOffset(int32_t Index, int32_t From, int32_t FromCount);
    int32_t FindLine(int32_t Index, int32_t CurrentLine, bool PreferLineEnd) const;
    void GetLeadingCharFormat(TCharFormat& Format) const;
    TSection* GetBreakSection() const;
    void BuildWideText();
    std::vector<int32_t> GetSymbolCharIndexes();
    bool HasNumberLabel() const;
    void GetListLabelText(WideString& Result) const;
    bool HasNoteMark() const;
    bool ContainsCode17() const { return HasNoteMark(); }
    // The paragraph belongs to a list and its label paragraph shows something.
    bool HasListLabel() const {
        return ParFormat.HasList() && LabelPar() && LabelPar()->CharCount() > 0;
    }
    // Numbers the automatic note references from line LineIndex on; the counters advance.
    // Memo, kept by the caller over the pages of one pagination while the text stays as it
    // is, saves reading the rest of the paragraph again when the numbers carry on.
    bool NumberNotes(int32_t LineIndex, int32_t& FootnoteNo, int32_t& EndnoteNo,
                     TNoteNumbering* Memo = nullptr);
    bool UpdateNoteMarks(TField* RefField);
    void SaveLayout(TParLayoutSnapshot& Snapshot);
    void RestoreLayout(TParLayoutSnapshot& Snapshot);

    void ResetSpellState();
    void AddProofedRange(int32_t First, int32_t Last);
    void AddSpellMark(int32_t From, int32_t To, int32_t Color);
    bool IsRangeSpellchecked(int32_t First, int32_t Last) const;

    // Clears the normal-form and layout flags after the text changed.
    void TextChanged() {
        Flags &= uint8_t(~(pfLaidOut | pfNormalized));
        SpellStamp = 0;
    }

private:
    std::unique_ptr<TParExtra> ExtraBlock;
};
// A file of short lines makes one paragraph per line: the paragraph fits the heap's 160-byte
// block (152 bytes and the heap's 8-byte header).
static_assert(sizeof(TPar) <= 152, "a paragraph keeps to 152 bytes");

// Bytes at P before the next 0 byte, at most MaxLen.
int32_t PlainRunLength(const uint8_t* P, int32_t MaxLen);

// One item of paragraph text, read forwards from a known item start: a run of plain bytes, a
// well-formed 8-byte record, or a stray byte (a zero byte that starts no record, as damaged
// text may hold). A stray byte is no character. Every walk over paragraph text reads items
// this way, from the start of the text: a record boundary is never inferred backwards, since
// plain bytes and the insides of records can look like the end of a record.
struct TTextItem {
    static constexpr int Plain = -1;
    static constexpr int Stray = -2;
    int32_t Len = 0;
    int Code = Plain; // Plain, Stray or the record code
    int32_t Value = 0;

    bool IsRecord() const { return Code >= 0; }
    // Characters the item stands for in the one-byte-per-character buffer.
    int32_t Chars() const { return Code == Plain ? Len : IsCharCode(Code) ? 1 : 0; }
};
TTextItem TextItemAt(std::span<const uint8_t> Text, int32_t Pos);
inline TTextItem TextItemAt(const TMemory& Text, int32_t Pos) {
    return TextItemAt(Text.Bytes(), Pos);
}
// The same for a reader that stops at byte End (a line's end): a plain run is measured only
// up to there, so that stepping through a line of a paragraph of megabytes without a record
// costs the line, not the rest of the paragraph. Records are read whole.
TTextItem TextItemAt(std::span<const uint8_t> Text, int32_t Pos, int32_t End);
inline TTextItem TextItemAt(const TMemory& Text, int32_t Pos, int32_t End) {
    return TextItemAt(Text.Bytes(), Pos, End);
}

// The character set of a registered font (2 = symbol): TDocumentHooks::FontCharset when
// installed (programs and tests that run without a font manager), else FontManagerCharset.
int32_t FontCharsetOf(int32_t FontNumber);
// The character set the font manager gives a registered font; 0 without one.
int32_t FontManagerCharset(int32_t FontNumber);
// The code page that plain bytes in a font are read in: the code page of the font's
// character set; the symbol set and sets without a code page read as 1252.
uint32_t FontCodePage(int32_t FontNumber);
// The name of a registered font as UTF-8 ("" without a font manager or font): a name read
// from a file may be stored in its font's code page (a Cyrillic or Japanese face name), and
// is then converted from FontCodePage.
std::string FontNameUtf8(int32_t FontNumber);

} // namespace mv
