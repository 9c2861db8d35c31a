// The "Toolbars" dialog (command 6220): the command lists of the three customisable toolbars,
// in both command sets, edited on a working copy of the toolbar settings that "Apply" and OK
// hand to the toolbar manager; Cancel after an apply gives back the settings of the dialog's
// opening. Also the "Status Bar" dialog (command 644), which picks the status-bar panels, and
// the drawing of the command lists with their toolbar images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "platform/base/Types.h"
#include "shell/ToolbarSettings.h"

namespace mv {

class TCommandManager;
class TPanelCommandWindows;
class TToolbarManager;
class TToolbarButtonImages;

namespace platform {
class TButton;
class TCheckBox;
class TCheckListBox;
class TComboBox;
class TListBox;
class TPageControl;
} // namespace platform

// The toolbar the Toolbars dialog opens on (0-2): the one chosen when it last closed with OK,
// or the one whose overflow window asked for it.
extern int LastCustomizedToolbar;

// The height of a command list's items.
constexpr int CommandListItemHeight = 24;

// Draws row Index of an owner-drawn command list whose items carry their command as object:
// the command's image in a raised cell, then its text, shortened to fit.
void DrawCommandListItem(platform::TListBox& List, int Index, const TRect& Rect,
                         const TToolbarSettings& Settings, const TToolbarButtonImages& Images,
                         const std::vector<int32_t>& NewCommands, bool PlainLists);
// The hint of a command list at a client point: the text of the item there when the list is
// too narrow to show it whole, else "".
std::string LongItemHint(platform::TListBox& List, int X, int Y);

class TCustomizeToolbarForm : public TStdDlgForm {
public:
    TCustomizeToolbarForm(platform::TComponent* AOwner, TCommandManager& Commands,
                          TToolbarManager& Toolbars);
    ~TCustomizeToolbarForm() override;

    platform::TPageControl* SetPages = nullptr;
    platform::TComboBox* CategoryCmb = nullptr;
    platform::TComboBox* ToolbarCmb = nullptr;
    platform::TListBox* AvailableLst = nullptr;
    platform::TListBox* InstalledLst = nullptr;
    platform::TButton *AddBtn = nullptr, *RemoveBtn = nullptr;
    platform::TButton *UpBtn = nullptr, *DownBtn = nullptr;
    platform::TButton* RestoreBtn = nullptr;
    platform::TCheckBox *HotKeysChk = nullptr, *DblCtrlChk = nullptr;

    // The working copy and the settings as they were at opening.
    TToolbarSettings Work, Backup;
    bool Changed = false;
    bool Applied = false;
    // The commands of the available list's rows ("Separator" first).
    std::vector<int32_t> AvailableRows;
    // The installed row a drag would drop before (-1: none shown).
    int DropRow = -1;

    int CurrentToolbar() const;
    TToolbarCommandList& Installed();

    void FillAvailable(int32_t Keep);
    void FillInstalled(int Select);
    void UpdateButtons();
    void AddClick();
    void RemoveClick();
    void MoveClick(int Delta);
    void ToolbarChange();
    void CategoryChange();
    void PageChange();
    void RestoreClick();
    void Apply();
    // Drops: an available row (or an installed one) before installed row To; an installed row
    // back onto the available list.
    void DropOnInstalled(bool FromInstalled, int Row, int To);
    void DropOnAvailable(int Row);
    // OK with edits or changed options applies; Cancel after an apply restores the backup.
    void Finish(bool Ok);
    void ButtonsClick(platform::TObject* Sender) override;

private:
    struct TDrag {
        platform::TListBox* Source = nullptr;
        int Row = -1;
        TPoint Start{};
        bool Dragging = false;
    } FDrag;
    void MouseDown(platform::TListBox* List, int X, int Y);
    void MouseMove(platform::TListBox* List, int X, int Y);
    void MouseUp(platform::TListBox* List, int X, int Y);
    void Edited();
    TCommandManager& FCommands;
    TToolbarManager& FToolbars;
    bool FUpdating = false;
};

// The "Status Bar" dialog: a check list of the status-bar items; every check changes the
// panel set at once, Cancel gives back the set of the dialog's opening.
class TCustomizeStatusBar : public TStdDlgForm {
public:
    explicit TCustomizeStatusBar(platform::TComponent* AOwner);
    platform::TCheckListBox* ItemsLst = nullptr;
    uint16_t KeptPanels = 0;
    void ButtonsClick(platform::TObject* Sender) override;

private:
    void CheckChange();
};

// The "New Commands" dialog: the commands this version added, as the command manager collected
// them, each with its image and its hint with category, and how to place them.
class TNewCmdFrm : public TStdDlgForm {
public:
    TNewCmdFrm(platform::TComponent* AOwner, TCommandManager& Commands);
    platform::TListBox* CommandsLst = nullptr;
};
void ShowNewCommands(TCommandManager& Commands);

// The names of the status-bar items, bit i of the panel set showing item i.
extern const char* const StatusBarItemNames[13];

// Command 6220: true on OK.
bool ShowCustomizeToolbars(TCommandManager& Commands, TToolbarManager& Toolbars);
void AddCustomizeToolbarCommands(TPanelCommandWindows& Table);

} // namespace mv
