#include "document/Par.h"
#include "document/Hooks.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {

constexpr int32_t SymbolCharset = 2;

// A record starting at Pos: its code and value (code -1 for a stray zero byte).
struct TRec {
    int Code = -1;
    int32_t Value = 0;
};

TRec RecordAt(const TMemory& Text, int32_t Pos) {
    TControlRecord R;
    if (DecodeControlRecord(Text.Bytes(), Pos, R)) return TRec{R.Code, R.Value};
    return TRec{};
}

// Steps over one item at Pos: a record (8 bytes), a plain run, or a stray zero byte.
int32_t ItemLength(const TMemory& Text, int32_t Pos) {
    return TextItemAt(Text, Pos).Len;
}

// Removes the zero bytes that start no record, keeping the plain runs and records in order:
// what is left reads item by item as before, and stays so when whole records are moved or
// deleted. A stray byte left in place could read as a record with the bytes that such an edit
// brings next to it, swallowing characters.
void DropStrayBytes(TMemory& Text) {
    int32_t To = 0;
    for (int32_t Pos = 0; Pos < Text.Size;) {
        // The item is read before anything is written at or after Pos.
        const TTextItem R = TextItemAt(Text, Pos);
        if (R.Code != TTextItem::Stray) {
            if (To != Pos) std::memmove(Text.Data + To, Text.Data + Pos, size_t(R.Len));
            To += R.Len;
        }
        Pos += R.Len;
    }
    if (To != Text.Size) Text.SetSize(To);
}

uint8_t FieldKindOf(int32_t Value) {
    const TField* F = FieldOfHandle(TObjectHandle(uint32_t(Value)));
    return F ? F->Kind : uint8_t(fkField);
}

bool IsNoteKind(uint8_t Kind) {
    return Kind == fkNoteText || Kind == fkNoteRef || Kind == fkNoteNumber;
}

bool IsSymbolField(int32_t Value) {
    const TField* F = FieldOfHandle(TObjectHandle(uint32_t(Value)));
    return F && F->Kind == fkField && F->FieldType == ftSymbol;
}

void SwapRecords(TMemory& Text, int32_t A) {
    uint8_t Tmp[ControlRecordSize];
    std::memcpy(Tmp, Text.Data + A, ControlRecordSize);
    std::memmove(Text.Data + A, Text.Data + A + ControlRecordSize, ControlRecordSize);
    std::memcpy(Text.Data + A + ControlRecordSize, Tmp, ControlRecordSize);
}

bool IsDbcsLeadByte(uint32_t CodePage, uint8_t B) {
    switch (CodePage) {
    case 932:
        return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC);
    case 936:
    case 949:
    case 950:
        return B >= 0x81 && B <= 0xFE;
    default:
        return false;
    }
}

// Appends the UTF-16 form of a plain run, one unit per byte so that unit indexes stay
// character indexes: the second byte of a double-byte character gives U+FEFF.
void AppendPlainRun(WideString& Out, const uint8_t* P, int32_t N, uint32_t CodePage) {
    const bool Dbcs = CodePage == 932 || CodePage == 936 || CodePage == 949 || CodePage == 950;
    if (!Dbcs) {
        // The single-byte pages of the font character sets all map ASCII to itself; plain
        // ASCII runs, the common case, need no converter (checked before converting: the
        // converter's string is the larger share of rebuilding a paragraph's text).
        if (std::all_of(P, P + N, [](uint8_t B) { return B < 0x80; })) {
            Out.append(P, P + N);
            return;
        }
        WideString W = platform::MultiByteToWide(
            CodePage, std::string_view(reinterpret_cast<const char*>(P), size_t(N)));
        W.resize(size_t(N), u'\uFFFD');
        Out += W;
        return;
    }
    for (int32_t i = 0; i < N; ++i) {
        if (IsDbcsLeadByte(CodePage, P[i]) && i + 1 < N) {
            WideString W = platform::MultiByteToWide(
                CodePage, std::string_view(reinterpret_cast<const char*>(P + i), 2));
            Out += W.empty() ? u'\uFFFD' : W[0];
            Out += u'\uFEFF';
            ++i;
        } else {
            WideString W = platform::MultiByteToWide(
                CodePage, std::string_view(reinterpret_cast<const char*>(P + i), 1));
            Out += W.empty() ? u'\uFFFD' : W[0];
        }
    }
}

} // namespace

