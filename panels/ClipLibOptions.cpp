/*
 * Lets the user move the clip library to another folder, switch the replacing of clip names and
 * open the library's folder. Each control writes to Options.ClipLib at once, so closing the dialog
 * neither confirms nor undoes anything. The move is done by ChooseNewFolderForTree, which works on
 * whatever folder and texts it is given and leaves storing the new path to its caller. When the
 * dialog has closed, the save host is told that the library changed.
 */
#include "panels/ClipLibOptions.h"

#include "files/Hooks.h"
#include "foundation/Backups.h"
#include "foundation/CommandIds.h"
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
    // Attached after the initial state is set, so filling in the box cannot run the handler.
    RplcChkBx->OnClick = [this](TObject*) { RplcChkBxClick(); };
    BrowseBtn = Make<TButton>(this, this, 10, 86, 200, 23, "&View Clip Library Folder...");
    BrowseBtn->OnClick = [this](TObject*) { BrowseBtnClick(); };
    // Only Close: every change is made at once.
    DlgButtons()->SetButtonIndexes(" 0");
    DlgButtons()->CreateButtons();
    // Closing undoes nothing, so the Cancel button is renamed.
    if (TDlgButton* Close = DlgButtons()->ButtonsByKind(dbkCancel)) Close->SetCaption("Close");
}

// Gives true, and sets New, after a completed move. Cancelling, choosing the old folder again or a
// failed move gives false and leaves New alone.
bool ChooseNewFolderForTree(const std::string& Title, const std::string& Old,
                            const TFolderMoveTexts& Texts, std::string& New) {
    while (true) {
        // Set anew on each round, so after a refusal the browser starts at the old folder again.
        std::string Chosen = Old;
        AddPathDelimiter(Chosen);
        if (!BrowseForFolder(Title, Chosen)) return false;
        if (SameFolderName(Chosen, Old)) return false;
        if (const std::string Refusal = CheckFolderMoveTarget(Old, Chosen, Texts);
            !Refusal.empty()) {
            ShowInfoMsg(Refusal);
            continue; // the browser opens again
        }
        int32_t Action = fcaIgnore;
        bool Overwrite = false;
        // An empty folder has nothing to ask about; the move then runs with fcaIgnore and without
        // overwriting.
        if (!IsFolderEmpty(Old) && !AskSystemFolderChange(Action, Overwrite)) return false;
        platform::Screen->SetCursor(platform::crHourGlass);
        const std::string Error = MoveFolderTree(Old, Chosen, Action, Overwrite, ClipFolderCopier, Texts);
        platform::Screen->SetCursor(platform::crDefault);
        if (!Error.empty()) {
            ShowWarningMsg(Error);
            return false;
        }
        New = Chosen;
        // "/data/clips//" becomes "/data/clips", while the root "/" keeps its single character.
        while (New.size() > 1 && New.back() == '/')
            New.pop_back();
        return true;
    }
}

void TOrganizeClipLibForm::ChooseFldrBtnClick() {
    std::string New;
    if (!ChooseNewFolderForTree("Choose a folder for your Clip Library:", Options.ClipLib.Folder,
                                ClipLibraryMoveTexts, New))
        return;
    // Reached after the files have moved, so the setting does not point to a folder that was
    // refused.
    Options.ClipLib.Folder = New;
    LocatEdt->SetText(Options.ClipLib.Folder);
}

void TOrganizeClipLibForm::RplcChkBxClick() {
    Options.ClipLib.ReplaceAsYouType = RplcChkBx->Checked();
}

void TOrganizeClipLibForm::BrowseBtnClick() {
    // The folder may not exist yet, and the shell needs one to open.
    ForceDirectories(Options.ClipLib.Folder);
    platform::ShellOpen(Options.ClipLib.Folder);
    SetModalResult(platform::mrCancel);
}

void ShowClipLibOptionsDialog() {
    auto* Form = platform::TForm::Create<TOrganizeClipLibForm>(nullptr);
    Form->ShowModal();
    delete Form;
    // Sent however the dialog ended, even when nothing was changed.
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
