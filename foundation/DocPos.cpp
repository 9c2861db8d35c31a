/*
 * Compares and combines text positions and keeps a selection's ranges in step with edits to the
 * text. All ordering goes through ComparePos, which looks at the paragraph first and the character
 * second, so the range functions and the fragment agree on what lies before what. The fragment
 * stores its ranges as raw bytes in the TMemory buffer, and its methods turn range indexes into
 * byte offsets. Both Adjust methods move each range end on its own and then call Normalize,
 * because moved ends can make ranges touch, overlap or collapse.
 */
#include "foundation/DocPos.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "foundation/Formats.h"

namespace mv {

// ---- Positions and ranges ------------------------------------------------------------------

void MakePos(int32_t Par, int32_t Char, TDocPos& P) {
    // Page and Line keep what they held before; only the compared fields are set.
    P.Par = Par;
    P.Char = Char;
}

void MakeRange(int32_t FromPar, int32_t FromChar, int32_t ToPar, int32_t ToChar, TDocRange& R) {
    MakePos(FromPar, FromChar, R.From);
    MakePos(ToPar, ToChar, R.To);
}

int ComparePos(const TDocPos& A, const TDocPos& B) {
    if (A.Par != B.Par) return A.Par < B.Par ? -1 : 1;
    if (A.Char != B.Char) return A.Char < B.Char ? -1 : 1;
    return 0;
}

bool PosInRange(const TDocPos& P, const TDocRange& R) {
    // The end is excluded, so an empty range contains no position, not even its own.
    return ComparePos(R.From, P) <= 0 && ComparePos(P, R.To) < 0;
}

bool IsRangeEmpty(const TDocRange& R) {
    return ComparePos(R.From, R.To) == 0;
}

bool RangesEqual(const TDocRange& A, const TDocRange& B) {
    return ComparePos(A.From, B.From) == 0 && ComparePos(A.To, B.To) == 0;
}

void PosLenToRange(const TDocPos& Pos, int32_t Count, TDocRange& R) {
    R.From = Pos;
    R.To = Pos;
    R.To.Char = Pos.Char + Count;
}

void PosLenToRange(const TDocSpan& Span, TDocRange& R) {
    PosLenToRange(Span.Pos, Span.Count, R);
}

bool IntersectRanges(TDocRange* Res, const TDocRange& A, const TDocRange& B) {
    TDocRange r;
    r.From = ComparePos(A.From, B.From) >= 0 ? A.From : B.From;
    r.To = ComparePos(A.To, B.To) < 0 ? A.To : B.To;
    // Res is written even when the result is false, and its From may then lie after its To.
    // Working in a local copy lets Res be A or B itself.
    if (Res) *Res = r;
    return ComparePos(r.From, r.To) < 0;
}

int RangeXor(TDocRange& R1, TDocRange& R2, const TDocRange& A0, const TDocRange& B0) {
    // The results may alias the arguments.
    const TDocRange A = A0;
    const TDocRange B = B0;
    if (IsRangeEmpty(A)) {
        if (IsRangeEmpty(B)) return 0;
        R1 = B;
        return 1;
    }
    if (IsRangeEmpty(B)) {
        R1 = A;
        return 1;
    }
    if (ComparePos(A.From, B.From) < 0) {
        R1 = A;
        R2 = B;
    } else {
        R1 = B;
        R2 = A;
    }
    // Only ranges with a gap between them leave here. Touching ones go on and come out unchanged,
    // since the first already ends where the second starts.
    if (ComparePos(R1.To, R2.From) < 0) return 2;
    const bool sameFrom = ComparePos(R1.From, R2.From) == 0;
    const bool sameTo = ComparePos(R1.To, R2.To) == 0;
    if (sameFrom && sameTo) return 0;
    // Both ends are copied because R1.To and R2.To are overwritten below. Within one paragraph,
    // [2, 8) and [5, 12) give lowTo 8 and highTo 12, and so the results [2, 5) and [8, 12).
    const TDocPos lowTo = ComparePos(R1.To, R2.To) < 0 ? R1.To : R2.To;
    const TDocPos highTo = ComparePos(R1.To, R2.To) < 0 ? R2.To : R1.To;
    if (sameFrom) {
        R1.From = lowTo;
        R1.To = highTo;
        return 1;
    }
    const TDocPos secondFrom = R2.From;
    R1.To = secondFrom;
    if (sameTo) return 1;
    R2.From = lowTo;
    R2.To = highTo;
    return 2;
}

bool ContainsBreak(const uint8_t* Bytes, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
        const uint8_t b = Bytes[i];
        if (b == scPageBreak || b == scLineBreak || b == scColumnBreak) return true;
    }
    return false;
}

