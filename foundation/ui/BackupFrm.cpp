/*
 * Runs three modal dialogs: the backup settings, the choice of documents whose backups go, and the
 * question about files when a folder moves. The settings form works on a copy, Settings.
 * ControlChanged writes a user's change into it, and SetControls then writes the copy back into
 * the controls, with Ready off so that this doesn't count as a new change.
 * ExecuteBackupFilesDialog hands the copy back when the form ends with mrOk. The folder path and
 * the deletion of files are outside the copy: they take effect at once and stay after a cancel.
 */
#include "foundation/ui/BackupFrm.h"

#include <cmath>

#include "foundation/CommandIds.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/OtherControls.h"
#include "platform/base/FileSystem.h"

namespace mv {

using namespace mv::platform;

namespace {

constexpr int32_t kBackupHelpTopic = 31000;
const char* const kAskRemoveExcess =
    "Mervolin is about to remove excess backup files.\rWould you like to proceed?";
const char* const kAskRemoveAll =
    "Toggling this option will remove all current backup files.\rWould you like to proceed?";
const char* const kDriveRoot =
    "Backups cannot be saved to a drive root. Please select another folder.";
const char* const kNotAllCarried =
    "Some files could not be copied to the new folder. They were left in the old folder.";

// Any answer but Yes counts as a refusal, and SetControls then shows the old setting again.
bool Confirm(const char* text) {
    return ShowMsgDlg(text, mtConfirmation,
                      TMessageButtons(ButtonSet(mbYes) | ButtonSet(mbCancel))) == mv::mrYes;
}

// A folder that doesn't exist can't be measured, so the root's file system stands in for it. A
// failed query gives 0, which BackupSpaceLimitMB turns into a limit of 1 MB.
int64_t DriveCapacity(const std::string& folder) {
    platform::TFileSystemSpace space;
    std::string path = DirectoryExists(folder) ? folder : std::string("/");
    if (!platform::GetFileSystemSpace(path, space)) return 0;
    return space.Total;
}

TLabel* MakeLabel(TWinControl* parent, const char* caption, int x, int y, int w) {
    auto* l = new TLabel(parent);
    l->SetParent(parent);
    l->SetCaption(caption);
    l->SetBounds(x, y, w, 16);
    return l;
}

TButton* MakeButton(TWinControl* parent, const char* caption, int x, int y, int w) {
    auto* b = new TButton(parent);
    b->SetParent(parent);
    b->SetCaption(caption);
    b->SetBounds(x, y, w, 23);
    return b;
}

} // namespace

// A capacity of 500,000,000,000 bytes is about 476,837.2 MB, and a fifth of that rounds to 95,367.
// The lower bound of 1 keeps the maximum from falling below the minimum that SetupSizeControls
// sets, even when the capacity is unknown and passed as 0.
int32_t BackupSpaceLimitMB(int64_t Capacity) {
    return std::max<int32_t>(1, int32_t(std::lround(double(Capacity) / 1048576.0 * 0.2)));
}

// ---- Backup Files ----

TBackupFilesForm::TBackupFilesForm(TComponent* AOwner, std::string* Folder)
    : TStdDlgForm(AOwner), FFolder(Folder) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption("Backup Files");
    SetHelpTopic(kBackupHelpTopic);
    SetClientSize(420, 330);
    auto changed = [this](TObject* s) { ControlChanged(s); };

    DoBackupChkBx = new TCheckBox(this);
    DoBackupChkBx->SetParent(this);
    DoBackupChkBx->SetCaption("&Back up every");
    DoBackupChkBx->SetBounds(8, 10, 110, 17);
    DoBackupChkBx->OnClick = changed;
    TimeDiffCmbBx = new TComboBox(this);
    TimeDiffCmbBx->SetParent(this);
    TimeDiffCmbBx->SetStyle(csDropDownList);
    TimeDiffCmbBx->SetBounds(120, 8, 110, 21);
    // Settings.Backup_MinDiff holds the index of the chosen item, so the order of
    // BackupIntervalNames gives the stored number its meaning.
    for (const char* s : BackupIntervalNames)
        TimeDiffCmbBx->Items().Add(s);
    TimeDiffCmbBx->OnChange = changed;

