// The program's open and save dialogs: the file dialog with a preview panel beside the file
// list, a "Folders:" row with the folder history of that kind of dialog, and for opening
// documents an "Open as read-only" box. The history's choices and the preview's updates are
// plain functions here; the preview panel and the history editor come from the panels through
// the hooks the start-up root installs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"

namespace mv {

class TFileList;
class TFileDialogExtras;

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

using TFilePreviewFactory = std::function<std::unique_ptr<TFilePreviewHost>(TFileDialogExtras&)>;

// What the file dialogs take from the panels: the preview beside the list and the dialog that
// edits a folder history (true on OK).
struct TFileDialogHooks {
    TFilePreviewFactory Preview;
    std::function<bool(TFileList& History)> EditFolderHistory;

    template <class TVisit> void ForEach(TVisit&& Visit) const {
        Visit("Preview", Preview);
        Visit("EditFolderHistory", EditFolderHistory);
    }
};
const TFileDialogHooks& FileDialogHooks();
void SetFileDialogHooks(TFileDialogHooks Hooks);

// Edits History in the installed dialog; false (nothing changed) without one, or on Cancel.
bool EditFolderHistory(TFileList& History);

// The history combo's rows: the folders, then a separator and the three commands; only the
// last of those without folders (or without a history).
constexpr const char* HistoryEditText = "Edit History List...";
constexpr const char* HistoryRemoveAllText = "Remove All";
constexpr const char* HistoryRemoveObsoleteText = "Remove Obsolete";
std::vector<std::string> FolderHistoryItems(const TFileList* History);

// What the program adds to a file dialog (Dialog, which is the object itself: the open or the
// save form below), kept apart so that both forms stay the window layer's dialogs.
class TFileDialogExtras {
public:
    TFileDialogExtras(platform::TOpenDialog& Dialog, bool WithPreview, bool Save);
    virtual ~TFileDialogExtras();

    bool WithPreview;
    TFileList* FolderHistory = nullptr;
    // In: offer the "Open as read-only" box; out: it was checked.
    bool ReadOnlyOption = false;
    // The document format of a filter (1-based index); without it 7 (detect).
    std::function<int32_t(int FilterIndex)> FilterFormat;
    // The option byte of the preview mode in force (0 none, 1 readable, 2 page layout,
    // 3 document properties): "OpenDlgPreview", or "TemplateDlgPreview" while a template is
    // being chosen.
    int32_t* PreviewMode = nullptr;
    // A picture dialog: the preview shows pictures, always, and has no mode combo.
    bool PictureDialog = false;
    // A save dialog's extension of a filter (1-based index): when the user picks another file
    // type, the name in the name box takes that extension, and so does a name typed without one.
    std::function<std::string(int FilterIndex)> FilterExtension;
    bool IsSave() const { return FSave; }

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
    // Runs the dialog (Execute of the form) with the extras in place.
    bool RunWithExtras(const std::function<bool()>& Execute);

private:
    void FillFolderHistoryCombo();
    void AddChosenFolders();
    platform::TOpenDialog& FDialog;
    bool FSave;
    std::unique_ptr<TFilePreviewHost> FPreview;
    std::string FSavedFileName;
    bool FFileNameSaved = false;
};

class TExOpenDialog : public platform::TOpenDialog, public TFileDialogExtras {
public:
    // WithPreview: the dialog shows the preview panel (when a factory is installed).
    TExOpenDialog(platform::TComponent* AOwner, bool WithPreview);
    bool Execute() override;
};

class TExSaveDialog : public platform::TSaveDialog, public TFileDialogExtras {
public:
    TExSaveDialog(platform::TComponent* AOwner, bool WithPreview);
    bool Execute() override;
};

// The open dialog of pictures, with the picture's preview beside the list.
class TOpenPictureDialog : public TExOpenDialog {
public:
    explicit TOpenPictureDialog(platform::TComponent* AOwner);
};

} // namespace mv
