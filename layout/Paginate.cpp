// Pagination: distributes the laid-out lines of the body over pages, one page at a time and
// within a page row by row (a row is the band one section fills) and column by column. The
// steps that deal with headers, footers and notes are in PaginateNotes.cpp.
#include <algorithm>
#include <chrono>

#include "document/Doc.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "layout/Paginator.h"

namespace mv {

using namespace pagination;

namespace {

// Take-backs and rebuilds allowed since the page count last grew before the guard steps in.
// Legitimate runs need a few per column of a page.
constexpr int32_t RetreatLimit = 200;

bool HasAnyLines(const TPage& P) {
    return FirstOf(P.BodyLines) || FirstOf(P.FootnoteLines) || FirstOf(P.EndnoteLines);
}

int32_t ColumnHeight(const TPage& P) {
    return P.ContentHeight + P.FootnoteHeight + P.EndnoteHeight;
}

} // namespace

TPaginator::TPaginator(TDocLayout& Layout) : L(Layout), Doc(Layout.Doc) {}

void TPaginator::CountRetreat() {
    if (NoRetreat || ++Retreats <= RetreatLimit) return;
    // The run keeps going back without finishing a page: from here to the next finished page
    // keep chains, split paragraphs and note-space rebuilds are ignored, so every column is
    // filled once as plain text and the run moves on.
    NoRetreat = true;
    ++L.GuardTrips;
    KeepChain = SplitPar = PgNone;
    StopPar = StopLine = PgNone;
    NoteSpaceFlag = true;
}

int32_t TPaginator::TextTop() const {
    return (Draft ? 0 : Setup.TopMarginPx) + HeaderExtra;
}

int32_t TPaginator::LayoutUnits(int32_t Twips) const {
    return Doc.TwipsToScreen(Twips * 8);
}

TSection* TPaginator::SectionOfLine(const TLine* Line) {
    if (!Line || !Line->Par) return nullptr;
    return Doc.SectionOfPar(Line->Par->Index);
}

TPage* TPaginator::PreviousColumnPage(const TPage* Col) const {
    for (auto It = Cols.rbegin(); It != Cols.rend(); ++It)
        if (It->get() != Col) return It->get();
    return L.Pages.empty() ? nullptr : L.Pages.back().get();
}

bool TPaginator::SectionEndedBefore(int32_t Par) const {
    return Par > 0 && Par <= BodyLast && Doc.Par(Par - 1).GetBreakSection();
}

bool TPaginator::LineOnPageOrPrevious(const TLine* Line, const TPage& Col, bool& OnPrevious) const {
    OnPrevious = false;
    if (!Line || !Line->Page) return false;
    if (Line->Page == &Col) return true;
    const TPage* Prev = PreviousColumnPage(&Col);
    if (Prev && Line->Page == Prev) {
        OnPrevious = true;
        return true;
    }
    return false;
}

void TPaginator::DiscardColsFrom(size_t First) {
    while (Cols.size() > First)
        Cols.pop_back();
}

int32_t TPaginator::RowHeight(size_t FirstCol) const {
    int32_t H = 0;
    for (size_t i = FirstCol; i < Cols.size(); ++i)
        H = std::max(H, ColumnHeight(*Cols[i]));
    return H;
}

// ---- The run ------------------------------------------------------------------------------

void TPaginator::Run(int32_t FromPage, int32_t PageLimit, int32_t Base) {
    // 1. An exception in here leaves the document marked as damaged.
    TSensitiveOpScope Sensitive(Doc);
    Doc.UpdateSectionBounds();
    BaseCount = Base;
    Draft = Doc.ViewMode == vmDraft;
    BodyLast = Doc.StoryCounts[stBody] - 1;
    for (const auto& S : Doc.Sections)
        if (S->PageSetup.TextHeightPx <= 0 || S->PageSetup.PageHeightPx <= 0) {
            L.UpdatePixelMetrics();
            break;
        }

    // 2. The header or footer being edited is put aside, so that laying areas out for each
    // page may evaluate its fields without disturbing the text being edited.
    TField* Edited = nullptr;
    int32_t EditFirst = 0, EditLast = -1;
    std::vector<TParLayoutSnapshot> Saved;
    if (Doc.EditedHeaderFooter && !Doc.Flag(dfUpdateRunning) &&
        Doc.FindFieldParSpan(Doc.EditedHeaderFooter, EditFirst, EditLast)) {
        Edited = Doc.EditedHeaderFooter;
        Saved.resize(size_t(EditLast - EditFirst + 1));
        for (int32_t p = EditFirst; p <= EditLast; ++p)
            Doc.Par(p).SaveLayout(Saved[size_t(p - EditFirst)]);
        Doc.EditedHeaderFooter = nullptr;
    }
    struct TRestoreEdited {
        TPaginator& P;
        TField* Edited;
        int32_t First, Last;
        std::vector<TParLayoutSnapshot>& Saved;
        ~TRestoreEdited() {
            if (!Edited) return;
            for (int32_t p = First; p <= Last && p < P.Doc.ParCount(); ++p)
                P.Doc.Par(p).RestoreLayout(Saved[size_t(p - First)]);
            P.Doc.EditedHeaderFooter = Edited;
            P.Doc.FieldStaleFirst = P.Doc.FieldStaleLast = NotSet;
            P.Doc.SetFlag(dfFieldPositionsStale);
            P.Doc.UpdateFieldPositions();
        }
    } Restore{*this, Edited, EditFirst, EditLast, Saved};

    // 3. The first page to rebuild: notes may flow onto a page from the one before, so step
    // back over pages that carry notes; a page whose lines were destroyed since it was built
    // cannot be continued from either.
    const int32_t Count = L.PageCount();
    int32_t Start = std::clamp(FromPage, 0, Count);
    while (Start > 0 && Start < Count && L.Pages[size_t(Start)]->HasNotes())
        --Start;
    for (int32_t i = 0; i < Start; ++i)
        if (L.Pages[size_t(i)]->Stale) {
            Start = i;
            break;
        }
    L.FreePagesFrom(Start);

    if (BodyLast < 0) {
        Doc.ClearFlag(dfBackgroundPagination);
        return;
    }

    // 4. The paragraph to continue with.
    CurPar = 0;
    for (int32_t i = Start - 1; i >= 0; --i) {
        const TLine* Last = LastOf(L.Pages[size_t(i)]->BodyLines);
        if (!Last || !Last->Par) continue;
        CurPar = Last->Par->Index + (Last->LineIndex >= Last->Par->LineCount() - 1 ? 1 : 0);
        break;
    }

    // 5.
    ShowProgress = !Doc.Flag(dfPaginateToEnd) && PageLimit - BaseCount >= 10 && !Edited && !Draft &&
                   !BatchConversionRunning;

    // 6.
    ChoosePageSetup();
    ChooseHeaderFooter();
    UsedHeight = 0;
    MaxPageCount = L.PageCount();
    int32_t EmptyPages = 0;

    // 7.
    for (;;) {
        const int32_t Available = Setup.TextHeightPx - HeaderExtra - FooterExtra - UsedHeight;
        const size_t RowStart = Cols.size();
        const int32_t R = FillRow(Available);
        bool Finished = false;
        if (R == frFull) {
            FinishPage();
            Finished = true;
            ChooseHeaderFooter();
        } else if (R == frSectionEnded) {
            TSection* Ended = Doc.SectionOfPar(std::clamp(CurPar - 1, 0, BodyLast));
            if (Ended && Ended->Format.Kind() == sbContinuous && !Draft) {
                UsedHeight += RowHeight(RowStart);
            } else {
                FinishPage();
                Finished = true;
                ChoosePageSetup();
                ChooseHeaderFooter();
            }
        } else if (R == frTakeBack || R == frRebuild) {
            CountRetreat();
            ChoosePageSetup();
            ChooseHeaderFooter();
        } else {
            FinishPage();
            break;
        }
        if (Finished) {
            // A page without lines is normal before an even- or odd-page section; a run of
            // them means no column could take anything: stop holding text back.
            const TPage& Last = *L.Pages.back();
            EmptyPages = HasAnyLines(Last) ? 0 : EmptyPages + 1;
            if (EmptyPages >= 3 && !NoRetreat) {
                NoRetreat = true;
                ++L.GuardTrips;
                KeepChain = SplitPar = StopPar = StopLine = PgNone;
            }
        }
        if (L.PageCount() > PageLimit && KeepChain == PgNone && SplitPar == PgNone &&
            !L.Pages.empty() && !L.Pages.back()->Lines.empty() && !L.Pages.back()->HasQueuedNotes())
            break;
    }

    // 8.
    Cols.clear();

    // 9.
    const TPar& LastPar = Doc.Par(BodyLast);
    const bool Complete = !L.Pages.empty() && !L.Pages.back()->HasQueuedNotes() &&
                          !LastPar.Lines.empty() && LastPar.Lines.back()->Page != nullptr;
    if (Complete) {
        Doc.SetFlag(dfBackgroundPagination);
        Doc.ClearFlag(dfUpdateRunning2);
        L.CompletePageCount = L.PageCount();
        Doc.SetFlag(dfHeaderFooterFieldsDue, Start < L.PageCount());
    } else {
        Doc.ClearFlag(dfBackgroundPagination);
    }

    // 10.
    if (Doc.Flag(dfReady)) MainWindowRefresh().RequestUpdateUI();
    PageViewState().ArrangePages(Doc);
}

void TPaginator::ChoosePageSetup() {
    int32_t P = CurPar;
    const TPage* Last = L.Pages.empty() ? nullptr : L.Pages.back().get();
    if (Last && !Last->FootnoteQueue.empty())
        P = Last->FootnoteQueue.front().From.Par;
    else if (Last && !Last->EndnoteQueue.empty())
        P = Last->EndnoteQueue.front().From.Par;
    if (P < 0 || P >= Doc.ParCount()) P = BodyLast;
    if (P > BodyLast && Doc.StoryOfPar(P) == stBody) P = BodyLast;
    SetupSection = Doc.PageSetupSectionOfPar(std::max(0, P));
    if (SetupSection) {
        Setup = SetupSection->PageSetup;
    } else {
        SetDefaultPageParams(Setup);
        Setup.TextHeightPx =
            Doc.TwipsToScreen(Setup.PageHeight - Setup.TopMargin - Setup.BottomMargin);
        Setup.TopMarginPx = Doc.TwipsToScreen(Setup.TopMargin);
        Setup.BottomMarginPx = Doc.TwipsToScreen(Setup.BottomMargin);
        Setup.PageHeightPx = Doc.TwipsToScreen(Setup.PageHeight);
    }
    if (Setup.TextWidth <= 0)
        Setup.TextWidth = Setup.PageWidth - Setup.LeftMargin - Setup.RightMargin;
    if (Draft && Options.View.Draft_WrapToWnd)
        Setup.TextWidth = L.GetDraftWrapWidth(Setup) - Setup.LeftMargin - Setup.RightMargin;
}

// ---- Rows and columns -----------------------------------------------------------------------

int32_t TPaginator::FillRow(int32_t Available) {
    const TPage* LastPage = L.Pages.empty() ? nullptr : L.Pages.back().get();
    const TPage* LastCol = Cols.empty() ? nullptr : Cols.back().get();
    // 1.
    if (CurPar > BodyLast && !(LastPage && LastPage->HasQueuedNotes()) &&
        !(LastCol && LastCol->HasQueuedNotes()))
        return frEndOfText;
    // 2.
    TSection* S = Doc.SectionOfPar(std::min(CurPar, BodyLast));
    if (Cols.empty() && LastPage) {
        if (!LastPage->FootnoteQueue.empty())
            S = Doc.SectionOfPar(LastPage->FootnoteQueue.front().From.Par);
        else if (!LastPage->EndnoteQueue.empty())
            S = Doc.SectionOfPar(LastPage->EndnoteQueue.front().From.Par);
    }
    if (!S) return frEndOfText;
    if (CurPar == S->FirstPar) S->FootnotesAtBottom = 0;

    // 3.
    const size_t First = Cols.size();
    const int32_t SavedPar = CurPar;
    const int32_t SavedKeep = KeepChain, SavedSplit = SplitPar, SavedSplitLine = SplitLine;
    const int32_t SavedStop = StopPar, SavedStopLine = StopLine;
    const bool SavedNoteSpace = NoteSpaceFlag;
    PageBreakFlag = ColumnBreakFlag = false;
    int32_t R = FillColumns(Available, *S);

    // 4. Balancing a continuous multi-column section that ends in this row: search, in steps
    // of 5 pixels, the lowest row height that still ends the section here.
    auto Lines = [](const TPage& P) {
        return P.BodyLines.size() + P.FootnoteLines.size() + P.EndnoteLines.size();
    };
    auto BottomNotes = [&] {
        if (S->FootnoteSettings.Position != 1) return false;
        for (size_t i = First; i < Cols.size(); ++i)
            if (!Cols[i]->FootnoteLines.empty()) return true;
        return false;
    };
    if (R == frSectionEnded && !Draft && S->Format.ColumnCount >= 2 &&
        S->Format.Kind() == sbContinuous && !ColumnBreakFlag && !BottomNotes() &&
        Cols.size() > First && Lines(*Cols[First]) >= 2) {
        auto Reset = [&] {
            DiscardColsFrom(First);
            CurPar = SavedPar;
            KeepChain = SavedKeep;
            SplitPar = SavedSplit;
            SplitLine = SavedSplitLine;
            StopPar = SavedStop;
            StopLine = SavedStopLine;
            NoteSpaceFlag = SavedNoteSpace;
            PageBreakFlag = ColumnBreakFlag = false;
        };
        int32_t Best = RowHeight(First);
        int32_t BestH = -1;
        for (int32_t H = ColumnHeight(*Cols[First]); H > 0;) {
            H -= 5;
            Reset();
            if (FillColumns(H, *S) != frSectionEnded) break;
            const int32_t T = RowHeight(First);
            if (T < Best) {
                Best = T;
                BestH = H;
            }
        }
        Reset();
        R = FillColumns(BestH >= 0 ? BestH : Available, *S);
    }

    // 5. Footnotes at the bottom of the page and a continuous break: the next section starts
    // on a new page, so that footnotes of two sections never share a page.
    if (R != frTakeBack && R != frRebuild) {
        const bool Bottom = BottomNotes();
        S->FootnotesAtBottom = Bottom ? 1 : 0;
        if (R == frSectionEnded && Bottom && S->Format.Kind() == sbContinuous) R = frFull;
    }
    return R;
}

int32_t TPaginator::FillColumns(int32_t Available, TSection& S) {
    int32_t R = frFull;
    const int32_t RowStop = StopPar, RowStopLine = StopLine;
    if (Draft || S.Format.ColumnCount <= 1) {
        for (;;) {
            const int32_t StopBefore = StopPar, StopLineBefore = StopLine;
            R = FillColumn(-1, Setup.TextWidth, Available);
            if (R == frSectionEnded) {
                if (StopBefore != PgNone && CurPar == StopBefore + 1) {
                    R = frFull;
                } else if (StopBefore != PgNone) {
                    StopPar = StopBefore;
                    StopLine = StopLineBefore;
                }
                break;
            }
            if (R == frTakeBack) {
                CountRetreat();
                if (Cols.empty()) {
                    if (L.Pages.empty()) continue;
                    const TSection* PageSection = L.Pages.back()->GetSection();
                    L.FreePagesFrom(L.PageCount() - 1);
                    if (PageSection != &S) return frTakeBack;
                } else {
                    Cols.pop_back();
                }
                continue;
            }
            if (R == frRebuild) {
                CountRetreat();
                continue;
            }
            break;
        }
    } else {
        const TPageSetup& RunSetup = SetupSection ? SetupSection->PageSetup : Setup;
        for (int32_t i = 0;;) {
            TColumnEntry Placement{};
            S.GetColumnPlacement(RunSetup, i, Placement);
            const int32_t StopBefore = StopPar, StopLineBefore = StopLine;
            const size_t Before = Cols.size();
            R = FillColumn(i, std::max<int32_t>(Placement.Width, 1), Available);
            if (R == frTakeBack) {
                CountRetreat();
                if (i == 0) {
                    // A keep chain reaches back from the first column to the previous page: take
                    // that page back as the one-column path does. Setting the page up again
                    // while the previous page stays would walk its paragraphs a second time and
                    // leave this page's first column empty.
                    if (!Cols.empty() || L.Pages.empty()) return frTakeBack;
                    const TSection* PageSection = L.Pages.back()->GetSection();
                    L.FreePagesFrom(L.PageCount() - 1);
                    if (PageSection != &S) return frTakeBack;
                    continue;
                }
                if (!Cols.empty() && Cols.back()->Column == i - 1) Cols.pop_back();
                --i;
                continue;
            }
            if (R == frRebuild) {
                CountRetreat();
                continue;
            }
            if (R == frFull) {
                // A stop set by a take-back holds for the rest of the row: the paragraphs it
                // holds back must not slip into the next column of the same page, or the
                // take-back would find them there again.
                if (StopBefore != PgNone && StopBefore >= CurPar - 1) {
                    StopPar = StopBefore;
                    StopLine = StopLineBefore;
                }
                if (!Cols.empty()) {
                    const TPage& LastCol = *Cols.back();
                    const TLine* LB = LastOf(LastCol.BodyLines);
                    if (LB && LB->CharCount > 0) {
                        const uint8_t C = LB->Par->Chars.Data[LB->FirstChar + LB->CharCount - 1];
                        if (C == scColumnBreak) ColumnBreakFlag = true;
                        if (C == scPageBreak) {
                            PageBreakFlag = true;
                            if (!LastCol.HasQueuedNotes()) break;
                        }
                    }
                }
            } else if (R == frSectionEnded) {
                // The section ended where a stop was set: the row is complete and the page full;
                // the next section's text must not run on into this section's later columns.
                if (StopBefore != PgNone && CurPar == StopBefore + 1) {
                    R = frFull;
                    break;
                }
            }
            const bool NoColumnPage = i == 0 && Cols.size() == Before;
            if (i + 1 >= S.Format.ColumnCount || R == frSectionEnded || R == frEndOfText ||
                NoColumnPage)
                break;
            ++i;
        }
    }
    // The row is complete. A stop that a take-back set for this page and that still lies
    // ahead holds for the next row of the page too (a continuous section below): otherwise the
    // paragraphs it holds back come back onto this page and the take-back repeats for ever.
    if (R == frSectionEnded && RowStop != PgNone && RowStop >= CurPar) {
        StopPar = RowStop;
        StopLine = RowStopLine;
    } else {
        StopPar = StopLine = PgNone;
    }
    return R;
}

void TPaginator::ResolveSpacing(TPage& Col, TPar& P, int32_t Width) {
    auto Effective = [](int32_t V, bool Zero) {
        if (V == AutoSpacing) return Zero ? 0 : 280;
        return V == NotSet || V < 0 ? 0 : V;
    };
    const int32_t I = P.Index;
    const int32_t Before =
        Effective(P.ParFormat.SpaceBefore, Col.Lines.empty() || Doc.IsSameList(I - 1, I));
    const int32_t After =
        Effective(P.ParFormat.SpaceAfter, I >= BodyLast || Doc.IsSameList(I, I + 1));
    const bool LaidOut = (P.Flags & pfLaidOut) && !P.Lines.empty();
    if (Before == P.SpaceBefore && LaidOut) {
        if (After != P.SpaceAfter) {
            P.Lines.back()->Height += Doc.TwipsToScreen(After) - Doc.TwipsToScreen(P.SpaceAfter);
            P.SpaceAfter = After;
        }
        return;
    }
    P.SpaceBefore = Before;
    P.SpaceAfter = After;
    if (!LaidOut || !P.Lines.front()->Page) P.Relayout(true, Width);
}

int32_t TPaginator::FillColumn(int32_t Column, int32_t Width, int32_t Available) {
    // 1.
    const int32_t SavedTextWidth = Setup.TextWidth;
    if (Draft && Options.View.Draft_WrapToWnd)
        Width = L.GetDraftWrapWidth(Setup) - Setup.LeftMargin - Setup.RightMargin;
    Setup.TextWidth = Width;

    // 2.
    auto Col = std::make_unique<TPage>(&Doc, L.PageCount());
    Col->Column = Column;
    if (const TPage* Prev = PreviousColumnPage(nullptr)) {
        Col->FootnoteQueue = Prev->FootnoteQueue;
        Col->EndnoteQueue = Prev->EndnoteQueue;
    }
    ColumnUsedNoteSpace = false;
    const int32_t StartPar = CurPar;

    // 3.
    if (CurPar > BodyLast && Col->HasQueuedNotes()) PlaceQueuedNotes(*Col, Available);

    // 4.
    int32_t R = frFull;
    while (CurPar <= BodyLast && (StopPar == PgNone || CurPar <= StopPar)) {
        TPar& P = Doc.Par(CurPar);
        ResolveSpacing(*Col, P, Width);
        const bool EndnotesWaited = !Col->EndnoteQueue.empty();
        const int32_t Placed = PlacePar(*Col, Width, Available);
        // 3. Keep with next opens a chain.
        if (Placed != prNone && !Draft && !NoRetreat && KeepChain == PgNone &&
            On(P.ParFormat.KeepWithNext) && !P.GetBreakSection()) {
            bool Hard = false;
            for (const auto& Ln : P.Lines)
                Hard = Hard || EndsWithHardBreak(*Ln);
            if (!Hard) KeepChain = CurPar;
        }
        auto ChainOnPrevious = [&] {
            if (KeepChain == PgNone || KeepChain == CurPar) return false;
            const TPar& K = Doc.Par(KeepChain);
            bool OnPrev = false;
            return !K.Lines.empty() && LineOnPageOrPrevious(K.Lines.front().get(), *Col, OnPrev) &&
                   OnPrev;
        };
        if (Placed == prNone) {
            // The endnotes a section released at its end are all placed now: the section ends
            // here, and the next one starts in a row of its own rather than in this section's
            // next column.
            if (EndnotesWaited && !Col->HasQueuedNotes() && SectionEndedBefore(CurPar)) {
                R = frSectionEnded;
                break;
            }
            // 4.
            R = frFull;
            if (KeepChain != PgNone) {
                const TPar& K = Doc.Par(KeepChain);
                const TLine* First = K.Lines.empty() ? nullptr : K.Lines.front().get();
                bool OnPrev = false;
                if (First && LineOnPageOrPrevious(First, *Col, OnPrev)) {
                    const TSection* Sec = Doc.SectionOfPar(CurPar);
                    const bool NewSection = Sec && Sec->FirstPar == CurPar && CurPar > 0;
                    if (First == FirstOf(First->Page->BodyLines) ||
                        On(P.ParFormat.PageBreakBefore) || NewSection)
                        KeepChain = PgNone;
                } else {
                    KeepChain = PgNone;
                }
                if (KeepChain != PgNone && OnPrev) R = frTakeBack;
            }
            if (R != frTakeBack && !NoRetreat &&
                (KeepChain != PgNone || SplitPar != PgNone || !NoteSpaceFlag)) {
                R = frRebuild;
                if (ColumnUsedNoteSpace) NoteSpaceFlag = false;
            }
            break;
        }
        if (Placed == prSome) {
            // 5.
            CheckKeepChain(*Col);
            R = ChainOnPrevious() ? frTakeBack : frFull;
            break;
        }
        // 6.
        CheckKeepChain(*Col);
        if (ChainOnPrevious()) {
            R = frTakeBack;
            break;
        }
        const int32_t Done = CurPar++;
        QueueEndnotesAfter(*Col, Done, Available);
        if (SectionEndedBefore(CurPar) && !Col->HasQueuedNotes()) {
            R = frSectionEnded;
            break;
        }
    }

    // The notes queued by the last paragraph (endnotes at the end of the document, footnotes
    // still waiting) follow the text in this column as far as they fit, rather than starting
    // a page of their own.
    if (R == frFull && CurPar > BodyLast && Col->HasQueuedNotes())
        PlaceQueuedNotes(*Col, Available);
    // 5.
    if ((R == frFull || R == frSectionEnded) && CurPar > BodyLast && !Col->HasQueuedNotes())
        R = frEndOfText;

    // 6.
    StopPar = StopLine = PgNone;
    if (R == frTakeBack) {
        StopPar = KeepChain - 1;
        const TPage* Prev = PreviousColumnPage(nullptr);
        const TLine* F = Prev ? FirstOf(Prev->BodyLines) : nullptr;
        CurPar = F ? F->Par->Index : StartPar;
    } else if (R == frRebuild) {
        const TLine* F = FirstOf(Col->BodyLines);
        CurPar = F ? F->Par->Index : StartPar;
        if (SplitPar != PgNone) {
            if (SplitLine < 0) {
                StopPar = SplitPar - 1;
            } else {
                StopPar = SplitPar;
                StopLine = SplitLine;
            }
        } else if (KeepChain != PgNone) {
            StopPar = KeepChain - 1;
        }
    }
    if (R == frTakeBack || R == frRebuild) KeepChain = SplitPar = PgNone;

    Setup.TextWidth = SavedTextWidth;
    // 7.
    if (R == frTakeBack || R == frRebuild) return R;
    if (HasAnyLines(*Col) || (R != frEndOfText && Cols.empty())) Cols.push_back(std::move(Col));
    return R;
}

void TPaginator::CheckKeepChain(TPage& Col) {
    if (KeepChain == PgNone || KeepChain == CurPar) return;
    const TPar& K = Doc.Par(KeepChain);
    const TLine* First = K.Lines.empty() ? nullptr : K.Lines.front().get();
    const TPar& P = Doc.Par(CurPar);
    const TPage* Prev = PreviousColumnPage(&Col);
    bool OnThis = First && First->Page == &Col;
    bool OnPrev = First && Prev && First->Page == Prev;
    if (OnPrev) {
        const TLine* PrevLast = LastOf(Prev->BodyLines);
        OnPrev = !(PrevLast && EndsWithHardBreak(*PrevLast)) && !On(P.ParFormat.PageBreakBefore) &&
                 First != FirstOf(Prev->BodyLines);
    }
    const TSection* Sec = Doc.SectionOfPar(CurPar);
    const bool NewSection = Sec && Sec->FirstPar == CurPar && CurPar > 0;
    const bool Keep = (OnThis || OnPrev) && (OnPrev || On(P.ParFormat.KeepWithNext)) && !NewSection;
    if (!Keep) KeepChain = PgNone;
}

// ---- Placing one paragraph --------------------------------------------------------------

int32_t TPaginator::PlacePar(TPage& Col, int32_t Width, int32_t Available) {
    // 1. Past the text, or endnotes waiting: only queued notes.
    if (CurPar > BodyLast || !Col.EndnoteQueue.empty()) {
        PlaceQueuedNotes(Col, Available);
        return prNone;
    }
    TPar& P = Doc.Par(CurPar);
    TSection* Sec = Doc.SectionOfPar(CurPar);
    const bool ColHasLines =
        !Col.Lines.empty() || !Col.FootnoteLines.empty() || !Col.EndnoteLines.empty();

    // 2. Even and odd section starts leave a page empty.
    if (!ColHasLines && !Col.HasQueuedNotes() && !Draft && !NoRetreat) {
        const TLine* PL = nullptr;
        auto LastLineOf = [](const TPage& Pg) -> const TLine* {
            if (const TLine* B = LastOf(Pg.BodyLines)) return B;
            if (const TLine* F = LastOf(Pg.FootnoteLines)) return F;
            return LastOf(Pg.EndnoteLines);
        };
        for (auto It = Cols.rbegin(); It != Cols.rend() && !PL; ++It)
            PL = LastLineOf(**It);
        for (auto It = L.Pages.rbegin(); It != L.Pages.rend() && !PL; ++It)
            PL = LastLineOf(**It);
        if (PL) {
            const TSection* Other = SectionOfLine(PL);
            if (Other && Other != Sec) {
                const int32_t Kind = Other->Format.Kind();
                if ((Kind == sbEvenPage && Col.Index % 2 == 0) ||
                    (Kind == sbOddPage && Col.Index % 2 == 1))
                    return prNone;
            }
        }
    }

    // 3. The first line still to place: the one after the last placed line. Only the commit
    // below places body lines, so the lines from the cursor on are unplaced; a take-back may
    // have freed lines before it, and a new layout frees them all.
    if (P.Lines.empty()) P.Relayout(true, Width);
    if (PlaceCursor.Par != &P) PlaceCursor = TPlaceCursor{&P, P.LineCount(), PgNone, 0};
    int32_t FirstLine = std::min(PlaceCursor.Next, P.LineCount());
    while (FirstLine > 0 && !P.Lines[size_t(FirstLine - 1)]->Page)
        --FirstLine;
    PlaceCursor.Next = FirstLine;
    if (FirstLine >= P.LineCount()) return prAll;

    // 4. Page break before.
    if (FirstLine == 0 && On(P.ParFormat.PageBreakBefore) && !Draft && !NoRetreat &&
        (!Col.Lines.empty() || !Cols.empty()))
        return prNone;

    // 5.
    if (Col.HasQueuedNotes()) PlaceQueuedNotes(Col, Available);
    // 6.
    if (PageBreakFlag) return prNone;
    // 7. Notes of two sections do not mix.
    if (!Col.FootnoteLines.empty()) {
        if (!Col.FootnoteQueue.empty()) return prNone;
        if (SectionOfLine(LastOf(Col.FootnoteLines)) != Sec) return prNone;
    }
    if (!Col.EndnoteLines.empty()) {
        if (!Col.EndnoteQueue.empty()) return prNone;
        if (SectionOfLine(LastOf(Col.EndnoteLines)) != Sec) return prNone;
    }

    // 8. Note numbers, and the width of the lines still to place.
    const int32_t RightIndent = P.ParFormat.RightIndent == NotSet ? 0 : P.ParFormat.RightIndent;
    const int32_t Units = LayoutUnits(Width - RightIndent);
    int32_t FootNo = 0, EndNo = 0;
    // Numbering lays the note texts out again by their field ranges: those must be current,
    // or the paragraphs at stale positions (the body's first) would lose their placed lines.
    if (ParHasNoteMark(P)) Doc.UpdateFieldPositions();
    if (FirstNoteNumbers(Col, P, FirstLine, FootNo, EndNo) &&
        P.NumberNotes(FirstLine, FootNo, EndNo, &NoteNumbering)) {
        P.BuildLines(FirstLine, Units);
    } else if (FirstLine == 0 || FirstLine < PlaceCursor.WidthsFrom || PlaceCursor.Units != Units) {
        // Lines are rebuilt from some line to the end at one width, so lines found at this
        // width from a line on stay so until the next check (a new layout places none, which
        // makes FirstLine 0).
        for (int32_t i = FirstLine; i < P.LineCount(); ++i)
            if (P.Lines[size_t(i)]->MaxWidth != Units) {
                P.BuildLines(i, Units);
                break;
            }
    }
    PlaceCursor.WidthsFrom = FirstLine;
    PlaceCursor.Units = Units;
    if (FirstLine >= P.LineCount()) return prAll;

    // 9. The lines.
    const int32_t SavedBody = Col.ContentHeight;
    const std::vector<TDocRange> SavedQueue = Col.FootnoteQueue;
    std::vector<TLine*> Placed;
    std::vector<TLine*> NewNotes;
    int32_t NotesAdded = 0;
    const bool HadLines = !Col.Lines.empty();
    const int32_t Top = TextTop();
    const bool RowBelow = !Cols.empty() && (Col.Column == 0 || Col.Column == -1);
    auto NoNotes = [&] {
        return Col.FootnoteLines.empty() && Col.EndnoteLines.empty() && NewNotes.empty();
    };
    auto PrevLastLine = [&]() -> const TLine* {
        if (CurPar <= 0) return nullptr;
        const TPar& Q = Doc.Par(CurPar - 1);
        return Q.Lines.empty() ? nullptr : Q.Lines.back().get();
    };
    auto Position = [&](TLine& Ln, int32_t i) {
        // 5. Space at the top of a column.
        if (!Draft && Col.ContentHeight == 0 &&
            ((Col.Index > 0 && Cols.empty()) || Col.Column == int32_t(Cols.size())) && i == 0 &&
            !On(P.ParFormat.PageBreakBefore) && CurPar != 0) {
            const TLine* PL = PrevLastLine();
            if (!(PL && EndsWithHardBreak(*PL))) Ln.SpacingOverlap = TopExtra(Ln);
        }
        // 6. Collapsed spacing between paragraphs.
        if (Ln.SpacingOverlap == 0 && i == 0 && CurPar != 0) {
            const TLine* PL = PrevLastLine();
            const bool Applies =
                Draft || (TopExtra(Ln) > 0 && Doc.SectionOfPar(CurPar - 1) == Sec && PL &&
                          PL->Column == Col.Column);
            if (Applies)
                Ln.SpacingOverlap =
                    std::max(0, std::min(Doc.TwipsToScreen(Doc.Par(CurPar - 1).SpaceAfter),
                                         Doc.TwipsToScreen(P.SpaceBefore)));
        }
        // 7.
        Ln.Top = Top + UsedHeight + Col.ContentHeight - Ln.SpacingOverlap;
        Col.ContentHeight += Ln.Height - Ln.SpacingOverlap;
        Placed.push_back(&Ln);
    };

    for (int32_t i = FirstLine; i < P.LineCount(); ++i) {
        TLine& Ln = *P.Lines[size_t(i)];
        // 1.
        if (CurPar == StopPar && StopLine != PgNone && i > StopLine) break;
        // 2.
        Ln.Column = Col.Column;
        Ln.SpacingOverlap = 0;
        const int32_t Fit =
            (Col.FootnoteHeight || Col.EndnoteHeight || NotesAdded) ? Ln.Height : ContentHeight(Ln);
        // 3.
        const bool ColEmpty = Col.Lines.empty() && Placed.empty() && Col.FootnoteLines.empty() &&
                              Col.EndnoteLines.empty();
        if (Col.ContentHeight + Col.FootnoteHeight + Col.EndnoteHeight + NotesAdded + Fit >
                Available &&
            (!ColEmpty || (RowBelow && !NoRetreat))) {
            if (IsBreakOnly(Ln) && NoNotes()) Position(Ln, i);
            break;
        }
        // 4. Footnotes of the line.
        if (!Draft) {
            std::vector<TField*> Refs;
            NoteRefsInLine(Ln, 0, Refs);
            if (!Refs.empty()) {
                const bool WasEmpty = Col.FootnoteQueue.empty();
                const size_t Before = Col.FootnoteQueue.size();
                for (TField* R : Refs)
                    AppendNoteParagraphs(R->NoteText, Col.FootnoteQueue);
                if (WasEmpty) {
                    const bool Force = Col.Lines.empty() && Placed.empty();
                    const bool Any = PlaceNoteQueue(Col, Col.FootnoteQueue, 0, Available,
                                                    Col.ContentHeight + NotesAdded + Fit, true,
                                                    Force, NewNotes, NotesAdded);
                    if (!Any) {
                        Col.FootnoteQueue.resize(Before);
                        if (IsBreakOnly(Ln) && NoNotes()) Position(Ln, i);
                        break;
                    }
                }
            }
        }
        Position(Ln, i);
        // 8.
        if (EndsWithHardBreak(Ln)) break;
    }

    auto Restore = [&] {
        Col.ContentHeight = SavedBody;
        Col.FootnoteQueue = SavedQueue;
        for (TLine* N : NewNotes)
            if (N->Page == &Col) N->Page = nullptr;
    };
    auto CarriesFootnotes = [&] {
        return !Col.FootnoteLines.empty() || !NewNotes.empty() ||
               Col.FootnoteQueue.size() != SavedQueue.size();
    };
    // 10.
    if (!Placed.empty()) {
        const int32_t Count = P.LineCount();
        const bool StartsHere = FirstLine == 0;
        const bool AllPlaced = FirstLine + int32_t(Placed.size()) >= Count;
        const bool LastHard = EndsWithHardBreak(*Placed.back());
        bool Reject = false;
        // 1. Keep lines together.
        if (On(P.ParFormat.KeepTogether) && HadLines && StartsHere && !LastHard && !AllPlaced)
            Reject = true;
        // 2. Widow and orphan control.
        if (!Reject && CurPar != StopPar && On(P.ParFormat.WidowControl) && !AllPlaced &&
            !LastHard) {
            const int32_t Remain = Count - FirstLine - int32_t(Placed.size());
            if (StartsHere && Placed.size() == 1 && HadLines) {
                Reject = true;
            } else if (Remain == 1) {
                if (StartsHere && Placed.size() == 2 && HadLines) {
                    Reject = true;
                } else if (Placed.size() > 2) {
                    TLine* Back = Placed.back();
                    Col.ContentHeight -= Back->Height - Back->SpacingOverlap;
                    Placed.pop_back();
                    if (CarriesFootnotes() && !NoRetreat) {
                        SplitPar = CurPar;
                        SplitLine = FirstLine + int32_t(Placed.size()) - 1;
                        Restore();
                        return prNone;
                    }
                }
            }
        }
        if (!Reject) {
            // 3. Commit.
            PlaceCursor.Next = FirstLine + int32_t(Placed.size());
            for (TLine* Ln : Placed) {
                Ln->Page = &Col;
                Ln->PageLineIndex = int32_t(Col.Lines.size());
                Col.Lines.push_back(Ln);
                Col.BodyLines.push_back(Ln);
            }
            for (TLine* N : NewNotes) {
                N->Page = &Col;
                Col.FootnoteLines.push_back(N);
            }
            Col.FootnoteHeight += NotesAdded;
            int32_t Result = FirstLine + int32_t(Placed.size()) >= Count ? prAll : prSome;
            // 4. A note at the top that dropped its space gets it back once text joins.
            const TLine* F0 = FirstOf(Col.FootnoteLines);
            if (!NoRetreat && !Col.Lines.empty() && F0 && F0->SpacingOverlap > 0) {
                Result = prNone;
                NoteSpaceFlag = false;
            }
            return Result;
        }
    }
    // 11. Nothing placed.
    const bool SomePlaced = !Placed.empty();
    const bool Footnotes = CarriesFootnotes();
    Restore();
    if (SomePlaced && Footnotes && !NoRetreat) {
        SplitPar = CurPar;
        SplitLine = -1;
    }
    return prNone;
}

// ---- Finishing a page ---------------------------------------------------------------------

// A long run tells the user how far it got: every seventh page once more than ten are new.
void TPaginator::ReportProgress() {
    if (!ShowProgress) return;
    const int32_t Count = L.PageCount();
    if (Count - BaseCount <= 10 || Count % 7 != 0) return;
    ProgressReport().ShowStatusText("Creating pages: " + std::to_string(Count));
}

void TPaginator::FinishPage() {
    // 1.
    if (Cols.empty()) return;
    // 2.
    TPage& Page = *Cols.front();
    Page.FootnoteQueue = Cols.back()->FootnoteQueue;
    Page.EndnoteQueue = Cols.back()->EndnoteQueue;
    // 3.
    StackNotes(Page);
    int32_t Total = 0, RowMax = Page.ContentHeight;
    for (size_t k = 1; k < Cols.size(); ++k) {
        TPage& C = *Cols[k];
        StackNotes(C);
        for (TLine* Ln : C.BodyLines)
            Page.BodyLines.push_back(Ln);
        for (TLine* Ln : C.FootnoteLines)
            Page.FootnoteLines.push_back(Ln);
        for (TLine* Ln : C.EndnoteLines)
            Page.EndnoteLines.push_back(Ln);
        for (TLine* Ln : C.Lines)
            Page.Lines.push_back(Ln);
        Page.FootnoteHeight += C.FootnoteHeight;
        Page.EndnoteHeight += C.EndnoteHeight;
        if (C.Column == 0 || C.Column == -1) {
            Total += RowMax;
            RowMax = 0;
        }
        RowMax = std::max(RowMax, C.ContentHeight);
        // The lines now belong to the merged page.
        for (TLine* Ln : C.Lines)
            if (Ln) Ln->Page = &Page;
        C.Lines.clear();
        C.BodyLines.clear();
        C.FootnoteLines.clear();
        C.EndnoteLines.clear();
    }
    Page.ContentHeight = Total + RowMax;
    // 4.
    std::unique_ptr<TPage> Own = std::move(Cols.front());
    Cols.clear();
    Own->Index = L.PageCount();
    Own->Column = -1;
    L.Pages.push_back(std::move(Own));
    // 5.
    if (!Page.Lines.empty()) {
        Page.Header = PageHeader;
        Page.Footer = PageFooter;
        Page.HeaderExtra = HeaderExtra;
        Page.FooterExtra = FooterExtra;
        for (size_t i = 0; i < Page.Lines.size(); ++i)
            if (TLine* Ln = Page.Lines[i]) {
                Ln->Page = &Page;
                Ln->PageLineIndex = int32_t(i);
            }
        const TPageSetup& PS = SetupSection ? SetupSection->PageSetup : Setup;
        Page.Width = PS.PageWidth;
        if (Draft && Options.View.Draft_WrapToWnd) Page.Width = L.GetDraftWrapWidth(PS);
        Page.Height = PS.PageHeight;
        Page.LeftMargin = PS.LeftMargin;
    } else {
        const TSection* S = L.PageCount() >= 2 ? L.SectionOfPage(L.PageCount() - 2) : SetupSection;
        const TPageSetup& PS = S ? S->PageSetup : Setup;
        Page.Width = PS.PageWidth;
        Page.Height = PS.PageHeight;
        Page.LeftMargin = PS.LeftMargin;
    }
    // 6.
    UsedHeight = 0;
    StopPar = StopLine = PgNone;
    ReportProgress();
    if (L.PageCount() > MaxPageCount) {
        MaxPageCount = L.PageCount();
        Retreats = 0;
        NoRetreat = false;
    }
}

// ---- The layout's entry points -------------------------------------------------------------

void TDocLayout::Paginate(int32_t FromPage, int32_t PageLimit, int32_t BaseCount) {
    TPaginator P(*this);
    P.Run(FromPage, PageLimit, BaseCount);
}

bool TDocLayout::PaginationComplete() const {
    return Doc.Flag(dfBackgroundPagination);
}

void TDocLayout::PaginateAll() {
    if (PaginationComplete()) return;
    TMainWindowRefresh& Shell = MainWindowRefresh();
    Shell.SaveStatusBarState();
    Paginate(PageCount(), 0x7FFFFFFF, PageCount());
    Shell.RestoreStatusBarState();
    // Header and footer fields that count pages follow the finished page list; not while an
    // operation is open (its own update comes later) nor inside the count refresh itself.
    if (PaginationComplete() && !Doc.HasOpenOperation() && !Doc.Flag(dfStoredCounts))
        Doc.RefreshCountFields();
}

bool TDocLayout::PaginateSlice(uint32_t Milliseconds) {
    const auto Start = std::chrono::steady_clock::now();
    while (!PaginationComplete()) {
        const int32_t N = PageCount();
        Paginate(N, N + 5, N);
        const auto Spent = std::chrono::steady_clock::now() - Start;
        if (std::chrono::duration_cast<std::chrono::milliseconds>(Spent).count() >= Milliseconds)
            break;
    }
    return PaginationComplete();
}

void TDocLayout::ResetPages() {
    Doc.UpdateSectionBounds();
    UpdatePixelMetrics();
    FreePagesFrom(0);
    Doc.ClearFlag(dfBackgroundPagination);
}

bool TDocLayout::PaginateUntilPlaced(int32_t Par, int32_t Line) {
    if (Par < 0 || Par >= Doc.ParCount()) return false;
    auto Placed = [&] {
        const TPar& P = Doc.Par(Par);
        if (!(P.Flags & pfLaidOut) || P.Lines.empty()) return false;
        const int32_t I =
            Line == NotSet ? P.LineCount() - 1 : std::clamp(Line, 0, P.LineCount() - 1);
        return P.Lines[size_t(I)]->Page != nullptr;
    };
    if (Placed()) return true;
    // Pagination never places a header or footer paragraph: waiting for it would never end.
    if (Doc.StoryOfPar(Par) == stHeadersFooters) return false;
    int32_t N = 1;
    while (!PaginationComplete()) {
        const int32_t Before = PageCount();
        Paginate(Before, Before + N, Before);
        if (Placed()) return true;
        // A call that neither added a page nor completed pagination made no progress.
        if (PageCount() <= Before && !PaginationComplete()) {
            ++GuardTrips;
            break;
        }
        N = N < (1 << 20) ? N * 2 : N;
    }
    return Placed();
}

void TDocLayout::FreePagesFrom(int32_t Index) {
    Index = std::max(0, Index);
    while (PageCount() > Index)
        Pages.pop_back();
}

int32_t TDocLayout::PageOfLine(const TLine* Line) const {
    if (!Line || !Line->Page) return -1;
    const int32_t I = Line->Page->Index;
    if (I >= 0 && I < PageCount() && Pages[size_t(I)].get() == Line->Page) return I;
    return PageIndexOf(Line->Page);
}

int32_t TDocLayout::PageOfPar(int32_t Par) const {
    if (Par < 0 || Par >= Doc.ParCount()) return -1;
    const TPar& P = Doc.Par(Par);
    return P.Lines.empty() ? -1 : PageOfLine(P.Lines.front().get());
}

int32_t TDocLayout::PageOfPos(int32_t Par, int32_t Char) const {
    if (Par < 0 || Par >= Doc.ParCount()) return -1;
    const TPar& P = Doc.Par(Par);
    if (P.Lines.empty()) return -1;
    const int32_t Line = std::clamp(P.FindLine(Char, 0, false), 0, P.LineCount() - 1);
    return PageOfLine(P.Lines[size_t(Line)].get());
}

int32_t TDocLayout::FirstBodyParOfPage(int32_t Page) const {
    if (Page < 0 || Page >= PageCount()) return -1;
    const TLine* L = Pages[size_t(Page)]->FirstBodyLine();
    return L ? L->Par->Index : -1;
}

int32_t TDocLayout::LastBodyParOfPage(int32_t Page) const {
    if (Page < 0 || Page >= PageCount()) return -1;
    const TLine* L = Pages[size_t(Page)]->LastBodyLine();
    return L ? L->Par->Index : -1;
}

int32_t TDocLayout::FirstPageShowingArea(const TField* Area) const {
    if (!Area) return -1;
    for (int32_t i = 0; i < PageCount(); ++i)
        if (Pages[size_t(i)]->Header == Area || Pages[size_t(i)]->Footer == Area) return i;
    return -1;
}

} // namespace mv
