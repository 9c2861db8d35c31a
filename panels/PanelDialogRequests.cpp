/*
 * Passes the shell's dialog requests on to the free functions and windows of this library and
 * keeps no state of its own. The mv:: prefix is needed where a method shares its name with the
 * free function, since the plain name would find the method again.
 */
#include "panels/PanelDialogRequests.h"

#include "panels/CustomizeToolbarForm.h"
#include "panels/EditStyleForm.h"
#include "panels/FavoritesForms.h"
#include "panels/GoToForm.h"
#include "panels/InsertSymbolFrm.h"
#include "panels/OverusedWordsForm.h"
#include "panels/SmallDocForms.h"
#include "shell/commands/CommandManager.h"

namespace mv {

bool TPanelDialogRequests::ShowAddToFavoritesDialog(const std::vector<std::string>& Folders,
                                                    std::string& Chosen) {
    return mv::ShowAddToFavoritesDialog(Folders, Chosen);
}

TDoc* TPanelDialogRequests::ChooseOpenDocument(const std::string& Caption, TDoc* Exclude,
                                               int32_t HelpTopic) {
    return mv::ChooseOpenDocument(Caption, Exclude, HelpTopic);
}

void TPanelDialogRequests::EditStyleListFormat(TDoc& Doc, int32_t Style) {
    mv::EditStyleListFormat(Doc, Style);
}

void TPanelDialogRequests::ShowNewCommandsDialog() {
    ShowNewCommands(GetCommandManager());
}

void TPanelDialogRequests::HideDocumentToolWindows() {
    // Both window pointers are tested for null before use, and a window that is already hidden is
    // left alone.
    if (TInsertSymbolForm* W = InsertSymbolWindow(); W && W->Visible()) W->Hide();
    if (TGoToForm* W = GoToWindow(); W && W->Visible()) W->Hide();
    HideOverusedWordsWindow();
}

} // namespace mv
