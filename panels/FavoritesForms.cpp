/*
 * Lets the user pick a favorites subfolder for new links and manage the favorites folder itself:
 * move it, open it, add links to documents and delete links whose target is gone. Both dialogs ask
 * the command manager for the folder's path instead of keeping their own copy. A list of relative
 * subfolders, with "" for the folder itself, feeds both the rows shown and the choice handed back,
 * so a row index must stay an index into that list. Moving, adding and removing all end in
 * FavoritesChanged.
 */
#include "panels/FavoritesForms.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "foundation/Backups.h"
#include "foundation/CommandIds.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/BackupFrm.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/ClipLibOptions.h"
#include "panels/ClipLibrary.h"
#include "panels/DialogBuilders.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/system/Shell.h"
#include "platform/ui/Graphics.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandParams.h"

namespace mv {

namespace favorites_forms {

namespace fs = std::filesystem;

constexpr int32_t OrganizeFavoritesHelpTopic = 2700;
const TFolderMoveTexts FavoritesMoveTexts = {
    "Favorites cannot be saved to a drive root. Please select another folder.",
    "The Favorites folder cannot be moved into a folder inside it, nor into a folder that holds "
    "it. Please select another folder.",
    "The Favorites folder could not be copied to \"%s\". The Favorites folder stays where it "
    "was."};

// Raises the stale flag before requesting the UI update, so that the update already finds it set.
void FavoritesChanged() {
    GetCommandManager().SetStateFlag(TCommandStateFlags::FavoritesStale, true);
    MainServices().Refresh->RequestUpdateUI();
}

// The favourites folder's subfolders relative to it, "" (the folder itself) first.
std::vector<std::string> ListFavoriteFolders() {
    const fs::path Root = GetCommandManager().FavoritesFolder();
    // "" is put in before the walk, so the result is never empty and a size above 1 means that
    // real subfolders exist; AddBtnClick relies on this.
    std::vector<std::string> Folders{""};
    std::error_code Ec;
    // The error_code overloads keep the walk from throwing: a root that cannot be opened leaves
    // just "", and a failed increment ends the loop with the folders found so far. Symbolic links
    // to directories are left out.
    for (fs::recursive_directory_iterator It(Root, Ec), End; !Ec && It != End; It.increment(Ec))
        if (It->is_directory(Ec) && !It->is_symlink(Ec))
            Folders.push_back(fs::relative(It->path(), Root, Ec).string());
    return Folders;
}

} // namespace favorites_forms

using namespace favorites_forms;

// Gives one row per entry of Folders, in the same order, because the dialog turns the selected row
// back into a folder by its index.
std::vector<std::string> FavoriteFolderRows(const std::string& FavFolder,
                                            const std::vector<std::string>& Folders) {
    std::vector<std::string> Rows;
    for (const std::string& F : Folders) {
        if (F.empty()) {
            std::string Root = FavFolder;
            // Trailing slashes go first, since filename() of "/home/a/Fav/" is empty while that of
            // "/home/a/Fav" is "Fav". The size check keeps a lone "/" from becoming an empty
            // string.
            while (Root.size() > 1 && Root.back() == '/')
                Root.pop_back();
            Rows.push_back(fs::path(Root).filename().string());
            continue;
        }
        const fs::path P(F);
        // Depth counts path components: "Work" has 1 and is indented by 5 spaces, "Work/Plans" has
        // 2 and shows as 10 spaces and "Plans". The root row above has no indent.
        const size_t Depth = size_t(std::distance(P.begin(), P.end()));
        Rows.push_back(std::string(5 * Depth, ' ') + P.filename().string());
    }
    return Rows;
}

// ---- Add to Favorites
// ----------------------------------------------------------------------------

TAddToFavFrm::TAddToFavFrm(TComponent* AOwner, const std::vector<std::string>& Folders,
                           const std::string& Chosen)
    : TStdDlgForm(AOwner) {
    SetCaption("Add to Favorites");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(300, 240);
    LstBx = dlgparts::Make<TListBox>(this, this, 8, 24, 284, 170);
    dlgparts::Label(this, this, 8, 6, "Choose a &folder:", LstBx);
    for (const std::string& Row :
         FavoriteFolderRows(GetCommandManager().FavoritesFolder(), Folders))
        LstBx->Items().Add(Row);
    // A remembered subfolder may no longer be in the list; the first row is selected then.
    const auto At = std::find(Folders.begin(), Folders.end(), Chosen);
    LstBx->SetItemIndex(At == Folders.end() ? 0 : int(At - Folders.begin()));
    LstBx->OnDblClick = [this](TObject*) {
        if (LstBx->ItemIndex() >= 0) SetModalResult(platform::mrOk);
    };
    DlgButtons()->CreateButtons();
}

// Chosen goes in as the row to preselect and is overwritten only on success; after a cancel, or
// with no row selected, it keeps its value and the result is false.
bool ShowAddToFavoritesDialog(const std::vector<std::string>& Folders, std::string& Chosen) {
    std::unique_ptr<TAddToFavFrm> Form(new TAddToFavFrm(nullptr, Folders, Chosen));
    if (Form->ShowModal() != platform::mrOk) return false;
    const int Row = Form->LstBx->ItemIndex();
    if (Row < 0 || size_t(Row) >= Folders.size()) return false;
    Chosen = Folders[size_t(Row)];
    // Remembered so that AddBtnClick can preselect the same subfolder next time.
    Options.Internal.LastFavSubfolder = Chosen;
    return true;
}

// ---- Organize Favorites
// ---------------------------------------------------------------------------

TOrgFavForm::TOrgFavForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetCaption("Organize Favorites");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(420, 190);
    SetHelpTopic(OrganizeFavoritesHelpTopic);
    FldrEdt = dlgparts::Make<TEdit>(this, this, 10, 28, 310, 21);
    // The path can't be typed; it changes only through the Browse button, which runs the checks of
    // the folder move.
    FldrEdt->SetReadOnly(true);
    FldrEdt->SetColor(clBtnFace);
    dlgparts::Label(this, this, 10, 10, "Favorites &folder:", FldrEdt);
    ChooseFldrBtn = dlgparts::Make<TButton>(this, this, 330, 27, 80, 23, "Bro&wse...");
    ChooseFldrBtn->OnClick = [this](TObject*) { ChooseFldrBtnClick(); };
    auto* Note = dlgparts::Make<TLabel>(this, this, 10, 56, 400, 30);
    Note->SetWordWrap(true);
    Note->SetCaption("Note: the Mervolin Favorites folder does not contain actual documents but "
                     "only links to your favorite documents.");
    ViewBtn = dlgparts::Make<TButton>(this, this, 10, 94, 190, 23, "&View Favorites Folder...");
    ViewBtn->OnClick = [this](TObject*) { ViewBtnClick(); };
    AddBtn = dlgparts::Make<TButton>(this, this, 210, 94, 200, 23, "&Add Documents...");
    AddBtn->OnClick = [this](TObject*) { AddBtnClick(); };
    RmvBtn = dlgparts::Make<TButton>(this, this, 10, 124, 190, 23, "&Remove Obsolete");
    RmvBtn->OnClick = [this](TObject*) { RmvBtnClick(); };
    DlgButtons()->SetButtonIndexes(" 0");
    DlgButtons()->CreateButtons();
    if (TDlgButton* Close = DlgButtons()->ButtonsByKind(dbkCancel)) Close->SetCaption("Close");
    ShowFolder();
}