    LocatEdt = new TEdit(this);
    LocatEdt->SetParent(this);
    // Read-only, because a new path has to go through ChooseFolder, which checks it and deals with
    // the files in the old folder.
    LocatEdt->SetReadOnly(true);
    LocatEdt->SetBounds(8, 40, 316, 21);
    ChooseFldrBtn = MakeButton(this, "Br&owse...", 330, 39, 82);
    ChooseFldrBtn->OnClick = [this](TObject*) { ChooseFolder(); };

    SepFldrChkBx = new TCheckBox(this);
    SepFldrChkBx->SetParent(this);
    SepFldrChkBx->SetCaption("Each document has a &separate backup sub-folder");
    SepFldrChkBx->SetBounds(8, 72, 400, 17);
    SepFldrChkBx->OnClick = changed;

    auto* LimitLbl = MakeLabel(this, "Maximum &number of backup files for a document:", 8, 102, 300);
    BackupFileNumLimitCmbBx = new TComboBox(this);
    BackupFileNumLimitCmbBx->SetParent(this);
    BackupFileNumLimitCmbBx->SetStyle(csDropDownList);
    BackupFileNumLimitCmbBx->SetBounds(312, 98, 100, 21);
    LimitLbl->SetFocusControl(BackupFileNumLimitCmbBx);
    // The index chosen here is stored in Settings.Backup_MaxFiles and also looks up
    // BackupFileCounts, so both tables must keep the same order.
    for (const char* s : BackupCountNames)
        BackupFileNumLimitCmbBx->Items().Add(s);
    BackupFileNumLimitCmbBx->OnChange = changed;

    MakeLabel(this, "Maximum amount of disk space to use for backup files:", 8, 132, 400);
    TrackBar = new TTrackBar(this);
    TrackBar->SetParent(this);
    TrackBar->SetBounds(8, 152, 300, 30);
    TrackBar->OnChange = changed;
    MaxAmountUpDnEdt = new TUpDownEdit(this);
    MaxAmountUpDnEdt->SetParent(this);
    MaxAmountUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    MaxAmountUpDnEdt->SetTailString(" MB");
    MaxAmountUpDnEdt->SetBounds(316, 156, 80, 21);
    MaxAmountUpDnEdt->NotifyChanges = true;
    MaxAmountUpDnEdt->OnValueChanged = changed;

    SizeLbl = MakeLabel(this, "", 8, 192, 400);
    BrowseBtn = MakeButton(this, "Bro&wse Backup Folder...", 8, 222, 190);
    BrowseBtn->OnClick = [](TObject*) {
        if (FoundationUiHooks().RunCommand) FoundationUiHooks().RunCommand(cmViewBackups);
    };
    DelBtn = MakeButton(this, "&Delete Backup Files...", 206, 222, 190);
    DelBtn->OnClick = [this](TObject*) { DeleteClick(); };
    // The space used is shown afresh whenever the user comes back to the dialog.
    OnActivate = [this](TObject*) { ShowUsedSpace(); };
}

void TBackupFilesForm::Open(const TLoadSaveOptions& Options) {
    Settings = Options;
    LocatEdt->SetText(Folder());
    SetHintIfClipped(*LocatEdt);
    // The ranges are set before SetControls puts the stored amount into them.
    SetupSizeControls();
    DelBtn->SetEnabled(!IsFolderEmpty(Folder()));
    // The number box is made showing 0, below its minimum: setting the controls takes the
    // stored amount only into a box that is valid or empty, so it starts empty.
    MaxAmountUpDnEdt->SetEmpty(true);
    SetControls();
    ShowUsedSpace();
}

// Derives the limits of the slider and the number box from the drive that holds the folder. With a
// maximum of 95,367 MB the ticks are 9,536 apart, the line step is 4,768 and the page step 31,789;
// for a very small maximum each is held at 1. Ready goes back to its former value rather than to
// true, so Open can call this before the controls are filled.
void TBackupFilesForm::SetupSizeControls() {
    const bool wasReady = Ready;
    Ready = false;
    const int32_t max = BackupSpaceLimitMB(DriveCapacity(Folder()));
    TrackBar->SetMin(1);
    TrackBar->SetMax(max);
    TrackBar->SetFrequency(std::max(1, max / 10));
    TrackBar->SetLineSize(std::max(1, max / 20));
    TrackBar->SetPageSize(std::max(1, max / 3));
    MaxAmountUpDnEdt->SetMin(1);
    MaxAmountUpDnEdt->SetMax(max);
    Ready = wasReady;
}

