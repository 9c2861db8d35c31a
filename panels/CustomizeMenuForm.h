// The "Menus" dialog (command 635): the user rearranges the main menu on a working copy that
// the dialog paints as a menu bar with the submenus along the path to the current item.
// Commands are added from a categorised list, items moved with the arrow buttons, renamed,
// removed, new submenus made, the built-in menu brought back and the display of hot keys in
// menus switched; OK stores the working copy as the user's menu and rebuilds the main menu.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "platform/base/Types.h"
#include "platform/ui/Controls.h"

namespace mv {

class TCommandManager;
class TPanelCommandWindows;

namespace platform {
class TButton;
class TCheckBox;
class TComboBox;
class TImageList;
class TListBox;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TScrollBar;
} // namespace platform

// The painted menu: keys and clicks select its items.
class TMenuCustomizeView : public platform::TCustomControl {
public:
    explicit TMenuCustomizeView(platform::TComponent* AOwner);
    bool WantsKey(uint16_t Key) const override;
    void Paint() override;
    void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
    class TCustomizeMenuFrm* Dialog = nullptr;
};

class TCustomizeMenuFrm : public TStdDlgForm {
public:
    // Commands: the command manager whose texts, keys and binding the menu shows.
    TCustomizeMenuFrm(platform::TComponent* AOwner, TCommandManager& Commands);
    ~TCustomizeMenuFrm() override;

    // The scroll box: the painted menu inside it moves with its two scroll bars.
    platform::TPanel* ScrlBx = nullptr;
    platform::TScrollBar *VertBar = nullptr, *HorzBar = nullptr;
    TMenuCustomizeView* MenuView = nullptr;
    platform::TPanel* RightPanel = nullptr;
    platform::TButton *AddBtn = nullptr, *DelBtn = nullptr, *UpBtn = nullptr, *DownBtn = nullptr;
    platform::TComboBox* CmdCmbBx = nullptr;
    platform::TListBox* CmdLstBx = nullptr;
    platform::TButton *RenBtn = nullptr, *NewSubMenuBtn = nullptr, *RestoreBtn = nullptr;
    platform::TCheckBox* ShowHotKeyChkBx = nullptr;

    // The working copy: its Items() are the menu bar.
    platform::TPopupMenu* Work = nullptr;
    platform::TMenuItem* Current = nullptr;
    // The commands of the command list's lines ("Separator" first, 2147483647).
    std::vector<int32_t> ListCommands;
    // Every laid-out item with its rectangle in the view.
    std::vector<std::pair<platform::TMenuItem*, TRect>> Rects;
    std::vector<std::pair<platform::TMenuItem*, platform::TMenuItem*>> Duplicates;
    bool Modified = false;

    // A drag of an item in the painted menu: where it would be dropped (none: Parent null),
    // whether letting it go outside every item removes it, and Esc's cancel.
    // A drag from the command list carries its line's command (ListCommand) instead of Item.
    struct TMenuDrag {
        platform::TMenuItem* Item = nullptr;
        bool FromList = false;
        int32_t ListCommand = 0;
        platform::TMenuItem* Parent = nullptr;
        int Index = -1;
        bool Remove = false;
        bool Cancelled = false;
        bool Moved = false;
    } Drag;
    void BeginItemDrag(platform::TMenuItem* Item);
    void DragOver(TPoint P);
    void EndItemDrag();
    // The pointer of a running drag: the dragging shape over a drop place, the removing one
    // where letting go removes the item, no-drop elsewhere.
    void ShowDragCursor();
    // A line of the command list dragged over the painted menu and let go there.
    void BeginListDrag(int Row);
    void ListDragMove(TPoint ListPoint);
    void EndListDrag(TPoint ListPoint);
    // Scrolls the painted menu so that the rectangle (in its coordinates) is in view; true
    // when it scrolled.
    bool ScrollInView(const TRect& R);

    void LayoutItems();
    TRect ItemRect(const platform::TMenuItem* Item) const;
    platform::TMenuItem* ItemAt(TPoint P) const;
    // Selects Item (a bar item selects its first child) and updates the buttons.
    void SelectItem(platform::TMenuItem* Item);
    void UpdateButtons();
    void CmdCmbBxChange();
    void NewCmdClick();
    void DelClick();
    void MoveClick(int Delta);
    void RenClick();
    void NewSubMenuClick();
    void RestoreClick();
    void ShowHotKeyClick();
    void ViewKey(uint16_t Key);
    void ButtonsClick(platform::TObject* Sender) override;
    void PaintMenu(platform::TCanvas& Canvas);

private:
    void BuildWorkingCopy(bool BuiltIn);
    // Grows a dialog smaller than the screen allows to that size.
    void Enlarge();
    void ArrangeScrollBox();
    void Scrolled();
    // A new item for a line's command ("-" for the separator) inserted at Index of Parent.
    platform::TMenuItem* InsertCommand(platform::TMenuItem* Parent, int Index, int32_t Command);
    const platform::TImageList* ImageOf(int32_t Command);
    std::vector<std::pair<int32_t, std::unique_ptr<platform::TImageList>>> FImages;
    TSize FMinViewSize;
    void Edited(platform::TMenuItem* Select, bool CheckDuplicates);
    void CheckDuplicates();
    bool FReady = false;
    TCommandManager& FCommands;
};

// The command's dialog: true on OK (the main menu was rebuilt from the new stored menu).
bool CustomizeMenusDialog(TCommandManager& Commands);
void AddCustomizeMenuCommands(TPanelCommandWindows& Table);

} // namespace mv
