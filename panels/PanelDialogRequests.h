// The dialogs the shell's own commands ask for through the main-window services' dialog role:
// Add to Favorites (1260), the open-document chooser of View Side by Side, and the list format
// of a style that controls the list of the selection, the New Commands dialog; the
// document tool windows hidden with the last document. Installed by the start-up root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/MainServices.h"

namespace mv {

class TPanelDialogRequests : public TDialogRequests {
public:
    bool ShowAddToFavoritesDialog(const std::vector<std::string>& Folders,
                                  std::string& Chosen) override;
    TDoc* ChooseOpenDocument(const std::string& Caption, TDoc* Exclude, int32_t HelpTopic) override;
    void EditStyleListFormat(TDoc& Doc, int32_t Style) override;
    void ShowNewCommandsDialog() override;
    void HideDocumentToolWindows() override;
};

} // namespace mv