// Ready is off while the controls are filled, since a setter may raise the same event as the user,
// and ControlChanged would then run again from inside itself.
void TBackupFilesForm::SetControls() {
    Ready = false;
    DoBackupChkBx->SetChecked(Settings.CreateBackup);
    TimeDiffCmbBx->SetItemIndex(std::clamp(Settings.Backup_MinDiff, 0, BackupIntervalCount - 1));
    TimeDiffCmbBx->SetEnabled(Settings.CreateBackup);
    // A stored number outside the list is shown as the nearest end of it; Settings isn't altered
    // by this.
    const int32_t count = std::clamp(Settings.Backup_MaxFiles, 0, BackupCountChoices - 1);
    BackupFileNumLimitCmbBx->SetItemIndex(count);
    // At index 0 the box is shown unticked and disabled, though Settings.Backup_SepFolders keeps
    // its value and is shown again once a higher index is chosen.
    SepFldrChkBx->SetChecked(Settings.Backup_SepFolders && count > 0);
    SepFldrChkBx->SetEnabled(count > 0);
    TrackBar->SetPosition(Settings.Backup_MaxAmount);
    // An amount that isn't valid yet stays in the box, so the user can finish typing it.
    if (MaxAmountUpDnEdt->IsValid() || MaxAmountUpDnEdt->Text().empty())
        MaxAmountUpDnEdt->SetValue(Settings.Backup_MaxAmount);
    Ready = true;
}

void TBackupFilesForm::ShowUsedSpace() {
    SizeLbl->SetCaption("Disk space currently used by the backups: " + FolderSpaceText(Folder()));
}

void TBackupFilesForm::ControlChanged(TObject* Sender) {
    if (!Ready) return;
    // Taken before any deletion: with no files in the folder there is nothing to lose, and the
    // questions below are left out.
    const bool empty = IsFolderEmpty(Folder());
    if (Sender == DoBackupChkBx) {
        Settings.CreateBackup = DoBackupChkBx->Checked();
    } else if (Sender == TimeDiffCmbBx) {
        Settings.Backup_MinDiff = TimeDiffCmbBx->ItemIndex();
    } else if (Sender == BackupFileNumLimitCmbBx) {
        const int32_t index = BackupFileNumLimitCmbBx->ItemIndex();
        // Going from index 2 to 4 is accepted without a question. Going from 4 to 2 asks first,
        // and a Yes deletes what exceeds BackupFileCounts[2].
        if (index >= Settings.Backup_MaxFiles || empty) {
            Settings.Backup_MaxFiles = index;
        } else if (index != 0 || !Settings.Backup_SepFolders) {
            if (Confirm(kAskRemoveExcess)) {
                Settings.Backup_MaxFiles = index;
                DeleteExcessBackups(Folder(), BackupFileCounts[index]);
                ShowUsedSpace();
            }
        } else if (Confirm(kAskRemoveAll)) {
            // Index 0 was chosen while separate sub-folders are on, so all backups go and not just
            // the excess. ForceDirectories makes sure that the folder exists afterwards.
            Settings.Backup_MaxFiles = index;
            DeleteAllBackups(Folder());
            ForceDirectories(Folder());
            ShowUsedSpace();
        }
    } else if (Sender == SepFldrChkBx) {
        if (empty) {
            Settings.Backup_SepFolders = SepFldrChkBx->Checked();
        } else if (Confirm(kAskRemoveAll)) {
            Settings.Backup_SepFolders = SepFldrChkBx->Checked();
            DeleteAllBackups(Folder());
            ForceDirectories(Folder());
            ShowUsedSpace();
        }
    } else if (Sender == TrackBar) {
        Settings.Backup_MaxAmount = TrackBar->Position();
        // SetValue can report back as a change of the number box, so the flag is down around it.
        Ready = false;
        MaxAmountUpDnEdt->SetValue(Settings.Backup_MaxAmount);
        Ready = true;
    } else if (Sender == MaxAmountUpDnEdt) {
        // While the text isn't valid, Settings keeps the last valid amount.
        if (MaxAmountUpDnEdt->IsValid()) Settings.Backup_MaxAmount = MaxAmountUpDnEdt->Value();
    }
    DelBtn->SetEnabled(!IsFolderEmpty(Folder()));
    // Setting the controls again undoes a change the user refused.
    SetControls();
}

