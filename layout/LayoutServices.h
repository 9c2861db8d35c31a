// The layout's side of the document's layout services (document/Services.h): the page view
// state that the document asks for lives in the layout companion (DocLayout.h). Pagination,
// painting and caret geometry keep the harmless defaults until their code comes; a derived
// class (or a test fake) overrides those.
#pragma once

#include "document/Services.h"

namespace mv {

class TDocLayoutServices : public TLayoutServices {
public:
    int32_t PageCount(const TDoc& Doc) override;
    int32_t PageIndexOf(const TDoc& Doc, const TPage* Page) override;
    TSection* SectionOfPage(TDoc& Doc, int32_t Page) override;
    void UpdatePixelMetrics(TDoc& Doc) override;
    void ReapplyZoom(TDoc& Doc) override;
    bool IsPrintPreview(const TDoc& Doc) override;
    TPoint ScrollPos(const TDoc& Doc) override;
    TSize ViewSize(const TDoc& Doc) override;
    void ReclampScrollX(TDoc& Doc) override;
};

} // namespace mv
