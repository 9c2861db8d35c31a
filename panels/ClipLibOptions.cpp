#include "panels/ClipLibOptions.h"

#include "files/Hooks.h"
#include "foundation/Backups.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/BackupFrm.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/ClipLibrary.h"
#include "panels/DialogBuilders.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/system/Shell.h"
#include "platform/ui/Graphics.h"
#include "shell/commands/CommandIds.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t ClipLibOptionsHelpTopic = 37200;

} // namespace

TOrganizeClipLibForm::TOrganizeClipLibForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetCaption("Clip Library Options");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(400, 150);
    SetHelpTopic(ClipLibOptionsHelpTopic);
    LocatEdt = Make<TEdit>(this, this, 10, 28, 290, 21);
    LocatEdt->SetReadOnly(true);
    LocatEdt->SetColor(clBtnFace);
    LocatEdt->SetText(Options.ClipLib.Folder);
    Label(this, this, 10, 10, "Clip Library &Folder:", LocatEdt);
    ChooseFldrBtn = Make<TButton>(this, this, 310, 27, 80, 23, "Br&owse...");
    ChooseFldrBtn->OnClick = [this](TObject*) { ChooseFldrBtnClick(); };
    RplcChkBx = Make<TCheckBox>(this, this, 10, 60, 300, 17, "&Replace clip names As-You-Type");
    RplcChkBx->SetChecked(Options.ClipLib.ReplaceAsYouType);
    RplcChkBx->OnClick = [this](TObject*) { RplcChkBxClick(); };
    BrowseBtn = Make<TButton>(this, this, 10, 86, 200, 23, "&View Clip Library Folder...");
    BrowseBtn->OnClick = [this](TObject*) { BrowseBtnClick(); };
    // Only Close: every change is made at once.
    DlgButtons()->SetButtonIndexes(" 0");
    DlgButtons()->CreateButtons();
    if (TDlgButton* Close = DlgButtons()->ButtonsByKind(dbkCancel)) Close->SetCaption("Close");
}

void TOrganizeClipLibForm::ChooseFldrBtnClick() {
    while (true) {
        std::string Chosen = Options.ClipLib.Folder;
        AddPathDelimiter(Chosen);
        if (!BrowseForFolder("Choose a folder for your Clip Library:", Chosen)) return;
        if (SameFolderName(Chosen, Options.ClipLib.Folder)) return;
        if (const std::string Refusal = CheckClipLibraryTarget(Chosen); !Refusal.empty()) {
            ShowInfoMsg(Refusal);
            continue; // the browser opens again
        }
        int32_t Action = fcaIgnore;
        bool Overwrite = false;
        if (!IsFolderEmpty(Options.ClipLib.Folder) && !AskSystemFolderChange(Action, Overwrite))
            return;
        platform::Screen->SetCursor(platform::crHourGlass);
        const std::string Error = ChangeClipLibraryFolder(Chosen, Action, Overwrite);
        platform::Screen->SetCursor(platform::crDefault);
        if (!Error.empty()) {
            ShowWarningMsg(Error);
            return;
        }
        LocatEdt->SetText(Options.ClipLib.Folder);
        return;
    }
}

void TOrganizeClipLibForm::RplcChkBxClick() {
    Options.ClipLib.ReplaceAsYouType = RplcChkBx->Checked();
}

void TOrganizeClipLibForm::BrowseBtnClick() {
    ForceDirectories(Options.ClipLib.Folder);
    platform::ShellOpen(Options.ClipLib.Folder);
    SetModalResult(platform::mrCancel);
}

void ShowClipLibOptionsDialog() {
    auto* Form = platform::TForm::Create<TOrganizeClipLibForm>(nullptr);
    Form->ShowModal();
    delete Form;
    SaveHost().ClipLibraryChanged();
}

void AddClipLibOptionsCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmClipLibraryOptions, {[](TCommandManager&) { return true; },
                                       [](TCommandManager&, const void*) {
                                           ShowClipLibOptionsDialog();
                                           return true;
                                       }});
}

} // namespace mv