// ---- Helpers ---------------------------------------------------------------------------

int32_t PlainRunLength(const uint8_t* P, int32_t MaxLen) {
    if (MaxLen <= 0) return 0;
    const void* Z = std::memchr(P, 0, size_t(MaxLen));
    return Z ? int32_t(static_cast<const uint8_t*>(Z) - P) : MaxLen;
}

TTextItem TextItemAt(std::span<const uint8_t> Text, int32_t Pos) {
    TTextItem Item;
    const int32_t Size = int32_t(Text.size());
    if (Pos < 0 || Pos >= Size) return Item;
    if (Text[size_t(Pos)] != 0) {
        Item.Len = PlainRunLength(Text.data() + Pos, Size - Pos);
        return Item;
    }
    TControlRecord R;
    if (!DecodeControlRecord(Text, Pos, R)) {
        Item.Len = 1;
        Item.Code = TTextItem::Stray;
        return Item;
    }
    Item.Len = ControlRecordSize;
    Item.Code = R.Code;
    Item.Value = R.Value;
    return Item;
}

TTextItem TextItemAt(std::span<const uint8_t> Text, int32_t Pos, int32_t End) {
    const int32_t Size = int32_t(Text.size());
    if (Pos < 0 || Pos >= Size || End <= Pos || End >= Size || Text[size_t(Pos)] == 0)
        return TextItemAt(Text, Pos);
    TTextItem Item;
    Item.Len = PlainRunLength(Text.data() + Pos, End - Pos);
    return Item;
}

int32_t FontManagerCharset(int32_t FontNumber) {
    if (FontManager) {
        if (const TRegFont* F = FontManager->RegFont(FontNumber)) return F->Charset;
    }
    return 0;
}

int32_t FontCharsetOf(int32_t FontNumber) {
    auto Lookup = DocumentHooks().FontCharset;
    return Lookup ? Lookup(FontNumber) : FontManagerCharset(FontNumber);
}

namespace {
// The code page a font of the character set reads its bytes in.
uint32_t CharsetBytesCodePage(int32_t Charset) {
    if (Charset == SymbolCharset) return 1252;
    const uint32_t Cp = CharsetToCodePage(Charset);
    // The ANSI and double-byte pages of the font character sets; anything else (OEM pages,
    // no page) reads as 1252.
    if (Cp == 874 || Cp == 932 || Cp == 936 || Cp == 949 || Cp == 950 || (Cp >= 1250 && Cp <= 1258))
        return Cp;
    return 1252;
}
}  // namespace

uint32_t FontCodePage(int32_t FontNumber) {
    return CharsetBytesCodePage(FontCharsetOf(FontNumber));
}

std::string FontNameUtf8(int32_t FontNumber) {
    if (!FontManager) return {};
    std::string Name = FontManager->GetRegFontName(FontNumber);
    // A character-set variant of a font keeps the name bytes of the font it was made from,
    // in that font's code page ("宋体" in a Western variant of a Chinese font).
    if (platform::WideToUtf8(platform::Utf8ToWide(Name)) != Name)
        Name = platform::WideToUtf8(
            AnsiToWide(Name, CharsetBytesCodePage(FontManager->NameCharset(FontNumber))));
    return Name;
}

// ---- TLine -------------------------------------------------------------------------------

TLine::~TLine() {
    if (Page) Pagination().LineDestroyed(*this);
}

bool TLine::EndsWithBreak() const {
    if (!Par || CharCount <= 0) return false;
    const int32_t Last = FirstChar + CharCount - 1;
    if (Last < 0 || Last >= Par->Chars.Size) return false;
    const uint8_t C = Par->Chars.Data[Last];
    return C == scColumnBreak || C == scLineBreak || C == scPageBreak;
}

// ---- TPar --------------------------------------------------------------------------------

TPar::TPar(TDoc* Doc) : Doc(Doc) {}

TPar::~TPar() = default;