// Repeats until a folder is accepted or the user gives up; a refused drive root opens the browser
// again at the present folder.
void TBackupFilesForm::ChooseFolder() {
    std::string chosen = Folder();
    while (true) {
        std::string start = Folder();
        AddPathDelimiter(start);
        chosen = start;
        if (!BrowseForFolder("Choose a folder for your backups:", chosen)) break;
        // Tested before the trailing delimiter: the browser starts from the present folder with a
        // delimiter added, and accepting that unchanged mustn't be taken for a drive root.
        if (SameFolderName(chosen, Folder())) break;
        if (!chosen.empty() && (chosen.back() == '/' || chosen.back() == '\\')) {
            ShowInfoMsg(kDriveRoot);
            continue;
        }
        // Stays at ignore when the old folder is empty, as there is then nothing to ask about.
        int32_t action = fcaIgnore;
        bool overwrite = false;
        if (!IsFolderEmpty(Folder()) && !AskSystemFolderChange(action, overwrite)) break;
        if (action == fcaCopy || action == fcaMove) {
            Screen->SetCursor(crHourGlass);
            const bool ok =
                TransferFolderFiles(Folder(), chosen, TFolderChangeAction(action), overwrite);
            Screen->SetCursor(crDefault);
            // A partial transfer doesn't stop the change: the new folder is taken all the same.
            if (!ok) ShowWarningMsg(kNotAllCarried);
        }
        *FFolder = chosen;
        ForceDirectories(chosen);
        LocatEdt->SetText(chosen);
        SetHintIfClipped(*LocatEdt);
        ShowUsedSpace();
        DelBtn->SetEnabled(!IsFolderEmpty(Folder()));
        // The folder has changed for good: closing keeps the other settings too.
        if (TDlgButton* cancel = DlgButtons()->ButtonsByKind(dbkCancel)) {
            cancel->SetCaption("Close");
            cancel->SetModalResult(platform::mrOk);
        }
        break;
    }
    // Reached on a cancel as well. A new folder may lie on a drive of another size, so the ranges
    // are computed again before the values are shown.
    SetupSizeControls();
    SetControls();
}

void TBackupFilesForm::DeleteClick() {
    if (IsFolderEmpty(Folder())) return;
    auto* form = TForm::Create<TDelBackupFilesForm>(nullptr, Folder());
    const bool ok = form->ShowModal() == platform::mrOk;
    delete form;
    if (ok) ShowUsedSpace();
    DelBtn->SetEnabled(!IsFolderEmpty(Folder()));
}

void TBackupFilesForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    auto* b = dynamic_cast<TDlgButton*>(Sender);
    // The button has already set the form's modal result, and mrNone takes it back to keep the
    // dialog open. A Cancel button that ChooseFolder has turned into Close is still of kind
    // dbkCancel, so it skips this test and the caller gets the last valid amount.
    if (b && b->Kind() == dbkOK && !MaxAmountUpDnEdt->IsValid()) {
        MaxAmountUpDnEdt->ReportInvalid();
        SetModalResult(platform::mrNone);
    }
}

void ExecuteBackupFilesDialog(TLoadSaveOptions& LoadSaveOptions) {
    auto* form = TForm::Create<TBackupFilesForm>(nullptr, &Options.BackupFolder);
    form->Open(LoadSaveOptions);
    if (form->ShowModal() == platform::mrOk) LoadSaveOptions = form->Settings;
    delete form;
}

// ---- Delete Backup Files ----

