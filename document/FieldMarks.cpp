// Field marks across edits. Before text is deleted, replaced, inserted or moved, the marks in
// the edited range are sorted out: a field that lies in the range goes with the text (moves,
// note references) or is removed as a field (both marks at once), and every other mark, which
// belongs to a field that reaches out of the range or must survive around the new text, is
// lifted out of the text and put back after the edit. No mark is ever cut off from its
// partner by the text step, so a field's start always stays before its end.
#include <algorithm>

#include "document/Doc.h"
#include "document/FieldSteps.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/PostActions.h"

namespace mv {

namespace {

struct TCollected {
    TPendingFieldMark Mark;
    enum { Undecided, Stays, Dropped } Fate = Undecided;
};

bool SamePos(int32_t Par, int32_t Char, const TDocPos& P) {
    return Par == P.Par && Char == P.Char;
}

// Whether Selective lifting takes the start mark of a field of this kind.
bool SelectiveTakes(const TDoc& Doc, const TField& F) {
    switch (F.Kind) {
    case fkField:
    case fkNoteRef:
    case fkNoteNumber:
        return true;
    case fkNoteText:
    case fkHeaderFooter:
        return Doc.Flag(dfLiftStoryMarks);
    case fkBookmark:
        return Doc.Flag(dfLiftBookmarks);
    default:
        return false;
    }
}

} // namespace

void TDoc::LiftFieldMarks(const TDocPos& From, const TDocPos& ToIn, bool Selective) {
    PendingFieldMarks.clear();
    ++FieldLiftDepth;
    if (Fields.empty() || ParCount() == 0) return;

    TDocPos To = ToIn;
    if (To.Par >= ParCount()) MakePos(ParCount() - 1, Par(ParCount() - 1).CharCount(), To);
    if (To.Par < ParCount() - 1 && To.Char >= Par(To.Par).CharCount()) MakePos(To.Par + 1, 0, To);

    // The marks from From to To (both ends included), in text order.
    std::vector<TCollected> Marks;
    auto IndexOf = [&](const TField* F, bool Start) -> int32_t {
        for (size_t i = 0; i < Marks.size(); ++i)
            if (Marks[i].Mark.Field == F && Marks[i].Mark.IsStart == Start) return int32_t(i);
        return -1;
    };
    for (int32_t p = std::max(0, From.Par); p <= To.Par && p < ParCount(); ++p) {
        TPar& P = Par(p);
        P.Normalize();
        int32_t Count = 0;
        for (int32_t Pos = 0; Pos < P.Text.Size;) {
            const TTextItem R = TextItemAt(P.Text, Pos);
            const bool InRange =
                (p > From.Par || Count >= From.Char) && (p < To.Par || Count <= To.Char);
            if (InRange && (R.Code == rcFieldStart || R.Code == rcFieldEnd)) {
                TField* F = FieldOfHandle(TObjectHandle(uint32_t(R.Value)));
                const bool Start = R.Code == rcFieldStart;
                bool Take = F != nullptr;
                if (Take && Selective) {
                    // Start marks of the kinds that typed text goes in front of; an end mark
                    // only with its start (a bookmark's, or an empty field's, which would
                    // otherwise end up in front of its own start).
                    Take = Start ? SelectiveTakes(*this, *F)
                                 : IndexOf(F, true) >= 0 &&
                                       (F->Kind == fkBookmark || SamePos(p, Count, To));
                }
                if (Take) {
                    TCollected C;
                    C.Mark = TPendingFieldMark{F, p, Count, Start};
                    Marks.push_back(C);
                }
            }
            Count += R.Chars();
            Pos += R.Len;
        }
    }

    const uint8_t Story = StoryOfPar(std::clamp(From.Par, 0, ParCount() - 1));
    const bool ToAfterStory = To.Char == 0 && To.Par == StoryLastPar(Story) + 1;
    for (size_t i = 0; i < Marks.size(); ++i) {
        TCollected& C = Marks[i];
        if (C.Fate != TCollected::Undecided) continue;
        const TPendingFieldMark& M = C.Mark;
        const int32_t Partner = IndexOf(M.Field, !M.IsStart);
        if (!M.IsStart || Partner < 0) {
            // An end whose start lies before the range, a start whose end lies after it.
            C.Fate = TCollected::Stays;
            continue;
        }
        TCollected& E = Marks[size_t(Partner)];
        if (SamePos(M.Par, M.Char, To)) {
            C.Fate = E.Fate = TCollected::Stays;
            continue;
        }
        // The field lies in the range.
        TField* F = M.Field;
        const bool EmptyAtFrom = SamePos(E.Mark.Par, E.Mark.Char, From);
        if (Flag(dfMoveFields1) || F->Kind == fkNoteRef) {
            C.Fate = E.Fate = TCollected::Dropped; // it goes with the text
        } else if (Flag(dfMoveFields2) && SamePos(M.Par, M.Char, From) &&
                   SamePos(E.Mark.Par, E.Mark.Char, To)) {
            C.Fate = E.Fate = TCollected::Stays; // around the new text
        } else if (EmptyAtFrom && !Flag(dfStoryEmptied) && !ToAfterStory) {
            C.Fate = E.Fate = TCollected::Stays;
        } else {
            C.Fate = E.Fate = TCollected::Dropped;
            RemoveFieldMarks(*this, F, M.Par, E.Mark.Par);
        }
    }

    for (const TCollected& C : Marks)
        if (C.Fate == TCollected::Stays) PendingFieldMarks.push_back(C.Mark);
    for (auto It = PendingFieldMarks.rbegin(); It != PendingFieldMarks.rend(); ++It)
        SetFieldMark(It->Field, It->Par, It->Char, FieldMarksAll, true, It->IsStart ? 0 : 1);
}

void TDoc::RestoreFieldMarks(const TDocPos& StartPos, const TDocPos& EndPos) {
    const std::vector<TPendingFieldMark> Pending = std::move(PendingFieldMarks);
    PendingFieldMarks.clear();
    for (const TPendingFieldMark& M : Pending) {
        TDocPos At = SamePos(M.Par, M.Char, StartPos) ? StartPos : EndPos;
        At.Par = std::clamp(At.Par, 0, ParCount() - 1);
        if (!M.IsStart && At.Char == 0 && At.Par > 0) {
            // An end mark does not begin a paragraph: it goes to the end of the one before
            // (after its paragraph mark for the areas made of whole paragraphs), unless it
            // closes an empty bookmark at the paragraph's start.
            TPar& P = Par(At.Par);
            P.Normalize();
            const TTextItem First = TextItemAt(P.Text, 0);
            const bool BookmarkLeads =
                M.Field->Kind == fkBookmark && First.Code == rcFieldStart &&
                FieldOfHandle(TObjectHandle(uint32_t(First.Value))) == M.Field;
            // A field whose start is in this paragraph (at its start, then) keeps its end
            // here too, so that the end never comes before the start.
            const bool StartHere = FindFieldMark(P, M.Field, true) >= 0;
            if (!BookmarkLeads && !StartHere) {
                TPar& Before = Par(At.Par - 1);
                const bool Whole = M.Field->Kind == fkNoteText || M.Field->Kind == fkHeaderFooter;
                int32_t Char = Whole ? Before.CharCount() : std::max(0, Before.CharCount() - 1);
                int32_t StartChar = 0;
                if (FindFieldMark(Before, M.Field, true, &StartChar) >= 0)
                    Char = std::max(Char, StartChar);
                MakePos(At.Par - 1, Char, At);
            }
        }
        SetFieldMark(M.Field, At.Par, At.Char, FieldMarksAll, false, M.IsStart ? 0 : 1);
    }
    StepUpdate->Caret = Caret;
    MergePendingUpdate();
    FieldLiftDepth = std::max(0, FieldLiftDepth - 1);
    if (FieldLiftDepth == 0) SortNoteTexts();
}

} // namespace mv
