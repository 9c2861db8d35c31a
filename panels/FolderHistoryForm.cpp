/*
 * Lets the user edit a copy of the folder history in a modal dialog. The constructor fills the
 * list box and the lock box from the history, the buttons change only those controls, and
 * ShowEditFolderHistoryDialog writes them back on OK. The list box is thus the only store while
 * the dialog is open, and Folders reads it out both for the duplicate check and for the result.
 */
#include "panels/FolderHistoryForm.h"

#include <memory>

#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/Settings.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace {
namespace folder_history_form {

constexpr int32_t FolderHistoryHelpTopic = 37400;
constexpr const char* AddFolderTitle = "Choose a folder to add to the history list:";

// Folders compare without their trailing separators, exactly (the file system's case).
std::string_view BareFolder(std::string_view Folder) {
    // Stops at one character, so the root "/" stays itself, while "/data/a//" becomes "/data/a".
    // The result is a view into the caller's text.
    while (Folder.size() > 1 && (Folder.back() == '/' || Folder.back() == '\\'))
        Folder.remove_suffix(1);
    return Folder;
}

} // namespace folder_history_form
} // namespace

using namespace folder_history_form;

TEdtFldrHistoryLstFrm::TEdtFldrHistoryLstFrm(TComponent* AOwner, const TFileList& History)
    : TStdDlgForm(AOwner) {
    SetCaption("Edit Folder History List");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(420, 260);
    SetHelpTopic(FolderHistoryHelpTopic);
    LstBx = dlgparts::Make<TListBox>(this, this, 8, 8, 310, 210);
    // Sorting is on before the folders are added, so the history comes back in list order after
    // OK, not in its former order.
    LstBx->SetSorted(true);
    for (const std::string& Folder : History.Items)
        LstBx->Items().AddW(platform::Utf8ToWide(Folder));
    if (LstBx->Count() > 0) LstBx->SetItemIndex(0);
    AddBtn = dlgparts::Make<TButton>(this, this, 328, 8, 84, 23, "&Add...");
    AddBtn->OnClick = [this](TObject*) { AddBtnClick(); };
    DelBtn = dlgparts::Make<TButton>(this, this, 328, 38, 84, 23, "&Remove");
    DelBtn->OnClick = [this](TObject*) { DelBtnClick(); };
    DelBtn->SetEnabled(LstBx->Count() > 0);
    LockChkBx = dlgparts::Make<TCheckBox>(this, this, 328, 72, 84, 19, "&Locked");
    LockChkBx->SetChecked(History.Locked);
    DlgButtons()->CreateButtons();
    SetActiveControl(LstBx);
}

std::vector<std::string> TEdtFldrHistoryLstFrm::Folders() const {
    std::vector<std::string> Result;
    // Goes row by row, so an index in the result is also a row of the list box; AddBtnClick
    // depends on that.
    for (int i = 0; i < LstBx->Count(); ++i)
        Result.push_back(platform::WideToUtf8(LstBx->Items().GetW(i)));
    return Result;
}

void TEdtFldrHistoryLstFrm::AddBtnClick() {
    std::string Folder;
    GetCurrentFolder(Folder);
    // Cancelling the browser leaves the list and its selection as they were.
    if (!BrowseForFolder(AddFolderTitle, Folder) || Folder.empty()) return;
    if (Folder.back() != '/' && Folder.back() != '\\') Folder += '/';
    int Row = -1;
    const std::vector<std::string> Listed = Folders();
    // With "/data/a" listed, choosing "/data/a/" selects the existing row and adds nothing.
    for (size_t i = 0; i < Listed.size(); ++i)
        if (BareFolder(Listed[i]) == BareFolder(Folder)) Row = int(i);
    // A sorted list chooses the place itself, so the row to select is the one it returns.
    if (Row < 0) Row = LstBx->Items().AddW(platform::Utf8ToWide(Folder));
    LstBx->SetItemIndex(Row);
    DelBtn->SetEnabled(true);
}

void TEdtFldrHistoryLstFrm::DelBtnClick() {
    const int Row = LstBx->ItemIndex();
    if (Row < 0 || Row >= LstBx->Count()) return;
    LstBx->Items().Delete(Row);
    const int Count = LstBx->Count();
    // Of three rows, removing row 2 selects row 1, and removing row 0 selects the new row 0. An
    // emptied list has no selection, and Remove is disabled.
    LstBx->SetItemIndex(Count == 0 ? -1 : std::min(Row, Count - 1));
    DelBtn->SetEnabled(Count > 0);
}

bool ShowEditFolderHistoryDialog(TFileList& History) {
    // The form has no owner, so this pointer alone deletes it, after its controls have been read
    // below.
    std::unique_ptr<TEdtFldrHistoryLstFrm> Form(new TEdtFldrHistoryLstFrm(nullptr, History));
    // Any other result than OK leaves the history untouched.
    if (Form->ShowModal() != platform::mrOk) return false;
    History.Items = Form->Folders();
    History.Locked = Form->LockChkBx->Checked();
    return true;
}

} // namespace mv
