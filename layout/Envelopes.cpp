#include "layout/Envelopes.h"

#include "document/Doc.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "layout/Page.h"

namespace mv {

namespace {

bool IsEnvelopeStyledLine(const TDoc& Doc, const TLine* L) {
    if (!L || !L->Par || !Doc.Styles) return false;
    const int32_t Style = L->Par->ParFormat.Style;
    if (!Doc.Styles->IsValidIndex(Style)) return false;
    const int32_t Id = (*Doc.Styles)[Style].BuiltInId;
    return Id == 36 || Id == 37;
}

} // namespace

int32_t CountEnvelopePages(TDoc& Doc) {
    TDocLayout& Layout = DocLayout(Doc);
    int32_t Count = 0;
    for (int32_t i = Layout.PageCount() - 1; i >= 1; --i) {
        const TPage& Page = *Layout.Pages[size_t(i)];
        bool Envelope = false;
        for (const TLine* L : Page.Lines)
            if (IsEnvelopeStyledLine(Doc, L)) {
                Envelope = true;
                break;
            }
        if (!Envelope) break;
        ++Count;
    }
    return Count;
}

} // namespace mv
