/*
 * Attaches a layout object to a document on first request and answers basic questions about its
 * pages and page sizes. The document owns the object through its companion slot, so later requests
 * reach the same one. The pixel and zoomed sizes are stored copies derived from the twips values
 * of the page setups, so they have to be computed again after a change of page setup or zoom.
 */
#include "layout/DocLayout.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Sections.h"

namespace mv {

TDocLayout& DocLayout(TDoc& Doc) {
    if (TDocCompanion* C = Doc.Companion(TCompanionSlot::Layout))
        return static_cast<TDocLayout&>(*C);
    auto Layout = std::make_unique<TDocLayout>(Doc);
    // The reference is taken before ownership moves to the document, because Layout is null
    // afterwards.
    TDocLayout& Result = *Layout;
    Doc.SetCompanion(TCompanionSlot::Layout, std::move(Layout));
    return Result;
}

const TDocLayout& DocLayout(const TDoc& Doc) {
    return DocLayout(const_cast<TDoc&>(Doc));
}

bool TDocLayout::IsBulletPar(int32_t Par) const {
    // The binary search relies on BulletPars being in ascending order.
    return BulletMode && std::binary_search(BulletPars.begin(), BulletPars.end(), Par);
}

int32_t TDocLayout::PageIndexOf(const TPage* Page) const {
    for (size_t i = 0; i < Pages.size(); ++i)
        if (Pages[i].get() == Page) return int32_t(i);
    return -1;
}

TSection* TDocLayout::SectionOfPage(int32_t Page) {
    TPagination& Layout = Pagination();
    // A page without a body paragraph takes the section of the nearest earlier page that has one;
    // if none has, the document's first section is used.
    for (int32_t n = std::min(Page, PageCount() - 1); n >= 0; --n) {
        const int32_t P = Layout.FirstBodyParOfPage(Doc, n);
        if (P >= 0) return Doc.PageSetupSectionOfPar(P);
    }
    return Doc.Sections.empty() ? nullptr : Doc.Sections.front().get();
}

void TDocLayout::GetMaxPageMetrics(TMaxPageMetrics& M) {
    Doc.UpdateSectionBounds();
    M = MaxPageMetrics;
}

void TDocLayout::UpdatePixelMetrics() {
    for (const auto& S : Doc.Sections) {
        TPageSetup& P = S->PageSetup;
        P.PageWidthPx = Doc.TwipsToScreen(P.PageWidth);
        P.PageHeightPx = Doc.TwipsToScreen(P.PageHeight);
        P.LeftMarginPx = Doc.TwipsToScreen(P.LeftMargin);
        P.RightMarginPx = Doc.TwipsToScreen(P.RightMargin);
        P.TopMarginPx = Doc.TwipsToScreen(P.TopMargin);
        P.BottomMarginPx = Doc.TwipsToScreen(P.BottomMargin);
        P.PageWidthZoomed = TwipsToZoomedX(P.PageWidth);
        P.PageHeightZoomed = TwipsToZoomedY(P.PageHeight);
        P.LeftMarginZoomed = ZoomY(P.LeftMarginPx);
        P.RightMarginZoomed = ZoomY(P.RightMarginPx);
        P.TopMarginZoomed = ZoomX(P.TopMarginPx);
        P.BottomMarginZoomed = ZoomX(P.BottomMarginPx);
        P.TextHeightPx = Doc.TwipsToScreen(P.PageHeight - P.TopMargin - P.BottomMargin);
    }
    // The largest page over the page-setup sections.
    TMaxPageMetrics M;
    for (const auto& S : Doc.Sections) {
        const TPageSetup& P = S->PageSetup;
        // Each maximum is taken on its own, so the result need not match any real page: 12240 x
        // 15840 and 15840 x 12240 together give 15840 x 15840. M starts at zero, so the maximum
        // can also shrink.
        M.WidthTwips = std::max(M.WidthTwips, P.PageWidth);
        M.HeightTwips = std::max(M.HeightTwips, P.PageHeight);
        M.TextWidthTwips = std::max(M.TextWidthTwips, P.TextWidth);
    }
    M.WidthPx = Doc.TwipsToScreen(M.WidthTwips);
    M.HeightPx = Doc.TwipsToScreen(M.HeightTwips);
    M.WidthZoomed = TwipsToZoomedX(M.WidthTwips);
    M.HeightZoomed = TwipsToZoomedY(M.HeightTwips);
    MaxPageMetrics = M;
}

} // namespace mv