TParExtra& TPar::Extra() {
    if (!ExtraBlock) ExtraBlock = std::make_unique<TParExtra>();
    return *ExtraBlock;
}

const WideString& TPar::WideText() const {
    static const WideString None;
    return ExtraBlock ? ExtraBlock->WideText : None;
}

const std::vector<TSpellMark>& TPar::SpellMarks() const {
    static const std::vector<TSpellMark> None;
    return ExtraBlock ? ExtraBlock->SpellMarks : None;
}

void TPar::Normalize() {
    if (Flags & pfNormalized) return;
    Flags &= uint8_t(~(pfHasSymbols | pfWideTextValid | pfWordIndexValid));

    // 0. Stray zero bytes (damaged text) are no character and go first, so that the steps
    // below, which move and delete whole records, keep every character.
    DropStrayBytes(Text);

    // 1. Field marks move in front of the format records before them; note marks enclose
    // ordinary fields that begin or end at the same place. Run holds the starts of the records
    // directly in front of Pos, found on the way forwards.
    std::vector<int32_t> Run;
    for (int32_t Pos = 0; Pos < Text.Size;) {
        const TTextItem R = TextItemAt(Text, Pos);
        if (!R.IsRecord()) {
            Run.clear();
            Pos += R.Len;
            continue;
        }
        if (R.Code == rcFieldStart || R.Code == rcFieldEnd) {
            const uint8_t Kind = FieldKindOf(R.Value);
            for (size_t k = Run.size(); k > 0; --k) {
                const TTextItem Prev = TextItemAt(Text, Run[k - 1]);
                bool Swap = IsCharFormatCode(Prev.Code);
                if (!Swap && R.Code == rcFieldStart && Prev.Code == rcFieldStart)
                    Swap = IsNoteKind(Kind) && !IsNoteKind(FieldKindOf(Prev.Value));
                if (!Swap && R.Code == rcFieldEnd && Prev.Code == rcFieldEnd)
                    Swap = !IsNoteKind(Kind) && IsNoteKind(FieldKindOf(Prev.Value));
                if (!Swap) break;
                SwapRecords(Text, Run[k - 1]);
            }
        }
        Run.push_back(Pos);
        Pos += ControlRecordSize;
    }

    // 2. Format records that change nothing go.
    TCharFormat InForce = DefaultCharFormat;
    TCharFormat AtLast = DefaultCharFormat;
    std::array<int32_t, CharFormatFieldCount> Seen;
    Seen.fill(-1);
    auto DeleteAt = [&](int32_t At) {
        Text.Delete(At, ControlRecordSize);
        for (auto& S : Seen)
            if (S > At) S -= ControlRecordSize;
    };
    for (int32_t Pos = 0; Pos < Text.Size;) {
        if (Text.Data[Pos] != 0 || !IsControlRecordAt(Text.Bytes(), Pos)) {
            AtLast = InForce;
            Seen.fill(-1);
            Pos += ItemLength(Text, Pos);
            continue;
        }
        const TRec R = RecordAt(Text, Pos);
        if (IsCharCode(R.Code)) {
            AtLast = InForce;
            Seen.fill(-1);
            if (R.Code == rcUnicodeChar) Flags |= pfHasSymbols;
            Pos += ControlRecordSize;
        } else if (IsCharFormatCode(R.Code)) {
            const int n = R.Code;
            if (R.Value == InForce[n]) {
                DeleteAt(Pos);
                continue;
            }
            InForce[n] = R.Value;
            if (n == cfFont && FontCharsetOf(R.Value) == SymbolCharset) Flags |= pfHasSymbols;
            if (Seen[size_t(n)] < 0) {
                Seen[size_t(n)] = Pos;
                Pos += ControlRecordSize;
                continue;
            }
            DeleteAt(Seen[size_t(n)]);
            Pos -= ControlRecordSize;
            if (R.Value == AtLast[n]) {
                DeleteAt(Pos);
                Seen[size_t(n)] = -1;
            } else {
                Seen[size_t(n)] = Pos;
                Pos += ControlRecordSize;
            }
        } else {
            if (R.Code == rcFieldStart && IsSymbolField(R.Value)) Flags |= pfHasSymbols;
            Pos += ControlRecordSize;
        }
    }
    // 3. The format records between two characters stand in field order, so that text with
    // the same characters, formats and marks has the same bytes however it was edited.
    for (int32_t Pos = 0; Pos < Text.Size;) {
        int32_t End = Pos;
        while (End + ControlRecordSize <= Text.Size && Text.Data[End] == 0 &&
               IsControlRecordAt(Text.Bytes(), End) && IsCharFormatCode(Text.Data[End + 1]))
            End += ControlRecordSize;
        if (End - Pos > ControlRecordSize) {
            std::vector<std::array<uint8_t, ControlRecordSize>> Run(
                size_t((End - Pos) / ControlRecordSize));
            std::memcpy(Run.data(), Text.Data + Pos, size_t(End - Pos));
            std::stable_sort(Run.begin(), Run.end(),
                             [](const auto& A, const auto& B) { return A[1] < B[1]; });
            std::memcpy(Text.Data + Pos, Run.data(), size_t(End - Pos));
        }
        Pos = End > Pos ? End : Pos + ItemLength(Text, Pos);
    }
    // The format records that end the text.
    std::vector<int32_t> Tail;
    [[maybe_unused]] int32_t TextChars = 0; // the characters the text stands for
    for (int32_t Pos = 0; Pos < Text.Size;) {
        const TTextItem R = TextItemAt(Text, Pos);
        TextChars += R.Chars();
        if (R.IsRecord() && IsCharFormatCode(R.Code))
            Tail.push_back(Pos);
        else
            Tail.clear();
        Pos += R.Len;
    }
    for (; Text.Size > 15 && !Tail.empty(); Tail.pop_back())
        Text.SetSize(Tail.back());
    // Invariant: the character buffer holds one byte per character of the text. An edit that
    // changed one without the other would shift every later position of the paragraph.
    assert(TextChars == Chars.Size);
    Flags |= pfNormalized;
}

