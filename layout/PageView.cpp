// The page view: where each page stands in the scrolling view at the zoom and fit mode, the
// scrollable extent (with estimated places for pages not built yet), which pages are visible,
// and scrolling by an offset.
#include <algorithm>
#include <cstdlib>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "layout/Page.h"

namespace mv {

namespace {

// Gap between pages and around them, zoomed pixels.
constexpr int32_t PageGap = 10;
// Pages that are estimated beyond the built ones stop at this many (a guard: the extent test
// ends the estimates long before).
constexpr int32_t MaxEstimatedSlots = 100000;

// The page's last line (slots of destroyed lines are passed over).
const TLine* LastLineOf(const TPage& Page) {
    for (auto It = Page.Lines.rbegin(); It != Page.Lines.rend(); ++It)
        if (*It) return *It;
    // Null tells ArrangePages to take a draft page's height from ContentHeight instead.
    return nullptr;
}

} // namespace

TRect TDocLayout::ClientRect() const {
    const TDocWindow* Window = Doc.Window();
    return Window ? Window->ViewRect() : TRect{};
}

// Moves the client size to the scroll position, giving the same coordinates as the pages'
// ScreenRect.
TRect TDocLayout::VisibleRect() const {
    const TRect C = ClientRect();
    return TRect{ScrollPos.X, ScrollPos.Y, ScrollPos.X + C.Width(), ScrollPos.Y + C.Height()};
}

// Walks slots row by row and rewrites the page rectangles, RowTops, PagesPerRow and ViewSize, then
// pulls the scroll position back into range. The visible-page methods read these results, so they
// answer for the last arrangement.
void TDocLayout::ArrangePages() {
    if (Doc.Flag(dfNoWindow)) return;
    TDocWindow* Window = Doc.Window();
    if (Window && !Doc.Flag(dfNoFitArrange)) Window->ArrangeControls();
    const TRect Client = ClientRect();
    const int32_t ViewW = Client.Width(), ViewH = Client.Height();

    TMaxPageMetrics M;
    GetMaxPageMetrics(M);
    const int32_t W = M.WidthZoomed, H = M.HeightZoomed;
    const bool Draft = Doc.ViewMode == vmDraft;
    // The two-page arrangement puts an empty slot before page 1, so that page 1 stands alone
    // on the right and later pages pair up even-left, odd-right.
    const bool TwoPages = !Draft && FitMode == 4;
    // Other modes take as many pages as fit: a view of 1000 with W 300 gives (1000 - 10) / 310 =
    // 3. The result is at least 1, which the division by PagesPerRow below relies on.
    if (Draft || FitMode == 1 || FitMode == 2 || FitMode == 3)
        PagesPerRow = 1;
    else if (FitMode == 4)
        PagesPerRow = 2;
    else
        PagesPerRow = std::max(1, (ViewW - PageGap) / (W + PageGap));

    const bool Complete = PaginationComplete();
    const int32_t Count = PageCount();
    // Kept before ViewSize is overwritten: it limits the estimates and, until pagination
    // completes, is the least height of the new extent.
    const int32_t OldExtentH = ViewSize.cy;
    int32_t ExtentW = Draft && Options.View.Draft_WrapToWnd
                          ? ViewW
                          : std::max(ViewW, (W + PageGap) * PagesPerRow + PageGap);

    // Used while no page is built. The height is in zoomed pixels, but the left margin stays in
    // twips until X is computed.
    int32_t FirstSetupH = H;
    int32_t FirstSetupLeft = 0;
    if (!Doc.Sections.empty()) {
        FirstSetupH = TwipsToZoomedY(Doc.Sections.front()->PageSetup.PageHeight);
        FirstSetupLeft = Doc.Sections.front()->PageSetup.LeftMargin;
    }

    RowTops.clear();
    // EstimatedRects keeps its old entries, so LastEstimated alone tells which are valid; -1 means
    // none.
    LastEstimated = -1;
    int32_t Row = -1, X = 0, Y = 0, RowH = 0, ExtentH = 0;
    const int32_t EmptySlots = TwoPages ? 1 : 0;
    // With complete pagination the loop ends at the page count; otherwise a break among the
    // estimates ends it. In the two-page arrangement slot 0 has PageIndex -1 and height 0, so row
    // 0 holds page 0 and row 1 holds pages 1 and 2.
    for (int32_t Slot = 0;; ++Slot) {
        const int32_t PageIndex = Slot - EmptySlots;
        if (Complete && PageIndex >= Count) break;
        const bool Built = PageIndex >= 0 && PageIndex < Count;
        if (!Built && PageIndex >= 0 && PageIndex - Count >= MaxEstimatedSlots) break;
        // The page that stands for this slot: itself, or the last built one for estimates.
        const TPage* Pg =
            Built ? Pages[size_t(PageIndex)].get() : (Count > 0 ? Pages.back().get() : nullptr);
        int32_t Height = 0;
        if (PageIndex >= 0) {
            if (!Pg)
                Height = FirstSetupH;
            else if (!Draft)
                Height = TwipsToZoomedY(Pg->Height);
            else if (const TLine* L = LastLineOf(*Pg))
                Height = ZoomY(L->Top) + ZoomY(L->Height);
            else
                Height = ZoomY(Pg->ContentHeight);
        }
        const int32_t SlotRow = Slot / PagesPerRow;
        const bool NewRow = SlotRow != Row;
        // The row position is tried out before it is stored, so a break below leaves RowTops and
        // ExtentH at the last slot placed. Row 0 is exempt from that break, and a height of 0
        // triggers it because such rows might never reach the old extent.
        int32_t RowY = Y;
        if (NewRow) RowY = Row < 0 ? PageGap : Y + RowH + (Draft ? 0 : PageGap);
        // Estimates fill no more than the extent the view had, so that the scroll bar does not
        // run ahead of the pages built.
        if (!Built && PageIndex >= 0 && SlotRow > 0 &&
            (RowY + (NewRow ? Height : std::max(RowH, Height)) + PageGap > OldExtentH ||
             Height <= 0))
            break;
        if (NewRow) {
            Row = SlotRow;
            Y = RowY;
            RowH = Height;
            RowTops.push_back(Y);
            // Draft subtracts the left margin so that text starts at the same distance from the
            // edge whatever the margin. Otherwise the row is centred: extent 1000 and three pages
            // of 300 give (1000 - 930 + 10) / 2 = 40 on both sides.
            if (Draft)
                X = ScaleByScreenDPI(28) - TwipsToZoomedX(Pg ? Pg->LeftMargin : FirstSetupLeft);
            else
                X = (ExtentW - PagesPerRow * (W + PageGap) + PageGap) / 2;
        } else {
            RowH = std::max(RowH, Height);
        }
        if (Built) {
            TPage& P = *Pages[size_t(PageIndex)];
            P.ScreenRect = TRect{X, Y, X + TwipsToZoomedX(P.Width), Y + Height};
        } else if (PageIndex >= 0) {
            // Growing to double the need avoids a resize per slot: index 5 makes 12 entries,
            // enough up to index 11.
            if (int32_t(EstimatedRects.size()) <= PageIndex)
                EstimatedRects.resize(size_t(PageIndex + 1) * 2);
            EstimatedRects[size_t(PageIndex)] = TRect{X, Y, X + W, Y + Height};
            LastEstimated = PageIndex;
        }
        // The step is the common width W, not the page's own width, so columns line up across rows
        // when page sizes differ.
        X += W + PageGap;
        ExtentH = Y + RowH;
    }

    ExtentH += PageGap;
    ExtentW = std::max(ExtentW, ViewW);
    ExtentH = std::max(ExtentH, ViewH);
    // Until all pages are built the extent may not shrink, or the clamp below could pull back a
    // view scrolled beyond the estimates.
    if (!Complete) ExtentH = std::max(ExtentH, OldExtentH);
    ViewSize = TSize{ExtentW, ExtentH};

    TPoint Pos = ScrollPos;
    // Neither upper limit is negative, since the extent was raised to at least the view size.
    // Extent 2000 and view 600 turn position 1700 into 1400.
    Pos.X = std::max(0, std::min(Pos.X, ExtentW - ViewW));
    Pos.Y = std::max(0, std::min(Pos.Y, ExtentH - ViewH));
    if (!(Pos == ScrollPos)) {
        // While this flag is set, ScrollViewX and ScrollViewY leave the rulers alone.
        TFlagScope StoreOnly(Doc, dfStoreScrollOnly);
        SetScrollPos(Pos);
    }
    if (Window) Window->SetScrollBars(ScrollPos);

    if (Doc.Flag(dfReady)) {
        UpdateCaretPos();
        if (Window && Window->HasFocus()) Window->SetSystemCaretPos(SystemCaretPos());
    }
}

TSize TDocLayout::ScrollLargeSteps() {
    const TRect Client = ClientRect();
    TSize Steps{Client.Width() * 9 / 10, Client.Height() * 9 / 10};
    // In these modes a step is one page plus its gap, so the next row lands at the same place in
    // the view.
    if (Doc.ViewMode != vmDraft && (FitMode == 3 || FitMode == 4)) {
        TMaxPageMetrics M;
        GetMaxPageMetrics(M);
        Steps.cy = M.HeightZoomed + PageGap;
    }
    Steps.cx = std::max(1, Steps.cx);
    Steps.cy = std::max(1, Steps.cy);
    return Steps;
}

void TDocLayout::SetZoomMode(uint8_t Mode) {
    const bool Changed = Mode != FitMode;
    // Stored first, because CalcFitZoom and SetZoom are not passed the mode.
    FitMode = Mode;
    if (Changed || CalcFitZoom() != Zoom) SetZoom(Zoom);
}

// The row of the first visible page: the last row whose top is at or above the scroll
// position; -1 when the view starts above every row.
static int32_t FirstVisibleRow(const std::vector<int32_t>& RowTops, int32_t ScrollY) {
    // RowTops must ascend. With tops 10, 820 and 1630, position 900 gives row 1 and position 5
    // gives -1.
    const auto It = std::upper_bound(RowTops.begin(), RowTops.end(), ScrollY);
    return int32_t(It - RowTops.begin()) - 1;
}

int32_t TDocLayout::GetFirstVisiblePage() const {
    const int32_t Row = FirstVisibleRow(RowTops, ScrollPos.Y);
    if (Row < 0) return 0;
    const bool TwoPages = Doc.ViewMode != vmDraft && FitMode == 4;
    // Takes off the empty slot: row 1 starts at page 2 - 1 = 1, and row 0 is held at page 0.
    return std::max(0, Row * PagesPerRow - (TwoPages ? 1 : 0));
}

int32_t TDocLayout::GetLastVisiblePage() const {
    const int32_t Bottom = ScrollPos.Y + ClientRect().Height();
    int32_t Row = std::max(0, FirstVisibleRow(RowTops, ScrollPos.Y));
    while (Row + 1 < int32_t(RowTops.size()) && RowTops[size_t(Row + 1)] < Bottom)
        ++Row;
    // This is the row's last slot and is not limited to the page count: five pages in rows of
    // three give 5 for the second row.
    int32_t Last = (Row + 1) * PagesPerRow - 1;
    const bool TwoPages = Doc.ViewMode != vmDraft && FitMode == 4;
    if (TwoPages && Last > 0) --Last;
    return Last;
}

int32_t TDocLayout::GetNearestVisiblePage() const {
    const int32_t Top = ScrollPos.Y, Bottom = ScrollPos.Y + ClientRect().Height();
    const int32_t First = GetFirstVisiblePage(), Last = GetLastVisiblePage();
    int32_t Best = First;
    int64_t BestDistance = -1;
    for (int32_t i = First; i <= Last; ++i) {
        TRect R;
        GetPageRect(i, R);
        // The first page wholly inside the view wins at once. Otherwise the smallest sum of edge
        // distances decides, the lower index on a tie: for view 500 to 1100, page 10 to 810 scores
        // 780 and beats page 820 to 1620 with 840.
        if (R.Top >= Top && R.Bottom < Bottom) return i;
        const int64_t D = std::abs(int64_t(R.Top) - Top) + std::abs(int64_t(R.Bottom) - Bottom);
        if (BestDistance < 0 || D < BestDistance) {
            BestDistance = D;
            Best = i;
        }
    }
    return Best;
}

void TDocLayout::GetPageRect(int32_t PageIndex, TRect& R) const {
    if (PageIndex < 0) PageIndex = 0;
    if (PageIndex < PageCount()) {
        R = Pages[size_t(PageIndex)]->ScreenRect;
        return;
    }
    const int32_t i = std::min(PageIndex, LastEstimated);
    // Pages may have been built or freed since the last arrangement, so an estimate counts only
    // beyond the built pages; failing that, the last built page answers.
    if (i >= 0 && i >= PageCount())
        R = EstimatedRects[size_t(i)];
    else if (PageCount() > 0)
        R = Pages.back()->ScreenRect;
    else
        R = TRect{};
}

void TDocLayout::ScrollViewY(int32_t Y) {
    TDocWindow* Window = Doc.Window();
    if (Window) {
        Window->HideDocCaret();
        Window->HideTransientMarks();
    }
    const int32_t Distance = Y - ScrollPos.Y;
    const int32_t ClientH = ClientRect().Height();
    // Moves of at least 17/20 of the view repaint everything, as little could be reused: at height
    // 600 that starts at 510. The 64-bit products cannot overflow. A height of 0 always repaints.
    if (int64_t(std::abs(Distance)) * 20 >= int64_t(ClientH) * 17) {
        ScrollPos.Y = Y;
        RepaintView();
        return;
    }
    // Contents move against the scroll direction: going down 30 shifts them by -30.
    if (Window) Window->ScrollContents(0, -Distance);
    ScrollPos.Y = Y;
    if (Window) {
        if (!Doc.Flag(dfStoreScrollOnly)) Window->RefreshRulers();
        Window->UpdateNow();
    }
}

void TDocLayout::ScrollViewX(int32_t X) {
    TDocWindow* Window = Doc.Window();
    if (Window) {
        Window->HideDocCaret();
        Window->HideTransientMarks();
    }
    const int32_t Distance = X - ScrollPos.X;
    const int32_t ClientW = ClientRect().Width();
    if (int64_t(std::abs(Distance)) * 20 >= int64_t(ClientW) * 17) {
        ScrollPos.X = X;
        RepaintView();
        return;
    }
    if (Window) Window->ScrollContents(-Distance, 0);
    // Set before UpdateNow, so that painting done there sees the new position.
    ScrollPos.X = X;
    if (Window) {
        if (!Doc.Flag(dfStoreScrollOnly)) Window->RefreshHorizontalRuler();
        Window->UpdateNow();
    }
}

} // namespace mv
