// The favourites dialogs: "Add to Favorites" (the folder of the favourites tree a new link
// goes into) and "Organize Favorites" (the favourites folder moved like the clip library, its
// folder opened, documents added, links to missing documents removed).
#pragma once

#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"

namespace mv {

namespace platform {
class TButton;
class TEdit;
class TListBox;
} // namespace platform

class TPanelCommandWindows;

// The rows of the folder list: the favourites folder's own name first, then each subfolder's
// last component behind five spaces per component of its relative path.
std::vector<std::string> FavoriteFolderRows(const std::string& FavFolder,
                                            const std::vector<std::string>& Folders);

class TAddToFavFrm : public TStdDlgForm {
public:
    TAddToFavFrm(platform::TComponent* AOwner, const std::vector<std::string>& Folders,
                 const std::string& Chosen);
    platform::TListBox* LstBx = nullptr;
};

// Folders: relative to the favourites folder ("" for itself). On OK, Chosen and
// "LastFavSubfolder" get the chosen folder.
bool ShowAddToFavoritesDialog(const std::vector<std::string>& Folders, std::string& Chosen);

class TOrgFavForm : public TStdDlgForm {
public:
    explicit TOrgFavForm(platform::TComponent* AOwner);

    platform::TEdit* FldrEdt = nullptr;
    platform::TButton* ChooseFldrBtn = nullptr;
    platform::TButton* ViewBtn = nullptr;
    platform::TButton* AddBtn = nullptr;
    platform::TButton* RmvBtn = nullptr;

    // Asks for a new folder until the user cancels, keeps the folder or picks one the
    // favourites can move to; then copies or moves them as the user chooses.
    void ChooseFldrBtnClick();
    void ViewBtnClick();
    void AddBtnClick();
    // Wipes every link whose document no longer exists; the button is disabled afterwards.
    void RmvBtnClick();

private:
    void ShowFolder();
};

void ShowOrganizeFavoritesDialog();

// The Organize Favorites command (1270).
void AddFavoritesCommands(TPanelCommandWindows& Table);

} // namespace mv
