// Caret geometry: a text position's page and line (paginating as far as needed), the caret's
// rectangle in the page view, its shape (and the block caret of overtype mode), visibility
// tests, and scrolling the caret into view.
#include <algorithm>
#include <iterator>

#include "document/Doc.h"
#include "document/Sections.h"
#include "foundation/Fonts.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/SystemRoutines.h"
#include "foundation/Units.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "layout/Page.h"

namespace mv {

// The page's stored Index is tried first and accepted only when that slot really holds this page,
// so a stale index cannot name another page; otherwise PageIndexOf searches the list. Null and
// pages not in the list give -1.
int32_t TDocLayout::PageNumberOf(const TPage* Page) const {
    if (!Page) return -1;
    if (Page->Index >= 0 && Page->Index < PageCount() && Pages[size_t(Page->Index)].get() == Page)
        return Page->Index;
    return PageIndexOf(Page);
}

// Pos.Par and Pos.Char are the input, and the old Pos.Line is passed on to FindLine. A paragraph
// number out of range leaves Pos untouched.
void TDocLayout::LocatePosition(TDocPos& Pos, bool PreferLineEnd) {
    if (Pos.Par < 0 || Pos.Par >= Doc.ParCount()) return;
    TFlagScope NotReady(Doc);
    NotReady.Off(dfReady);
    TMainWindowRefresh& Shell = MainWindowRefresh();
    Shell.SaveStatusBarState();
    TPar& P = Doc.Par(Pos.Par);
    // Pagination in doubling steps until the paragraph is placed; a paragraph that pagination
    // never places (a header or footer that is not being edited) ends the steps.
    PaginateUntilPlaced(Pos.Par, NotSet);
    if (P.Lines.empty()) {
        Pos.Line = 0;
        Pos.Page = std::max(0, PageCount() - 1);
    } else {
        Pos.Line = std::clamp(P.FindLine(Pos.Char, Pos.Line, PreferLineEnd), 0, P.LineCount() - 1);
        PaginateUntilPlaced(Pos.Par, Pos.Line);
        // Paginating further may change the paragraph's lines, so the line number is limited again
        // and the list is tested for empty before it is indexed.
        Pos.Line = std::clamp(Pos.Line, 0, std::max(0, P.LineCount() - 1));
        const int32_t Page = P.Lines.empty() ? -1 : PageNumberOf(P.Lines[size_t(Pos.Line)]->Page);
        Pos.Page = Page >= 0 ? Page : std::max(0, PageCount() - 1);
    }
    Shell.RestoreStatusBarState();
}

// Works from CaretFormat, CaretAscent, CaretDescent and CaretXShift, so UpdateCaretShape has to
// run first. When the caret's line does not exist or lies on no page, it returns early and CaretX
// and CaretY keep their previous values.
void TDocLayout::UpdateCaretPos() {
    const TDocPos& C = Doc.Caret;
    if (C.Par < 0 || C.Par >= Doc.ParCount()) return;
    TPar& P = Doc.Par(C.Par);
    if (P.Lines.empty()) return;
    // A line number still within the paragraph is used as it stands; one that is out of range is
    // looked up again from the character.
    const int32_t LineIndex =
        C.Line >= 0 && C.Line < P.LineCount() ? C.Line : P.FindLine(C.Char, 0, false);
    TLine& L = *P.Lines[size_t(LineIndex)];
    if (!L.Page) return;
    const int32_t PageIndex = PageNumberOf(L.Page);

    TPageSetup Setup;
    Doc.GetCaretPageSetup(Setup);
    TPageSideMargins Margins;
    GetPageSideMargins(Setup, std::max(0, PageIndex), Margins);
    const TRect& PageRect = L.Page->ScreenRect;

    int32_t X =
        ZoomY(GetCharX(L, C.Char - L.FirstChar)) + PageRect.Left + Margins.LeftZoomed - CaretXShift;
    if (L.Column >= 0) {
        const TSection* S = Doc.SectionOfPar(C.Par);
        const TSection* Setup = Doc.PageSetupSectionOfPar(C.Par);
        if (S && Setup) {
            TColumnEntry Col{};
            S->GetColumnPlacement(Setup->PageSetup, L.Column, Col);
            X += TwipsToZoomedX(Col.Left);
        }
    }

    const TParFormat& F = P.ParFormat;
    int32_t Y;
    // A negative spacing under rule 0 fixes the line height, and the baseline then lies 80 percent
    // down it whatever the font: -240 gives 192 twips below the line's top. NotSet is excluded so
    // that an unset value is never taken for a height.
    if (F.LineSpacingRule == 0 && F.LineSpacing < 0 && F.LineSpacing != NotSet) {
        Y = ZoomY(TopExtra(L) + L.Top) + PageRect.Top +
            TwipsToZoomedY(PercentOf(-F.LineSpacing, 80));
    } else {
        Y = ZoomY(TopExtra(L) + L.Top + L.Ascent) + PageRect.Top;
        // Spacing below 240 pulls the baseline up by the missing share of the font's ascent: with
        // a FontAscent of 12 and a spacing of 180, by 12 * 60 / 240 = 3.
        if (F.LineSpacingRule == 1 && F.LineSpacing < 240)
            Y -= MulDiv(L.FontAscent, 240 - F.LineSpacing, 240);
    }
    int32_t A = CaretAscent, D = CaretDescent;
    // The font was selected at 80 percent for small capitals, so its metrics are scaled back to
    // full size (12 becomes 15). UpdateCaretShape does the same to the height, and the two must
    // agree.
    if (CaretFormat.SmallCaps == 1) {
        A = MulDiv(A, 100, 80);
        D = MulDiv(D, 100, 80);
    }
    // Y changes here from the baseline to the caret's top. The script font counts as 65 percent of
    // the full size: a superscript caret starts at the full-size ascent, a subscript caret ends at
    // the full-size descent. With A = 26 and D = 13 the subscript top is 20 - 13 - 26 = -19, so
    // its 39 pixels end 20 below the baseline.
    if (CaretFormat.Script == 1)
        Y -= MulDiv(A, 100, 65);
    else if (CaretFormat.Script == 2)
        Y += MulDiv(D, 100, 65) - D - A;
    else
        Y -= A;
    const int32_t Offset = CaretFormat.VertOffset == NotSet ? 0 : CaretFormat.VertOffset;
    // Text raised less than the line's MaxRaise stands lower by the difference: an offset of 1 in
    // a line with MaxRaise 3 moves the caret down 2 points, which is 40 twips. A lowered offset is
    // negative and adds to the distance.
    Y += TwipsToZoomedY(Pt100ToTwips((L.MaxRaise - Offset) * 100));
    CaretX = X;
    CaretY = Y;
}

// With a selection, or when an update is requested and no typing format is held, the format comes
// from the text at the caret; otherwise the current typing format decides. Call this before
// UpdateCaretPos, which uses the results.
void TDocLayout::UpdateCaretShape() {
    if (Doc.HasSelection() || (Doc.Flag(dfUpdateCaretShape) && !Doc.Flag(dfTypingFormatHeld)))
        Doc.GetCharFormatAt(Doc.Caret, CaretFormat);
    else
        CaretFormat = Doc.CurCharFormat;
    int32_t FontLineDescent = 0;
    CaretAscent = CaretDescent = 0;
    if (SelectCharFont(CaretFormat, sfZoomed | sfScriptFont | sfSmallCaps)) {
        const TSharedFont* Font = ScriptFont ? ScriptFont : CharFont;
        CaretAscent = Font->Metrics.tmAscent;
        CaretDescent = Font->Metrics.tmDescent;
        FontLineDescent = LineDescent;
    }
    int32_t H = CaretAscent + CaretDescent;
    if (CaretFormat.SmallCaps == 1) H = MulDiv(H, 100, 80);
    // Without a font both metrics stay 0, and this keeps the caret at least one pixel high.
    H = std::max(1, H);
    CaretHeight = H;
    BlockCaret = DesktopQueries().OvertypeMode();
    if (!BlockCaret) {
        CaretWidth = H < 16 ? 1 : 2;
        CaretXShift = 1;
        return;
    }
    // The block caret's edge leans one pixel to the right for every four rows, so Q is a quarter
    // of the height rounded up. A height of 18 gives Q = 5 and a width of 6, the extra column
    // holding the second pixel of a two-pixel dot.
    const int32_t Q = H / 4 + (H % 4 ? 1 : 0);
    CaretWidth = Q + 1;
    // The leaning edge starts at the bottom left, so the shift grows with the descent, again by a
    // quarter rounded up, to bring the edge near the character's x at the baseline. A descent of 5
    // gives 1 + 1 + 1 = 3.
    CaretXShift = FontLineDescent / 4 + 1 + (FontLineDescent % 4 ? 1 : 0);
    // Only the active document (the one whose window has the focus) draws into the bitmap
    // that all documents share.
    TDocWindow* Window = Doc.Window();
    if (CaretBitmap && Window && Window->HasFocus()) {
        CaretBitmap->SetSize(CaretWidth, H);
        platform::TDeviceContext& DC = CaretBitmap->DC();
        // InvertCaretMark combines this bitmap with the window by SRCINVERT: black leaves the
        // window's pixels as they are, and white inverts them.
        DC.FillRect(TRect{0, 0, CaretWidth, H}, clBlack);
        const int32_t DotW = H < 16 ? 1 : 2;
        for (int32_t k = 0; k < Q; ++k)
            DC.FillRect(TRect{k, H - 4 * k - 4, k + DotW, H - 4 * k}, clWhite);
        DC.Flush();
    }
}

void TDocLayout::GetCaretRect(TRect& R) const {
    R = TRect{CaretX - 14, CaretY - 2, CaretX + CaretWidth + 14, CaretY + CaretHeight + 2};
}

// The rectangle includes the extra room of GetCaretRect, so a caret slightly outside the view
// still counts as visible; mere contact of the edges does not. CaretLineShown is the strict test.
bool TDocLayout::IsCaretVisible() const {
    TRect R;
    GetCaretRect(R);
    const TRect V = VisibleRect();
    return R.Left < V.Right && V.Left < R.Right && R.Top < V.Bottom && V.Top < R.Bottom;
}

bool TDocLayout::CaretLineShown() const {
    const TRect V = VisibleRect();
    return CaretY >= V.Top && CaretY + CaretHeight <= V.Bottom && CaretX >= V.Left &&
           CaretX < V.Right;
}

void TDocLayout::KeepCaretLineShown(bool WasShown) {
    if (!WasShown || !Doc.Window() || Doc.Flag(dfNoWindowUpdates)) return;
    UpdateCaretShape();
    UpdateCaretPos();
    if (CaretLineShown()) return;
    const TRect V = VisibleRect();
    TPoint Pt = ScrollPos;
    // The first row top beyond CaretY follows the caret's row, so the entry before it is the row
    // holding the caret. Ten pixels are left above that row.
    const auto Row = std::upper_bound(RowTops.begin(), RowTops.end(), CaretY);
    const bool WholePages = Doc.ViewMode != vmDraft && (FitMode == 3 || FitMode == 4);
    if (WholePages && Row != RowTops.begin()) Pt.Y = *std::prev(Row) - 10;
    // The caret is centred when no whole-page zoom applies, or when the top of the row would still
    // leave it out of view. A view 600 high and a caret 20 high put 290 pixels above it.
    if (!WholePages || CaretY < Pt.Y || CaretY + CaretHeight > Pt.Y + V.Height())
        Pt.Y = CaretY - (V.Height() - CaretHeight) / 2;
    if (CaretX < V.Left || CaretX >= V.Right) Pt.X = CaretX - V.Width() / 2;
    SetScrollPos(Pt);
}

// Visibility is measured by moving Doc.Caret to each tested position and reusing the caret
// geometry, so every return must go through Restore. Both ends are tested first, then the starts
// of the paragraphs between them that lie on visible pages.
bool TDocLayout::IsRangeVisible(const TDocRange& Range) {
    const TDocPos Kept = Doc.Caret;
    auto VisibleAt = [&](const TDocPos& At) {
        TFlagScope Flags(Doc, {dfNoScrollClamp, dfNoFitArrange});
        TDocPos Pos = At;
        LocatePosition(Pos, false);
        Doc.Caret = Pos;
        UpdateCaretShape();
        UpdateCaretPos();
        return IsCaretVisible();
    };
    auto Restore = [&] {
        TFlagScope Flags(Doc, {dfNoScrollClamp, dfNoFitArrange});
        Doc.Caret = Kept;
        UpdateCaretShape();
        UpdateCaretPos();
    };
    if (VisibleAt(Range.From) || VisibleAt(Range.To)) {
        Restore();
        return true;
    }
    if (!PaginationComplete()) Paginate(PageCount(), GetLastVisiblePage(), PageCount());
    const int32_t Count = PageCount();
    if (Count > 0) {
        // A page without body lines defers to the page before it, and LastPar to the page after
        // it. If that has none either, 0 leaves the scan's start open, while -1 from LastPar makes
        // the scan empty.
        auto FirstPar = [&](int32_t Page) {
            Page = std::min(Page, Count - 1);
            if (!Pages[size_t(Page)]->FirstBodyLine() && Page > 0) --Page;
            const TLine* L = Pages[size_t(Page)]->FirstBodyLine();
            return L && L->Par ? L->Par->Index : 0;
        };
        auto LastPar = [&](int32_t Page) {
            Page = std::min(Page, Count - 1);
            if (!Pages[size_t(Page)]->LastBodyLine()) Page = std::min(Page + 1, Count - 1);
            const TLine* L = Pages[size_t(Page)]->LastBodyLine();
            return L && L->Par ? L->Par->Index : -1;
        };
        // The end paragraphs are left out because their positions were already tested. A range
        // from paragraph 3 to 10 with paragraphs 5 to 8 on the visible pages tests 5 to 8; a range
        // within one paragraph tests none.
        const int32_t First = std::max(Range.From.Par + 1, FirstPar(GetFirstVisiblePage()));
        const int32_t Last = std::min(Range.To.Par - 1, LastPar(GetLastVisiblePage()));
        for (int32_t p = First; p <= Last; ++p) {
            TDocPos At;
            MakePos(p, 0, At);
            if (VisibleAt(At)) {
                Restore();
                return true;
            }
        }
    }
    Restore();
    return false;
}

bool TDocLayout::EditedHeaderFooterRect(TRect& R) const {
    int32_t First = 0, Last = -1;
    if (!Doc.EditedHeaderFooter || !Doc.FindFieldParSpan(Doc.EditedHeaderFooter, First, Last))
        return false;
    bool Found = false;
    for (int32_t P = First; P <= Last && P < Doc.ParCount(); ++P)
        for (const auto& L : Doc.Par(P).Lines) {
            if (!L || !L->Page) continue;
            const TRect& Page = L->Page->ScreenRect;
            const int32_t Top = ZoomY(L->Top) + Page.Top;
            const int32_t Bottom = ZoomY(L->Top + L->Height) + Page.Top;
            // The first placed line sets the left and right edges from its page; later lines only
            // extend the top and bottom. R stays unchanged when no line is placed.
            R = Found ? TRect{R.Left, std::min(R.Top, Top), R.Right, std::max(R.Bottom, Bottom)}
                      : TRect{Page.Left, Top, Page.Right, Bottom};
            Found = true;
        }
    return Found;
}

void TDocLayout::CalcScrollToRect(const TRect& R, int Mode, TPoint& Origin) const {
    const TRect V = VisibleRect();
    const int32_t ClientW = V.Width(), ClientH = V.Height();
    const bool WidthMargin = Mode == 3 && FitMode != 2;
    Origin = ScrollPos;
    // Horizontal.
    if (R.Left < V.Left) {
        Origin.X = R.Left - (WidthMargin ? ClientW / 5 : 0);
    } else if (R.Right > V.Right) {
        if (R.Width() < ClientW)
            Origin.X += R.Right - V.Right + (WidthMargin ? ClientW / 5 : 0);
        else
            Origin.X = R.Left;
    }
    // Vertical.
    if (R.Top < V.Top) {
        Origin.Y = R.Top;
    } else if (Mode == 1 || Mode == 2) {
        // Mode 1 brings the bottom of R up to the middle of the view, mode 2 close to its top.
        // With a view 600 high starting at 1000, mode 1 moves a bottom of 1500 to Origin.Y = 1200.
        // Mode 2 allows at least R's own height, or the top of R would be cut off.
        int32_t B = Mode == 1 ? ClientH / 2 : ClientH / 20;
        if (Mode == 2) B = std::max(B, R.Height());
        if (V.Top + B < R.Bottom) Origin.Y = std::max(V.Top, R.Bottom - B);
    } else if (R.Bottom > V.Bottom) {
        if (R.Height() < ClientH)
            Origin.Y += R.Bottom - V.Bottom;
        else
            Origin.Y = R.Top;
    }
    // By thirds: the caret line stands a third of the free height from the edge it came to.
    if (Doc.Flag(dfScrollByThirds) && R.Height() < ClientH) {
        // The view moves on in the direction it scrolled: a rectangle 30 high in a view of 600
        // gets 190 pixels more. The downward case also applies when R just touches the bottom edge
        // and no scrolling was needed yet.
        if (Origin.Y < ScrollPos.Y)
            Origin.Y -= (ClientH - R.Height()) / 3;
        else if (R.Bottom >= V.Bottom)
            Origin.Y += (ClientH - R.Height()) / 3;
    }
    Origin.X = std::min(Origin.X, ViewSize.cx - ClientW);
    // The lower limit is applied last, so a document shorter than the view gets 0 and not a
    // negative position.
    Origin.Y = std::max(0, std::min(Origin.Y, ViewSize.cy - ClientH));
}

// Reads the stored caret geometry, so UpdateCaretShape and UpdateCaretPos must be up to date.
void TDocLayout::ScrollCaretIntoView(int Mode) {
    if (Doc.Flag(dfNoScrollToCaret)) return;
    TRect R;
    GetCaretRect(R);
    const int32_t ClientW = ClientRect().Width(), ClientH = ClientRect().Height();
    if (Mode == 4) {
        const int32_t Top = R.Top, Bottom = R.Bottom;
        // Two heights are added on each side, using the saved edges: 100 to 120 becomes 60 to 160.
        R.Top = 3 * Top - 2 * Bottom;
        R.Bottom = 3 * Bottom - 2 * Top;
    } else if (Mode == 5) {
        // Up to six heights of context are added above, but no more than fits the view. When R is
        // taller than the view the difference is negative and R shrinks to the view's height.
        R.Top -= std::min(ClientH - R.Height(), 6 * R.Height());
    } else if (Mode == 6) {
        R.Bottom += std::min(ClientH - R.Height(), 6 * R.Height());
    }
    const TDocPos& C = Doc.Caret;
    if (C.Char == 0 && C.Par >= 0 && C.Par < Doc.ParCount())
        R.Left -= std::min(ClientW * 9 / 10, ListLabelWidth(Doc.Par(C.Par)));
    const TRect V = VisibleRect();
    const bool Inside =
        R.Left >= V.Left && R.Right <= V.Right && R.Top >= V.Top && R.Bottom <= V.Bottom;
    // Modes 1 and 2 prescribe where the caret should stand, so they are computed even when it is
    // already in view.
    if (Mode == 1 || Mode == 2 || !Inside) {
        TPoint Origin;
        CalcScrollToRect(R, Mode, Origin);
        SetScrollPos(Origin);
    }
}

int32_t TDocLayout::ListLabelWidth(const TPar& P) const {
    if (P.Lines.empty() || !ShowsListLabel(*P.Lines[0]) || !P.LabelPar() ||
        P.LabelPar()->Lines.empty())
        return 0;
    const TLine& Label = *P.LabelPar()->Lines[0];
    const int32_t Units =
        Label.Positions.empty() ? 0 : Label.Positions.back() - Label.Positions.front();
    // The label's width is the distance between its first and last position in eighths of a pixel:
    // 80 units are 10 pixels, zoomed afterwards.
    return ZoomY(DivRound8(Units));
}

TPoint TDocLayout::SystemCaretPos() const {
    const TRect C = ClientRect();
    return TPoint{C.Left + CaretX - ScrollPos.X, C.Top + CaretY - ScrollPos.Y};
}

// Inversion undoes itself, so the erasing call needs the same caret position, shape and scroll
// position as the drawing call.
void TDocLayout::InvertCaretMark() {
    TDocWindow* Window = Doc.Window();
    platform::TDeviceContext* DC = Window ? Window->Canvas() : nullptr;
    if (!DC) return;
    const TPoint At = SystemCaretPos();
    if (BlockCaret && CaretBitmap && CaretBitmap->Bitmap()) {
        DC->BitBlt(At.X, At.Y, CaretWidth, CaretHeight, CaretBitmap->DC(), 0, 0,
                   platform::SRCINVERT);
    } else {
        DC->InvertRect(TRect{At.X, At.Y, At.X + CaretWidth, At.Y + CaretHeight});
    }
}

} // namespace mv
