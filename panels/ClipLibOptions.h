// The "Clip Library Options" dialog: the library's folder (moved or copied elsewhere with the
// user's choice), the clip-name popup while typing, and the folder opened on the desktop.
// Every change takes effect at once; the dialog has only a Close button.
#pragma once

#include <string>

#include "foundation/ui/FormBase.h"
#include "panels/ClipLibrary.h"

namespace mv {

class TPanelCommandWindows;

namespace platform {
class TButton;
class TCheckBox;
class TEdit;
} // namespace platform

class TOrganizeClipLibForm : public TStdDlgForm {
public:
    explicit TOrganizeClipLibForm(platform::TComponent* AOwner);

    platform::TEdit* LocatEdt = nullptr;
    platform::TButton* ChooseFldrBtn = nullptr;
    platform::TCheckBox* RplcChkBx = nullptr;
    platform::TButton* BrowseBtn = nullptr;

    // Asks for a new folder until the user cancels, keeps the folder or picks one the library
    // can move to; then copies or moves the library as the user chooses.
    void ChooseFldrBtnClick();
    void RplcChkBxClick();
    // Makes the folder when missing, opens it on the desktop and closes the dialog.
    void BrowseBtnClick();
};

// Asks (with the folder browser titled Title) for a new place of the folder tree at Old
// until the user cancels, keeps the folder or picks one the tree may move to (refusals are
// told and the browser opens again); then copies or moves the tree as the user chooses (asked
// only when the old folder holds anything). True with New set when the tree has its new place.
bool ChooseNewFolderForTree(const std::string& Title, const std::string& Old,
                            const TFolderMoveTexts& Texts, std::string& New);

// Shows the dialog; afterwards the windows reload their clip library views.
void ShowClipLibOptionsDialog();

// The clip library options command (5215).
void AddClipLibOptionsCommands(TPanelCommandWindows& Windows);

} // namespace mv
