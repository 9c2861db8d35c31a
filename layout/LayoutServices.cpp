#include "layout/LayoutServices.h"

#include "document/Doc.h"
#include "layout/DocLayout.h"

namespace mv {

int32_t TDocLayoutServices::PageCount(const TDoc& Doc) {
    return DocLayout(Doc).PageCount();
}

int32_t TDocLayoutServices::PageIndexOf(const TDoc& Doc, const TPage* Page) {
    return DocLayout(Doc).PageIndexOf(Page);
}

TSection* TDocLayoutServices::SectionOfPage(TDoc& Doc, int32_t Page) {
    TDocLayout& L = DocLayout(Doc);
    return Page >= 0 && Page < L.PageCount() ? L.SectionOfPage(Page) : nullptr;
}

void TDocLayoutServices::UpdatePixelMetrics(TDoc& Doc) {
    DocLayout(Doc).UpdatePixelMetrics();
}

void TDocLayoutServices::ReapplyZoom(TDoc& Doc) {
    TDocLayout& L = DocLayout(Doc);
    L.SetZoom(L.Zoom);
}

bool TDocLayoutServices::IsPrintPreview(const TDoc& Doc) {
    return DocLayout(Doc).PrintPreview != 0;
}

TPoint TDocLayoutServices::ScrollPos(const TDoc& Doc) {
    return DocLayout(Doc).ScrollPos;
}

TSize TDocLayoutServices::ViewSize(const TDoc& Doc) {
    return DocLayout(Doc).ViewSize;
}

void TDocLayoutServices::ReclampScrollX(TDoc& Doc) {
    TDocLayout& L = DocLayout(Doc);
    TPoint P = L.ScrollPos;
    L.ClampScrollPos(P);
    if (P.X != L.ScrollPos.X) {
        L.ScrollPos.X = P.X;
        if (TDocWindow* W = Doc.Window()) W->SetScrollBars(L.ScrollPos);
    }
}

} // namespace mv
