// File dialogs: choose files to open or a name to save under. File names are UTF-8 paths.
// Execute runs modally (the application's modal hook sees the dialog, and CloseDialog
// answers it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Classes.h"

namespace mv::platform {

class TWinControl;

// Option bits of the file dialogs.
constexpr uint32_t ofReadOnly = 0x1, ofOverwritePrompt = 0x2, ofHideReadOnly = 0x4,
                   ofNoChangeDir = 0x8, ofPickFolder = 0x40000000, ofAllowMultiSelect = 0x200,
                   ofPathMustExist = 0x800, ofFileMustExist = 0x1000, ofNoReadOnlyReturn = 0x8000,
                   ofEnableSizing = 0x800000;
// ofPickFolder: the open dialog chooses one existing folder instead of files.

struct TFileDialogImpl;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner);
    ~TOpenDialog() override;
    std::string Title;
    std::string DefaultExt; // without the dot
    // Pairs "description|patterns" joined by "|"; patterns separated by ";".
    std::string Filter;
    int FilterIndex = 1; // 1-based
    std::string FileName;
    std::vector<std::string> Files;
    std::string InitialDir;
    uint32_t Options = ofHideReadOnly | ofEnableSizing;
    // The dialog's size in pixels: in, the size it opens at, kept within the screen it shows
    // on (0: the toolkit's own); out, the size it had when it closed. A dialog given a size
    // stands centred on the screen of the active window, its top at a third of the free
    // height.
    int Width = 0, Height = 0;

    // True when the user chose; FileName (and Files) then hold the choice.
    virtual bool Execute();
    // Answers a running dialog: accept with the given file (empty: what is selected) or cancel.
    void CloseDialog(bool Accept, const std::string& File = {});

    // Extras of the program's own dialogs. An open dialog without ofHideReadOnly offers the
    // check box "Open as read-only", whose state comes back as ofReadOnly.
    // A panel of the caller's shown right of the file list while the dialog runs (the caller
    // owns it; the dialog gives it back when it ends).
    TWinControl* SidePanel = nullptr;
    // The "Folders:" row below the file list: its items, the one selected (-1: none), and the
    // handler of a choice (the item's index).
    bool HistoryRow = false;
    std::vector<std::string> HistoryItems;
    int HistoryIndex = -1;
    std::function<void(int)> OnHistoryClick;
    // The history row's box got its size (shown, or resized with the dialog): its rows may be
    // fitted to it again.
    std::function<void()> OnHistoryResize;
    // While the dialog runs: the file the user points at (a full path, "" for none), the folder
    // shown, and the file type chosen.
    std::function<void(const std::string&)> OnSelectionChange, OnFolderChange;
    std::function<void()> OnTypeChange;

    // While the dialog runs (otherwise they do nothing or give "").
    bool Running() const;
    std::string CurrentFolder() const;
    void ChangeFolder(const std::string& Folder);
    std::string FileNameText() const;
    void SetFileNameText(const std::string& Text);
    int CurrentFilterIndex() const; // 1-based; 0 without filters
    // Selects the filter at Index (1-based) as the user would, OnTypeChange included.
    void SelectFilter(int Index);
    // The extension a name typed without one gets (DefaultExt), also while the dialog runs.
    void SetDefaultExt(const std::string& Ext);
    void SetHistory(const std::vector<std::string>& Items, int Selected);
    // The history box's width in pixels (0 while the dialog is not running) and the width of Text
    // (UTF-8) in its font.
    int HistoryWidth() const;
    int HistoryTextWidth(std::string_view Text) const;

protected:
    bool Run(bool Save);
    std::unique_ptr<TFileDialogImpl> FImpl;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* AOwner);
    bool Execute() override;
};

// The colour dialog: a colour (0x00BBGGRR) chosen from the full colour picker.
struct TColorDialogImpl;
class TColorDialog : public TComponent {
public:
    explicit TColorDialog(TComponent* AOwner);
    ~TColorDialog() override;
    int32_t Color = 0;
    std::string Title;
    // True when the user chose; Color then holds the choice.
    bool Execute();
    // Answers a running dialog: accept with a colour (-1: the one shown) or cancel.
    void CloseDialog(bool Accept, int32_t Value = -1);

private:
    std::unique_ptr<TColorDialogImpl> FImpl;
};

} // namespace mv::platform
