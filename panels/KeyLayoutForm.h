// The "Convert Between Keyboard Layouts" dialog: the user picks the layout the text was
// wrongly typed with and the layout that should have been used; the document's conversion
// retypes the selection with the keys of the second. The command asks the document to convert
// through this dialog (the document finds the initial pair and checks that two layouts are
// installed).
#pragma once

#include <cstdint>

#include "foundation/ui/FormBase.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TLayoutManager;
class TPanelCommandWindows;

class TChooseKeyLayoutForm : public TStdDlgForm {
public:
    // Source and Dest are indices into the manager's layouts.
    TChooseKeyLayoutForm(platform::TComponent* AOwner, TLayoutManager& Manager, int32_t Source,
                         int32_t Dest);

    platform::TListBox* SrcLayoutLstBx = nullptr;
    platform::TListBox* DestLayoutLstBx = nullptr;
    int32_t SourceLayout;
    int32_t DestLayout;

    // A click in a list takes its layout for that side; when the other side shows the same
    // layout, the other side moves to the first different layout of the manager's list.
    void SrcLayoutLstBxClick();
    void DestLayoutLstBxClick();

private:
    int32_t FirstOtherLayout(int32_t Layout) const;
    void SyncLayoutSelection();
    TLayoutManager& FManager;
    bool FListsReady = false;
};

// Runs the dialog with the pair; on OK the chosen pair is returned in Source and Dest and the
// result is true, otherwise the pair is left as it was.
bool ShowKeyLayoutConversionDialog(TLayoutManager& Manager, int32_t& Source, int32_t& Dest);

// "Convert Between Keyboard Layouts": the selection converted with the pair chosen in the
// dialog, as one undoable step.
void AddKeyLayoutCommands(TPanelCommandWindows& Table);

} // namespace mv
