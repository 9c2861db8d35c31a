// The after-edit update: the steps of an operation record what they changed; the update
// repaginates from the right page, restores caret and selection, scrolls and repaints as
// little as it can, once per operation, undo or redo.
#include "document/PostActions.h"

#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "foundation/Options.h"

namespace mv {

// The fragment is created in the initializer list because Clear, called in the body, already
// dereferences Selection.
TPostActions::TPostActions() : Selection(std::make_unique<TCompoundFragment>()) {
    Clear();
}

void TPostActions::Clear() {
    FullUpdate = 0;
    FirstChangedPar = NotSet;
    FirstChangedPage = NotSet;
    Selection->Clear();
}

// Copies the contents into the fragment this object already owns, so the two objects never share a
// selection and references to either stay valid.
void TPostActions::Assign(const TPostActions& Source) {
    FullUpdate = Source.FullUpdate;
    FirstChangedPar = Source.FirstChangedPar;
    FirstChangedPage = Source.FirstChangedPage;
    Caret = Source.Caret;
    Selection->Assign(*Source.Selection);
}

// ---- Recording changes ------------------------------------------------------------------------

void TDoc::MarkChangedFrom(int32_t P) {
    // A change in a footnote's text counts as a change at the paragraph holding its reference.
    // When no such paragraph is found, P stays in the note text.
    if (StoryOfPar(P) == stFootnotes) {
        const int32_t Ref = NoteRefParOf(P, true);
        if (Ref >= 0) P = Ref;
    }
    // Paragraphs kept with the next one can change page when that one does, so the change starts
    // at the head of the chain. With 4 and 5 kept with next and 6 edited, P goes 6, 5, 4 and stops
    // because 3 is not kept. P may equal ParCount() here, since just P - 1 is read.
    while (P > 0 && P - 1 < ParCount()) {
        const int32_t Keep = Par(P - 1).ParFormat.KeepWithNext;
        if (Keep == 0 || Keep == NotSet) break;
        --P;
    }
    // A header or footer area can appear on many pages, so no page is recorded here;
    // MergePendingUpdate looks up the first page that shows it.
    if (StoryOfPar(P) == stHeadersFooters) {
        StepUpdate->FirstChangedPar = P;
        StepUpdate->FirstChangedPage = NotSet;
    } else {
        // An edit has just marked the paragraph's text changed, but its lines still stand
        // where pagination put them until it is laid out again: that page is where the
        // update repaginates from.
        const bool Placed =
            P >= 0 && P < ParCount() && !Par(P).Lines.empty() && Par(P).Lines.back()->Page;
        const int32_t Page = Placed ? Pagination().PageOfPar(*this, P) : -1;
        if (Page >= 0) {
            StepUpdate->FirstChangedPar = P;
            StepUpdate->FirstChangedPage = Page;
        } else {
            StepUpdate->FirstChangedPar = NotSet;
            StepUpdate->FirstChangedPage = NotSet;
        }
    }
    MergePendingUpdate();
}

void TDoc::MergePendingUpdate() {
    // While operations are open but none is current, the step's changes stay in StepUpdate and the
    // pending update is left alone. With no operation open the merge goes ahead.
    if (!CurrentOperation && !OpenOperations.empty()) return;
    TPostActions& P = *PendingUpdate;
    TPostActions& S = *StepUpdate;
    bool Full = P.FullUpdate || S.FullUpdate;
    // One paragraph number cannot stand for changes in two stories, so such a pair becomes a full
    // update without a changed paragraph.
    if (!Full && P.HasChangedPar() && S.HasChangedPar() &&
        StoryOfPar(P.FirstChangedPar) != StoryOfPar(S.FirstChangedPar))
        Full = true;
    P.FullUpdate = Full ? 1 : 0;
    if (Full) {
        P.FirstChangedPar = NotSet;
    } else if (S.HasChangedPar()) {
        // The lowest changed paragraph wins and brings its page along. Pending paragraph 12 on
        // page 3 merged with step paragraph 7 on page 2 gives 7 and 2; a step at paragraph 20
        // would change neither.
        if (!P.HasChangedPar() || P.FirstChangedPar > S.FirstChangedPar) {
            P.FirstChangedPar = S.FirstChangedPar;
            P.FirstChangedPage = S.FirstChangedPage;
        }
        if (StoryOfPar(P.FirstChangedPar) == stHeadersFooters) {
            // The area at the changed paragraph and the first page that shows it.
            TField* Area = nullptr;
            for (const auto& F : Fields) {
                if (F->Kind != fkHeaderFooter) continue;
                int32_t First, Last;
                if (FindFieldParSpan(F.get(), First, Last) && P.FirstChangedPar >= First &&
                    P.FirstChangedPar <= Last) {
                    Area = F.get();
                    break;
                }
            }
            const int32_t Page = Area ? Pagination().FirstPageShowingArea(*this, Area) : -1;
            if (Page >= 0 && (P.FirstChangedPage == NotSet || Page < P.FirstChangedPage))
                P.FirstChangedPage = Page;
            P.FullUpdate = 1;
        }
    }
    // Unlike the changed paragraph, selection and caret are not combined: the step merged last
    // decides both.
    P.Selection->Assign(*S.Selection);
    P.Caret = S.Caret;
    // The partial repaint begins at the first changed paragraph and does not draw a new selection
    // above it. A selection starting earlier therefore turns the update into a full one.
    if (P.HasChangedPar() && !P.Selection->IsEmpty()) {
        TDocRange Span;
        P.Selection->GetSpan(Span);
        if (Span.From.Par < P.FirstChangedPar) {
            P.FullUpdate = 1;
            P.FirstChangedPar = NotSet;
        }
    }
}

// Saves copies of both updates and leaves the live ones as they are. The spare pair serves just
// the bottom entry of the stack; deeper entries are allocated.
void TDoc::PushPostActions() {
    std::unique_ptr<TPostActions> A, B;
    if (PostActionsStack.empty() && SparePending && SpareStep) {
        A = std::move(SparePending);
        B = std::move(SpareStep);
    } else {
        A = std::make_unique<TPostActions>();
        B = std::make_unique<TPostActions>();
    }
    A->Assign(*PendingUpdate);
    B->Assign(*StepUpdate);
    PostActionsStack.emplace_back(std::move(A), std::move(B));
}

// Restores by copying into the live objects, so references to *PendingUpdate and *StepUpdate stay
// valid across a push and pop. An unmatched pop does nothing. The last pair popped becomes the
// spare for the next push.
void TDoc::PopPostActions() {
    if (PostActionsStack.empty()) return;
    auto Top = std::move(PostActionsStack.back());
    PostActionsStack.pop_back();
    PendingUpdate->Assign(*Top.first);
    StepUpdate->Assign(*Top.second);
    if (PostActionsStack.empty()) {
        SparePending = std::move(Top.first);
        SpareStep = std::move(Top.second);
    }
}

namespace {
// The list is a flat byte buffer of 8-byte entries: paragraph first, then line, 4 bytes each.
int32_t RepaintCount(const TMemory& M) {
    return M.Size / 8;
}
void RepaintPair(const TMemory& M, int32_t i, int32_t& Par, int32_t& Line) {
    std::memcpy(&Par, M.Data + i * 8, 4);
    std::memcpy(&Line, M.Data + i * 8 + 4, 4);
}
uint64_t RepaintKey(int32_t Par, int32_t Line) {
    return (uint64_t(uint32_t(Par)) << 32) | uint32_t(Line);
}
// Appends the pair unless the list holds it. Keys mirrors the list; every pair is added here,
// so a list that was cleared or cut since shows in the count and the keys are built anew.
void AddRepaintPair(TMemory& M, std::unordered_set<uint64_t>& Keys, int32_t Par, int32_t Line) {
    if (Keys.size() != size_t(RepaintCount(M))) {
        Keys.clear();
        for (int32_t i = 0; i < RepaintCount(M); ++i) {
            int32_t P, L;
            RepaintPair(M, i, P, L);
            Keys.insert(RepaintKey(P, L));
        }
    }
    if (!Keys.insert(RepaintKey(Par, Line)).second) return;
    M.AppendDWord(uint32_t(Par));
    M.AppendDWord(uint32_t(Line));
}
}  // namespace

void TDoc::NoteLineRepaint(int32_t P, int32_t Line) {
    AddRepaintPair(RepaintLines, RepaintLineKeys, P, Line);
    const uint16_t Flags2 = Options.Spellcheck.Flags2;
    const bool Auto = (Flags2 & (1u << 7)) && (Flags2 & (1u << 8));
    if (!Auto || ProofingServices().BackgroundSpellState(*this) == 1 || PageViewState().IsPrintPreview(*this)) return;
    if (P < 0 || P >= ParCount()) return;
    if (Line + 1 < Par(P).LineCount()) {
        AddRepaintPair(RepaintLines, RepaintLineKeys, P, Line + 1);
    } else if (P + 1 < ParCount() && StoryOfPar(P + 1) == StoryOfPar(P) &&
               Par(P + 1).IsPaginated()) {
        AddRepaintPair(RepaintLines, RepaintLineKeys, P + 1, 0);
    }
}

// Called after repagination, when line numbers from P onwards may no longer match the layout.
// Pairs before P keep their order.
void TDoc::DropRepaintLinesFrom(int32_t P) {
    TMemory Kept;
    for (int32_t i = 0; i < RepaintCount(RepaintLines); ++i) {
        int32_t Pr, L;
        RepaintPair(RepaintLines, i, Pr, L);
        if (Pr < P) {
            Kept.AppendDWord(uint32_t(Pr));
            Kept.AppendDWord(uint32_t(L));
        }
    }
    RepaintLines = std::move(Kept);
    // Emptying the keys makes the next AddRepaintPair see a count mismatch and rebuild them from
    // the shortened list.
    RepaintLineKeys.clear();
}

bool TDoc::IsMouseTracking() const {
    if (!Window()) return false;
    for (int M : {2, 7, 9, 11, 17, 19})
        if (Window()->InMouseMode(M)) return true;
    return Window()->RulerDragging();
}

// The same test as IsMouseTracking without modes 7 and 19, so whenever this is true that one is
// true as well.
bool TDoc::IsMouseTrackingCancelable() const {
    if (!Window()) return false;
    for (int M : {2, 9, 11, 17})
        if (Window()->InMouseMode(M)) return true;
    return Window()->RulerDragging();
}

// ---- The update ------------------------------------------------------------------------------

void TDoc::UpdateAfterEdit() {
    TMainWindowRefresh& Shell = MainWindowRefresh();
    // P is working state, not just input: the steps below widen it to a full update or move its
    // paragraph and page, and later steps read the result.
    TPostActions& P = *PendingUpdate;

    // 1.
    const TRect View = Window() ? Window()->ViewRect() : TRect{};
    PagePainting().SetUpdateRegion(*this, TRect{0, 0, View.Width(), View.Height()});
    // This flag and dfUpdateRunning2 are not part of Held: they last until step 17, while
    // dfUpdateRunning is cleared at the end of step 7.
    SetFlag(dfUpdateCaretShape);
    SetFlag(dfUpdateRunning2);
    TFlagScope Held(*this); // until step 15
    Held.Off(dfReady);
    Held.On(dfStoreScrollOnly);
    Held.On(dfNoCaretShape);
    SetFlag(dfUpdateRunning);

    // 2. The view before.
    const TPoint OldScroll = PageViewState().ScrollPos(*this);
    const TSize OldViewSize = PageViewState().ViewSize(*this);
    const int32_t F = PageViewState().GetFirstVisiblePage(*this);
    // The last visible page is limited to existing pages: 5 with three pages becomes 2, and a
    // document without pages gives 0. Everything saved in this step must be read before
    // pagination, as steps 13 and 14 compare against it.
    const int32_t L = std::min(PageViewState().GetLastVisiblePage(*this),
                               std::max(0, Pagination().PageCount(*this) - 1));
    std::vector<TRect> OldRects;
    for (int32_t i = F; i <= L; ++i) {
        TRect R;
        PageViewState().GetPageRect(*this, i, R);
        OldRects.push_back(R);
    }

    // 3, 4.
    Shell.SaveStatusBarState();
    // During repagination the caret stands at its place after the edit; step 6 puts the old one
    // back before deciding which to keep.
    const TDocPos SavedCaret = Caret;
    Caret.Par = P.Caret.Par;
    Caret.Char = P.Caret.Char;

    // 5. Repaginate.
    if (P.HasChangedPar()) {
        // In such a multi-column section the change is taken to begin at the section's first
        // paragraph, so the dropping of listed lines and the page painting in step 14 reach back
        // over the earlier columns.
        if (TSection* S = SectionOfPar(P.FirstChangedPar)) {
            if (StoryOfPar(P.FirstChangedPar) == stBody && S->Format.ColumnCount > 1 &&
                (S->Format.Kind() == sbContinuous || S->Format.LineBetween))
                P.FirstChangedPar = S->FirstPar;
        }
        int32_t G;
        if (P.FirstChangedPage == NotSet) {
            G = 0;
            P.FullUpdate = 1;
        } else {
            // Starts one page early, because an edit can let lines move back onto the page before:
            // page 4 starts at 3, page 0 stays at 0.
            G = std::max(0, P.FirstChangedPage - 1);
        }
        Pagination().Paginate(*this, G, G, G);
        DropRepaintLinesFrom(P.FirstChangedPar);
    } else if (P.FullUpdate) {
        Pagination().Paginate(*this, 0, L, 0);
    }

    // 6. Caret back; header and footer rules.
    Caret = SavedCaret;
    const bool CaretInHeaders = StoryOfPar(P.Caret.Par) == stHeadersFooters;
    // A new caret in a header or footer is accepted only while an area is being edited; otherwise
    // the old caret and selection stay. A new caret outside the areas ends the editing of the
    // area.
    if (!EditedHeaderFooter) {
        if (CaretInHeaders) {
            P.Selection->Assign(*Selection);
            P.FullUpdate = 1;
        } else {
            Caret = P.Caret;
        }
    } else if (CaretInHeaders) {
        Caret = P.Caret;
    } else {
        Caret.Par = P.Caret.Par;
        Caret.Char = P.Caret.Char;
        P.Selection->Clear();
        // The area's lines are removed while EditedHeaderFooterPage still tells where they were
        // placed.
        Pagination().RemoveHeaderFooterLines(*this, EditedHeaderFooterPage);
        EditedHeaderFooter = nullptr;
        ProofingServices().RestartBackgroundSpellcheck(*this);
    }

    // 7. Scroll or not.
    TFlagScope NoFit(*this, dfNoFitArrange); // until step 9
    bool Scroll = true;
    TDocRange NewSpan;
    P.Selection->GetSpan(NewSpan);
    // Scroll ends up false when scrolling is suppressed, when the selection lies in a header or
    // footer, or when it is already visible. An empty selection leaves it true, so the caret is
    // brought into view.
    if (Flag(dfNoScrollToCaret) ||
        (!P.Selection->IsEmpty() && StoryOfPar(NewSpan.From.Par) == stHeadersFooters)) {
        Scroll = false;
    } else if (!P.Selection->IsEmpty()) {
        if (PageViewState().IsRangeVisible(*this, NewSpan)) {
            Scroll = false;
        } else {
            if (!Flag(dfKeepCaret)) {
                Caret.Par = NewSpan.From.Par;
                Caret.Char = NewSpan.From.Char;
            }
            Caret.Line = 0x7FFFFFFF;
        }
    }
    ClearFlag(dfUpdateRunning);

    // 8. Header/footer area being edited: its fields for its page, and its layout there.
    if (EditedHeaderFooter && (P.FullUpdate || P.HasChangedPar())) {
        Pagination().Paginate(
            *this, 0,
            std::max(EditedHeaderFooterPage, P.FirstChangedPage == NotSet ? 0 : P.FirstChangedPage),
            0);
        // The edit may have removed pages: page 5 becomes 3 when four pages remain.
        EditedHeaderFooterPage =
            std::clamp(EditedHeaderFooterPage, 0, std::max(0, Pagination().PageCount(*this) - 1));
        if (P.FullUpdate) P.FirstChangedPage = EditedHeaderFooterPage;
        TField* Header = nullptr;
        TField* Footer = nullptr;
        Pagination().GetPageAreas(*this, EditedHeaderFooterPage, Header, Footer);
        // The area holding the caret wins, the header being tested before the footer; when no test
        // matches, the edited area stays.
        TField* Area = EditedHeaderFooter;
        int32_t First, Last;
        if (Header && FindFieldParSpan(Header, First, Last) && Caret.Par >= First &&
            Caret.Par <= Last)
            Area = Header;
        else if (Footer && FindFieldParSpan(Footer, First, Last) && Caret.Par >= First &&
                 Caret.Par <= Last)
            Area = Footer;
        else if (Header && Header != EditedHeaderFooter)
            Area = Footer ? Footer : Header;
        const bool Changed = Area != EditedHeaderFooter;
        EditedHeaderFooter = Area;
        SetFlag(dfHeaderFooterPage);
        {
            TFlagScope NoRestart(*this, dfNoSpellRestart);
            if (FindFieldParSpan(Area, First, Last)) {
                {
                    // Updating fields is itself an edit. It runs with no operation to record it
                    // and in its own post-actions scope, to keep what it notes apart from P, which
                    // is still being carried out.
                    TOperationScope Unrecorded(*this, nullptr);
                    TPostActionsScope Nested(*this);
                    TDocRange R;
                    MakeRange(First, 0, Last, Par(Last).CharCount(), R);
                    UpdateFields(R, HeaderFooterFieldTypes());
                }
                if (Changed || Caret.Par < First || Caret.Par > Last) MakePos(First, 0, Caret);
            }
        }
        ClearFlag(dfHeaderFooterPage);
        // Placed after the field update, so that the layout uses the new field results.
        Pagination().PlaceHeaderFooter(*this, EditedHeaderFooterPage, Area);
        ProofingServices().RestartBackgroundSpellcheck(*this);
        P.FullUpdate = 1;
    }

    // 9. Locate the caret.
    CaretGeometry().LocatePosition(*this, Caret, false);
    NoFit.Close();

    // 10. The selection.
    TDocRange OldSpan;
    // The old span is taken before the assignment below overwrites it; step 14 needs it to erase
    // the old highlight.
    Selection->GetSpan(OldSpan);
    const bool OldEmpty = Selection->IsEmpty();
    Selection->Assign(*P.Selection);
    if (!Selection->IsEmpty()) {
        // The steps recorded the selection against the text as it was then: each range is
        // brought into selection form again, last first, and ranges left empty go while
        // others remain.
        for (int32_t i = Selection->Count() - 1; i >= 0; --i) {
            NormalizeSelectionRange(*this, *Selection->Ranges(i));
            // Going backwards, a deletion does not shift the ranges still to be visited. The count
            // test keeps one range even if all are empty.
            if (Selection->Count() > 1 && IsRangeEmpty(*Selection->Ranges(i))) Selection->Delete(i);
        }
        Selection->Normalize();
    }

    // 11.
    UpdateCurrentFormat();
    if (Window() && Window()->HasHandle()) Window()->HideDocCaret();
    CaretGeometry().UpdateCaretShape(*this);
    CaretGeometry().UpdateCaretPos(*this);

    // 12, 13.
    if (Flag(dfForcedScroll)) {
        ClearFlag(dfForcedScroll);
        CaretGeometry().ScrollCaretIntoView(*this, 4);
    } else if (Scroll) {
        CaretGeometry().ScrollCaretIntoView(*this, Flag(dfTypingScroll) ? 3 : 0);
    }
    // Once the view has scrolled, what is on the screen no longer matches its position, so
    // painting single lines or pages would not be enough.
    if (!(PageViewState().ScrollPos(*this) == OldScroll)) P.FullUpdate = 1;

    // 14. Repaint.
    if (!Flag(dfNoRepaint)) {
        if (P.FullUpdate) {
            PagePainting().RepaintView(*this);
        } else {
            bool CaretHidden = false;
            for (int32_t i = 0; i < RepaintCount(RepaintLines); ++i) {
                int32_t Pr, Ln;
                RepaintPair(RepaintLines, i, Pr, Ln);
                // Pairs are listed without a range check and the text may have changed since, so
                // entries without a line placed on a page are skipped.
                if (Pr < 0 || Pr >= ParCount() || Ln < 0 || Ln >= Par(Pr).LineCount()) continue;
                if (!Par(Pr).Lines[size_t(Ln)]->Page) continue;
                TDocPos At;
                MakePos(Pr, Par(Pr).Lines[size_t(Ln)]->FirstChar, At);
                At.Line = Ln;
                PagePainting().PaintLineAt(*this, CaretHidden, At);
            }
            TDocRange NewSel;
            Selection->GetSpan(NewSel);
            // With no paragraph changed the layout stands, and only highlights need drawing: the
            // new selection, then the old one if it differs.
            if (!P.HasChangedPar()) {
                if (!Selection->IsEmpty()) PagePainting().RedrawRange(*this, NewSel);
                if (!OldEmpty && !RangesEqual(OldSpan, NewSel))
                    PagePainting().RedrawRange(*this, OldSpan);
            } else {
                // When the view shows the last page, one page further is laid out first, so that a
                // page added by the edit shows in the comparison below.
                if (L + 1 >= Pagination().PageCount(*this) && !Flag(dfBackgroundPagination)) {
                    TFlagScope NoFitHere(*this, dfNoFitArrange);
                    Pagination().Paginate(*this, L, L + 1, L);
                }
                // Painting from the changed paragraph works only if the visible pages are the same
                // ones in the same places. A change in view size, page range or page rectangle
                // leads to a full repaint.
                bool Moved = !(PageViewState().ViewSize(*this) == OldViewSize) ||
                             PageViewState().GetFirstVisiblePage(*this) != F ||
                             std::min(PageViewState().GetLastVisiblePage(*this),
                                      std::max(0, Pagination().PageCount(*this) - 1)) != L;
                for (int32_t i = F; !Moved && i <= L; ++i) {
                    TRect R;
                    PageViewState().GetPageRect(*this, i, R);
                    Moved = !(R == OldRects[size_t(i - F)]);
                }
                if (!Moved) {
                    // Page painting starts at the changed paragraph, so the old highlight above it
                    // is redrawn separately. An old selection over paragraphs 3 to 9 with the
                    // first change in 6 is cut at the end of 5.
                    if (!OldEmpty && OldSpan.From.Par < P.FirstChangedPar) {
                        TDocRange Cut = OldSpan;
                        const int32_t Before = P.FirstChangedPar - 1;
                        if (Cut.To.Par > Before && Before >= 0) {
                            Cut.To.Par = Before;
                            Cut.To.Char = Par(Before).CharCount();
                        }
                        if (!RangesEqual(Cut, NewSel)) PagePainting().RedrawRange(*this, Cut);
                    }
                    int32_t Start = P.FirstChangedPage;
                    // Repagination may have pulled the paragraph back: recorded on page 4 but now
                    // on 3, painting starts at 3.
                    if (StoryOfPar(P.FirstChangedPar) == stBody && Par(P.FirstChangedPar).IsPaginated()) {
                        const int32_t Pg = Pagination().PageOfPar(*this, P.FirstChangedPar);
                        if (Pg >= 0 && (Start == NotSet || Pg < Start)) Start = Pg;
                    }
                    // A change below the last visible page needs no page painting.
                    if (Start != NotSet && Start <= L) {
                        if (Window()) {
                            Window()->HideDocCaret();
                            Window()->HideTransientMarks();
                        }
                        // If the change starts above the view, the first visible page is painted
                        // whole; otherwise that page is painted from the changed paragraph. The
                        // pages after it are painted whole.
                        PagePainting().PaintPage(*this, std::max(Start, F),
                                                 Start >= F ? P.FirstChangedPar : NotSet);
                        for (int32_t Pg = std::max(Start, F) + 1; Pg <= L; ++Pg)
                            PagePainting().PaintPage(*this, Pg, NotSet);
                    }
                } else {
                    PagePainting().RepaintView(*this);
                }
            }
        }
    }

    // 15.
    Held.Close();
    // Held is closed before this and before SetCaret, so both run with the flags it held back at
    // their earlier values.
    Shell.RestoreStatusBarState();

    // 16.
    {
        TFlagScope NoScroll(*this);
        // Carries the decision of step 7 into SetCaret; the scope then restores the flag for later
        // caret moves.
        if (!Scroll) NoScroll.On(dfNoScrollToCaret);
        SetCaret(0);
    }

    // 17.
    ClearFlag(dfTypingFormatHeld);
    ClearFlag(dfUpdateCaretShape);
    ClearFlag(dfUpdateRunning2);
    Shell.RequestUpdateUI();
    // RepaintLineKeys is not emptied here: the next AddRepaintPair notices the differing count and
    // rebuilds it.
    RepaintLines.Clear();
    Shell.RequestCursorRefresh();
    // Both updates are emptied so that the next operation does not inherit this one's changes.
    PendingUpdate->Clear();
    StepUpdate->Clear();
}

}  // namespace mv