void TPar::Relayout(bool DoLayout, int32_t Width) {
    Lines.clear();
    if (!DoLayout) {
        Flags &= uint8_t(~(pfLaidOut | pfNormalized));
        return;
    }
    Normalize();
    const int32_t Twips = Width - (ParFormat.RightIndent == NotSet ? 0 : ParFormat.RightIndent);
    const int32_t Units = Doc ? Doc->TwipsToScreen(Twips * 8) : MulDiv(Twips * 8, 96, 1440);
    BuildLines(0, Units);
    Flags |= pfLaidOut;
}

void TPar::BuildLines(int32_t FromLine, int32_t Width) {
    LineBuilding().BuildLines(*this, FromLine, Width);
    // Invariant: the lines cut the paragraph's characters in order, without gap or overlap,
    // from the first character to the last: the caret, hit testing and painting find a
    // character's line by its index.
    assert(LinesCoverText());
}

bool TPar::LinesCoverText() const {
    int32_t Next = 0;
    for (const auto& L : Lines) {
        if (L->FirstChar != Next || L->CharCount < 0) return false;
        Next += L->CharCount;
    }
    return Lines.empty() || Next == CharCount();
}

bool TPar::IsPaginated() const {
    return (Flags & pfLaidOut) && !Lines.empty() && Lines.back()->Page != nullptr;
}

int32_t TPar::CharIndexToOffset(int32_t Index, int32_t From, int32_t FromCount) {
    Index = std::clamp(Index, 0, std::max(0, Chars.Size - 1));
    const bool Resume = From > 0 && From <= Text.Size && FromCount >= 0 && FromCount <= Index;
    int32_t Pos = Resume ? From : 0, Count = Resume ? FromCount : 0;
    while (Pos < Text.Size) {
        // Records that are no character and stray bytes are passed: they stand in front of
        // the character.
        const TTextItem R = TextItemAt(Text, Pos);
        const int32_t n = R.Chars();
        if (n > 0 && Index < Count + n) return Pos + (Index - Count);
        Count += n;
        Pos += R.Len;
    }
    return Pos;
}

