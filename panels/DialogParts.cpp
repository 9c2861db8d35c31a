/*
 * Makes small controls for the panels' dialogs and runs the shared part of the dialogs that edit
 * one format record. A derived constructor adds its pages and tagged controls, then calls
 * FinishRecordDialog, which shows the record and only then activates the manager. From there a
 * control's change goes through Changed to the manager, whose two callbacks lead to the derived
 * class's reading and writing of the record. The last function registers a dialog's command
 * together with its Find and Replace variants.
 */
#include "panels/DialogParts.h"

#include "document/Doc.h"
#include "docwindow/FindReplaceForm.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

TLabel* AddDialogLabel(TWinControl* Parent, const char* Caption, int Left, int Top,
                       TWinControl* Focus) {
    auto* L = new TLabel(Parent);
    L->SetParent(Parent);
    L->SetCaption(Caption);
    L->SetLeft(Left);
    L->SetTop(Top);
    if (Focus) L->SetFocusControl(Focus);
    return L;
}

TButton* AddDialogButton(TWinControl* Parent, const char* Caption, int Left, int Top, int Width,
                         int Height) {
    auto* B = new TButton(Parent);
    B->SetParent(Parent);
    B->SetCaption(Caption);
    B->SetBounds(Left, Top, Width, Height);
    return B;
}

TPopupMenu* MakeUndefinedMenu(TComponent* Owner, std::function<void(TComponent*)> OnPick) {
    auto* Menu = new TPopupMenu(Owner);
    auto* Item = new TMenuItem(Menu);
    Item->SetCaption("Set &Undefined State");
    // One menu serves many controls, so the control is asked for at the click and not when the
    // menu is built.
    Item->OnClick = [Menu, OnPick](TObject*) { OnPick(Menu->PopupComponent()); };
    Menu->Items()->Add(Item);
    return Menu;
}

bool FormatBrushOn() {
    return MainServices().Modes->ToolMode() == 2;
}

TRecordDlgForm::TRecordDlgForm(TComponent* AOwner, bool AAllowUndefined)
    : TStdDlgForm(AOwner), AllowUndefined(AAllowUndefined) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    Manager = new TDlgFormManager(this);
    Manager->OnGetDataFromControls = [this](TObject* Sender) {
        DlgFormManagerGetDataFromControls(Sender);
    };
    Manager->OnSetDataToControls = [this](TObject*) { DlgFormManagerSetDataToControls(); };
    UndefinedMenu = MakeUndefinedMenu(this, [this](TComponent* C) { SetUndefined(C); });
}

void TRecordDlgForm::Changed(TObject* Sender) {
    // Writing the record into the controls can fire their change handlers; with FSetting true
    // these are dropped, so half-written controls are not read back.
    if (!FSetting) Manager->ControlChanged(Sender);
}

void TRecordDlgForm::Tag(TControl* Control, int32_t Field) {
    Control->SetTag(Field);
    if (AllowUndefined) Control->SetPopupMenu(UndefinedMenu);
}

TTabSheet* TRecordDlgForm::AddPage(const char* Caption, int Width, int Height) {
    // The first page fixes the size of the page control; Width and Height of later calls are
    // ignored.
    if (!Pages) {
        Pages = new TPageControl(this);
        Pages->SetParent(this);
        Pages->SetBounds(8, 8, Width, Height);
    }
    auto* Page = new TTabSheet(this);
    Page->SetPageControl(Pages);
    Page->SetCaption(Caption);
    return Page;
}

// Call this last, from the constructor of the class that implements the pure virtual methods: it
// calls one of them, and the controls that method fills must exist by then.
void TRecordDlgForm::FinishRecordDialog(int Top) {
    // Narrow enough to leave the OK and Cancel buttons of a 400-pixel dialog their room.
    DefaultBtn = AddDialogButton(this, "&Default...", 8, Top, 70, 25);
    CopyFrmtBtn = AddDialogButton(this, "Copy", 82, Top, 70, 25);
    PasteFrmtBtn = AddDialogButton(this, "Paste", 156, Top, 70, 25);
    DefaultBtn->OnClick = [this](TObject*) { DefaultClick(); };
    CopyFrmtBtn->OnClick = [this](TObject*) { CopyClick(); };
    PasteFrmtBtn->OnClick = [this](TObject*) { PasteClick(); };
    DlgFormManagerSetDataToControls();
    Manager->Active = true;
}

bool ClickNeedsValidation(TObject* Sender) {
    auto* B = dynamic_cast<TDlgButton*>(Sender);
    // Cancel gives false. A null sender or a list fails the cast and gives true, so a double click
    // is checked like OK.
    return !B || B->Kind() == dbkOK;
}

void ShowEditValue(const TDlgFormManager& Manager, TValidationEdit* Edit, int32_t V) {
    if (!Manager.IsIncluded(Edit)) return;
    // NotSet is a marker and must not reach SetValue, which would take it for a number.
    if (V == NotSet) {
        Edit->SetEmpty(true);
        return;
    }
    Edit->SetEmpty(false);
    Edit->SetValue(V);
    Edit->UpdateText();
}

void AddFormatDialogCommands(TPanelCommandWindows& Table, int32_t Main,
                             std::function<bool(TCommandManager&)> RunMain, int32_t FindCommand,
                             int32_t ReplaceCommand,
                             std::function<void(TDoc& Doc, TSearchFormat& Format)> Edit,
                             std::function<bool(TCommandManager&)> MainEnabled) {
    Table.Add(Main, {std::move(MainEnabled),
                     [RunMain](TCommandManager& M, const void*) { return RunMain(M); }});
    for (int32_t Command : {FindCommand, ReplaceCommand})
        Table.Add(Command, {nullptr, [Command, Edit](TCommandManager& M, const void*) {
                                TDoc* Doc = M.GetCommandDoc();
                                if (!Doc) return false;
                                TFindReplaceForm* Find = FindReplaceForm();
                                TSearchFormat* Format =
                                    Find ? Find->FormatOfCommand(Command) : nullptr;
                                if (!Format) return true;
                                Edit(*Doc, *Format);
                                // Format is non-null only when Find is, so Find can be used here.
                                // Edit returns nothing, so the window is rearranged after an edit
                                // whether or not the format changed.
                                Find->ArrangeControls(false);
                                return true;
                            }});
}

} // namespace mv
