// The page of our own options in the print dialog (range, filter, reverse order, two-sided,
// booklets, copies, collate, pages per sheet, actual paper size), kept in step with a
// TPrintDialogState.
#pragma once

#include <functional>
#include <string>

#include "layout/ui/PrintDialog.h"
#include "platform/ui/ExtCtrls.h"

namespace mv {

namespace platform {
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TRadioButton;
} // namespace platform

class TPrintOptionsPanel : public platform::TPanel {
public:
    TPrintOptionsPanel(platform::TComponent* AOwner, TPrintDialogState& State,
                       TPrintDialogHost& Host);

    // The printer whose two-sided settings "Options..." edits: the one the dialog's printer box
    // shows (ChosenPrinter), else the printer offered when the dialog opened.
    std::string PrinterName;
    std::function<std::string()> ChosenPrinter;
    std::string TwoSidedPrinter() const;
    // Shows the state in the controls.
    void UpdateControls();
    // After OK was refused: the focus goes to the control concerned.
    void FocusRefusal();

    platform::TRadioButton *AllPagesRad, *CurrentPageRad, *SelectionRad, *PagesRad;
    platform::TEdit *PagesEdt, *CopiesEdt;
    platform::TCheckBox *ReverseChk, *TwoSidedChk, *BookletChk, *CutGridChk, *CollateChk;
    platform::TButton* TwoSidedOptionsBtn;
    platform::TComboBox *FilterCmb, *BookletSizeCmb, *PagesPerSheetCmb, *PaperCmb;
    platform::TLabel* PagesPerSheetLbl;

private:
    TPrintDialogState& FState;
    TPrintDialogHost& FHost;
    bool FUpdating = false;
};

} // namespace mv
