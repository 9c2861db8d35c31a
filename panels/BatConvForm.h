// The "Batch Conversion" dialog: the source types, the source folder with or without its
// subfolders, the target format and the target folder; OK collects the documents and the
// command converts them (formats/epub/BatConv.h). The dialog is made on first use and kept,
// so its type boxes keep their state between uses.
#pragma once

#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"

namespace mv {

class TPanelCommandWindows;

namespace platform {
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
} // namespace platform

class TBatConvForm : public TStdDlgForm {
public:
    explicit TBatConvForm(platform::TComponent* AOwner);

    platform::TCheckBox* TypeChkBx[6] = {}; // RTF, DOC, DOCX, ODT, COD, TXT
    platform::TCheckBox *RTFChkBx = nullptr, *DOCChkBx = nullptr, *DOCXChkBx = nullptr,
                        *ODTChkBx = nullptr, *CODChkBx = nullptr, *TXTChkBx = nullptr;
    platform::TEdit* SrcPathEdt = nullptr;
    platform::TButton* SrcBtn = nullptr;
    platform::TCheckBox* SubFoldChkBx = nullptr;
    platform::TComboBox* DestFmtCmbBx = nullptr;
    platform::TEdit* DestPathEdt = nullptr;
    platform::TButton* DestBtn = nullptr;
    std::vector<std::string> Files; // collected at OK, sorted without regard to case

    // Folders that no longer exist are replaced by the default document folder.
    void Prepare();
    void ButtonsClick(platform::TObject* Sender) override;
    // The folder browsers of the two "Browse..." buttons.
    void SrcBtnClick(platform::TObject* Sender);
    void DestBtnClick(platform::TObject* Sender);
    // OK: the checked types' files collected and sorted, or a refusal that keeps the dialog.
    void DlgButtonClick(platform::TObject* Sender);
};

// The whole command (233): the dialog, then the conversion.
void RunBatchConversionCommand();
// The kept dialog (null before the first use).
TBatConvForm* BatConvDialog();

void AddBatConvCommands(TPanelCommandWindows& Windows);

} // namespace mv
