// The "Edit Folder History List" dialog, reached from the "Folders:" row of the file dialogs:
// the history's folders in alphabetical order, a folder added from the folder browser or
// removed, and the list locked against the folders the dialogs would add.
#pragma once

#include "foundation/ui/FormBase.h"

namespace mv {

namespace platform {
class TButton;
class TCheckBox;
class TListBox;
} // namespace platform

class TFileList;

class TEdtFldrHistoryLstFrm : public TStdDlgForm {
public:
    TEdtFldrHistoryLstFrm(platform::TComponent* AOwner, const TFileList& History);

    platform::TListBox* LstBx = nullptr;
    platform::TButton* AddBtn = nullptr;
    platform::TButton* DelBtn = nullptr;
    platform::TCheckBox* LockChkBx = nullptr;

    // Asks for a folder and lists it (once), selected.
    void AddBtnClick();
    // Drops the selected folder; the row at its place (or the last) is selected next.
    void DelBtnClick();
    // The listed folders, in the list's order.
    std::vector<std::string> Folders() const;
};

// Runs the dialog over History; on OK the history takes the listed folders and the lock.
bool ShowEditFolderHistoryDialog(TFileList& History);

} // namespace mv