TDelBackupFilesForm::TDelBackupFilesForm(TComponent* AOwner, const std::string& Folder)
    : TFormEx(AOwner), FFolder(Folder) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption("Delete Backup Files");
    SetClientSize(360, 300);
    Lbl = MakeLabel(this, "&Choose documents whose Backup Files you want to delete:", 8, 8, 344);
    ChkLstBx = new TCheckListBox(this);
    ChkLstBx->SetParent(this);
    ChkLstBx->SetBounds(8, 28, 344, 226);
    Lbl->SetFocusControl(ChkLstBx);
    SelectAllBtn = MakeButton(this, "Select &All", 8, 266, 90);
    SelectAllBtn->OnClick = [this](TObject*) {
        for (int i = 0; i < ChkLstBx->Count(); ++i)
            ChkLstBx->SetChecked(i, true);
    };
    DeleteBtn = MakeButton(this, "Delete", 182, 266, 80);
    DeleteBtn->SetDefault(true);
    DeleteBtn->OnClick = [this](TObject*) { DeleteClick(); };
    CancelBtn = MakeButton(this, MsgDlgButtonCaptions[mbCancel], 272, 266, 80);
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(platform::mrCancel);

    std::vector<std::string> files;
    std::vector<TBackupDocument> docs;
    ListBackupFiles(FFolder, files);
    // One row stands for one document, however many backup files it has; the row's text is the
    // name that DeleteClick passes on.
    GroupBackupFiles(files, docs);
    for (const TBackupDocument& d : docs)
        ChkLstBx->Items().Add(d.Name);
}

void TDelBackupFilesForm::DeleteClick() {
    std::vector<std::string> names;
    for (int i = 0; i < ChkLstBx->Count(); ++i)
        if (ChkLstBx->Checked(i)) names.push_back(ChkLstBx->Items().Strings(i));
    // Without this test an empty list would pass the comparison of counts below, 0 == 0, and go on
    // to delete everything.
    if (names.empty()) {
        ShowInfoMsg("Please specify documents whose backup files you want to delete.");
        return;
    }
    if (int(names.size()) == ChkLstBx->Count())
        DeleteAllBackups(FFolder);
    else {
        // The progress hooks are optional, so each is tested before its call. The total is the
        // number of ticked documents.
        const TFoundationUiHooks& host = FoundationUiHooks();
        if (host.BeginProgress) host.BeginProgress(int32_t(names.size()), "Deleting Backup Files...");
        DeleteDocumentBackups(FFolder, names, [&host] {
            if (host.StepProgress) host.StepProgress();
        });
        if (host.EndProgress) host.EndProgress();
    }
    SetModalResult(platform::mrOk);
}

// ---- system folders ----

TChangeSysFolderFrm::TChangeSysFolderFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption("Mervolin System Folders");
    SetClientSize(400, 230);
    TextLbl = new TLabel(this);
    TextLbl->SetParent(this);
    TextLbl->SetWordWrap(true);
    TextLbl->SetBounds(8, 8, 384, 80);
    TextLbl->SetCaption("You are changing the location of one of the system folders of "
                        "Mervolin.\r\rFiles present in the current Mervolin system folder can be "
                        "either ignored, copied, or moved to the new folder. Please specify which "
                        "action should be taken:");
    auto radio = [this](const char* caption, int y) {
        auto* r = new TRadioButton(this);
        r->SetParent(this);
        r->SetCaption(caption);
        r->SetBounds(16, y, 370, 17);
        r->Font().SetStyle(TFontStyles{fsBold});
        r->OnClick = [this](TObject*) { RadioClick(); };
        return r;
    };
    RadBtn1 = radio("&Ignore files from the current folder", 94);
    RadBtn2 = radio("&Copy files to the new folder", 116);
    RadBtn3 = radio("&Move files to the new folder", 138);
    RadBtn1->SetChecked(true);
    OverwriteChkBx = new TCheckBox(this);
    OverwriteChkBx->SetParent(this);
    OverwriteChkBx->SetCaption("Over&write files in the new folder (if any)");
    OverwriteChkBx->SetBounds(32, 164, 360, 17);
    OverwriteChkBx->SetEnabled(false);
}

int32_t TChangeSysFolderFrm::Action() const {
    return RadBtn3->Checked() ? fcaMove : RadBtn2->Checked() ? fcaCopy : fcaIgnore;
}

void TChangeSysFolderFrm::RadioClick() {
    // Ticking RadBtn1 in the constructor may lead here before the check box exists, hence the null
    // tests.
    if (OverwriteChkBx && RadBtn3) OverwriteChkBx->SetEnabled(Action() != fcaIgnore);
}

bool AskSystemFolderChange(int32_t& Action, bool& Overwrite) {
    auto* form = TForm::Create<TChangeSysFolderFrm>(nullptr);
    const bool ok = form->ShowModal() == platform::mrOk;
    // Both results are filled in on a cancel too, so callers must go by the return value.
    Action = form->Action();
    Overwrite = form->OverwriteChkBx->Checked();
    delete form;
    return ok;
}

} // namespace mv
