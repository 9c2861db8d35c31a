// The "Convert Notes" dialog: all footnotes to endnotes, all endnotes to footnotes, or both
// swapped; only the choices the document's notes allow are enabled.
#pragma once

#include "foundation/ui/FormBase.h"

namespace mv {

class TDoc;

namespace platform {
class TRadioButton;
}

class TConvertNotesForm : public TStdDlgForm {
public:
    TConvertNotesForm(platform::TComponent* AOwner, TDoc& Doc);

    platform::TRadioButton* F2ERadBtn = nullptr;
    platform::TRadioButton* E2FRadBtn = nullptr;
    platform::TRadioButton* SwapRadBtn = nullptr;

    // 0 footnotes to endnotes, 1 endnotes to footnotes, 2 swap.
    int Which() const;
};

} // namespace mv