int32_t TPar::FindLine(int32_t Index, int32_t CurrentLine, bool PreferLineEnd) const {
    int32_t Low = 0, High = LineCount() - 1, Middle = 0;
    while (Low <= High) {
        Middle = (Low + High) / 2;
        const TLine& L = *Lines[size_t(Middle)];
        if (Index < L.FirstChar) {
            High = Middle - 1;
        } else if (Index >= L.FirstChar + L.CharCount) {
            Low = Middle + 1;
        } else {
            if (Middle > CurrentLine && Middle > 0 && Index == L.FirstChar &&
                (PreferLineEnd || !Lines[size_t(Middle - 1)]->EndsWithBreak()))
                return Middle - 1;
            return Middle;
        }
    }
    return Middle;
}

void TPar::GetLeadingCharFormat(TCharFormat& Format) const {
    Format = DefaultCharFormat;
    for (int32_t Pos = 0; Pos < Text.Size && Text.Data[Pos] == 0;) {
        const TRec R = RecordAt(Text, Pos);
        if (R.Code < 0 || IsCharCode(R.Code)) break;
        if (IsCharFormatCode(R.Code)) Format[R.Code] = R.Value;
        Pos += ControlRecordSize;
    }
}

TSection* TPar::GetBreakSection() const {
    // The last item other than field marks must be a section break.
    int32_t Break = -1;
    bool Found = false;
    for (int32_t Pos = 0; Pos < Text.Size;) {
        const TTextItem R = TextItemAt(Text, Pos);
        if (R.Code != rcFieldStart && R.Code != rcFieldEnd) {
            Found = R.Code == rcSectionBreak;
            Break = R.Value;
        }
        Pos += R.Len;
    }
    return Found ? TObjectHandles::Resolve<TSection>(TObjectHandle(uint32_t(Break))) : nullptr;
}

void TPar::BuildWideText() {
    Normalize();
    if (Flags & pfWideTextValid) return;
    WideString& WideText = Extra().WideText;
    WideText.clear();
    WideText.reserve(size_t(Chars.Size));
    int32_t Font = DefaultCharFormat.Font;
    // One unit for every character, so that unit indexes stay character indexes.
    for (int32_t Pos = 0; Pos < Text.Size;) {
        const TTextItem R = TextItemAt(Text, Pos);
        switch (R.Code) {
        case TTextItem::Plain:
            AppendPlainRun(WideText, Text.Data + Pos, R.Len, FontCodePage(Font));
            break;
        case cfFont:
            Font = R.Value;
            break;
        case rcSpecialChar:
            WideText += char16_t(uint32_t(R.Value) & 0xFFu);
            break;
        case rcUnicodeChar:
            WideText += char16_t(uint32_t(R.Value) & 0xFFFFu);
            break;
        case rcSectionBreak:
            WideText += char16_t(SectionBreakCharByte);
            break;
        case rcCellEnd:
            WideText += char16_t(CellEndCharByte);
            break;
        case rcRowEnd:
            WideText += char16_t(RowEndCharByte);
            break;
        case rcPicture:
            WideText += char16_t(PictureCharByte);
            break;
        case rcOLEObject:
            WideText += char16_t(OLEObjectCharByte);
            break;
        default:
            break;
        }
        Pos += R.Len;
    }
    Flags |= pfWideTextValid;
}

std::vector<int32_t> TPar::GetSymbolCharIndexes() {
    Normalize();
    std::vector<int32_t> Result;
    if (!(Flags & pfHasSymbols)) return Result;
    bool SymbolFont = FontCharsetOf(DefaultCharFormat.Font) == SymbolCharset;
    int32_t InSymbolField = 0;
    int32_t Index = 0;
    for (int32_t Pos = 0; Pos < Text.Size;) {
        if (Text.Data[Pos] != 0) {
            const int32_t n = PlainRunLength(Text.Data + Pos, Text.Size - Pos);
            if (SymbolFont || InSymbolField > 0)
                for (int32_t i = 0; i < n; ++i)
                    Result.push_back(Index + i);
            Index += n;
            Pos += n;
            continue;
        }
        const TRec R = RecordAt(Text, Pos);
        if (R.Code == cfFont) {
            // Inside a SYMBOL field this only sets the state in force after the field.
            SymbolFont = FontCharsetOf(R.Value) == SymbolCharset;
        } else if (R.Code == rcFieldStart && IsSymbolField(R.Value)) {
            ++InSymbolField;
        } else if (R.Code == rcFieldEnd && IsSymbolField(R.Value)) {
            if (InSymbolField > 0) --InSymbolField;
        } else if (IsCharCode(R.Code)) {
            if (R.Code == rcUnicodeChar || InSymbolField > 0) Result.push_back(Index);
            ++Index;
        }
        Pos += R.Code < 0 ? 1 : ControlRecordSize;
    }
    return Result;
}

