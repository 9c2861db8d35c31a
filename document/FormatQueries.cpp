// Format queries: the character format in effect at a position (with the rules for field
// results), the formats common to a range, and the height of a line after the paragraph's
// line-spacing rule. A character's format is not stored per character: it is the default
// format after the paragraph's format records in front of it.
#include <algorithm>
#include <utility>
#include <vector>
#include <functional>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "foundation/Languages.h"
#include "foundation/Styles.h"

namespace mv {

namespace {

bool RecordAt(const TPar& P, int32_t Pos, TControlRecord& R) {
    return Pos >= 0 && Pos < P.Text.Size && P.Text.Data[Pos] == 0 &&
           DecodeControlRecord(P.Text.Bytes(), Pos, R);
}

// The offset of the first character at or after Pos (the end of the text when none).
int32_t NextCharOffset(const TPar& P, int32_t Pos) {
    TControlRecord R;
    while (Pos < P.Text.Size && RecordAt(P, Pos, R) && IsNonCharCode(R.Code))
        Pos += ControlRecordSize;
    return Pos;
}

// The core lookup: the default format with the records in front of character i - 1 (of
// character 0 when i is 0) applied. Unless IgnoreFields, a field result that ends right
// after that character gives way to the format that follows the field.
void PlainLookup(TPar& P, int32_t i, bool IgnoreFields, TCharFormat& F) {
    P.Normalize();
    F = DefaultCharFormat;
    i = std::clamp(i, 0, std::max(0, P.CharCount()));
    int32_t S = P.CharIndexToOffset(i > 0 ? i - 1 : 0);
    // At character 0 nothing lies before the position: text typed there goes in front of
    // whatever follows, so only positions after a character look past a field's end.
    if (!IgnoreFields && i > 0 && P.CharCount() > 0) {
        int32_t Pos = textwalk::OffsetAfterChar(P, i - 1);
        int Code = 0;
        while (TField* Fld = textwalk::FieldMarkAt(P, Pos, &Code)) {
            if (Code == rcFieldEnd && IsNonStructuralField(Fld)) {
                S = NextCharOffset(P, Pos + ControlRecordSize);
                break;
            }
            Pos += ControlRecordSize;
        }
    }
    ApplyCharFormatRecords(F, P.Text.Bytes(), S);
}

// The first non-structural field whose start mark stands in front of character i (after
// character i - 1); null when none.
TField* FieldStartingAt(TPar& P, int32_t i, int32_t& StartMark) {
    int32_t Pos = i > 0 ? textwalk::OffsetAfterChar(P, i - 1) : 0;
    TControlRecord R;
    while (RecordAt(P, Pos, R) && IsNonCharCode(R.Code)) {
        if (R.Code == rcFieldStart) {
            TField* F = FieldOfHandle(R.Handle());
            if (IsNonStructuralField(F)) {
                StartMark = Pos;
                return F;
            }
        }
        Pos += ControlRecordSize;
    }
    return nullptr;
}

// The character after character i - 1 is followed, across non-character records, by the
// end mark of a non-structural field.
bool CharEndsField(TPar& P, int32_t i) {
    if (i <= 0 || i > P.CharCount()) return false;
    int32_t Pos = textwalk::OffsetAfterChar(P, i - 1);
    TControlRecord R;
    while (RecordAt(P, Pos, R) && IsNonCharCode(R.Code)) {
        if (R.Code == rcFieldEnd && IsNonStructuralField(FieldOfHandle(R.Handle()))) return true;
        Pos += ControlRecordSize;
    }
    return false;
}

// Character i - 1 lies inside a SYMBOL field.
bool InSymbolField(TPar& P, int32_t i) {
    if (i <= 0) return false;
    const int32_t Limit = P.CharIndexToOffset(i - 1);
    int Open = 0;
    TControlRecord R;
    for (int32_t Pos = 0; Pos < Limit;) {
        if (P.Text.Data[Pos] != 0) {
            Pos += PlainRunLength(P.Text.Data + Pos, Limit - Pos);
            continue;
        }
        if (!RecordAt(P, Pos, R)) {
            ++Pos;
            continue;
        }
        if (R.Code == rcFieldStart || R.Code == rcFieldEnd) {
            const TField* F = FieldOfHandle(R.Handle());
            if (F && F->Kind == fkField && F->FieldType == ftSymbol)
                Open = R.Code == rcFieldStart ? Open + 1 : std::max(0, Open - 1);
        }
        Pos += ControlRecordSize;
    }
    return Open > 0;
}

// Calls Visit for every character-format record in [From, To) of a paragraph's text.
void ForEachFormatRecord(const TPar& P, int32_t From, int32_t To,
                         const std::function<bool(int, int32_t)>& Visit) {
    To = std::min(To, P.Text.Size);
    TControlRecord R;
    for (int32_t Pos = std::max(0, From); Pos < To;) {
        if (P.Text.Data[Pos] != 0) {
            Pos += PlainRunLength(P.Text.Data + Pos, To - Pos);
            continue;
        }
        if (!RecordAt(P, Pos, R)) {
            ++Pos;
            continue;
        }
        if (IsCharFormatCode(R.Code) && !Visit(R.Code, R.Value)) return;
        Pos += ControlRecordSize;
    }
}

// Walks a range the way the range queries read it: for each paragraph after the first its
// leading format (Leading), and the format records inside the range (Record). Either
// callback returns false to stop the walk.
void WalkRange(TDoc& D, const TDocRange& Range,
               const std::function<bool(const TCharFormat&, bool First)>& Leading,
               const std::function<bool(int, int32_t)>& Record) {
    if (D.ParCount() == 0) return;
    const int32_t FirstPar = std::clamp(Range.From.Par, 0, D.ParCount() - 1);
    const int32_t LastPar = std::clamp(Range.To.Par, FirstPar, D.ParCount() - 1);
    bool Go = true;
    auto Rec = [&](int C, int32_t V) { return Go = Record(C, V); };
    for (int32_t p = FirstPar; p <= LastPar && Go; ++p) {
        TPar& P = D.Par(p);
        P.Normalize();
        const bool IsFirst = p == FirstPar, IsLast = p == LastPar;
        // Characters of this paragraph inside the range: [From, To).
        const int32_t From = IsFirst ? std::max(0, Range.From.Char) : 0;
        const int32_t To = IsLast ? std::min(Range.To.Char, P.CharCount()) : P.CharCount();
        if (IsLast && !IsFirst && To <= 0) break; // the range ends before this paragraph
        if (!IsFirst || From == 0) {
            TCharFormat L;
            P.GetLeadingCharFormat(L);
            if (!Leading(L, IsFirst)) return;
        }
        const int32_t Start = P.CharIndexToOffset(From);
        const int32_t End = IsLast ? (To - 1 >= From ? P.CharIndexToOffset(To - 1) : Start)
                                   : P.Text.Size;
        ForEachFormatRecord(P, Start, End, Rec);
    }
}

}  // namespace

void TDoc::GetParCharFormat(int32_t ParIndex, int32_t i, TCharFormat& F) {
    if (ParIndex < 0 || ParIndex >= ParCount()) {
        F = DefaultCharFormat;
        return;
    }
    TPar& P = Par(ParIndex);
    P.Normalize();
    i = std::clamp(i, 0, P.CharCount());
    if (Flag(dfPlainFormatLookup)) {
        PlainLookup(P, i, true, F);
        return;
    }
    if (i == 0 || CharEndsField(P, i)) {
        int32_t StartMark = 0;
        while (TField* Fld = FieldStartingAt(P, i, StartMark)) {
            // Find the field's end in this paragraph.
            int32_t EndIndex = -1;
            int Code = 0;
            for (int32_t Pos = StartMark + ControlRecordSize; Pos < P.Text.Size;) {
                if (P.Text.Data[Pos] != 0) {
                    Pos += PlainRunLength(P.Text.Data + Pos, P.Text.Size - Pos);
                    continue;
                }
                if (textwalk::FieldMarkAt(P, Pos, &Code) == Fld && Code == rcFieldEnd) {
                    EndIndex = textwalk::CharsBefore(P, Pos);
                    break;
                }
                Pos += IsControlRecordAt(P.Text.Bytes(), Pos) ? ControlRecordSize : 1;
            }
            if (EndIndex < 0 || EndIndex >= P.CharCount()) {
                // The field spans paragraphs or takes the paragraph's end: the paragraph
                // style's format, with the language found in the text.
                TCharFormat Found;
                PlainLookup(P, i, false, Found);
                F = DefaultCharFormat;
                if (Styles && Styles->IsValidIndex(P.ParFormat.Style))
                    (*Styles)[P.ParFormat.Style].GetEffectiveFormats(&F, nullptr, 0);
                F.Language = Found.Language;
                return;
            }
            if (EndIndex <= i) break; // an empty field: nothing to step over
            i = EndIndex;
        }
    }
    PlainLookup(P, i, false, F);
    if (InSymbolField(P, i)) {
        TCharFormat Plain;
        PlainLookup(P, i, true, Plain);
        F.Size = Plain.Size;
    }
}

void TDoc::GetCharFormatAt(const TDocPos& Pos, TCharFormat& F) {
    GetParCharFormat(Pos.Par, Pos.Char, F);
}

int32_t TDoc::GetLanguageAt(int32_t ParIndex, int32_t Char) {
    TCharFormat F;
    GetParCharFormat(ParIndex, Char, F);
    return F.Language;
}

bool TDoc::IsItalicAt(int32_t ParIndex, int32_t Char) {
    TCharFormat F;
    GetParCharFormat(ParIndex, Char, F);
    return F.Italic == 1;
}

void TDoc::GetRangeParFormat(const TDocRange& Range, TParFormat& P, bool Merge) {
    if (ParCount() == 0) return;
    const int32_t First = std::clamp(Range.From.Par, 0, ParCount() - 1);
    const int32_t Last = std::clamp(Range.To.Par, First, ParCount() - 1);
    if (Merge)
        ParFormatCommon(P, Par(First).ParFormat);
    else
        P = Par(First).ParFormat;
    for (int32_t p = First + 1; p <= Last; ++p) ParFormatCommon(P, Par(p).ParFormat);
}

void TDoc::GetRangeCharFormat(const TDocRange& Range, TCharFormat& F, bool Merge) {
    if (ParCount() == 0) return;
    const int32_t First = std::clamp(Range.From.Par, 0, ParCount() - 1);
    TPar& P = Par(First);
    P.Normalize();
    TCharFormat Start = DefaultCharFormat;
    ApplyCharFormatRecords(Start, P.Text.Bytes(),
                           P.CharIndexToOffset(std::clamp(Range.From.Char, 0, P.CharCount())));
    if (Merge)
        CharFormatCommon(F, Start);
    else
        F = Start;
    WalkRange(
        *this, Range,
        [&](const TCharFormat& L, bool IsFirst) {
            if (!IsFirst) CharFormatCommon(F, L);
            return true;
        },
        [&](int n, int32_t V) {
            if (F[n] != NotSet && F[n] != V && !(n == cfFont && SameFontFace(F[n], V)))
                F[n] = NotSet;
            return true;
        });
}

bool TDoc::RangeFormatDiffers(const TDocRange& Range, const TCharFormat& F) {
    bool Differs = false;
    WalkRange(
        *this, Range,
        [&](const TCharFormat& L, bool) {
            Differs = !CharFormatsEqual(L, F);
            return !Differs;
        },
        [&](int n, int32_t V) {
            Differs = F[n] != V;
            return !Differs;
        });
    return Differs;
}

int32_t TDoc::GetLineSpacing(int32_t Height, int32_t FontHeight, const TParFormat& P) const {
    if (P.LineSpacingRule == 0) {
        if (P.LineSpacing < 0) return TwipsToScreen(-P.LineSpacing);
        return std::max(Height, TwipsToScreen(P.LineSpacing));
    }
    if (P.LineSpacingRule == 1)
        return std::max(1, Height + MulDiv(FontHeight, P.LineSpacing - 240, 240));
    return Height;
}

// The language a document is mostly written in (the word frequencies and the e-book's
// metadata use it).
int32_t TDoc::GetMainLanguage() {
    std::vector<TCountedLang> Counts; // in the order first met
    const int32_t Last = std::min(StoryLastPar(stEndnotes), ParCount() - 1);
    for (int32_t p = Last; p >= 0; --p) {
        const int32_t Lang = GetLanguageAt(p, 0);
        const int32_t i =
            TLangManager::IndexOfCountedLang(Counts, int32_t(Counts.size()) - 1, Lang);
        if (i < 0)
            Counts.push_back({Lang, 1});
        else
            ++Counts[size_t(i)].Count;
    }
    int32_t Best = Counts.empty() ? DefaultCharFormat.Language : Counts[0].Lang;
    int32_t BestCount = 0;
    // A later-listed language wins a tie.
    for (const TCountedLang& C : Counts)
        if (C.Count >= BestCount) {
            Best = C.Lang;
            BestCount = C.Count;
        }
    return Best;
}

}  // namespace mv
