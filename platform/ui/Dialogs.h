// File dialogs: choose files to open or a name to save under. File names are UTF-8 paths.
// Execute runs modally (the application's modal hook sees the dialog, and CloseDialog
// answers it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Classes.h"

namespace mv::platform {

// Option bits of the file dialogs.
constexpr uint32_t ofReadOnly = 0x1, ofOverwritePrompt = 0x2, ofHideReadOnly = 0x4,
                   ofNoChangeDir = 0x8, ofPickFolder = 0x40000000, ofAllowMultiSelect = 0x200, ofPathMustExist = 0x800,
                   ofFileMustExist = 0x1000, ofNoReadOnlyReturn = 0x8000, ofEnableSizing = 0x800000;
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

    // True when the user chose; FileName (and Files) then hold the choice.
    virtual bool Execute();
    // Answers a running dialog: accept with the given file (empty: what is selected) or cancel.
    void CloseDialog(bool Accept, const std::string& File = {});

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
