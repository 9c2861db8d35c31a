// The caret and the selection: setting and extending them, the questions commands ask about
// the selection, the standard ranges of a document, the current formats shown by the
// toolbars, the formats typing uses, and repainting the text whose highlight changed.
#include "document/Selection.h"
#include "document/Hooks.h"

#include <algorithm>
#include <cassert>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Services.h"
#include "foundation/ConstTables.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Styles.h"

namespace mv {

// ---- Hooks ---------------------------------------------------------------------------------

std::string TEditHooks::FormatName(int32_t FormatCode) {
    if (FormatCode >= 0 && size_t(FormatCode) < DocFormatNames.size())
        return std::string(DocFormatNames[size_t(FormatCode)]);
    return std::string();
}

std::string TEditHooks::DateTimeText(TDateTime Value) {
    // The user's short date and long time.
    return FormatDateTimePicture("ddddd ttttt", Value, 0);
}

namespace {
TEditHooks DefaultHooks;

// Compares paragraph and character only; the line and page a position also carries may differ for
// the same place.
bool SamePos(const TDocPos& A, const TDocPos& B) {
    return A.Par == B.Par && A.Char == B.Char;
}
}  // namespace

// The installed hooks are looked up on each call, so a change of hooks takes effect at once; with
// none installed the shared default object answers, and callers need no null test.
TEditHooks& EditHooks() {
    TEditHooks* Installed = DocumentHooks().Edit;
    return Installed ? *Installed : DefaultHooks;
}

// ---- Text walks ------------------------------------------------------------------------------

bool IsNonStructuralField(const TField* F) {
    return F && (F->Kind == fkField || F->Kind == fkNoteRef || F->Kind == fkNoteNumber);
}

namespace textwalk {

// Gives the byte offset directly behind a character, in front of field marks that follow it, where
// UpdateInsertFormat starts to look at them. A zero byte opens a control record of
// ControlRecordSize bytes; one that opens no valid record counts as a single byte.
int32_t OffsetAfterChar(TPar& P, int32_t Index) {
    const int32_t Pos = P.CharIndexToOffset(Index);
    if (Pos >= P.Text.Size) return P.Text.Size;
    if (P.Text.Data[Pos] != 0) return Pos + 1;
    return Pos + (IsControlRecordAt(P.Text.Bytes(), Pos) ? ControlRecordSize : 1);
}

// Plain bytes count one character each, and a control record counts one only when it stands for a
// character. For ab, a field mark and c, the offset behind the mark gives 2.
int32_t CharsBefore(const TPar& P, int32_t Offset) {
    Offset = std::min(Offset, P.Text.Size);
    int32_t Count = 0;
    TControlRecord R;
    for (int32_t Pos = 0; Pos < Offset;) {
        if (P.Text.Data[Pos] != 0) {
            const int32_t n = PlainRunLength(P.Text.Data + Pos, Offset - Pos);
            Count += n;
            Pos += n;
        } else if (DecodeControlRecord(P.Text.Bytes(), Pos, R)) {
            if (R.IsChar()) ++Count;
            Pos += ControlRecordSize;
        } else {
            ++Pos;
        }
    }
    return Count;
}

// Code is written only when a field start or end record stands at the offset; for anything else it
// keeps its old value and the result is null.
TField* FieldMarkAt(const TPar& P, int32_t Offset, int* Code) {
    TControlRecord R;
    if (Offset < 0 || Offset >= P.Text.Size || P.Text.Data[Offset] != 0 ||
        !DecodeControlRecord(P.Text.Bytes(), Offset, R))
        return nullptr;
    if (R.Code != rcFieldStart && R.Code != rcFieldEnd) return nullptr;
    if (Code) *Code = R.Code;
    return FieldOfHandle(R.Handle());
}

// Calls Visit with the number of characters in front of the mark, so several marks in a row get
// the same Char. Visit returns false to stop the walk.
void ForEachFieldMark(const TPar& P,
                      const std::function<bool(int Code, TField* F, int32_t Char)>& Visit) {
    int32_t Chars = 0;
    TControlRecord R;
    for (int32_t Pos = 0; Pos < P.Text.Size;) {
        if (P.Text.Data[Pos] != 0) {
            const int32_t n = PlainRunLength(P.Text.Data + Pos, P.Text.Size - Pos);
            Chars += n;
            Pos += n;
            continue;
        }
        if (!DecodeControlRecord(P.Text.Bytes(), Pos, R)) {
            ++Pos;
            continue;
        }
        if (R.IsChar()) ++Chars;
        if (R.Code == rcFieldStart || R.Code == rcFieldEnd)
            if (!Visit(R.Code, FieldOfHandle(R.Handle()), Chars)) return;
        Pos += ControlRecordSize;
    }
}

}  // namespace textwalk

// Searches the paragraphs from the start for the field's marks and accepts an end mark only after
// its start mark. Range.From is already written when the end is missing, so a caller must not use
// Range after a false result.
bool FieldMarkRange(const TDoc& Doc, const TField* Field, TDocRange& Range) {
    if (!Field) return false;
    bool HaveStart = false, HaveEnd = false;
    for (int32_t p = 0; p < Doc.ParCount() && !HaveEnd; ++p) {
        textwalk::ForEachFieldMark(Doc.Par(p), [&](int Code, TField* F, int32_t Char) {
            if (F != Field) return true;
            if (Code == rcFieldStart && !HaveStart) {
                MakePos(p, Char, Range.From);
                HaveStart = true;
            } else if (Code == rcFieldEnd && HaveStart) {
                MakePos(p, Char, Range.To);
                HaveEnd = true;
                return false;
            }
            return true;
        });
    }
    return HaveStart && HaveEnd;
}

// ---- Caret ---------------------------------------------------------------------------------

bool TDoc::PosInDocument(const TDocPos& Pos) const {
    return Pos.Par >= 0 && Pos.Par < ParCount() && Pos.Char >= 0 &&
           Pos.Char <= Par(Pos.Par).CharCount();
}

bool TDoc::SelectionInDocument() const {
    for (int32_t i = 0; i < Selection->Count(); ++i) {
        const TDocRange& R = *Selection->Ranges(i);
        if (!PosInDocument(R.From) || !PosInDocument(R.To) || ComparePos(R.From, R.To) > 0)
            return false;
    }
    return true;
}

// Flags: 1 returns early when neither place nor line has changed and the caret is in view, 2
// leaves a caret behind a break where it is, 4 clears the selection. The order matters: the
// selection first, then the correction at breaks, then the formats and the window, which use the
// corrected caret.
void TDoc::SetCaret(const TDocPos& Pos, int32_t Flags) {
    if (!Flag(dfKeepTypingContext)) TypingContext.fill(0);
    const TDocPos Old = Caret;
    Caret = Pos;

    // Bit 4 is dropped when nothing is selected, so SelectionCleared further down is true only
    // after a real clearing. The 1 passed on holds back the interface refresh, which this method
    // requests itself further down.
    if (!HasSelection()) Flags &= ~4;
    if (Flags & 4) ClearSelection(1);
    // A selection cleared is a change the menus and the status bar must show, even with the
    // caret where it was.
    const bool SelectionCleared = (Flags & 4) != 0;

    // A caret after a break at the end of a line goes back in front of the break. While
    // something is selected it stays, unless a selection is being dragged with the mouse in
    // this document's window or in another one's.
    auto Selecting = [](const TDoc* D) {
        return D && D->Window() && (D->Window()->WindowFlags() & 4) != 0;
    };
    bool MouseSelecting = Selecting(this);
    if (!MouseSelecting && HasSelection())
        for (const TDoc* D : OpenDocList().OpenDocuments())
            MouseSelecting = MouseSelecting || Selecting(D);
    if (!(Flags & 2) && (!HasSelection() || MouseSelecting) && Caret.Par >= 0 &&
        Caret.Par < ParCount()) {
        TPar& P = Par(Caret.Par);
        int32_t LineStart = 0;
        if (!P.Lines.empty()) {
            // The start of the caret's line is the limit for stepping back. With a line starting
            // at character 10 and a break at 14, a caret at 15 goes to 14; if the caret belongs to
            // the next line, starting at 15, it stays.
            const int32_t L = Caret.Line >= 0 && Caret.Line < P.LineCount()
                                  ? Caret.Line
                                  : P.FindLine(Caret.Char, 0, false);
            LineStart = P.Lines[size_t(L)]->FirstChar;
        }
        bool Moved = false;
        while (Caret.Char > LineStart && Caret.Char - 1 < P.CharCount() &&
               IsBreakChar(P.Chars.Data[Caret.Char - 1])) {
            --Caret.Char;
            Moved = true;
        }
        if (Moved) CaretGeometry().LocatePosition(*this, Caret, false);
    }
    assert(ParCount() == 0 || PosInDocument(Caret));

    // Compared after the correction at breaks. The line counts as well, as one character position
    // at a line wrap can be shown on either of two lines.
    if ((Flags & 1) && !SelectionCleared && SamePos(Old, Caret) && Old.Line == Caret.Line) {
        TDocRange At{Caret, Caret};
        if (PageViewState().IsRangeVisible(*this, At)) return;
    }
    if (!HasSelection()) {
        SelAnchor = Caret;
        // The current paragraph format is the caret's paragraph's (the style box, the ruler
        // and the paragraph commands read it): a caret moved into another paragraph, or
        // placed in a document just read, takes that paragraph's.
        if (Caret.Par >= 0 && Caret.Par < ParCount()) CurParFormat = Par(Caret.Par).ParFormat;
        if (!Flag(dfTypingFormatHeld)) {
            GetCharFormatAt(Caret, CurCharFormat);
            ClearFlag(dfCaretFormatChanged);
        }
    }
    if (Window()) {
        Window()->HideDocCaret();
        if (!Flag(dfNoCaretShape)) CaretGeometry().UpdateCaretShape(*this);
        CaretGeometry().UpdateCaretPos(*this);
        if (!Flag(dfNoScrollToCaret)) {
            CaretGeometry().ScrollCaretIntoView(*this, Flag(dfTypingScroll) ? 3 : 0);
            // Only the horizontal position is clamped again here; scrolling the caret
            // into view has already moved the view.
            PageViewState().ReclampScrollX(*this);
        }
        Window()->ScheduleCaretShow();
    }
    MainWindowRefresh().RequestUpdateUI();

    TDocSpan Tracked;
    // A caret directly behind the tracked word still counts as in it: for a word of 4 characters
    // at 5, positions 5 to 9 are inside and 10 triggers the check. Having a selection also counts
    // as leaving.
    if (ProofingServices().TrackedWord(*this, Tracked) &&
        (HasSelection() || Caret.Par != Tracked.Pos.Par || Caret.Char < Tracked.Pos.Char ||
         Caret.Char > Tracked.Pos.Char + Tracked.Count))
        ProofingServices().CheckTrackedWord(*this, true);

    ClearFlag(dfUntouched);
    if (!Flag(dfKeepCurrentFormat)) TypingFormatState[0] = 0;
}

// Sets the caret again where it is; useful after the text has changed, since SetCaretAt clamps it
// to the present paragraphs and characters.
void TDoc::SetCaret(int32_t Flags) {
    SetCaretAt(Caret.Par, Caret.Char, Caret.Line, Flags);
}

void TDoc::SetCaretAt(int32_t ParIndex, int32_t Char, int32_t LineHint, int32_t Flags) {
    TDocPos Pos = Caret;
    // The paragraph is clamped first because the limit for the character is that paragraph's
    // count. An empty document gives paragraph 0, character 0.
    Pos.Par = std::clamp(ParIndex, 0, std::max(0, ParCount() - 1));
    const int32_t Count = ParCount() > 0 ? Par(Pos.Par).CharCount() : 0;
    Pos.Char = std::clamp(Char, 0, Count);
    Pos.Line = LineHint;
    CaretGeometry().LocatePosition(*this, Pos, LineHint != LineHintLater);
    SetCaret(Pos, Flags);
}

void TDoc::CollapseSelectionToStart() {
    // Anchor and caret go to the first range's start; the ranges stay selected.
    const TDocPos Start = Selection->First()->From;
    // SetCaret moves the anchor only while nothing is selected, so it is set here by hand.
    SelAnchor = Start;
    SetCaretAt(Start.Par, Start.Char, LineHintLater, 0);
}

// ---- Selection ---------------------------------------------------------------------------

bool TDoc::HasSelection() const {
    // Several ranges count as a selection without a look at their contents; a single one must not
    // be empty, since one empty range stands for no selection.
    return Selection->Count() > 1 || (Selection->Count() == 1 && !IsRangeEmpty(*Selection->First()));
}

bool TDoc::HasSingleSelection() const {
    return Selection->Count() == 1 && !IsRangeEmpty(*Selection->First());
}

bool TDoc::IsInSelection(const TDocPos& Pos) const {
    return PosInFragment(Pos, *Selection);
}

// Flags: 1 holds back the interface refresh; 2 skips repainting and makes the range replace the
// selection even with 4; 4 adds the range to those present; 8, with 4, adds it without removing
// overlaps or sorting it in; 16, with 4 and 8, puts it in front instead of at the end. Start and
// end may come in either order and outside the document.
void TDoc::SetSelection(int32_t StartPar, int32_t StartChar, int32_t EndPar, int32_t EndChar,
                        int32_t Flags) {
    if (ParCount() == 0) return;
    TCompoundFragment Old;
    if (!(Flags & (2 | 8))) Old.Assign(*Selection);
    const bool WasSelected = HasSelection();

    // Bounds.
    auto Limit = [&](int32_t& P, int32_t& C) {
        P = std::clamp(P, 0, ParCount() - 1);
        C = std::clamp(C, 0, Par(P).CharCount());
    };
    Limit(StartPar, StartChar);
    Limit(EndPar, EndChar);
    TDocPos S, E;
    MakePos(StartPar, StartChar, S);
    MakePos(EndPar, EndChar, E);
    // When one end lies on the present anchor, the selection is being extended and the anchor
    // stays. Otherwise it becomes the start as passed in, before the ends are put in order, so a
    // backward selection is anchored at its later end.
    if (!WasSelected || (!SamePos(S, SelAnchor) && !SamePos(E, SelAnchor))) {
        SelAnchor.Par = StartPar;
        SelAnchor.Char = StartChar;
    }
    if (ComparePos(E, S) < 0) std::swap(S, E);
    // A boundary between paragraphs gets one spelling: a start at the end of paragraph 3 becomes
    // 4:0, and an end at 5:0 becomes the end of paragraph 4. An empty range at such a place would
    // turn inside out, so its end is then set back to the start.
    if (S.Char >= Par(S.Par).CharCount() && S.Par < ParCount() - 1) MakePos(S.Par + 1, 0, S);
    if (E.Char == 0 && E.Par > 0) MakePos(E.Par - 1, Par(E.Par - 1).CharCount(), E);
    if (ComparePos(E, S) < 0) E = S;

    Selection->ColumnBlock = false;
    TDocRange R{S, E};
    R.From.Page = R.To.Page = 0;
    R.From.Line = LineHintLater;
    R.To.Line = LineHintEarlier;

    if ((Flags & 4) && !(Flags & 2)) {
        const bool REmpty = IsRangeEmpty(R);
        if (!(Flags & 8)) {
            // Ranges the new one overlaps are removed, from the last to the first so that a
            // deletion does not shift those still to be tested. An empty new range also removes
            // one it merely touches.
            for (int32_t i = Selection->Count() - 1; i >= 0; --i) {
                TDocRange Res;
                const bool Hit = IntersectRanges(&Res, *Selection->Ranges(i), R);
                if (Hit || (REmpty && ComparePos(Res.From, Res.To) == 0)) Selection->Delete(i);
            }
        }
        int32_t Index = (Flags & 16) && WasSelected ? 0 : Selection->Count();
        if (!(Flags & 8)) {
            Index = Selection->Count();
            // Keeps the ranges in document order, which JoinAdjacentRanges and InvertFragment
            // depend on: with ranges in paragraphs 1 and 5, one in paragraph 3 goes in at index 1.
            for (int32_t i = 0; i < Selection->Count(); ++i)
                if (ComparePos(Selection->Ranges(i)->From, R.To) >= 0) {
                    Index = i;
                    break;
                }
        }
        if (Selection->Count() < 32767 && (!REmpty || Selection->Count() == 0))
            Selection->Insert(Index, R);
        if (Selection->Count() > 1 && IsRangeEmpty(*Selection->First())) Selection->Delete(0);
        if (Selection->Count() == 0) Selection->Clear();
    } else {
        Selection->SetRange(R);
        TDocRange& Only = *Selection->First();
        Only.From.Line = LineHintLater;
        Only.To.Line = LineHintEarlier;
    }
    if (Selection->IsEmpty()) Selection->Clear();
    assert(SelectionInDocument());

    // Repaint what changed.
    if (!Flag(dfNoSelectionRepaint) && !(Flags & 2)) {
        // With several ranges before or after, one span from the earliest start to the latest end
        // is repainted; with single ranges, just the parts that differ are.
        if (Old.Count() > 1 || Selection->Count() > 1) {
            TDocRange A, B, Span;
            Old.GetSpan(A);
            Selection->GetSpan(B);
            Span.From = ComparePos(A.From, B.From) <= 0 ? A.From : B.From;
            Span.To = ComparePos(A.To, B.To) >= 0 ? A.To : B.To;
            RedrawRange(Span);
        } else {
            TDocRange OldR = *Old.First();
            TDocRange NewR;
            Selection->GetSpan(NewR);
            // An object that was selected alone and now lies inside the new range would drop out
            // of the difference of the two. Emptying the old range has the whole new one
            // repainted, the object with it.
            if (IsSingleObjectRange(OldR) && ComparePos(NewR.From, OldR.From) <= 0 &&
                ComparePos(OldR.To, NewR.To) <= 0)
                OldR = TDocRange{};
            RedrawSelectionChange(OldR);
        }
    }

    // Current formats.
    if (HasSelection() && Old.Count() == 1 && Selection->Count() == 1) {
        const TDocRange O = *Old.First();
        const TDocRange N = *Selection->First();
        const int StartCmp = ComparePos(N.From, O.From);
        const int EndCmp = ComparePos(N.To, O.To);
        auto Recompute = [&] {
            GetRangeParFormat(N, CurParFormat, false);
            GetRangeCharFormat(N, CurCharFormat, false);
        };
        // A selection that grew at one end has only the added part read and merged into the
        // current formats: when characters 0 to 10 become 0 to 15, just 10 to 15 is looked at.
        auto MergePart = [&](const TDocPos& A, const TDocPos& B) {
            const TDocRange Part{A, B};
            GetRangeParFormat(Part, CurParFormat, true);
            GetRangeCharFormat(Part, CurCharFormat, true);
        };
        auto Shrink = [&](const TDocPos& A, const TDocPos& B) {
            GetRangeParFormat(N, CurParFormat, false);
            // The remaining text is read again only when the part given up differs from the
            // current character format; the paragraph format is read anew in either case.
            if (RangeFormatDiffers(TDocRange{A, B}, CurCharFormat))
                GetRangeCharFormat(N, CurCharFormat, false);
        };
        if (IsRangeEmpty(O) || (StartCmp != 0 && EndCmp != 0))
            Recompute();
        else if (StartCmp < 0)
            MergePart(N.From, O.From);
        else if (EndCmp > 0)
            MergePart(O.To, N.To);
        else if (StartCmp > 0)
            Shrink(O.From, N.From);
        else if (EndCmp < 0)
            Shrink(N.To, O.To);
        if (!Flag(dfKeepCurrentFormat)) TypingFormatState.fill(0);
        SelectionFormatByte = 0;
    } else if (!(Flags & 8)) {
        // Several ranges, or no selection, need the full update. With flag 8 the current formats
        // stay as they are in this branch, so a caller adding many ranges does not pay for an
        // update each time.
        UpdateCurrentFormat();
    }

    if (!(Flags & 1)) MainWindowRefresh().RequestUpdateUI();
    MainWindowRefresh().MarkIdleWorkDue();
    EditHooks().HidePopupWindows();
    if (!Flag(dfKeepTypingContext)) TypingContext.fill(0);
}

void TDoc::ClearSelection(int32_t Flags) {
    if (HasSelection()) SetSelection(0, 0, 0, 0, Flags);
}

void TDoc::SelectAll() {
    TDocRange R;
    GetCurrentStoryRange(R);
    SetSelection(R.From.Par, R.From.Char, R.To.Par, R.To.Char, 0);
}

// Joins a range ending at the end of one paragraph with one starting the next, as SetSelection
// stores boundaries that way and two such neighbours share no position. Going backwards lets a
// chain of three collapse into one. Paragraphs of different stories are not joined.
void TDoc::JoinAdjacentRanges(TCompoundFragment& Fragment) {
    for (int32_t i = Fragment.Count() - 1; i >= 1; --i) {
        TDocRange& Prev = *Fragment.Ranges(i - 1);
        const TDocRange& Cur = *Fragment.Ranges(i);
        if (Prev.To.Par < 0 || Prev.To.Par >= ParCount()) continue;
        if (Prev.To.Char == Par(Prev.To.Par).CharCount() && Cur.From.Char == 0 &&
            Cur.From.Par == Prev.To.Par + 1 && StoryOfPar(Prev.To.Par) == StoryOfPar(Cur.From.Par)) {
            Prev.To = Cur.To;
            Fragment.Delete(i);
        }
    }
}

bool TDoc::IsSelectionContiguous() {
    TCompoundFragment Copy(*Selection);
    JoinAdjacentRanges(Copy);
    return Copy.Count() == 1;
}

// 255 means that the ranges lie in more than one story.
uint8_t TDoc::GetSelectionStory() {
    if (!HasSelection()) return StoryOfPar(Caret.Par);
    const uint8_t Story = StoryOfPar(Selection->First()->From.Par);
    for (int32_t i = 0; i < Selection->Count(); ++i) {
        const TDocRange& R = *Selection->Ranges(i);
        if (StoryOfPar(R.From.Par) != Story || StoryOfPar(R.To.Par) != Story) return 255;
    }
    return Story;
}

bool TDoc::IsSingleObjectRange(const TDocRange& Range) const {
    if (Range.From.Par != Range.To.Par || Range.To.Char != Range.From.Char + 1) return false;
    if (Range.From.Par < 0 || Range.From.Par >= ParCount()) return false;
    const TPar& P = Par(Range.From.Par);
    if (Range.From.Char < 0 || Range.From.Char >= P.CharCount()) return false;
    const uint8_t C = P.Chars.Data[Range.From.Char];
    return C == PictureCharByte || C == OLEObjectCharByte;
}

bool TDoc::IsObjectSelected() const {
    return HasSingleSelection() && IsSingleObjectRange(*Selection->First());
}

TDocObject* TDoc::GetObjectAt(const TDocPos& Pos) {
    if (Pos.Par < 0 || Pos.Par >= ParCount()) return nullptr;
    TPar& P = Par(Pos.Par);
    if (Pos.Char < 0 || Pos.Char >= P.CharCount()) return nullptr;
    TControlRecord R;
    const int32_t Off = P.CharIndexToOffset(Pos.Char);
    if (!DecodeControlRecord(P.Text.Bytes(), Off, R)) return nullptr;
    if (R.Code != rcPicture && R.Code != rcOLEObject) return nullptr;
    return ObjectOfHandle(R.Handle());
}

// Without a list the first object character ends the search. With one, the whole selection is read
// and each object's Par is brought up to date. The result is true even for an object character
// whose object could not be found, so the list may be empty then.
bool TDoc::GetSelectedObjects(std::vector<TDocObject*>* List) {
    if (List) List->clear();
    bool Found = false;
    for (int32_t i = 0; i < Selection->Count(); ++i) {
        const TDocRange R = *Selection->Ranges(i);
        for (int32_t p = std::max(0, R.From.Par); p <= R.To.Par && p < ParCount(); ++p) {
            TPar& P = Par(p);
            const int32_t From = p == R.From.Par ? R.From.Char : 0;
            const int32_t To = p == R.To.Par ? std::min(R.To.Char, P.CharCount()) : P.CharCount();
            for (int32_t c = std::max(0, From); c < To; ++c) {
                const uint8_t B = P.Chars.Data[c];
                if (B != PictureCharByte && B != OLEObjectCharByte) continue;
                Found = true;
                if (!List) return true;
                TDocPos At;
                MakePos(p, c, At);
                if (TDocObject* O = GetObjectAt(At)) {
                    O->Par = p;
                    List->push_back(O);
                }
            }
        }
    }
    return Found;
}

bool TDoc::SelectionHasHeading() {
    auto IsHeadingPar = [&](int32_t p) {
        if (p < 0 || p >= ParCount() || !Styles) return false;
        const int32_t S = Par(p).ParFormat.Style;
        return Styles->IsValidIndex(S) && (*Styles)[S].IsHeading();
    };
    if (!HasSelection()) return IsHeadingPar(Caret.Par);
    for (int32_t i = 0; i < Selection->Count(); ++i) {
        const TDocRange& R = *Selection->Ranges(i);
        for (int32_t p = R.From.Par; p <= R.To.Par; ++p)
            if (IsHeadingPar(p)) return true;
    }
    return false;
}

bool TDoc::IsSelectionInNotes() {
    auto InNotes = [&](int32_t p) {
        const uint8_t S = StoryOfPar(p);
        return S == stFootnotes || S == stEndnotes;
    };
    if (InNotes(Caret.Par)) return true;
    if (HasSelection())
        for (int32_t i = 0; i < Selection->Count(); ++i)
            if (InNotes(Selection->Ranges(i)->From.Par)) return true;
    return false;
}

bool TDoc::RangeHasNoteEndMark(const TDocRange& Range) {
    auto InNotes = [&](int32_t p) {
        const uint8_t S = StoryOfPar(p);
        return S == stFootnotes || S == stEndnotes;
    };
    if (!InNotes(Range.From.Par) && !InNotes(Range.To.Par)) return false;
    // A note text ends after its final paragraph mark, so its end mark lies in the
    // paragraph of that last character.
    bool Found = false;
    for (int32_t p = std::max(0, Range.From.Par); p <= Range.To.Par && p < ParCount() && !Found;
         ++p) {
        textwalk::ForEachFieldMark(Par(p), [&](int Code, TField* F, int32_t Char) {
            if (Code == rcFieldEnd && F && F->Kind == fkNoteText && Char > 0) {
                // The end mark itself takes no character, so the range is tested against the
                // character in front of it: with 12 characters before the mark, that is the
                // stretch from 11 to 12.
                TDocRange Last;
                MakeRange(p, Char - 1, p, Char, Last);
                Found = IntersectRanges(nullptr, Range, Last);
            }
            return !Found;
        });
    }
    return Found;
}

bool TDoc::SelectionHasNoteEndMark() {
    for (int32_t i = 0; i < Selection->Count(); ++i)
        if (RangeHasNoteEndMark(*Selection->Ranges(i))) return true;
    return false;
}

bool TDoc::IsAtNoteEnd(const TDocPos& Pos) {
    if (StoryCounts[stFootnotes] + StoryCounts[stEndnotes] == 0) return false;
    if (Pos.Par < 0 || Pos.Par >= ParCount()) return false;
    const uint8_t S = StoryOfPar(Pos.Par);
    if (S != stFootnotes && S != stEndnotes) return false;
    const TPar& P = Par(Pos.Par);
    // The place asked for is in front of the note's last character, its final paragraph mark, and
    // the field end must follow directly behind that character. In a note paragraph of 12
    // characters this is position 11 with the end mark at 12.
    if (Pos.Char != P.CharCount() - 1) return false;
    bool Found = false;
    textwalk::ForEachFieldMark(P, [&](int Code, TField* F, int32_t Char) {
        Found = Code == rcFieldEnd && F && F->Kind == fkNoteText && Char == Pos.Char + 1;
        return !Found;
    });
    return Found;
}

void TDoc::GetStoryNotes(std::vector<TField*>& List, uint8_t Story) {
    List.clear();
    if (Story != stFootnotes && Story != stEndnotes) return;
    for (int32_t p = StoryFirstPar(Story); p <= StoryLastPar(Story) && p < ParCount(); ++p)
        textwalk::ForEachFieldMark(Par(p), [&](int Code, TField* F, int32_t) {
            if (Code == rcFieldStart && F && F->Kind == fkNoteText) List.push_back(F);
            return true;
        });
}

bool TDoc::RangeTouchesMultiParField(const TDocRange& Range) {
    for (const auto& F : Fields) {
        TDocRange FR;
        if (!FieldMarkRange(*this, F.get(), FR) || FR.From.Par == FR.To.Par) continue;
        // Overlap, counting a field that starts or ends at the range's edge.
        if (ComparePos(FR.To, Range.From) < 0 || ComparePos(Range.To, FR.From) < 0) continue;
        // A field that begins before the range's first paragraph and ends after its last one
        // merely surrounds it and does not count: for a field over paragraphs 2 to 8, a range in 4
        // to 5 is not touched, one in 2 to 5 is.
        if (FR.From.Par < Range.From.Par && FR.To.Par > Range.To.Par) continue;
        return true;
    }
    return false;
}

void NormalizeSelectionRange(const TDoc& Doc, TDocRange& R) {
    if (Doc.ParCount() == 0) return;
    // A position past the last paragraph is the end of the document.
    auto Limit = [&](TDocPos& P) {
        if (P.Par >= Doc.ParCount()) {
            P.Par = Doc.ParCount() - 1;
            P.Char = Doc.Par(P.Par).CharCount();
        }
        if (P.Par < 0) P.Par = P.Char = 0;
        P.Char = std::clamp(P.Char, 0, Doc.Par(P.Par).CharCount());
    };
    Limit(R.From);
    Limit(R.To);
    // Same spelling of paragraph boundaries as in SetSelection, so that ranges built elsewhere can
    // be compared with selected ones.
    if (R.From.Par < Doc.ParCount() - 1 && R.From.Char >= Doc.Par(R.From.Par).CharCount())
        MakePos(R.From.Par + 1, 0, R.From);
    if (R.To.Char == 0 && R.To.Par > 0)
        MakePos(R.To.Par - 1, Doc.Par(R.To.Par - 1).CharCount(), R.To);
    if (ComparePos(R.To, R.From) < 0) R.To = R.From;
}

// Needs the ranges in document order. For a text of paragraphs 0 to 9 and a range from 2:0 to the
// end of 3, the gaps run from 0:0 to 2:0 and from the end of 3 to the end of 9; normalizing makes
// them 0:0 to the end of 1 and 4:0 to the end of 9.
void TDoc::InvertFragment(TCompoundFragment& Fragment) {
    TDocRange E;
    GetEditableRange(E);
    std::vector<TDocRange> Gaps;
    TDocPos Start = E.From;
    for (int32_t i = 0; i < Fragment.Count(); ++i) {
        Gaps.push_back(TDocRange{Start, Fragment.Ranges(i)->From});
        Start = Fragment.Ranges(i)->To;
    }
    Gaps.push_back(TDocRange{Start, E.To});
    TCompoundFragment Result;
    Result.SetCount(0);
    for (TDocRange G : Gaps) {
        NormalizeSelectionRange(*this, G);
        Result.Insert(Result.Count(), G);
    }
    // Empty gaps go, but one range stays even when the fragment covered the whole text, so the
    // result holds at least one.
    for (int32_t i = Result.Count() - 1; i >= 0 && Result.Count() > 1; --i)
        if (IsRangeEmpty(*Result.Ranges(i))) Result.Delete(i);
    Fragment.Assign(Result);
    Fragment.ColumnBlock = false;
}

std::unique_ptr<TCompoundFragment> TDoc::GetSelectionFragment() const {
    auto F = std::make_unique<TCompoundFragment>(*Selection);
    // Without a selection the copy is an empty range at the start of the caret's paragraph, not at
    // the caret itself.
    if (!HasSelection()) F->SetRange(Caret.Par, 0, Caret.Par, 0);
    return F;
}

// ---- Standard ranges -----------------------------------------------------------------------

namespace {
void ParEndPos(const TDoc& D, int32_t P, TDocPos& Pos) {
    P = std::clamp(P, 0, std::max(0, D.ParCount() - 1));
    MakePos(P, D.ParCount() > 0 ? D.Par(P).CharCount() : 0, Pos);
}
}  // namespace

void TDoc::GetWholeRange(TDocRange& Range) const {
    MakePos(0, 0, Range.From);
    ParEndPos(*this, ParCount() - 1, Range.To);
}

void TDoc::GetMainTextRange(TDocRange& Range) const {
    MakePos(0, 0, Range.From);
    ParEndPos(*this, StoryLastPar(stBody), Range.To);
}

void TDoc::GetHeaderFooterRange(TDocRange& Range) {
    // FieldMarkRange may have written the start before failing, so the range is reset.
    if (!FieldMarkRange(*this, EditedHeaderFooter, Range)) Range = TDocRange{};
}

void TDoc::GetCurrentStoryRange(TDocRange& Range) {
    if (EditedHeaderFooter) {
        GetHeaderFooterRange(Range);
        return;
    }
    const uint8_t S = std::min<uint8_t>(StoryOfPar(Caret.Par), stHeadersFooters);
    MakePos(std::max(0, StoryFirstPar(S)), 0, Range.From);
    ParEndPos(*this, StoryLastPar(S), Range.To);
}

void TDoc::GetEditableRange(TDocRange& Range) {
    if (EditedHeaderFooter) {
        GetHeaderFooterRange(Range);
        return;
    }
    MakePos(0, 0, Range.From);
    ParEndPos(*this, StoryLastPar(stEndnotes), Range.To);
}

void TDoc::GetScopeRange(TDocRange& Range) {
    if (Flag(dfWholeTextScope))
        GetEditableRange(Range);
    else
        GetCurrentStoryRange(Range);
}

// ---- Current and typing formats ------------------------------------------------------------

void TDoc::UpdateCurrentFormat() {
    if (HasSelection()) {
        for (int32_t i = 0; i < Selection->Count(); ++i) {
            GetRangeParFormat(*Selection->Ranges(i), CurParFormat, i > 0);
            GetRangeCharFormat(*Selection->Ranges(i), CurCharFormat, i > 0);
        }
    } else if (Caret.Par >= 0 && Caret.Par < ParCount()) {
        CurParFormat = Par(Caret.Par).ParFormat;
        if (!Flag(dfTypingFormatHeld)) GetCharFormatAt(Caret, CurCharFormat);
    }
    if (!Flag(dfKeepCurrentFormat)) TypingFormatState.fill(0);
    SelectionFormatByte = 0;
}

namespace {
// The language and font variant for new text typed with format F.
void TakeTypingLanguageFont(TDoc& D, TCharFormat& F) {
    int32_t Lang = F.Language, Font = F.Font;
    D.GetTypingLanguageFont(F.Font, Lang, Font);
    F.Language = Lang;
    F.Font = Font;
}
}  // namespace

// Settles the format of text about to be typed at a place, and the formats before and after it.
// There are three cases: a selection to be replaced, a place other than the caret or a forced
// call, and the caret itself, where CurCharFormat carries formatting chosen but not yet typed. The
// active tool then has the last word.
void TDoc::UpdateInsertFormat(const TDocPos& At, bool Force) {
    if (Flag(dfNoInsertFormat) || ParCount() == 0) return;
    TDocPos Pos = At;
    if (Pos.Par >= ParCount()) MakePos(ParCount() - 1, Par(ParCount() - 1).CharCount() - 1, Pos);
    Pos.Char = std::max(0, Pos.Char);
    TPar& P = Par(Pos.Par);
    const int32_t N = P.CharCount();
    auto FormatAt = [&](int32_t ParIndex, int32_t Char, TCharFormat& F) {
        GetParCharFormat(ParIndex, Char, F);
    };

    if (HasSelection() && !Force) {
        const TDocRange First = *Selection->First();
        TDocPos S = First.From;
        if (Flag(dfParagraphEndFormat))
            MakePos(First.To.Par, std::max(0, Par(First.To.Par).CharCount() - 1), S);
        FormatAt(S.Par, S.Char, TypingFormat);
        // At the start of a paragraph there is nothing in front, so the default format stands in.
        FormatBefore = First.From.Char == 0 ? DefaultCharFormat : TypingFormat;
        TDocPos E = First.To;
        if (E.Char >= Par(E.Par).CharCount() && E.Par < StoryLastPar(stBody)) MakePos(E.Par + 1, 0, E);
        if (E.Char < Par(E.Par).CharCount()) ++E.Char;
        FormatAt(E.Par, E.Char, FormatAfter);
        // A highlight that differs within the selection is NotSet and cannot be typed with, so it
        // becomes the automatic colour.
        TypingFormat.Highlight =
            CurCharFormat.Highlight == NotSet ? AutoColor : CurCharFormat.Highlight;
    } else if (Force || !SamePos(Caret, Pos)) {
        {
            TFlagScope Plain(*this, dfPlainFormatLookup);
            FormatAt(Pos.Par, Pos.Char, FormatBefore);
            FormatAfter = FormatBefore;
        }
        FormatAt(Pos.Par, Pos.Char, TypingFormat);
        if (Pos.Char < N - 1) {
            TCharFormat Next;
            FormatAt(Pos.Par, Pos.Char + 1, Next);
            TypingFormat.Highlight = Next.Highlight;
        }
    } else {
        if (Flag(dfParagraphEndFormat) && !HasSelection()) {
            FormatAt(Pos.Par, std::max(0, N - 1), TypingFormat);
        } else {
            TypingFormat = CurCharFormat;
            TakeTypingLanguageFont(*this, TypingFormat);
        }
        // What stands right after the caret: field marks, and whether a non-structural
        // field ends among them.
        P.Normalize();
        // Starts directly behind the previous character, so that the marks standing between it and
        // the next character are all seen; at the start of the paragraph the search begins at
        // offset 0.
        const int32_t After = Pos.Char > 0 ? textwalk::OffsetAfterChar(P, Pos.Char - 1) : 0;
        bool FieldEndFollows = false, FieldStartNext = false;
        int Code = 0;
        if (TField* F = textwalk::FieldMarkAt(P, After, &Code)) {
            FieldStartNext = Code == rcFieldStart;
            (void)F;
        }
        for (int32_t Off = After; TField* F = textwalk::FieldMarkAt(P, Off, &Code);
             Off += ControlRecordSize)
            if (Code == rcFieldEnd && IsNonStructuralField(F)) {
                FieldEndFollows = true;
                break;
            }
        // A field that ends here wins over one that starts: with both present, the formats on the
        // two sides of the caret are taken.
        if (FieldEndFollows) {
            TFlagScope Plain(*this, dfPlainFormatLookup);
            FormatAt(Pos.Par, Pos.Char, FormatBefore);
            FormatAt(Pos.Par, Pos.Char + 1, FormatAfter);
        } else if (FieldStartNext) {
            TFlagScope Plain(*this, dfPlainFormatLookup);
            FormatAt(Pos.Par, Pos.Char + 1, FormatAfter);
            if (Pos.Char > 0)
                FormatAt(Pos.Par, Pos.Char - 1, FormatBefore);
            else
                FormatBefore = FormatAfter;
        } else if (Flag(dfCaretFormatChanged)) {
            FormatAt(Pos.Par, Pos.Char, FormatBefore);
            FormatAfter = FormatBefore;
        } else {
            FormatBefore = CurCharFormat;
            FormatAt(Pos.Par, Pos.Char, FormatAfter);
        }
        // Highlighting does not spread to new text by itself.
        if (TypingFormat.Highlight != NotSet && TypingFormat.Highlight != AutoColor) {
            if (Pos.Char < N - 1) {
                TCharFormat Next;
                FormatAt(Pos.Par, Pos.Char + 1, Next);
                TypingFormat.Highlight = Next.Highlight;
            } else {
                TypingFormat.Highlight = AutoColor;
            }
        }
    }

    TEditHooks& Hooks = EditHooks();
    switch (Hooks.ToolMode()) {
    case tmFormatBrush: {
        TCharFormat Brush;
        if (Hooks.GetBrushFormat(Brush)) {
            // Fields the brush leaves unset keep the typing format's value; the language and font
            // are settled again because the brush may have changed the font.
            for (int n = 0; n < CharFormatFieldCount; ++n)
                if (Brush[n] != NotSet) TypingFormat[n] = Brush[n];
            TakeTypingLanguageFont(*this, TypingFormat);
        }
        break;
    }
    case tmHighlighter: TypingFormat.Highlight = Hooks.HighlighterColor(); break;
    case tmFontColorBrush: TypingFormat.Color = Hooks.FontBrushColor(); break;
    default: break;
    }
}

// ---- Repainting ----------------------------------------------------------------------------

void TDoc::RedrawRange(const TDocRange& Range) {
    TDocRange R = Range;
    // Within the body, a start at the end of a paragraph moves to the next one, as in
    // SetSelection; a range that is then empty is not painted and does not set the flag.
    if (R.From.Par >= 0 && R.From.Par < StoryLastPar(stBody) &&
        R.From.Char >= Par(R.From.Par).CharCount())
        MakePos(R.From.Par + 1, 0, R.From);
    if (ComparePos(R.From, R.To) >= 0) return;
    PagePainting().RedrawRange(*this, R);
    SetFlag(dfSelectionRedrawn);
}

// Paints what lies in exactly one of the two ranges, in up to two pieces: going from characters 0
// to 10 to characters 3 to 15 gives 0 to 3 and 10 to 15.
void TDoc::RedrawSelectionChange(const TDocRange& OldRange) {
    TDocRange NewSpan, R1{}, R2{};
    Selection->GetSpan(NewSpan);
    const int n = RangeXor(R1, R2, OldRange, NewSpan);
    if (n >= 1) RedrawRange(R1);
    if (n >= 2) RedrawRange(R2);
}

}  // namespace mv
