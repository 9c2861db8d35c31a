/*
 * Works out page size, orientation and margin limits directly on the TPageSetup it is given, in
 * twips, and keeps nothing between calls. ChoosePaper reads the orientation that ChooseOrientation
 * writes, and RaiseMarginsToMinimum leaves a page that MarginsPrintable accepts for the same Min
 * and flag.
 */
#include "panels/PageFrmtRules.h"

#include <algorithm>
#include <utility>

#include "foundation/Units.h"

namespace mv {

int PaperRowOf(const TPageSetup& Page) {
    return FindPaperSize(Page.PageWidth, Page.PageHeight);
}

void ChoosePaper(TPageSetup& Page, int Row) {
    if (Row < 0 || Row >= CustomPaperSize) return;
    const TPredefinedPageInfo& Paper = PaperSizes()[size_t(Row)];
    Page.PageWidth = Paper.Width;
    Page.PageHeight = Paper.Height;
    // The table size is stored as listed, then turned: 12240 by 15840 becomes 15840 by 12240 on a
    // landscape page.
    if (Page.Landscape()) std::swap(Page.PageWidth, Page.PageHeight);
}

void ChooseOrientation(TPageSetup& Page, bool Landscape) {
    if (Page.Landscape() == Landscape) return;
    // Sides that already suit the new orientation stay, as do those of a square page; then only
    // the byte below changes.
    if (Landscape ? Page.PageWidth < Page.PageHeight : Page.PageHeight < Page.PageWidth)
        std::swap(Page.PageWidth, Page.PageHeight);
    // Only the low byte is replaced; the upper 24 bits keep their value.
    Page.Orientation = int32_t((uint32_t(Page.Orientation) & ~0xFFu) | (Landscape ? 1u : 0u));
}

TMarginMaxima MarginMaxima(const TPageSetup& Page) {
    TMarginMaxima M;
    // The 64-bit product cannot overflow; a height of 15840 gives 6336, fractions dropped.
    M.TopBottom = int32_t(int64_t(Page.PageHeight) * 40 / 100);
    M.LeftRight = int32_t(int64_t(Page.PageWidth) * 40 / 100);
    M.HeaderFooter = M.TopBottom;
    return M;
}

bool MarginsPrintable(const TPageSetup& Page, const TRect& Min, bool CountHeaderFooter) {
    if (Page.LeftMargin < Min.Left || Page.RightMargin < Min.Right || Page.TopMargin < Min.Top ||
        Page.BottomMargin < Min.Bottom)
        return false;
    return !CountHeaderFooter ||
           (Page.HeaderDistance >= Min.Top && Page.FooterDistance >= Min.Bottom);
}

void RaiseMarginsToMinimum(TPageSetup& Page, const TRect& Min, bool CountHeaderFooter) {
    Page.LeftMargin = std::max(Page.LeftMargin, Min.Left);
    Page.RightMargin = std::max(Page.RightMargin, Min.Right);
    Page.TopMargin = std::max(Page.TopMargin, Min.Top);
    Page.BottomMargin = std::max(Page.BottomMargin, Min.Bottom);
    if (!CountHeaderFooter) return;
    Page.HeaderDistance = std::max(Page.HeaderDistance, Min.Top);
    Page.FooterDistance = std::max(Page.FooterDistance, Min.Bottom);
}

} // namespace mv
