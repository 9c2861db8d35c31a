// The "Picture" dialog: the displayed size of the selected pictures or embedded objects as a
// horizontal and a vertical scale, typed in percent or as a width and height, with an
// optional locked aspect ratio.
#pragma once

#include <vector>

#include "document/DocObjects.h"
#include "foundation/ui/FormBase.h"
#include "panels/ObjFrmatRules.h"

namespace mv {

class TUpDownEdit;
class TValidationEdit;
class TPanelCommandWindows;

namespace platform {
class TCheckBox;
class TLabel;
} // namespace platform

class TObjectFormatForm : public TStdDlgForm {
public:
    TObjectFormatForm(platform::TComponent* AOwner, const std::vector<TObjectFormat>& Records);

    TPictureScales Scales;

    TValidationEdit* WidthEdt = nullptr;
    TValidationEdit* HeightEdt = nullptr;
    TUpDownEdit* ZoomWidthEdt = nullptr;
    TUpDownEdit* ZoomHeightEdt = nullptr;
    platform::TCheckBox* LockAspectChkBx = nullptr;
    platform::TLabel* OrigSizeLbl = nullptr;

    void ButtonsClick(platform::TObject* Sender) override;

private:
    void Changed(platform::TObject* Sender);
    void Display(platform::TObject* Except);

    bool FDisplaying = false;
};

// Shows the dialog on the objects' size records; on OK every record gets the rounded scales
// and the first record's lock flag.
bool ShowPictureFormatDialog(std::vector<TObjectFormat>& Records);

// The picture format command (15000).
void AddObjFrmatCommands(TPanelCommandWindows& Windows);

} // namespace mv
