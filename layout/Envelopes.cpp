/*
 * Finds envelope pages by looking for lines whose paragraph uses one of two built-in styles. The
 * line test supports the page test, which in turn serves both the count from the document's end
 * and the lookup for the selection. All of them read the pages already laid out and start no
 * pagination, so the answers are only as current as those pages.
 */
#include "layout/Envelopes.h"

#include <algorithm>

#include "document/Doc.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "layout/Page.h"

namespace mv {

namespace {

bool IsEnvelopeStyledLine(const TDoc& Doc, const TLine* L) {
    if (!L || !L->Par || !Doc.Styles) return false;
    const int32_t Style = L->Par->ParFormat.Style;
    // The style index is checked before it is used to look up the style, so an invalid one simply
    // means no envelope.
    if (!Doc.Styles->IsValidIndex(Style)) return false;
    const int32_t Id = (*Doc.Styles)[Style].BuiltInId;
    return Id == 36 || Id == 37;
}

} // namespace

bool IsEnvelopePage(TDoc& Doc, int32_t Page) {
    TDocLayout& Layout = DocLayout(Doc);
    if (Page < 0 || Page >= Layout.PageCount()) return false;
    for (const TLine* L : Layout.Pages[size_t(Page)]->Lines)
        if (IsEnvelopeStyledLine(Doc, L)) return true;
    return false;
}

int32_t CountEnvelopePages(TDoc& Doc) {
    int32_t Count = 0;
    // Stopping at index 1 keeps the first page out. With five pages whose last two match, the
    // result is 2.
    for (int32_t i = DocLayout(Doc).PageCount() - 1; i >= 1 && IsEnvelopePage(Doc, i); --i)
        ++Count;
    return Count;
}

bool SelectedEnvelopePages(TDoc& Doc, int32_t& First, int32_t& Last) {
    TDocLayout& Layout = DocLayout(Doc);
    // This early exit leaves First and Last untouched; later failures may have changed them.
    if (Layout.PageCount() == 0 || Doc.StoryOfPar(Doc.Caret.Par) != stBody) return false;
    const auto AnyEnvelope = [&] {
        for (int32_t p = First; p <= Last; ++p)
            if (IsEnvelopePage(Doc, p)) return true;
        return false;
    };
    const bool Selected = Doc.HasSelection();
    if (Selected) {
        const TDocRange* A = Doc.Selection->First();
        const TDocRange* B = Doc.Selection->Last();
        First = Layout.PageOfPos(A->From.Par, A->From.Char);
        Last = Layout.PageOfPos(B->To.Par, B->To.Char);
    } else {
        First = Last = Layout.PageOfPos(Doc.Caret.Par, Doc.Caret.Char);
    }
    if (First >= 0 && Last >= First && AnyEnvelope()) return true;
    if (Selected || CountEnvelopePages(Doc) == 0) return false;
    const int32_t End = Doc.StoryLastPar(stBody);
    // The caret stays at the end of the body even if the final test fails. The maximum keeps the
    // position at 0 for an empty paragraph.
    Doc.SetCaretAt(End, std::max(0, Doc.Par(End).CharCount() - 1), 0, 0);
    First = Last = Layout.PageOfPos(Doc.Caret.Par, Doc.Caret.Char);
    return First >= 0 && AnyEnvelope();
}

} // namespace mv
