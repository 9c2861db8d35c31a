// Text positions, ranges of two positions, and compound fragments: the ordered set of disjoint
// ranges that make up a selection (several Ctrl-selected stretches or a column block), kept
// up to date when text changes underneath it.
#pragma once

#include <cstdint>

#include "foundation/Memory.h"

namespace mv {

// A place in a document. Par and Char locate it; Page and Line are layout hints that may be
// stale and never take part in comparisons.
struct TDocPos {
    int32_t Par = 0;  // paragraph index in the document's single paragraph list
    int32_t Char = 0; // visible character index (records that are no character don't count)
    int32_t Page = 0; // page showing the line that holds the position (0-based)
    int32_t Line = 0; // line index within the paragraph
};
static_assert(sizeof(TDocPos) == 16);

// A half-open stretch [From, To) with From <= To; empty when both ends coincide.
struct TDocRange {
    TDocPos From;
    TDocPos To;
};
static_assert(sizeof(TDocRange) == 32);

// A position followed by a character count (a found word, a misspelt word, a search hit).
struct TDocSpan {
    TDocPos Pos;
    int32_t Count = 0;
};

void MakePos(int32_t Par, int32_t Char, TDocPos& P);
void MakeRange(int32_t FromPar, int32_t FromChar, int32_t ToPar, int32_t ToChar, TDocRange& R);
int ComparePos(const TDocPos& A, const TDocPos& B);
// The same paragraph and character (the layout hints aside).
inline bool SamePlace(const TDocPos& A, const TDocPos& B) {
    return A.Par == B.Par && A.Char == B.Char;
}
bool PosInRange(const TDocPos& P, const TDocRange& R);
bool IsRangeEmpty(const TDocRange& R);
bool RangesEqual(const TDocRange& A, const TDocRange& B);
void PosLenToRange(const TDocSpan& Span, TDocRange& R);
void PosLenToRange(const TDocPos& Pos, int32_t Count, TDocRange& R);
// Res (when given) = [later start, earlier end); true when that is not empty. On ties the start
// comes from A and the end from B.
bool IntersectRanges(TDocRange* Res, const TDocRange& A, const TDocRange& B);
// Symmetric difference of A and B: the number of result ranges (0, 1 or 2) written to R1, R2.
int RangeXor(TDocRange& R1, TDocRange& R2, const TDocRange& A, const TDocRange& B);
// Runs of a paragraph's one-byte-per-character buffer: a page, line or column break / a tab.
bool ContainsBreak(const uint8_t* Bytes, int32_t Count);
bool ContainsTab(const uint8_t* Bytes, int32_t Count);

// The ranges of a selection, 32 bytes each, back to back in the buffer. Never empty after any
// of its own operations except Delete (a caret is one empty range); Normalize keeps them
// sorted, apart and non-empty.
class TCompoundFragment : public TMemory {
public:
    static constexpr int32_t RangeSize = int32_t(sizeof(TDocRange));

    TCompoundFragment();
    TCompoundFragment(const TCompoundFragment& Other);
    TCompoundFragment& operator=(const TCompoundFragment& Other);

    bool ColumnBlock = false; // one range per paragraph, cut at the same horizontal extent

    TDocRange* First() { return Count() > 0 ? Ranges(0) : nullptr; }
    const TDocRange* First() const { return Count() > 0 ? Ranges(0) : nullptr; }
    TDocRange* Last() { return Count() > 0 ? Ranges(Count() - 1) : nullptr; }
    const TDocRange* Last() const { return Count() > 0 ? Ranges(Count() - 1) : nullptr; }

    int32_t Count() const { return Size / RangeSize; }
    // Resizes to N ranges; new ranges are zero.
    void SetCount(int32_t N);
    TDocRange* Ranges(int32_t Index) { return reinterpret_cast<TDocRange*>(Data) + Index; }
    const TDocRange* Ranges(int32_t Index) const {
        return reinterpret_cast<const TDocRange*>(Data) + Index;
    }
    bool IsEmpty() const;
    void Clear();
    void GetSpan(TDocRange& R) const;
    void SetRange(int32_t FromPar, int32_t FromChar, int32_t ToPar, int32_t ToChar);
    void SetRange(const TDocRange& R) { SetRange(R.From.Par, R.From.Char, R.To.Par, R.To.Char); }
    // Copies the ranges and ColumnBlock of another fragment.
    void Assign(const TCompoundFragment& Other);
    // Takes a plain buffer's whole ranges, not in a column block; one without any gives a
    // cleared fragment.
    void Assign(const TMemory& Other);
    bool Equals(const TCompoundFragment& Other) const;
    void Insert(int32_t Index, TDocRange Range);
    void Delete(int32_t Index);
    void Normalize();
    void AdjustForReplace(const TDocPos& Pos, int32_t OldCount, int32_t NewCount);
    void AdjustForEdit(const TDocRange& Removed, const TDocRange& Inserted);
};

bool PosInFragment(const TDocPos& P, const TCompoundFragment& F);

} // namespace mv
