#include "docwindow/PrintSelection.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "docwindow/DididoVori.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"

namespace mv {

namespace {

class TSelectionPrintCopy final : public TPrintCopy {
public:
    explicit TSelectionPrintCopy(TDoc& Source) : Bank(&Source) {
        Bank.AppendSelection(Source);
        TDoc& B = Bank.Doc();
        // Laid out for the job only: no caret to keep, and pagination runs to the end
        // without a progress display of its own.
        B.ClearFlag(dfReady);
        B.SetFlag(dfPaginateToEnd);
        DocLayout(B).ArrangePages();
        if (Options.General.UpdFlds) {
            TDocRange Body;
            B.GetMainTextRange(Body);
            B.UpdateAllFields(nullptr, &Body);
            B.RefreshCountFields();
        }
    }
    TDoc& Doc() override { return Bank.Doc(); }

private:
    TDididoVori Bank;
};

} // namespace

std::unique_ptr<TPrintCopy> MakeSelectionPrintCopy(TDoc& Doc) {
    return std::make_unique<TSelectionPrintCopy>(Doc);
}

} // namespace mv
