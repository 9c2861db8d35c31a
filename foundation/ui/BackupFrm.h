// The backup dialogs: "Backup Files" (whether and how often backups are made, where, how
// many per document and how much disk space), "Delete Backup Files" (the backups of chosen
// documents), and the question what to do with the files of a program folder that moves.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Backups.h"
#include "foundation/Options.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/ValidCmp.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

// The largest backup space offered for a drive of Capacity bytes: a fifth of it, in MB.
int32_t BackupSpaceLimitMB(int64_t Capacity);

class TBackupFilesForm : public TStdDlgForm {
public:
    // Folder is the options holder's backup folder, changed at once when the user moves it.
    TBackupFilesForm(platform::TComponent* AOwner, std::string* Folder);

    platform::TCheckBox* DoBackupChkBx = nullptr;
    platform::TComboBox* TimeDiffCmbBx = nullptr;
    platform::TEdit* LocatEdt = nullptr;
    platform::TButton* ChooseFldrBtn = nullptr;
    platform::TCheckBox* SepFldrChkBx = nullptr;
    platform::TComboBox* BackupFileNumLimitCmbBx = nullptr;
    platform::TTrackBar* TrackBar = nullptr;
    TUpDownEdit* MaxAmountUpDnEdt = nullptr;
    platform::TLabel* SizeLbl = nullptr;
    platform::TButton* BrowseBtn = nullptr;
    platform::TButton* DelBtn = nullptr;

    TLoadSaveOptions Settings;
    bool Ready = false;

    // Copies the record into Settings and sets every control.
    void Open(const TLoadSaveOptions& Options);
    void SetControls();
    void SetupSizeControls();
    void ShowUsedSpace();
    void ControlChanged(platform::TObject* Sender);
    void ChooseFolder();
    void DeleteClick();
    void ButtonsClick(platform::TObject* Sender) override;
    const std::string& Folder() const { return *FFolder; }

private:
    std::string* FFolder;
};

// Shows the dialog on a copy of LoadSaveOptions; the record takes the copy on OK.
void ExecuteBackupFilesDialog(TLoadSaveOptions& LoadSaveOptions);

class TDelBackupFilesForm : public TFormEx {
public:
    TDelBackupFilesForm(platform::TComponent* AOwner, const std::string& Folder);
    platform::TLabel* Lbl = nullptr;
    platform::TCheckListBox* ChkLstBx = nullptr;
    platform::TButton* SelectAllBtn = nullptr;
    platform::TButton* DeleteBtn = nullptr;
    platform::TButton* CancelBtn = nullptr;
    void DeleteClick();

private:
    std::string FFolder;
};

class TChangeSysFolderFrm : public TStdDlgForm {
public:
    explicit TChangeSysFolderFrm(platform::TComponent* AOwner);
    platform::TLabel* TextLbl = nullptr;
    platform::TRadioButton* RadBtn1 = nullptr;
    platform::TRadioButton* RadBtn2 = nullptr;
    platform::TRadioButton* RadBtn3 = nullptr;
    platform::TCheckBox* OverwriteChkBx = nullptr;
    int32_t Action() const;
    void RadioClick();
};

// Asks what to do with the files of a program folder whose place changes: true when the
// user confirms; Action 0 ignore, 1 copy, 2 move; Overwrite replaces files in the new folder.
bool AskSystemFolderChange(int32_t& Action, bool& Overwrite);

} // namespace mv
