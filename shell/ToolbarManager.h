// The toolbar manager builds the main window's toolbars from the toolbar settings and keeps
// them in step with the program: which toolbars show, which buttons fit on the main window's
// row (the rest go to the toolbar's overflow window), the buttons' enabled, pressed and mixed
// states and hints, the double-Ctrl switch between the main and the alternative command
// sets, and the Format Brush's colouring of the buttons whose attributes it carries.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/ToolbarImages.h"
#include "shell/ToolbarRows.h"
#include "shell/ToolbarSettings.h"

namespace mv {
namespace platform {
class TForm;
class TPopupMenu;
class TWinControl;
} // namespace platform

class TSettingsStorage;
class TToolbarCombos;
class TToolbarDropDowns;
class TToolbarDropDownSource;
class TToolbarRow;
class TAdditionalCommands_Form;

// What the manager asks of the program; the default runs everything through the command
// manager and the open-document list. Tests replace it.
class TToolbarHost {
public:
    virtual ~TToolbarHost() = default;
    virtual bool IsCommandEnabled(int32_t Command);
    // 0 on, 1 off, 2 mixed.
    virtual int CommandState(int32_t Command);
    virtual std::string CommandHint(int32_t Command, bool WithHotKey);
    // The menu caption without access-key marks.
    virtual std::string CommandCaption(int32_t Command);
    // Runs the command of a clicked control (its Tag).
    virtual void RunCommand(int32_t Command);
    // The main menu's Undo and Redo captions name the operation; "" when unknown.
    virtual std::string MenuCaption(int32_t Command);
    virtual bool FullScreen();
    // Full screen keeps the toolbars (the full-screen interface option's toolbar bit).
    virtual bool FullScreenKeepsToolbars();
    virtual bool ActiveDocInPreview();
    virtual bool ActiveDocEditsHeaderFooter();
    virtual bool ActiveDocMouseTracking();
    // The main window's tool mode (2: Format Brush).
    virtual int ToolMode();
    virtual void FocusActiveDocument();
    virtual void PlaySwitchSound();
    // The interface refresh after the sets were switched.
    virtual void RefreshInterface();
    virtual uint32_t TickCount();
    virtual uint32_t DoubleClickTime();
    // The colour bar of the highlight (704) and font colour (705) buttons: the colour, or
    // 0x80000000 for none.
    virtual int32_t ToolColor(int32_t Command);
    // What the Format Brush's stored format does with a button's attribute: 0 leaves it
    // alone (aqua), 1 sets it (red), 2 clears it (blue); -1 asks the button's pressed state.
    virtual int BrushAttribute(int32_t Command);
    // The menu a right click on a toolbar row opens (the built-in "TLBAR" menu of the main
    // window); null when there is none.
    virtual platform::TPopupMenu* RowPopupMenu();
};

class TToolbarManager {
public:
    TToolbarManager();
    ~TToolbarManager();
    TToolbarManager(const TToolbarManager&) = delete;
    TToolbarManager& operator=(const TToolbarManager&) = delete;

    // nullptr puts the default host back.
    void SetHost(TToolbarHost* Host);
    TToolbarHost& Host() { return *FHost; }

    // Reads the stored settings (the defaults when none are stored or DontLoad is set).
    void LoadSettings(TSettingsStorage& Storage, int32_t LastRunVer, bool DontLoad);
    void SaveSettings(TSettingsStorage& Storage) const { Settings.Save(Storage); }

    // The control the main rows are placed on, and the width they may take (the control's
    // width less 6 when not given). Rows are freed with the control.
    void SetToolbarArea(platform::TWinControl* Area);

    void RebuildToolbars();
    // The states of every shown row's buttons; a row whose drop-down menu (or colour palette)
    // is open is left as it is, so that the menu stays above an unchanged row.
    void UpdateToolbarStates();
    // The interface refresh: rebuilds when NeedsRebuild (not while a drop-down is open: the
    // rows under it stay), else refreshes the states.
    void RefreshToolbars();
    bool IsToolbarShown(int Number);
    // The shown set or the area's width differs from the one last built, or Back or Forward
    // became enabled before the toolbars carried them.
    bool NeedsRebuild();
    void RepaintToolbars();
    int ToolbarsHeight() const;
    // Command 6263.
    void SwitchToolbars();
    // Opens a toolbar item's control with its command (the combo boxes and drop-downs); false
    // when no shown toolbar holds it.
    bool OpenToolbarItem(int32_t Command);
    // Hides the overflow windows unless one is just being shown.
    void CloseOverflowWindows();
    TToolbarButtonImages& GetButtonImages();
    bool HasDropDown(int32_t Command) const;
    // The width a command's control takes on a row.
    TToolEntry EntryOf(int32_t Command);