bool ContainsTab(const uint8_t* Bytes, int32_t Count) {
    // The test on Count also keeps a negative count from turning into a huge size_t.
    return Count > 0 && std::memchr(Bytes, scTab, size_t(Count)) != nullptr;
}

// ---- TCompoundFragment ---------------------------------------------------------------------

TCompoundFragment::TCompoundFragment() {
    SetCount(1);
}

TCompoundFragment::TCompoundFragment(const TCompoundFragment& Other) : TMemory() {
    Assign(Other);
}

TCompoundFragment& TCompoundFragment::operator=(const TCompoundFragment& Other) {
    if (this != &Other) Assign(Other);
    return *this;
}

void TCompoundFragment::SetCount(int32_t N) {
    // Count is derived from Size, so it has to be read before SetSize changes that.
    const int32_t old = Count();
    SetSize(std::max(N, 0) * RangeSize);
    // Trailing bytes of a size that was no whole number of ranges are covered too.
    if (N > old) std::memset(Data + old * RangeSize, 0, size_t(N - old) * RangeSize);
}

bool TCompoundFragment::IsEmpty() const {
    return Count() == 1 && IsRangeEmpty(*Ranges(0));
}

void TCompoundFragment::Clear() {
    SetCount(1);
    *Ranges(0) = TDocRange{};
    ColumnBlock = false;
}

void TCompoundFragment::GetSpan(TDocRange& R) const {
    // Both ends are copied before R is written, so R may be a range of this fragment. At least one
    // range must exist, as First and Last give null otherwise.
    const TDocPos from = First()->From;
    const TDocPos to = Last()->To;
    R.From = from;
    R.To = to;
}

void TCompoundFragment::SetRange(int32_t FromPar, int32_t FromChar, int32_t ToPar, int32_t ToChar) {
    SetCount(1);
    MakeRange(FromPar, FromChar, ToPar, ToChar, *Ranges(0));
    ColumnBlock = false;
}

void TCompoundFragment::Assign(const TCompoundFragment& Other) {
    if (&Other == this) return;
    // The cast selects the overload for plain buffers, which resets ColumnBlock, so the flag can
    // be copied only after this call.
    Assign(static_cast<const TMemory&>(Other));
    if (Other.Count() > 0) ColumnBlock = Other.ColumnBlock;
}

void TCompoundFragment::Assign(const TMemory& Other) {
    if (&Other == this) return;
    const int32_t n = Other.Size / RangeSize;
    if (n == 0) {
        Clear();
        return;
    }
    SetData(Other.Data, n * RangeSize);
    ColumnBlock = false;
}

bool TCompoundFragment::Equals(const TCompoundFragment& Other) const {
    if (Count() != Other.Count()) return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (!RangesEqual(*Ranges(i), *Other.Ranges(i))) return false;
    return true;
}

void TCompoundFragment::Insert(int32_t Index, TDocRange Range) {
    // Range is a by-value copy, so a caller may pass one of this fragment's own ranges even if the
    // buffer moves as it grows.
    TMemory::Insert(&Range, Index * RangeSize, RangeSize);
}

