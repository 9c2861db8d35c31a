// Character formatting: applying a character format to ranges (or, with nothing selected, to
// the typing format or the word at the caret), growing and shrinking one field, and applying
// what the format brush picked up.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/Services.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"

namespace mv {

namespace {

// Character formats are applied as sparse requests, in which a NotSet field means leave that field
// alone. FormatFont is the funnel: StepCharFormat and the brush without a style name both reach
// the text through it, and it records one operation for each range that really changes.
// StepCharFormat first works out new values with SteppedCharValue, then sends one-field requests.
// CurCharFormat is the shared state: it holds the typing format, supplies the value to step from,
// and has NotSet in a field whose value is mixed.
bool SwitchedOn(const TCharFormat& F, int n) {
    return F[n] != NotSet && F[n] > 0;
}

// Exclusive attributes of one request: visited from the highest field down, so that of two
// partners switched on together the higher one wins.
void ResolveExclusive(TCharFormat& F) {
    // The loser is set to 0, not NotSet, so the request also switches it off in the text. Being 0,
    // it is skipped when the loop reaches it and cannot clear the winner in turn.
    for (int n = CharFormatFieldCount - 1; n >= 0; --n) {
        if (!SwitchedOn(F, n)) continue;
        switch (n) {
        case cfDoubleStrike:
            F.Strike = 0;
            break;
        case cfStrike:
            F.DoubleStrike = 0;
            break;
        case cfAllCaps:
            F.SmallCaps = 0;
            break;
        case cfSmallCaps:
            F.AllCaps = 0;
            break;
        case cfEngrave:
            F.Shadow = F.Outline = F.Emboss = 0;
            break;
        case cfEmboss:
            F.Shadow = F.Outline = F.Engrave = 0;
            break;
        case cfShadow:
        case cfOutline:
            F.Emboss = F.Engrave = 0;
            break;
        default:
            break;
        }
    }
}

// B must be positive. 150 / 100 gives (300 + 100) / 200 = 2, and -150 / 100 gives (-300 - 100) /
// 200 = -2.
int32_t RoundDiv(int64_t A, int64_t B) {
    // Rounded to nearest, halves away from zero.
    const int64_t Q = (2 * A + (A >= 0 ? B : -B)) / (2 * B);
    return int32_t(Q);
}

const std::vector<int32_t>& FontSizeList() {
    return Options.General.FontSizes.empty() ? DefaultFontSizes() : Options.General.FontSizes;
}

// The value a grow or shrink step gives a field.
int32_t SteppedCharValue(int32_t Field, int32_t V, int32_t Step) {
    int32_t R;
    if (Field == cfSize) {
        const auto& Sizes = FontSizeList();
        // Step -2000 asks for the next smaller listed size and 2000 for the next larger. The whole
        // list is scanned, so its order does not matter; R == V means no candidate yet, and V
        // stays when none exists. From 21 with sizes 16, 20 and 22, a step down gives 20.
        if (Step == -2000) {
            R = V;
            for (int32_t S : Sizes)
                if (S < V && (R == V || S > R)) R = S;
        } else if (Step == 2000) {
            R = V;
            for (int32_t S : Sizes)
                if (S > V && (R == V || S < R)) R = S;
        } else if (Step >= -1999 && Step <= 1999) {
            R = V + Step;
        } else {
            // Above 1999 the step carries a percentage offset by 2000: 2110 means 110 percent, so
            // 20 becomes 2200 / 100 = 22.
            R = RoundDiv(int64_t(V) * (Step - 2000), 100);
        }
        return std::clamp(R, 2, 2000);
    }
    if (Field == cfSpacing) {
        // Spacing is brought to an even value before the step is added: 7 becomes 8, and -7
        // becomes -8.
        R = RoundDiv(V, 2) * 2 + Step;
        return std::clamp(R, -20000, 20000);
    }
    R = V + Step;
    if (Field == cfVertOffset) R = std::clamp(R, -1000, 1000);
    return R;
}

} // namespace

// ---- Applying a character format -------------------------------------------------------------

void TDoc::FormatFont(const TCompoundFragment* Fragment, const TDocRange* Range, uint8_t Flags,
                      const TCharFormat& CharFormat) {
    TCharFormat F = CharFormat;
    if (IsCharFormatEmpty(F)) return;
    // Done before the paths part, so the typing format never receives two exclusive partners from
    // one request either.
    ResolveExclusive(F);
    TCompoundFragment Work = WorkingFragment(*this, Fragment, Range);

    // With only a caret, the word around it (or the spellchecking unit when a language is
    // applied) may take the format.
    if ((Options.Edit.FmtWithoutSel || Flag(dfApplyingLanguage)) && Work.IsEmpty()) {
        const TDocPos At = Work.Ranges(0)->From;
        TDocSpan Unit;
        Unit.Pos = At;
        Unit.Count = 0;
        if (At.Par >= 0 && At.Par < ParCount()) {
            if (F.Language == NotSet) {
                GetWordAt(At, Unit);
            } else {
                int32_t Extra = 0;
                ProofingServices().FindWordAt(*this, At, Unit, Extra);
            }
            const int32_t Start = Unit.Pos.Char, End = Unit.Pos.Char + Unit.Count;
            // A caret at the edge of a word does not count as inside, except when a language is
            // applied. For a word at 4 to 9, carets 5 to 8 format the word; 4 and 9 take it in
            // only for a language.
            const bool Inside = Unit.Count > 0 && Unit.Pos.Par == At.Par &&
                                ((Start < At.Char && At.Char < End) ||
                                 (Flag(dfApplyingLanguage) && F.Language != NotSet &&
                                  Start <= At.Char && At.Char <= End));
            // Failing that, a paragraph whose only character is its mark has the mark itself
            // formatted.
            if (Inside)
                Work.SetRange(At.Par, Start, At.Par, End);
            else if (Par(At.Par).CharCount() == 1)
                Work.SetRange(At.Par, At.Char, At.Par, At.Char + 1);
        }
    }

    // Tested again because the caret's word may have become the range above.
    if (Work.IsEmpty()) {
        // Only the format that typing uses changes.
        for (int n = 0; n < CharFormatFieldCount; ++n)
            if (F[n] != NotSet) CurCharFormat[n] = F[n];
        if (Flag(dfReady)) SetFlag(dfCaretFormatChanged);
        return;
    }

    // Typing-format changes still pending join the request, but only in fields it leaves unset.
    if (Flag(dfCaretFormatChanged)) CharFormatFillUnset(F, CurCharFormat);
    for (int32_t i = 0; i < Work.Count(); ++i) {
        const TDocRange& R = *Work.Ranges(i);
        if (IsRangeEmpty(R)) continue;
        auto Step = std::make_unique<TFormatFontOperation>(this, R, F);
        // The step has to run before ChangedNothing can tell whether it is worth recording; a step
        // without effect is freed here and leaves nothing to undo.
        Step->Redo();
        if (!Step->ChangedNothing()) AddSubOperation(std::move(Step));
    }
    KeepSelectionInUpdate(*this, (Flags & 1) != 0);
}

// ---- Growing and shrinking one field ----------------------------------------------------------

void TDoc::StepCharFormat(const TCompoundFragment* Fragment, const TDocRange* Range, int32_t Field,
                          int32_t Step) {
    // Field indexes the format arrays below, so it must be in range.
    if (Field < 0 || Field >= CharFormatFieldCount) return;
    const TCompoundFragment Work = WorkingFragment(*this, Fragment, Range);
    TCharFormat Request;
    ResetCharFormat(Request);

    if (Work.IsEmpty()) {
        const int32_t Current =
            CurCharFormat[Field] != NotSet ? CurCharFormat[Field] : DefaultCharFormat[Field];
        Request[Field] = SteppedCharValue(Field, Current, Step);
        // Work is still empty here, so FormatFont decides between the typing format and the word
        // at the caret.
        FormatFont(&Work, nullptr, 0, Request);
        return;
    }

    for (int32_t i = 0; i < Work.Count(); ++i) {
        const TDocRange R = *Work.Ranges(i);
        if (IsRangeEmpty(R)) continue;
        if (CurCharFormat[Field] != NotSet) {
            Request[Field] = SteppedCharValue(Field, CurCharFormat[Field], Step);
            TCharFormat Change = Request;
            // A value already at its limit leaves no difference, and FormatFont returns at once on
            // an empty request.
            CharFormatDiff(Change, CurCharFormat);
            FormatFont(nullptr, &R, 0, Change);
            continue;
        }
        // Mixed values: every run of one value is stepped from its own value.
        struct TRun {
            int32_t Par, From, To, Value;
        };
        // The runs are collected before anything is formatted, because formatting changes the very
        // text being scanned.
        std::vector<TRun> Runs;
        for (int32_t P = std::max(0, R.From.Par); P <= R.To.Par && P < ParCount(); ++P) {
            TPar& Pa = Par(P);
            const int32_t From = P == R.From.Par ? R.From.Char : 0;
            const int32_t To = P == R.To.Par ? std::min(R.To.Char, Pa.CharCount()) : Pa.CharCount();
            if (From >= To) continue;
            Pa.Normalize();
            // The field's value at every character up to the part's end.
            const TMemory& T = Pa.Text;
            std::vector<int32_t> Values;
            Values.reserve(size_t(To));
            // The scan starts at the paragraph's first byte, even when From is later, since the
            // value in force at From depends on the records before it.
            int32_t Value = DefaultCharFormat[Field];
            for (int32_t Pos = 0; Pos < T.Size && int32_t(Values.size()) < To;) {
                TControlRecord Rec;
                if (T.Data[Pos] == 0 && DecodeControlRecord(T.Bytes(), Pos, Rec)) {
                    if (Rec.Code == Field) Value = Rec.Value;
                    // Only records that stand for a character add an entry, which keeps the index
                    // in Values equal to the character index.
                    if (IsCharCode(Rec.Code)) Values.push_back(Value);
                    Pos += ControlRecordSize;
                    continue;
                }
                int32_t Len = T.Data[Pos] == 0 ? 1 : PlainRunLength(T.Data + Pos, T.Size - Pos);
                // Cut at To, but at least 1 so that the scan moves on.
                Len = std::max(1, std::min(Len, To - int32_t(Values.size())));
                Values.insert(Values.end(), size_t(Len), Value);
                Pos += Len;
            }
            const int32_t End = std::min(To, int32_t(Values.size()));
            // Values 20 20 24 24 24 from character 0 give the half-open runs 0 to 2 with 20 and 2
            // to 5 with 24.
            for (int32_t C = From; C < End;) {
                int32_t Next = C + 1;
                while (Next < End && Values[size_t(Next)] == Values[size_t(C)])
                    ++Next;
                Runs.push_back({P, C, Next, Values[size_t(C)]});
                C = Next;
            }
        }
        // Runs hold character positions, not byte offsets, so formatting one does not displace the
        // next.
        for (const TRun& Run : Runs) {
            const int32_t NewValue = SteppedCharValue(Field, Run.Value, Step);
            if (NewValue == Run.Value) continue;
            TCharFormat Change;
            ResetCharFormat(Change);
            Change[Field] = NewValue;
            TDocRange Sub;
            MakeRange(Run.Par, Run.From, Run.Par, Run.To, Sub);
            FormatFont(nullptr, &Sub, 0, Change);
        }
    }
}

// ---- The format brush --------------------------------------------------------------------------

void TDoc::ApplyFormatBrush(const TCharFormat& CharFormat, const TParFormat& ParFormat,
                            const std::string* StyleName) {
    // Copied first, so the paragraph format goes to the ranges selected at the start even if
    // FormatFont alters the selection.
    const std::unique_ptr<TCompoundFragment> Copy = GetSelectionFragment();
    if (StyleName) {
        // A given style name rules out the two formats: when the name is not found, nothing is
        // applied.
        const int32_t Index = Styles ? Styles->IndexOfDisplayName(*StyleName) : -1;
        if (Index >= 0) ApplyStyle(Copy.get(), nullptr, Index, true, nullptr, nullptr);
        return;
    }
    FormatFont(Selection.get(), nullptr, 0, CharFormat);
    if (!IsParFormatEmpty(ParFormat)) FormatParagraphs(Copy.get(), nullptr, ParFormat);
}

} // namespace mv
