// The "Apply Document Template" dialog: the styles and page settings of a template or of
// another document applied to the active document as one undoable operation. With preview on
// every choice is applied at once (the previous preview undone first); Cancel takes the
// preview back, leaving the document as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"

namespace mv {

namespace platform {
class TCheckBox;
class TListBox;
} // namespace platform

class TDoc;
class TPanelCommandWindows;

class TApplyTemplateForm : public TStdDlgForm {
public:
    TApplyTemplateForm(platform::TComponent* AOwner, TDoc& Target);
    ~TApplyTemplateForm() override;

    platform::TListBox* DocLstBx = nullptr;
    platform::TCheckBox* PreviewChkBx = nullptr;
    std::vector<std::string> Files; // the sources, by the rows' objects
    TDoc& Target;
    bool PreviewApplied = false;

    // Applies the highlighted source (replacing an applied preview); false when it cannot be
    // read.
    bool ApplySelected();
    // Undoes an applied preview and forgets it (no redo is left).
    void RemovePreview();
    void SelectionChanged();
    void ButtonsClick(platform::TObject* Sender) override;

private:
    TDoc* FSource = nullptr;
    std::unique_ptr<TDoc> FOwned;
    bool FSetting = false;
};

// The dialog on Doc; true when a template was applied.
bool ShowApplyTemplateDialog(TDoc& Doc);

// The Apply Document Template command (15500).
void AddApplyDocTemplateCommands(TPanelCommandWindows& Table);

} // namespace mv