void TOrgFavForm::ShowFolder() {
    const std::string Folder = GetCommandManager().FavoritesFolder();
    FldrEdt->SetText(Folder);
    FldrEdt->SetHint(Folder);
    FldrEdt->SetShowHint(true);
}

void TOrgFavForm::ChooseFldrBtnClick() {
    std::string New;
    if (!ChooseNewFolderForTree("Choose a folder for your Favorites:",
                                GetCommandManager().FavoritesFolder(), FavoritesMoveTexts, New))
        return;
    // Stored before ShowFolder, which asks the command manager for the folder again rather than
    // taking New.
    Options.Internal.FavFolder = New;
    ShowFolder();
    FavoritesChanged();
}

void TOrgFavForm::ViewBtnClick() {
    const std::string Folder = GetCommandManager().FavoritesFolder();
    // The folder may not exist yet, so it is created before the shell is asked to open it.
    ForceDirectories(Folder);
    platform::ShellOpen(Folder);
}

void TOrgFavForm::AddBtnClick() {
    TPrompts::TOpenDocsDialog Dialog;
    Dialog.Title = "Add Documents To Favorites";
    if (!MainServices().Prompts || !MainServices().Prompts->OpenDocumentsDialog(Dialog) ||
        Dialog.Files.empty())
        return;
    std::vector<std::string> Folders = ListFavoriteFolders();
    std::string Chosen;
    // With only the root in the list there is nothing to choose: the dialog is skipped and Chosen
    // stays "", the favorites folder itself.
    if (Folders.size() > 1) {
        // Directory iteration has no set order. Sorting keeps "" first, as the smallest string,
        // and puts a parent ahead of its subfolders.
        std::sort(Folders.begin(), Folders.end());
        Chosen = Options.Internal.LastFavSubfolder;
        // Cancelling here also drops the documents picked before; no link has been made yet.
        if (!ShowAddToFavoritesDialog(Folders, Chosen)) return;
    }
    for (const std::string& File : Dialog.Files) {
        TAddToFavorites_Options Param{File, Chosen};
        GetCommandManager().ExecuteWithParam(cmAddFavorite, &Param);
    }
    FavoritesChanged();
}

void TOrgFavForm::RmvBtnClick() {
    TCommandManager& M = GetCommandManager();
    // Must come before the loop, which reads the list in FavoriteFiles.
    M.CollectFavoriteFiles();
    const std::string Root = M.FavoritesFolder();
    for (const std::string& Entry : M.FavoriteFiles) {
        if (Entry.empty() || Entry.back() == '/') continue;
        // Relative entries are taken from the favorites folder: "Work/a" under "/home/a/Fav"
        // becomes "/home/a/Fav/Work/a".
        const std::string Link = fs::path(Entry).is_absolute() ? Entry : Root + "/" + Entry;
        std::string Target;
        ResolveShortcut(Link, Target);
        std::error_code Ec;
        // An entry that resolves to nothing or to itself is kept, since it names no other file
        // that could be missing.
        if (!Target.empty() && Target != Link && !fs::exists(Target, Ec)) WipeFile(Link);
    }
    // The loop deletes files but leaves FavoriteFiles as it was, so the list has to be marked
    // stale afterwards.
    FavoritesChanged();
    // One run per opening of the dialog; a newly opened form has the button enabled again.
    RmvBtn->SetEnabled(false);
}

void ShowOrganizeFavoritesDialog() {
    std::unique_ptr<TOrgFavForm> Form(new TOrgFavForm(nullptr));
    Form->ShowModal();
}

void AddFavoritesCommands(TPanelCommandWindows& Table) {
    // The command reports true however the dialog was closed, and its parameter is ignored.
    Table.Add(cmOrganizeFavorites, {[](TCommandManager&) { return true; },
                                    [](TCommandManager&, const void*) {
                                        ShowOrganizeFavoritesDialog();
                                        return true;
                                    }});
}

} // namespace mv
