// Pieces the panels' dialogs share: labels tied to their controls, the "Set &Undefined
// State" menu of the record dialogs, and whether the Format Brush is on.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/ui/FormBase.h"
#include "platform/ui/Controls.h"

namespace mv {

namespace platform {
class TButton;
class TLabel;
class TPageControl;
class TPopupMenu;
class TTabSheet;
} // namespace platform

class TCommandManager;
class TDoc;
class TPanelCommandWindows;
class TValidationEdit;
struct TSearchFormat;

// A label at (Left, Top) on Parent whose access key focuses Focus.
platform::TLabel* AddDialogLabel(platform::TWinControl* Parent, const char* Caption, int Left,
                                 int Top, platform::TWinControl* Focus = nullptr);

// A push button on Parent.
platform::TButton* AddDialogButton(platform::TWinControl* Parent, const char* Caption, int Left,
                                   int Top, int Width, int Height);

// The "Set &Undefined State" menu owned by Owner; a click calls OnPick with the control the
// menu was opened on.
platform::TPopupMenu* MakeUndefinedMenu(platform::TComponent* Owner,
                                        std::function<void(platform::TComponent*)> OnPick);

// A dialog that edits one format record through TDlgFormManager: every control change reads
// all controls into the record (DlgFormManagerGetDataFromControls) and writes the others back
// (DlgFormManagerSetDataToControls); with not-set fields allowed each tagged control carries "Set
// &Undefined State" (SetUndefined).
class TRecordDlgForm : public TStdDlgForm {
public:
    TRecordDlgForm(platform::TComponent* AOwner, bool AllowUndefined);

    bool AllowUndefined;
    TDlgFormManager* Manager = nullptr;
    platform::TPopupMenu* UndefinedMenu = nullptr;
    platform::TPageControl* Pages = nullptr;
    platform::TButton *DefaultBtn = nullptr, *CopyFrmtBtn = nullptr, *PasteFrmtBtn = nullptr;

    virtual void DlgFormManagerGetDataFromControls(platform::TObject* Sender) = 0;
    virtual void DlgFormManagerSetDataToControls() = 0;
    virtual void SetUndefined(platform::TComponent* Control) = 0;
    virtual void DefaultClick() = 0;
    virtual void CopyClick() = 0;
    virtual void PasteClick() = 0;

protected:
    // A control changed: the manager's loop runs (not while the controls are rewritten).
    void Changed(platform::TObject* Sender);
    // The control edits record field Field.
    void Tag(platform::TControl* Control, int32_t Field);
    // A page of the dialog's page control (made with its first page).
    platform::TTabSheet* AddPage(const char* Caption, int Width, int Height);
    // "&Default...", Copy and Paste in a row at Top; then the controls show the record and
    // the manager starts.
    void FinishRecordDialog(int Top);
    bool FSetting = false;
};

// The Format Brush is on: formatting dialogs then edit the brush's formats.
bool FormatBrushOn();

// A click of the button row (or a double click in a main list) that must pass the dialog's
// checks before it closes: OK, or anything that is not a button of the row.
bool ClickNeedsValidation(platform::TObject* Sender);

// Shows V in a numeric edit the manager does not hold back; NotSet empties it.
void ShowEditValue(const TDlgFormManager& Manager, TValidationEdit* Edit, int32_t V);

// A formatting dialog's commands: Main edits the document's format, the two Search commands
// (Find and Replace) edit the Find / Replace window's formats through Edit, which returns
// whether the format was changed. MainEnabled, when given, is Main's enabled test (else Main
// is enabled with a document).
void AddFormatDialogCommands(TPanelCommandWindows& Table, int32_t Main,
                             std::function<bool(TCommandManager&)> RunMain, int32_t FindCommand,
                             int32_t ReplaceCommand,
                             std::function<void(TDoc& Doc, TSearchFormat& Format)> Edit,
                             std::function<bool(TCommandManager&)> MainEnabled = nullptr);

} // namespace mv