bool TPar::HasNumberLabel() const {
    const TAutoList* List = ParFormat.GetList<TAutoList>();
    return List && !List->IsBulletLevel(ParFormat.ListLevel);
}

void TPar::GetListLabelText(WideString& Result) const {
    Result.clear();
    if (!HasNumberLabel() || !LabelPar()) return;
    const TMemory& T = LabelPar()->Text;
    for (int32_t Pos = 0; Pos < T.Size;) {
        if (T.Data[Pos] != 0) {
            Pos += PlainRunLength(T.Data + Pos, T.Size - Pos);
            continue;
        }
        const TRec R = RecordAt(T, Pos);
        if (R.Code == rcUnicodeChar) Result += char16_t(uint32_t(R.Value) & 0xFFFFu);
        Pos += R.Code < 0 ? 1 : ControlRecordSize;
    }
    const TAutoList* List = ParFormat.GetList<TAutoList>();
    if (!Result.empty() && CharCount() > 1 &&
        List->LevelOf(ParFormat.ListLevel).Follow != lfNothing)
        Result += u' ';
}

bool TPar::HasNoteMark() const {
    return Chars.Size > 0 && std::memchr(Chars.Data, scNoteRefMark, size_t(Chars.Size)) != nullptr;
}

bool TPar::NumberNotes(int32_t LineIndex, int32_t& FootnoteNo, int32_t& EndnoteNo,
                       TNoteNumbering* Memo) {
    int32_t Pos = 0;
    if (LineIndex >= 0 && LineIndex < LineCount())
        Pos = std::clamp(Lines[size_t(LineIndex)]->TextOffset, 0, Text.Size);
    // The records that are no character directly in front of the line start belong to it.
    // They follow the last character in front of the line, so the search starts at the
    // nearest earlier line that holds a character rather than at the paragraph's start
    // (numbering runs for each page a long paragraph spans).
    int32_t RunStart = -1;
    int32_t SearchFrom = 0;
    for (int32_t k = std::min(LineIndex, LineCount()) - 1; k >= 0; --k)
        if (Lines[size_t(k)]->CharCount > 0) {
            SearchFrom = std::clamp(Lines[size_t(k)]->TextOffset, 0, Pos);
            break;
        }
    for (int32_t At = SearchFrom; At < Pos;) {
        const TTextItem R = TextItemAt(Text, At);
        if (At + R.Len > Pos) {
            RunStart = -1;
            break;
        }
        if (R.IsRecord() && IsNonCharCode(R.Code)) {
            if (RunStart < 0) RunStart = At;
        } else {
            RunStart = -1;
        }
        At += R.Len;
    }
    if (RunStart >= 0) Pos = RunStart;

    TNoteNumbering Local;
    TNoteNumbering& M = Memo ? *Memo : Local;
    // The collected references hold while the text is the one they came from and the entry
    // found still starts its field there.
    auto Collected = [&](size_t k) {
        if (M.Par != this || M.Data != Text.Data || M.Size != Text.Size) return false;
        if (k >= M.Pos.size()) return true;
        const TRec R = RecordAt(Text, M.Pos[k]);
        return R.Code == rcFieldStart &&
               FieldOfHandle(TObjectHandle(uint32_t(R.Value))) == M.Refs[k];
    };
    auto FirstAtOrAfter = [&] {
        return size_t(std::lower_bound(M.Pos.begin(), M.Pos.end(), Pos) - M.Pos.begin());
    };
    size_t First = FirstAtOrAfter();
    if (!Collected(First)) {
        M = TNoteNumbering{};
        M.Par = this;
        M.Data = Text.Data;
        M.Size = Text.Size;
        int32_t Foot = 0, End = 0;
        for (int32_t At = 0; At < Text.Size; At += ItemLength(Text, At)) {
            if (Text.Data[At] != 0) continue;
            const TRec R = RecordAt(Text, At);
            if (R.Code != rcFieldStart) continue;
            TField* Ref = FieldOfHandle(TObjectHandle(uint32_t(R.Value)));
            if (!Ref || Ref->Kind != fkNoteRef || !Ref->AutoNumbered) continue;
            M.Pos.push_back(At);
            M.Refs.push_back(Ref);
            M.FootBefore.push_back(Foot);
            M.EndBefore.push_back(End);
            ++(Ref->NoteText && Ref->NoteText->NoteKind == 1 ? End : Foot);
        }
        M.FootBefore.push_back(Foot);
        M.EndBefore.push_back(End);
        First = FirstAtOrAfter();
    }
    const int32_t FootRest = M.FootBefore.back() - M.FootBefore[First];
    const int32_t EndRest = M.EndBefore.back() - M.EndBefore[First];
    // The last numbering gave every reference from its first entry on the next number in
    // turn: when this one starts inside that stretch with the number it gave there, the rest
    // already holds the numbers this one would give.
    if (M.LastFrom >= 0 && First >= size_t(M.LastFrom) &&
        FootnoteNo == M.LastFoot + M.FootBefore[First] - M.FootBefore[size_t(M.LastFrom)] &&
        EndnoteNo == M.LastEnd + M.EndBefore[First] - M.EndBefore[size_t(M.LastFrom)]) {
        FootnoteNo += FootRest;
        EndnoteNo += EndRest;
        return false;
    }
    M.LastFrom = int32_t(First);
    M.LastFoot = FootnoteNo;
    M.LastEnd = EndnoteNo;
    bool Changed = false;
    TSection* Section = nullptr;
    for (size_t k = First; k < M.Refs.size(); ++k) {
        TField* Ref = M.Refs[k];
        const bool Endnote = Ref->NoteText && Ref->NoteText->NoteKind == 1;
        if (!Section && Doc) Section = Doc->SectionOfPar(Index);
        if (SetNoteNumber(Ref, Section, Endnote ? EndnoteNo : FootnoteNo)) {
            Changed = true;
            if (Doc && Ref->NoteText) {
                const int32_t From = std::max(0, Ref->NoteText->Range.From.Par);
                const int32_t To = std::min(Ref->NoteText->Range.To.Par, Doc->ParCount() - 1);
                for (int32_t p = From; p <= To; ++p)
                    Doc->Par(p).Relayout(false, 0);
            }
        }
        ++(Endnote ? EndnoteNo : FootnoteNo);
    }
    return Changed;
}