    // Fed with every key-down and key-up of the hot-key manager and the document windows.
    void DblCtrlKeyDown(uint16_t Key, uint8_t Shift);
    void DblCtrlKeyUp(uint16_t Key, uint8_t Shift);

    // The settings commands of the View menu.
    void ToggleToolbar(int Number);
    void ToggleLargeButtons();
    void ToggleDropDownMenus();
    void ToggleComboBoxHints();

    // ---- Combo boxes (ToolbarCombos.h)
    TToolbarCombos& Combos();

    // ---- Drop-down menus (ToolbarDropDowns.h)
    TToolbarDropDowns& DropDowns();
    void SetDropDownSource(TToolbarDropDownSource* Source);
    // Opens the menu of a drop-down button on a row below the button.
    void OpenDropDown(TToolbarRow& Row, int32_t Command);
    // The drop-down opened last from Row is still open.
    bool DropDownOpenOn(const TToolbarRow* Row);

    // ---- The rows, for the main window, tests and journeys
    int RowCount(int Toolbar) const;
    TToolbarRow* Row(int Toolbar, int Index) const;
    // The overflow window of a toolbar (null until first needed).
    platform::TForm* OverflowWindow(int Toolbar) const;
    // Shows the overflow window below its "More buttons" button.
    void ShowOverflowWindow(int Toolbar);
    // Called by the "Customize Toolbars" button of an overflow window.
    int CustomizePage = 0;

    TToolbarSettings Settings;
    // Clicks are acted on; false while states are refreshed.
    bool Ready = true;
    // Every button shows enabled and up (the customisation dialog is open).
    bool Customizing = false;
    // An overflow window is being shown (cleared once it shows).
    bool PopupOpen = false;
    bool BackForwardAdded = false;
    uint32_t ShownToolbars = 0; // bit n: toolbar n

    // The commands that get a drop-down button while DropDownMenus is on.
    static const std::vector<int32_t> DropDownCommands;
    // The commands whose attributes a Format Brush format can carry.
    static const std::vector<int32_t> BrushAttributeCommands;

private:
    friend class TToolbarRow;
    friend class TAdditionalCommands_Form;
    void ButtonClick(TToolbarRow& Row, const TToolItem& Item);
    void ReleaseMoreButton(int Toolbar);
    // Opens the drop-down menu or the combo box's list of an item found by OpenToolbarItem.
    void OpenRowItem(TToolbarRow& Row, const TToolItem& Item);
    TToolbarCommandList RowCommands(int Toolbar);
    std::vector<TToolEntry> Entries(const TToolbarCommandList& List);
    int MainRowWidth() const;

    TToolbarHost FDefaultHost;
    TToolbarHost* FHost = &FDefaultHost;
    platform::TWinControl* FArea = nullptr;
    std::unique_ptr<TToolbarButtonImages> FImages;
    std::array<std::vector<TToolbarRow*>, ToolbarCount> FRows{};
    std::array<TAdditionalCommands_Form*, ToolbarCount> FOverflow{};
    TDblCtrlDetector FDblCtrl;
    std::unique_ptr<TToolbarDropDowns> FDropDowns;
    // The row of the drop-down opened last (compared only: it may be gone).
    const TToolbarRow* FDropDownRow = nullptr;
    std::unique_ptr<TToolbarCombos> FCombos;
    bool FRebuilding = false;
    int FBuiltWidth = -1;
};

// A main menu item's caption as a button hint: "&Undo Typing\tCtrl+Z" gives
// "Undo Typing (Ctrl+Z)".
std::string MenuCaptionToHint(const std::string& Caption);

TToolbarManager& GetToolbarManager();
// The manager exists from the shell's start to its end.
void InitToolbarManager();
void DoneToolbarManager();
bool ToolbarManagerExists();

} // namespace mv
