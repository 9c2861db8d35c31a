/*
 * Answers the document's layout requests by passing them to the layout companion that DocLayout
 * finds for the document. Most methods are plain forwards; those that reach into the page list
 * check the page index first, and an index out of range gives null or does nothing. State lives in
 * the companion, not in the service object. Finding a manual hyphenation uses that state as a
 * mailbox: the question is put there, the paragraph is laid out, and the answer is read back
 * before the record is cleared.
 */
#include "layout/LayoutServices.h"

#include "document/Doc.h"
#include "document/Sections.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "layout/WordIndex.h"

namespace mv {

int32_t ParagraphLayoutWidth(TDoc& Doc, int32_t Par) {
    TPageSetup Default;
    SetDefaultPageParams(Default);
    // A paragraph index outside the document is accepted and measured against the default page
    // setup.
    const TSection* S = Par >= 0 && Par < Doc.ParCount() ? Doc.PageSetupSectionOfPar(Par) : nullptr;
    const TPageSetup& P = S ? S->PageSetup : Default;
    if (Doc.ViewMode == vmDraft && Options.View.Draft_WrapToWnd)
        return DocLayout(Doc).GetDraftWrapWidth(P) - P.LeftMargin - P.RightMargin;
    // A page setup without a text width gets it from the page: 12240 wide with margins of 1440 on
    // both sides leaves 9360 twips.
    return P.TextWidth > 0 ? P.TextWidth : P.PageWidth - P.LeftMargin - P.RightMargin;
}

void TDocLayoutServices::BuildLines(TPar& Par, int32_t FromLine, int32_t Width) {
    BuildParLines(Par, FromLine, Width);
}

void TDocLayoutServices::ReformatParagraph(TDoc& Doc, int32_t Par, int32_t FromLine) {
    DocLayout(Doc).ReformatParagraph(Par, FromLine);
}

TManualHyphenation TDocLayoutServices::FindManualHyphenation(TDoc& Doc, int32_t Par, int32_t Line) {
    TManualHyphenation& Run = DocLayout(Doc).ManualHyphenation;
    // Starts from an empty record so that no answer from an earlier question remains. Measure
    // compares Par and Line with the line it works on, so both must be set before the paragraph is
    // laid out.
    Run = TManualHyphenation{};
    Run.Running = true;
    Run.Par = Par;
    Run.Line = Line;
    DocLayout(Doc).ReformatParagraph(Par, int32_t(0x80000000));
    Doc.UpdateAfterEdit();
    // Copied before the companion's record is reset; Run refers to that same record and would be
    // cleared with it.
    TManualHyphenation Found = DocLayout(Doc).ManualHyphenation;
    DocLayout(Doc).ManualHyphenation = TManualHyphenation{};
    Found.Running = false;
    return Found;
}

void TDocLayoutServices::InvalidateAllLayouts(TDoc& Doc) {
    for (int32_t i = 0; i < Doc.ParCount(); ++i) {
        TPar& P = Doc.Par(i);
        P.Relayout(false, 0);
        // The list label is a paragraph of its own with its own lines, so it has to be invalidated
        // separately.
        if (P.LabelPar()) P.LabelPar()->Relayout(false, 0);
    }
    // Lines refer to these records through their StartFormat, so the table is emptied after the
    // lines have been dropped.
    DocLayout(Doc).LineFormats.Clear();
}

void TDocLayoutServices::ReformatAll(TDoc& Doc) {
    DocLayout(Doc).ReformatAll();
}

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
    // Clamping works on a copy and may change both coordinates, but only X is taken over. The
    // window's scroll bars are touched only when X really moved.
    L.ClampScrollPos(P);
    if (P.X != L.ScrollPos.X) {
        L.ScrollPos.X = P.X;
        if (TDocWindow* W = Doc.Window()) W->SetScrollBars(L.ScrollPos);
    }
}

// ---- Pagination and pages --------------------------------------------------------------

void TDocLayoutServices::Paginate(TDoc& Doc, int32_t FromPage, int32_t PageLimit,
                                  int32_t BaseCount) {
    DocLayout(Doc).Paginate(FromPage, PageLimit, BaseCount);
}

void TDocLayoutServices::PaginateAll(TDoc& Doc) {
    DocLayout(Doc).PaginateAll();
}

void TDocLayoutServices::ResetPages(TDoc& Doc) {
    DocLayout(Doc).ResetPages();
}

int32_t TDocLayoutServices::PageOfPar(TDoc& Doc, int32_t Par) {
    return DocLayout(Doc).PageOfPar(Par);
}

int32_t TDocLayoutServices::FirstPageShowingArea(TDoc& Doc, TField* Area) {
    return DocLayout(Doc).FirstPageShowingArea(Area);
}

void TDocLayoutServices::GetPageAreas(TDoc& Doc, int32_t Page, TField*& Header, TField*& Footer) {
    // Cleared before the range check, so a caller gets two nulls for a page that does not exist.
    Header = Footer = nullptr;
    TDocLayout& L = DocLayout(Doc);
    if (Page < 0 || Page >= L.PageCount()) return;
    Header = L.Pages[size_t(Page)]->Header;
    Footer = L.Pages[size_t(Page)]->Footer;
}

void TDocLayoutServices::RemoveHeaderFooterLines(TDoc& Doc, int32_t Page) {
    TDocLayout& L = DocLayout(Doc);
    if (Page >= 0 && Page < L.PageCount()) L.Pages[size_t(Page)]->RemoveHeaderFooterLines();
}

void TDocLayoutServices::PlaceHeaderFooter(TDoc& Doc, int32_t Page, TField* Area) {
    TDocLayout& L = DocLayout(Doc);
    if (Page >= 0 && Page < L.PageCount()) L.Pages[size_t(Page)]->PlaceHeaderFooter(Area);
}

int32_t TDocLayoutServices::FirstBodyParOfPage(TDoc& Doc, int32_t Page) {
    return DocLayout(Doc).FirstBodyParOfPage(Page);
}

int32_t TDocLayoutServices::LastBodyParOfPage(TDoc& Doc, int32_t Page) {
    return DocLayout(Doc).LastBodyParOfPage(Page);
}

void TDocLayoutServices::LineDestroyed(TLine& Line) {
    // Pages keep plain pointers to their lines; without this the page would go on pointing at a
    // destroyed line.
    if (Line.Page) Line.Page->ForgetLine(&Line);
    Line.Page = nullptr;
}

void TDocLayoutServices::BuildWordIndex(TDoc& Doc, int32_t Par) {
    // The qualifier is needed because the method's own name hides the free function.
    if (Par >= 0 && Par < Doc.ParCount()) mv::BuildWordIndex(Doc.Par(Par), Par);
}

} // namespace mv
