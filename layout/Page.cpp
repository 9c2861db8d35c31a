#include "layout/Page.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Sections.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"

namespace mv {

TPage::TPage(TDoc* Doc, int32_t Index) : Doc(Doc), Index(Index) {}

TPage::~TPage() {
    for (TLine* L : Lines)
        if (L && L->Page == this) L->Page = nullptr;
    // Lines that only the note or body lists still hold (a column page given up half-built)
    // must not point here either.
    for (auto* List : {&BodyLines, &FootnoteLines, &EndnoteLines})
        for (TLine* L : *List)
            if (L && L->Page == this) L->Page = nullptr;
}

TSection* TPage::GetSection() const {
    const TLine* L = FirstBodyLine();
    if (!L || !Doc) return nullptr;
    return Doc->SectionOfPar(L->Par->Index);
}

void TPage::ForgetLine(const TLine* Line) {
    bool OnPageList = false;
    for (auto* List : {&BodyLines, &FootnoteLines, &EndnoteLines})
        for (TLine*& L : *List)
            if (L == Line) {
                L = nullptr;
                OnPageList = true;
            }
    for (TLine*& L : Lines)
        if (L == Line) L = nullptr;
    // Lines of the header or footer being edited come and go with editing; only a body or
    // note line that vanished leaves the page's layout in doubt.
    if (OnPageList) Stale = true;
}

TLine* TPage::FirstBodyLine() const {
    if (!Doc) return nullptr;
    for (TLine* L : Lines)
        if (L && L->Par && Doc->StoryOfPar(L->Par->Index) != stHeadersFooters) return L;
    return nullptr;
}

TLine* TPage::LastBodyLine() const {
    if (!Doc) return nullptr;
    for (auto It = Lines.rbegin(); It != Lines.rend(); ++It)
        if (*It && (*It)->Par && Doc->StoryOfPar((*It)->Par->Index) != stHeadersFooters) return *It;
    return nullptr;
}

} // namespace mv
