// Reformat and repaint after edits: the paragraph reformat that keeps the page placement of
// its lines when their structure did not change (typing inside a line repaints only the
// changed lines and needs no pagination), painting the visible pages, and the fast repaint
// of one line.
#include <algorithm>

#include "document/Doc.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/DocPos.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "layout/LayoutServices.h"
#include "layout/LineLayout.h"
#include "layout/LinePaint.h"
#include "layout/Page.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Region.h"

namespace mv {

namespace {

// Index of Line in a page's line list; -1 when absent.
int32_t IndexIn(const std::vector<TLine*>& List, const TLine* Line) {
    const auto It = std::find(List.begin(), List.end(), Line);
    return It == List.end() ? -1 : int32_t(It - List.begin());
}

// Puts Line into List at Index (the slot its predecessor held).
void PutAt(std::vector<TLine*>& List, int32_t Index, TLine* Line) {
    if (Index >= 0 && Index < int32_t(List.size())) List[size_t(Index)] = Line;
}

// The width (twips) a placed paragraph is laid out for again after an edit: the Draft-view
// wrap width, the text width for full-width lines, else its first line's column.
int32_t ReformatWidth(TDoc& Doc, TDocLayout& Layout, TPar& P) {
    const TSection* Setup = Doc.PageSetupSectionOfPar(P.Index);
    const TLine& First = *P.Lines.front();
    if (!Setup || (Doc.ViewMode == vmDraft && Options.View.Draft_WrapToWnd) || First.Column < 0)
        return ParagraphLayoutWidth(Doc, P.Index);
    TSection* S = Doc.SectionOfPar(P.Index);
    if (!S) return ParagraphLayoutWidth(Doc, P.Index);
    TColumnEntry Col{};
    S->GetColumnPlacement(Setup->PageSetup, First.Column, Col);
    (void)Layout;
    return Col.Width;
}

bool HasBreakFrom(const TPar& P, int32_t FirstChar) {
    const int32_t From = std::max(0, FirstChar);
    return From < P.CharCount() && ContainsBreak(P.Chars.Data + From, P.CharCount() - From);
}

} // namespace

// ---- Reformatting a paragraph -----------------------------------------------------------------

void TDocLayout::ReformatParagraph(int32_t ParIndex, int32_t FromLine) {
    if (ParIndex < 0 || ParIndex >= Doc.ParCount()) return;
    TPar& P = Doc.Par(ParIndex);
    if (DeferReformats) {
        // The earliest changed line counts (NotSet, "not known", is below every line).
        for (TDeferredReformat& D : DeferredReformats)
            if (D.Par == &P && D.Index == ParIndex) {
                D.FromLine = std::min(D.FromLine, FromLine);
                return;
            }
        DeferredReformats.push_back({&P, ParIndex, FromLine});
        return;
    }
    Doc.PushPostActions();
    Doc.MarkChangedFrom(ParIndex);

    // The edit has changed the text under the lines, but they still tell where the paragraph
    // stood on its pages.
    bool Fast = !P.Lines.empty() && P.Lines.back()->Page != nullptr;
    const bool Given = FromLine != NotSet;
    if (!Given) FromLine = 0;
    if (Fast) {
        FromLine = std::clamp(FromLine, 0, P.LineCount() - 1);
        bool SameWidth = true;
        for (const auto& L : P.Lines)
            SameWidth = SameWidth && L->MaxWidth == P.Lines.front()->MaxWidth;
        Fast = SameWidth && !HasBreakFrom(P, P.Lines[size_t(FromLine)]->FirstChar) &&
               !P.HasNoteMark() && Doc.StoryOfPar(ParIndex) != stHeadersFooters;
    }

    bool Carried = false;
    if (Fast) {
        const int32_t Count = P.LineCount();
        std::vector<TLineOnPageInfo> Snap(static_cast<size_t>(Count));
        for (int32_t i = 0; i < Count; ++i) {
            const TLine& L = *P.Lines[size_t(i)];
            TLineOnPageInfo& S = Snap[size_t(i)];
            S.Create(L);
            if (L.Page) {
                S.BodyIndex = IndexIn(L.Page->BodyLines, &L);
                S.FootnoteIndex = IndexIn(L.Page->FootnoteLines, &L);
                S.EndnoteIndex = IndexIn(L.Page->EndnoteLines, &L);
            }
        }
        // The old lines go with the relayout and leave their pages stale; when the placement
        // carries over, each slot gets its new line and the page is as sound as before.
        std::vector<std::pair<TPage*, bool>> StaleBefore;
        for (const TLineOnPageInfo& S : Snap)
            if (S.Page && (StaleBefore.empty() || StaleBefore.back().first != S.Page))
                StaleBefore.emplace_back(S.Page, S.Page->Stale);
        P.Flags &= uint8_t(~pfNormalized);
        P.Relayout(true, ReformatWidth(Doc, *this, P));

        bool Same = P.LineCount() == Count;
        for (int32_t i = 0; Same && i < Count; ++i) {
            const TLine& L = *P.Lines[size_t(i)];
            Same = L.Height == Snap[size_t(i)].Height && L.Overhang == Snap[size_t(i)].Overhang;
        }
        if (Same) {
            Carried = true;
            for (int32_t i = 0; i < Count; ++i) {
                const TLineOnPageInfo& S = Snap[size_t(i)];
                if (!S.Page) break;
                TLine* L = P.Lines[size_t(i)].get();
                S.Apply(*L);
                PutAt(S.Page->Lines, S.PageLineIndex, L);
                PutAt(S.Page->BodyLines, S.BodyIndex, L);
                PutAt(S.Page->FootnoteLines, S.FootnoteIndex, L);
                PutAt(S.Page->EndnoteLines, S.EndnoteIndex, L);
            }
            for (const auto& [Page, Stale] : StaleBefore)
                Page->Stale = Stale;
            // The lines whose length changed, from the edited line on.
            int32_t Last = Count - 1;
            if (Given)
                while (Last > FromLine &&
                       P.Lines[size_t(Last)]->CharCount == Snap[size_t(Last)].CharCount)
                    --Last;
            int32_t First = FromLine;
            if (FromLine > 0) {
                const uint16_t Flags2 = Options.Spellcheck.Flags2;
                const bool MarkAsYouType = (Flags2 & (1u << 7)) && (Flags2 & (1u << 8));
                const TLine& At = *P.Lines[size_t(FromLine)];
                TDocSpan Tracked;
                if (MarkAsYouType && ProofingServices().TrackedWord(Doc, Tracked) &&
                    Tracked.Pos.Par == ParIndex && Tracked.Pos.Char < At.FirstChar &&
                    Tracked.Pos.Char + Tracked.Count > At.FirstChar)
                    First = P.FindLine(Tracked.Pos.Char, 0, false);
                else if (P.Lines[size_t(FromLine - 1)]->CharCount !=
                         Snap[size_t(FromLine - 1)].CharCount)
                    First = FromLine - 1;
            }
            for (int32_t i = First; i <= Last; ++i) {
                if (!P.Lines[size_t(i)]->Page) break;
                Doc.NoteLineRepaint(ParIndex, i);
            }
            Doc.PopPostActions();
        }
        Doc.SetFlag(dfHeaderFooterFieldsDue);
    } else {
        P.Relayout(false, 0);
    }
    if (!Carried) {
        // The change stands: the after-edit update repaginates from the paragraph's page.
        if (!Doc.PostActionsStack.empty()) Doc.PostActionsStack.pop_back();
    }
}

void TDocLayout::FlushReformats() {
    const std::vector<TDeferredReformat> Due = std::move(DeferredReformats);
    DeferredReformats.clear();
    const bool Deferring = DeferReformats;
    DeferReformats = false;
    for (const TDeferredReformat& D : Due) {
        // Paragraphs that went or moved are found by address; one that went needs nothing.
        int32_t Index = D.Index;
        if (Index >= Doc.ParCount() || &Doc.Par(Index) != D.Par) {
            Index = -1;
            for (int32_t i = 0; i < Doc.ParCount() && Index < 0; ++i)
                if (&Doc.Par(i) == D.Par) Index = i;
        }
        if (Index >= 0) ReformatParagraph(Index, D.FromLine);
    }
    DeferReformats = Deferring;
}

void TDocLayout::ReformatAll() {
    MainWindowRefresh().SaveStatusBarState();
    if (Doc.EditedHeaderFooter)
        CommandSink().ExecuteCommand(cmHeaderFooter); // leaves header/footer editing
    LineBuilding().InvalidateAllLayouts(Doc);
    ResetPages();
    if (!Doc.Window()) {
        for (int32_t i = 0; i < Doc.ParCount(); ++i)
            Doc.Par(i).Relayout(true, ParagraphLayoutWidth(Doc, i));
    } else {
        LocatePosition(Doc.Caret, false);
        {
            TFlagScope StoreOnly(Doc, dfStoreScrollOnly);
            Doc.SetCaret(0);
        }
        RepaintView();
    }
    MainWindowRefresh().RestoreStatusBarState();
}

void TDocLayout::DiscardLayout() {
    // Dropping lines and pages frees memory only and cannot fail; resetting the page state
    // may, and then the caller learns of it (its layout is gone already).
    for (int32_t i = 0; i < Doc.ParCount(); ++i)
        Doc.Par(i).Relayout(false, 0);
    while (!Pages.empty())
        Pages.pop_back(); // last first, as pagination frees them
    ResetPages();
}

// ---- Painting the view --------------------------------------------------------------------------

void TDocLayout::SetUpdateRegion(const TRect& R) {
    InvalidRegion = R;
}

void TDocLayout::RepaintView() {
    const TRect C = ClientRect();
    SetUpdateRegion(TRect{C.Left, C.Top, C.Right, C.Bottom});
    PaintVisiblePages(nullptr);
    TDocWindow* Window = Doc.Window();
    if (Window && !Doc.Flag(dfStoreScrollOnly)) Window->RefreshRulers();
}

bool TDocLayout::IsPageInRect(int32_t PageIndex, const TRect& R) const {
    TRect P;
    GetPageRect(PageIndex, P);
    if (Doc.ViewMode != vmDraft) P = TRect{P.Left - 1, P.Top - 1, P.Right + 5, P.Bottom + 5};
    return P.Left < R.Right && R.Left < P.Right && P.Top < R.Bottom && R.Top < P.Bottom;
}

namespace {

bool Meets(const TRect& A, const TRect& B) {
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

} // namespace

void TDocLayout::PaintVisiblePages(platform::TDeviceContext* GivenDC) {
    TDocWindow* Window = Doc.Window();
    if (Window && Window->PaintingHeldBack()) return;
    if (Window) {
        Window->HideDocCaret();
        Window->HideTransientMarks();
    }
    const bool Ready = Doc.Flag(dfReady);
    const int32_t PagesBefore = PageCount();
    auto Finish = [&] {
        if (Ready && Window && Window->HasFocus()) {
            Window->ScheduleCaretShow();
            if (PageCount() != PagesBefore) MainWindowRefresh().UpdateUI();
        }
    };
    {
        TFlagScope NotReady(Doc);
        NotReady.Off(dfReady);

        const TRect Client = ClientRect();
        platform::TRegion Background(Client);
        const TRect Invalid = InvalidRegion;
        const bool PageView = Doc.ViewMode != vmDraft;
        const int32_t Dx = Client.Left - ScrollPos.X, Dy = Client.Top - ScrollPos.Y;
        platform::TDeviceContext* DC = GivenDC ? GivenDC : Window ? Window->Canvas() : nullptr;
        const TColorPalette* Palette = ColorManager ? &ColorManager->GetCurrentPalette() : nullptr;
        const TColor PageColor = Palette ? (*Palette)[csPageBackground].Color : clWhite;
        const TColor FrameColor = Palette ? (*Palette)[csPageBorderShadow].Color : clBlack;
        const TColor Workspace = !PageView ? PageColor
                                 : Palette ? (*Palette)[csInterpageSpace].Color
                                           : PaintGrey;

        const int32_t First = GetFirstVisiblePage();
        int32_t Last = Doc.Flag(dfSinglePageView) ? First : GetLastVisiblePage();
        for (int32_t i = First; i <= Last; ++i) {
            if (i >= PageCount()) {
                if (PaginationComplete()) break;
                Doc.ClearFlag(dfStopPainting);
                MainWindowRefresh().SaveStatusBarState();
                Paginate(PageCount(), Last, PageCount());
                MainWindowRefresh().RestoreStatusBarState();
                if (!Doc.Flag(dfSinglePageView)) Last = GetLastVisiblePage();
                if (Doc.Flag(dfStopPainting)) {
                    NotReady.Close();
                    Finish();
                    return;
                }
                if (i >= PageCount()) break;
            }
            TPage& Page = *Pages[size_t(i)];
            TRect R = Page.ScreenRect;
            R = TRect{R.Left + Dx, R.Top + Dy, R.Right + Dx, R.Bottom + Dy};
            const TRect Widened =
                PageView ? TRect{R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1} : R;
            Background.Combine(Widened, platform::RGN_DIFF);
            if (!DC) continue;
            if (Meets(R, Invalid)) Page.Paint(*DC, R.Left, NotSet, R.Top);
            if (PageView) {
                if (Meets(Widened, Invalid)) DC->FrameRect(Widened, FrameColor);
                const TRect Below{R.Left + 4, R.Bottom + 1, R.Right + 5, R.Bottom + 5};
                const TRect Right{R.Right + 1, R.Top + 4, R.Right + 5, R.Bottom + 1};
                for (const TRect& S : {Below, Right}) {
                    if (Meets(S, Invalid)) DC->FillRect(S, FrameColor);
                    Background.Combine(S, platform::RGN_DIFF);
                }
            }
        }
        if (DC) {
            Background.Combine(Invalid, platform::RGN_AND);
            if (!Background.IsEmpty()) DC->FillRgn(Background, Workspace);
            DC->Flush();
        }
    }
    Finish();
    Doc.SetFlag(dfPainted);
}

void TDocLayout::PaintPage(int32_t PageIndex, int32_t FromPar) {
    if (PageIndex < 0 || PageIndex >= PageCount()) return;
    TDocWindow* Window = Doc.Window();
    platform::TDeviceContext* DC = Window ? Window->Canvas() : nullptr;
    if (!DC) return;
    const TRect Client = ClientRect();
    TPage& Page = *Pages[size_t(PageIndex)];
    const TRect& R = Page.ScreenRect;
    const int32_t X = R.Left + Client.Left - ScrollPos.X, Y = R.Top + Client.Top - ScrollPos.Y;
    // The whole page is painted: the invalid region left by the window's last paint (a strip
    // of it, perhaps) must not narrow it, or an edit below that strip never shows.
    const TRect KeptInvalid = InvalidRegion;
    InvalidRegion = TRect{};
    const int Saved = DC->SaveDC();
    DC->IntersectClipRect(Client);
    Page.Paint(*DC, X, FromPar, Y);
    DC->RestoreDC(Saved);
    InvalidRegion = KeptInvalid;
    DC->Flush();
    Doc.SetFlag(dfPainted);
}

bool TDocLayout::LineBand(const TDocPos& Pos, TLineBand& Band) const {
    if (Pos.Par < 0 || Pos.Par >= Doc.ParCount()) return false;
    TPar& P = Doc.Par(Pos.Par);
    if (P.Lines.empty()) return false;
    const int32_t LineIndex =
        Pos.Line >= 0 && Pos.Line < P.LineCount() ? Pos.Line : P.FindLine(Pos.Char, 0, false);
    TLine& L = *P.Lines[size_t(LineIndex)];
    if (!L.Page) return false;
    TPage& Page = *L.Page;
    const TRect View = VisibleRect();
    if (!IsPageInRect(PageNumberOf(&Page), View)) return false;

    // The last full-width line of a page without footer is painted 15 % taller when its
    // content reaches below its box, so that what overhangs is not cut off.
    const bool Taller = !Page.BodyLines.empty() && Page.BodyLines.back() == &L && L.Column < 0 &&
                        L.Overhang && Doc.ViewMode != vmDraft &&
                        Doc.StoryOfPar(Pos.Par) != stHeadersFooters && !Page.Footer;
    int32_t H = PaintHeight(L);
    if (Taller) H += H * 15 / 100;
    // What a line draws past its box (a subscript's descent, a decoration) lies in the line
    // below: the band takes in the top of that line, which the page's painter draws again
    // with the overhang over it, as a full repaint does.
    else if (L.Overhang)
        H += H / 4;
    const TRect& PR = Page.ScreenRect;
    Band.Page = &Page;
    Band.InPage = TRect{PR.Left, PR.Top + ZoomY(L.Top), PR.Right, PR.Top + ZoomY(L.Top) + H + 1};
    if (!Meets(Band.InPage, View)) return false;
    const TRect Client = ClientRect();
    Band.Dx = Client.Left - ScrollPos.X;
    Band.Dy = Client.Top - ScrollPos.Y;
    const TRect& B = Band.InPage;
    Band.OnWindow = TRect{B.Left + Band.Dx, B.Top + Band.Dy, B.Right + Band.Dx, B.Bottom + Band.Dy};
    return true;
}

void TDocLayout::PaintLineAt(bool& CaretShown, const TDocPos& Pos) {
    TLineBand Band;
    if (!LineBand(Pos, Band)) return;
    TDocWindow* Window = Doc.Window();
    if (Window) Window->HideTransientMarks();
    if (CaretShown) {
        TRect Caret;
        GetCaretRect(Caret);
        if (Meets(Caret, Band.InPage)) {
            if (Window) Window->HideDocCaret();
            CaretShown = false;
        }
    }
    platform::TDeviceContext* DC = Window ? Window->Canvas() : nullptr;
    if (!DC) return;
    const TRect& PR = Band.Page->ScreenRect;
    // The page's painter draws the line: with the invalid region narrowed to the band it
    // paints just the lines that meet the band, at the places (column, overhang) it gives them.
    const TRect KeptInvalid = InvalidRegion;
    InvalidRegion = Band.OnWindow;
    const int Saved = DC->SaveDC();
    DC->IntersectClipRect(Band.OnWindow);
    Band.Page->Paint(*DC, PR.Left + Band.Dx, Pos.Par, PR.Top + Band.Dy);
    DC->RestoreDC(Saved);
    InvalidRegion = KeptInvalid;
    DC->Flush();
    Doc.SetFlag(dfPainted);
}

void TDocLayout::InvalidateLineAt(const TDocPos& Pos) {
    TLineBand Band;
    TDocWindow* Window = Doc.Window();
    if (Window && LineBand(Pos, Band)) Window->InvalidateView(Band.OnWindow);
}

} // namespace mv
