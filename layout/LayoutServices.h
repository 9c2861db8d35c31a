// The layout's roles of the document's services (document/Services.h): line building
// (LineLayout.h), pagination, the page view state, painting, caret geometry and the word
// index, answered from the layout companion (DocLayout.h). Install it with
// TDocumentHooks::SetLayout.
#pragma once

#include "document/Services.h"

namespace mv {

class TDocLayoutServices : public TLineBuilding,
                           public TPagination,
                           public TPageViewState,
                           public TPagePainting,
                           public TCaretGeometry,
                           public TWordIndexing {
public:
    // ---- Line building (LineLayout.cpp)
    void BuildLines(TPar& Par, int32_t FromLine, int32_t Width) override;
    // Lays the paragraph out again for its page's text width, from line FromLine on
    // (0x80000000: the whole paragraph).
    void ReformatParagraph(TDoc& Doc, int32_t Par, int32_t FromLine) override;
    // Lays every paragraph out again; pages are left to pagination.
    void ReformatAll(TDoc& Doc) override;
    // Drops every line of the document (and the line formats they referred to).
    void InvalidateAllLayouts(TDoc& Doc) override;
    // Lays the line out with the question in the layout companion, then the document after
    // the edit, and answers what the line breaker left there.
    TManualHyphenation FindManualHyphenation(TDoc& Doc, int32_t Par, int32_t Line) override;

    // ---- Pagination and pages (Paginate.cpp, Page.cpp)
    void Paginate(TDoc& Doc, int32_t FromPage, int32_t PageLimit, int32_t BaseCount) override;
    void PaginateAll(TDoc& Doc) override;
    void ResetPages(TDoc& Doc) override;
    int32_t PageCount(const TDoc& Doc) override;
    int32_t PageIndexOf(const TDoc& Doc, const TPage* Page) override;
    int32_t PageOfPar(TDoc& Doc, int32_t Par) override;
    int32_t FirstPageShowingArea(TDoc& Doc, TField* Area) override;
    void GetPageAreas(TDoc& Doc, int32_t Page, TField*& Header, TField*& Footer) override;
    void RemoveHeaderFooterLines(TDoc& Doc, int32_t Page) override;
    void PlaceHeaderFooter(TDoc& Doc, int32_t Page, TField* Area) override;
    int32_t FirstBodyParOfPage(TDoc& Doc, int32_t Page) override;
    int32_t LastBodyParOfPage(TDoc& Doc, int32_t Page) override;
    void LineDestroyed(TLine& Line) override;
    TSection* SectionOfPage(TDoc& Doc, int32_t Page) override;

    // ---- The page view state, painting and caret geometry, answered by the layout
    // companion (ViewServices.cpp)
    void UpdatePixelMetrics(TDoc& Doc) override;
    void ReapplyZoom(TDoc& Doc) override;
    bool IsPrintPreview(const TDoc& Doc) override;
    TPoint ScrollPos(const TDoc& Doc) override;
    TSize ViewSize(const TDoc& Doc) override;
    void ReclampScrollX(TDoc& Doc) override;
    void ArrangePages(TDoc& Doc) override;
    void GetPageRect(TDoc& Doc, int32_t PageIndex, TRect& R) override;
    int32_t GetFirstVisiblePage(TDoc& Doc) override;
    int32_t GetLastVisiblePage(TDoc& Doc) override;
    int32_t GetBestVisiblePage(TDoc& Doc) override;
    bool IsRangeVisible(TDoc& Doc, const TDocRange& Range) override;
    void CalcScrollToRect(TDoc& Doc, const TRect& R, int Mode, TPoint& Origin) override;
    void ScrollViewVertically(TDoc& Doc, int32_t Y) override;
    void ScrollViewHorizontally(TDoc& Doc, int32_t X) override;

    void SetUpdateRegion(TDoc& Doc, const TRect& R) override;
    void PaintVisiblePages(TDoc& Doc) override;
    void PaintPage(TDoc& Doc, int32_t Page, int32_t FromPar) override;
    void RedrawRange(TDoc& Doc, const TDocRange& Range) override;
    void PaintLineAt(TDoc& Doc, bool& CaretHidden, const TDocPos& Pos) override;
    void PaintRangeAt(TDoc& Doc, const TDocRange& Range) override;
    void RepaintView(TDoc& Doc) override;

    void LocatePosition(TDoc& Doc, TDocPos& Pos, bool PreferLineEnd) override;
    void UpdateCaretPos(TDoc& Doc) override;
    void UpdateCaretShape(TDoc& Doc) override;
    void ScrollCaretIntoView(TDoc& Doc, int Mode) override;

    // ---- The word and phrase index of a paragraph (WordIndex.h), for the word frequencies
    void BuildWordIndex(TDoc& Doc, int32_t Par) override;

private:
    // Paints again the placed lines a range touches; true when one of them hid the caret.
    bool RepaintLines(TDoc& Doc, const TDocRange& Range);
};

// The width (twips) a paragraph is laid out for: the text width of its page setup, or in Draft
// view with wrapping to the window the window's width.
int32_t ParagraphLayoutWidth(TDoc& Doc, int32_t Par);

} // namespace mv