void TCompoundFragment::Delete(int32_t Index) {
    TMemory::Delete(Index * RangeSize, RangeSize);
}

void TCompoundFragment::Normalize() {
    // Going backwards, Delete shifts only ranges already dealt with. The ranges must come in order
    // of From, since each is compared only with its left neighbour. Touching ranges merge too: [0,
    // 5) and [5, 9) become [0, 9).
    for (int32_t i = Count() - 1; i >= 1; --i) {
        TDocRange& prev = *Ranges(i - 1);
        const TDocRange& cur = *Ranges(i);
        if (ComparePos(cur.From, prev.To) <= 0) {
            // The later end wins, so a range nested in its neighbour is absorbed, not cut.
            if (ComparePos(cur.To, prev.To) > 0) prev.To = cur.To;
            Delete(i);
        }
    }
    // Empty ranges go only after merging, and the last one left stays even if empty, because it is
    // the caret.
    for (int32_t i = Count() - 1; i >= 0 && Count() > 1; --i)
        if (IsRangeEmpty(*Ranges(i))) Delete(i);
}

void TCompoundFragment::AdjustForReplace(const TDocPos& Pos, int32_t OldCount, int32_t NewCount) {
    if (OldCount == NewCount) return;
    // Replacing 5 characters at 10 by 2 gives oldEnd 15 and lastNew 11: an end at 13 is pulled
    // back to 11, one at 20 moves to 17, and one at 10 or before stays.
    const int32_t oldEnd = Pos.Char + OldCount;
    const int32_t lastNew = Pos.Char + std::max(0, NewCount - 1);
    auto adjust = [&](TDocPos& E) {
        if (E.Par != Pos.Par || E.Char <= Pos.Char) return;
        if (E.Char < oldEnd)
            E.Char = std::min(E.Char, lastNew);
        else
            E.Char += NewCount - OldCount;
    };
    for (int32_t i = 0; i < Count(); ++i) {
        adjust(Ranges(i)->From);
        adjust(Ranges(i)->To);
    }
    Normalize();
}

void TCompoundFragment::AdjustForEdit(const TDocRange& Removed0, const TDocRange& Inserted0) {
    // The edit ranges may live in this buffer.
    const TDocRange Removed = Removed0;
    const TDocRange Inserted = Inserted0;
    // When the same stretch is replaced in place, the ends inside it stay; going on would collapse
    // them to its start.
    if (RangesEqual(Removed, Inserted)) return;
    auto adjust = [&](TDocPos& E, bool isTo) {
        if (PosInRange(E, Removed)) {
            E = Removed.From;
        } else if (ComparePos(E, Removed.To) >= 0) {
            // Char must be adjusted before Par, because the test needs the paragraph number from
            // before the removal. Removing (2, 3) to (4, 1) takes (4, 6) to character 8 and then
            // to paragraph 2.
            if (E.Par == Removed.To.Par) E.Char += Removed.From.Char - Removed.To.Char;
            E.Par += Removed.From.Par - Removed.To.Par;
        }
        // Text inserted at a range's start falls inside the range; a caret at the insertion
        // point ends up covering the inserted text.
        const int c = ComparePos(E, Inserted.From);
        if (isTo ? c < 0 : c <= 0) return;
        if (E.Par == Inserted.From.Par) {
            E.Par = Inserted.To.Par;
            E.Char += Inserted.To.Char - Inserted.From.Char;
        } else {
            E.Par += Inserted.To.Par - Inserted.From.Par;
        }
    };
    for (int32_t i = 0; i < Count(); ++i) {
        adjust(Ranges(i)->From, false);
        adjust(Ranges(i)->To, true);
    }
    Normalize();
}

bool PosInFragment(const TDocPos& P, const TCompoundFragment& F) {
    for (int32_t i = F.Count() - 1; i >= 0; --i)
        if (PosInRange(P, *F.Ranges(i))) return true;
    return false;
}

} // namespace mv