bool TPar::UpdateNoteMarks(TField* RefField) {
    if (!RefField || !RefField->AutoNumbered) return false;
    bool Changed = false;
    int32_t CharIndex = 0;
    for (int32_t Pos = 0; Pos < Text.Size;) {
        if (Text.Data[Pos] != 0) {
            const int32_t n = PlainRunLength(Text.Data + Pos, Text.Size - Pos);
            CharIndex += n;
            Pos += n;
            continue;
        }
        const TRec R = RecordAt(Text, Pos);
        const TField* F =
            R.Code == rcFieldStart ? FieldOfHandle(TObjectHandle(uint32_t(R.Value))) : nullptr;
        if (!F || F->Kind != fkNoteNumber) {
            if (IsCharCode(R.Code)) ++CharIndex;
            Pos += R.Code < 0 ? 1 : ControlRecordSize;
            continue;
        }
        // The mark's text: the plain bytes up to its end record. Records other than format
        // records inside it leave the mark alone; its characters are still counted, records
        // that stand for one included.
        int32_t End = Pos + ControlRecordSize;
        std::string Old;
        int32_t MarkChars = 0;
        TMemory Formats;
        bool Plain = true;
        while (End < Text.Size) {
            const TTextItem E = TextItemAt(Text, End);
            if (E.Code == rcFieldEnd && E.Value == R.Value) break;
            MarkChars += E.Chars();
            if (E.Code == TTextItem::Plain)
                Old.append(reinterpret_cast<const char*>(Text.Data + End), size_t(E.Len));
            else if (!IsCharFormatCode(E.Code))
                Plain = false;
            else
                Formats.Append(Text.Data + End, ControlRecordSize);
            End += E.Len;
        }
        const std::string& New = RefField->NumberText;
        if (Plain && End < Text.Size && Old != New && !New.empty() &&
            New.find('\0') == std::string::npos && New.find('\1') == std::string::npos) {
            const int32_t Start = Pos + ControlRecordSize;
            Text.Delete(Start, End - Start);
            Text.Insert(New.data(), Start, int32_t(New.size()));
            Text.Insert(Formats.Data, Start, Formats.Size);
            Chars.Delete(CharIndex, int32_t(Old.size()));
            Chars.Insert(New.data(), CharIndex, int32_t(New.size()));
            TextChanged();
            Changed = true;
            End = Start + Formats.Size + int32_t(New.size());
            CharIndex += int32_t(New.size());
        } else {
            CharIndex += MarkChars;
        }
        Pos = End;
    }
    return Changed;
}

