// The program's open and save dialogs: the file dialog with a preview panel beside the file
// list, a "Folders:" row with the folder history of that kind of dialog, and for opening
// documents an "Open as read-only" box. The history's choices and the preview's updates are
// plain functions here; the preview panel itself comes from the panels through a factory the
// start-up root installs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"

namespace mv {

class TFileList;
class TExOpenDialog;

// The preview beside a dialog's file list.
class TFilePreviewHost {
public:
    virtual ~TFilePreviewHost() = default;
    virtual platform::TWinControl* Control() = 0;
    // Shows FileName ("" or a folder: nothing) in the dialog's format (its filter, else
    // detected).
    virtual void ShowPreview(const std::string& FileName) = 0;
    // Forgets the file last shown, so that the next ShowPreview loads it again.
    virtual void Forget() = 0;
};

using TFilePreviewFactory = std::function<std::unique_ptr<TFilePreviewHost>(TExOpenDialog&)>;
void SetFilePreviewFactory(TFilePreviewFactory Factory);

// The history combo's rows: the folders, then a separator and the three commands; only the
// last of those without folders (or without a history).
constexpr const char* HistoryEditText = "Edit History List...";
constexpr const char* HistoryRemoveAllText = "Remove All";
constexpr const char* HistoryRemoveObsoleteText = "Remove Obsolete";
std::vector<std::string> FolderHistoryItems(const TFileList* History);

class TExOpenDialog : public platform::TOpenDialog {
public:
    // WithPreview: the dialog shows the preview panel (when a factory is installed).
    TExOpenDialog(platform::TComponent* AOwner, bool WithPreview);
    ~TExOpenDialog() override;

    bool WithPreview;
    TFileList* FolderHistory = nullptr;
    // In: offer the "Open as read-only" box; out: it was checked.
    bool ReadOnlyOption = false;
    // The document format of the dialog's current filter (7: detect); a save dialog maps its
    // filters to formats, an open dialog's filter index less one is the format.
    std::function<int32_t(int FilterIndex)> FilterFormat;
    bool IsSave() const { return FSave; }
    // The option byte of the preview mode in force (0 none, 1 readable, 2 page layout,
    // 3 document properties): "OpenDlgPreview", or "TemplateDlgPreview" while a template is
    // being chosen.
    int32_t* PreviewMode = nullptr;

    bool Execute() override;
    // The history combo's choice at Index (the rules of FolderHistoryItems).
    void HistoryClick(int Index);
    // The dialog changed folder: a file name saved while a history folder was entered comes
    // back, the combo selects the folder when the history holds it, the preview follows.
    void FolderChanged(const std::string& Folder);
    void SelectionChanged(const std::string& File);
    void TypeChanged();
    TFilePreviewHost* Preview() const { return FPreview.get(); }
    int32_t PreviewFormat() const;

protected:
    bool FSave = false;

private:
    void FillFolderHistoryCombo();
    void AddChosenFolders();
    std::unique_ptr<TFilePreviewHost> FPreview;
    std::string FSavedFileName;
    bool FFileNameSaved = false;
};

class TExSaveDialog : public TExOpenDialog {
public:
    TExSaveDialog(platform::TComponent* AOwner, bool WithPreview);
};

} // namespace mv
