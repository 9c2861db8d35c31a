// The "Style" dialog, which edits the whole style sheet of the active document on a copy
// (new, modify, delete, apply) and hands it back as one undoable change, and the "Style"
// chooser that picks a style name for the Find and Replace windows' style fields.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/ui/FormBase.h"
#include "panels/StyleSheetEdit.h"

namespace mv {

namespace platform {
class TButton;
class TEdit;
class TLabel;
class TListBox;
class TMemo;
class TRadioButton;
class TTreeNode;
class TTreeView;
} // namespace platform

class TPanelCommandWindows;

class TEditStyleListForm : public TStdDlgForm {
public:
    TEditStyleListForm(platform::TComponent* AOwner, TStyleSheetEdit& Edit);

    TStyleSheetEdit& Edit;
    int32_t Highlighted = 0;
    platform::TTreeView* StyleTreeView = nullptr;
    platform::TRadioButton *ViewAsTreeRadBtn = nullptr, *ViewAsLstRadBtn = nullptr;
    platform::TButton *NewBtn = nullptr, *ModifyBtn = nullptr, *DeleteBtn = nullptr,
                      *ImportBtn = nullptr;
    platform::TLabel* StyleDescStrLbl = nullptr;
    platform::TButton* ApplyBtn = nullptr;
    // Something was deleted (the copy then differs even when no style is entered as changed).
    bool Deleted = false;

    // Rebuilds the tree (tree or list view) and selects the highlighted style.
    void FillTree();
    void Highlight(int32_t Index);
    void NewClick();
    void ModifyClick();
    void DeleteClick();
    // OK (Apply false) or "Apply" (the highlighted style is applied to the selection).
    void CloseClick(bool Apply);
    void ButtonsClick(platform::TObject* Sender) override;

    // Re-basing by dragging in the tree: a press on a style's node, the node under the
    // pointer (selected; false when it refuses the drop: the style itself, its base or a style
    // derived from it), and the drop, which makes the target the dragged style's base.
    void BeginDrag(int32_t Dragged);
    bool DragOver(int32_t Target);
    bool DropOn(int32_t Target);
    void EndDrag();

private:
    bool FFilling = false;
    int32_t FDragged = -1;
    bool FDragMoved = false;
    bool EditStyle(int32_t Index, uint8_t Flags);
    bool ValidList();
};

// Runs the dialog on Edit; true on OK or "Apply" (Edit's info then says what to do).
bool ShowStyleListDialog(TStyleSheetEdit& Edit);

// Picks a style name of Doc's sheet, Name preset; on OK Name takes the typed text.
bool ChooseStyleName(const TStyleList& Styles, std::string& Name);

class TStyleNameForm : public TStdDlgForm {
public:
    TStyleNameForm(platform::TComponent* AOwner, const TStyleList& Styles);
    const TStyleList& Styles;
    platform::TEdit* Edt = nullptr;
    platform::TListBox* LstBx = nullptr;
    platform::TMemo* DescMemo = nullptr;
    void EditChanged();
    void ButtonsClick(platform::TObject* Sender) override;

private:
    bool FFilling = false;
};

// The style dialog (9300) and the Find and Replace style choosers (9301, 9302).
void AddStyleListCommands(TPanelCommandWindows& Table);

} // namespace mv