TParLines::TList& TParLines::Items() const {
    static TList None;
    return List ? *List : None;
}

void TPar::SaveLayout(TParLayoutSnapshot& Snapshot) {
    Snapshot.Lines = std::move(Lines);
    Lines.clear();
    Snapshot.Text.Assign(Text);
    Snapshot.Chars.Assign(Chars);
    Snapshot.Flags = Flags;
    Flags &= uint8_t(~pfLaidOut);
}

void TPar::RestoreLayout(TParLayoutSnapshot& Snapshot) {
    Lines = std::move(Snapshot.Lines);
    Snapshot.Lines.clear();
    Text.Assign(Snapshot.Text);
    Chars.Assign(Snapshot.Chars);
    Snapshot.Text.Clear();
    Snapshot.Chars.Clear();
    Flags = Snapshot.Flags;
}

// ---- Spell state --------------------------------------------------------------------------

void TPar::ResetSpellState() {
    const uint32_t Stamp = ProofingServices().RunStamp();
    if (Stamp == SpellStamp) return;
    SpellStamp = Stamp;
    if (!ExtraBlock) return; // nothing recorded yet
    ExtraBlock->ProofedFrom = ExtraBlock->ProofedTo = 0;
    ExtraBlock->SpellMarks.clear();
    ExtraBlock->HasMisspellings = ExtraBlock->HasForeignMarks = 0;
}

void TPar::AddProofedRange(int32_t First, int32_t Last) {
    ResetSpellState();
    TParExtra& E = Extra();
    const bool Touches = (Last >= E.ProofedFrom && Last <= E.ProofedTo) ||
                         (First >= E.ProofedFrom && First <= E.ProofedTo) ||
                         (First <= E.ProofedFrom && Last >= E.ProofedTo);
    if (Touches) {
        E.ProofedFrom = std::min(E.ProofedFrom, First);
        E.ProofedTo = std::max(E.ProofedTo, Last);
    } else if (E.ProofedFrom == 0 && E.ProofedTo == 0) {
        E.ProofedFrom = First;
        E.ProofedTo = Last;
    }
}

void TPar::AddSpellMark(int32_t From, int32_t To, int32_t Color) {
    ResetSpellState();
    TParExtra& E = Extra();
    for (const TSpellMark& M : E.SpellMarks)
        if (M.From == From && M.To == To) return;
    E.SpellMarks.push_back(TSpellMark{From, To, Color});
    if (Color == SpellMarkNoSpellchecker)
        E.HasForeignMarks = 1;
    else
        E.HasMisspellings = 1;
}

bool TPar::IsRangeSpellchecked(int32_t First, int32_t Last) const {
    return SpellStamp == ProofingServices().RunStamp() && ProofedFrom() <= First &&
           Last <= ProofedTo();
}

} // namespace mv
