// The preview beside the file list of the program's open and save dialogs: a mode combo ("No
// preview", "Readable preview", "Page layout preview", "Document properties") and the selected
// document's first page (scaled to the panel's width, or whole) or its properties.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "panels/DocPreview.h"
#include "platform/ui/ExtCtrls.h"
#include "shell/FileDialogs.h"

namespace mv {

namespace platform {
class TComboBox;
class TPaintBox;
} // namespace platform

class TFilePreviewPanel : public platform::TPanel, public TFilePreviewHost {
public:
    explicit TFilePreviewPanel(TFileDialogExtras& Dialog);
    ~TFilePreviewPanel() override;

    platform::TWinControl* Control() override { return this; }
    void ShowPreview(const std::string& FileName) override;
    void Forget() override;

    // The mode combo's choice (the option byte keeps it).
    void ModeChange(int32_t Mode);
    int32_t Mode() const;
    bool PreviewValid() const { return FValid; }
    const std::string& LastFile() const { return FLastFile; }
    // The property lines of mode 3 ("Title:" ... with "(None)" for empty values).
    const std::vector<std::pair<std::string, std::string>>& PropertyLines() const {
        return FProperties;
    }

    platform::TComboBox* ModeCombo = nullptr;
    platform::TPaintBox* PaintBox = nullptr;

private:
    void Rebuild(const std::string& FileName);
    void PaintPreview();
    TFileDialogExtras& FDialog;
    TDocPreviewer FPreviewer;
    std::unique_ptr<platform::TDeviceContext> FPage;
    std::vector<std::pair<std::string, std::string>> FProperties;
    std::string FLastFile;
    bool FValid = false;
    bool FBusy = false;
};

// Installs the panel as the file dialogs' preview, and the folder history's editor.
void InstallFileDialogPanels();

} // namespace mv
