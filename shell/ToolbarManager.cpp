/*
 * Turns the stored toolbar settings into rows of buttons in the main window and keeps those rows
 * in step with the program. RebuildToolbars takes each shown toolbar's command list, gives every
 * command a kind and a width, and lets FitToolbarRows split the result: the first row goes into
 * the toolbar area, the others into a small overflow window. UpdateToolbarStates then refreshes
 * pressed, enabled, colour and hint data without touching the layout, and RefreshToolbars picks
 * between the two. Clicks come back through ButtonClick and OpenDropDown, which do nothing while
 * Ready is false. The manager reaches commands, documents and options through a TToolbarHost,
 * whose default version asks the program's own services.
 */
#include "shell/ToolbarManager.h"

#include <algorithm>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "platform/base/Clock.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Menus.h"
#include "platform/ui/SystemMetrics.h"
#include "shell/DocDispatcher.h"
#include "shell/HotKeys.h"
#include "shell/KeyCode.h"
#include "shell/MainForm.h"
#include "shell/MainMenu.h"
#include "shell/MainServices.h"
#include "shell/ToolbarCombos.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/ToolbarRow.h"
#include "shell/commands/CommandManager.h"

namespace mv {
namespace toolbar_manager {

// The one manager of the program: GetToolbarManager makes it on first use and DoneToolbarManager
// frees it.
std::unique_ptr<TToolbarManager> TheToolbarManager;

constexpr int32_t SwitchSoundEvent = 300;
// The virtual-key code of Ctrl (VK_CONTROL), compared with the Key of the double-Ctrl handlers.
constexpr uint16_t CtrlKey = 17;

// The combo boxes' design widths; their panels are 10 pixels wider.
struct TComboWidth {
    int32_t Command;
    int Width;
};
// The zoom and font boxes are wider than they were designed, so that "100%" and the common
// font names show whole in the window layer's font.
constexpr TComboWidth ComboWidths[] = {{206100, 65},  {209050, 110}, {209150, 80},
                                       {212100, 135}, {212200, 48},  {212400, 85}};

// Returns 0 for a command that is no combo box; EntryOf relies on that to tell the boxes from
// other commands.
int ComboWidth(int32_t Command) {
    for (const TComboWidth& C : ComboWidths)
        if (C.Command == Command) return C.Width;
    return 0;
}

} // namespace toolbar_manager

// "&Undo Typing\tCtrl+Z" becomes "Undo Typing (Ctrl+Z)": the access-key marks go ("&&" stays
// one "&") and the hot key follows in brackets.
std::string MenuCaptionToHint(const std::string& Caption) {
    std::string Text, Key;
    // Without a tab, Tab is npos, so Head is the whole caption and Key stays empty.
    const size_t Tab = Caption.find('\t');
    const std::string Head = Caption.substr(0, Tab);
    // "Cut && Paste" gives "Cut & Paste": the first "&" is skipped and the second copied. A single
    // "&" at the very end has nothing to mark and is dropped.
    for (size_t i = 0; i < Head.size(); ++i) {
        // A mark takes the character after it as it is.
        if (Head[i] == '&' && ++i == Head.size()) break;
        Text += Head[i];
    }
    if (Tab != std::string::npos) Key = Caption.substr(Tab + 1);
    // A tab with nothing after it adds no empty brackets.
    return Key.empty() ? Text : Text + " (" + Key + ")";
}

namespace toolbar_manager {

bool Contains(const std::vector<int32_t>& List, int32_t Command) {
    return std::find(List.begin(), List.end(), Command) != List.end();
}

} // namespace toolbar_manager

using namespace toolbar_manager;

// Commands whose buttons get an arrow part while Settings.DropDownMenus is on; HasDropDown names
// three more that have one whatever the setting.
const std::vector<int32_t> TToolbarManager::DropDownCommands = {
    100,  120,  200, 300, 1260, 3360,  3485,  4020,  3960, 3540, 3560, 3580,
    3600, 3620, 702, 704, 705,  12440, 12445, 15600, 9320, 9321, 9322, 12160};

// Commands that get a coloured frame while the tool mode is 2; UpdateToolbarStates picks the
// colour.
const std::vector<int32_t> TToolbarManager::BrushAttributeCommands = {
    702,    209050, 9000,  9080,  9081,  9082,  9083,  9180,  9200,  9220,   9270,   9271,   9272,
    209150, 12000,  704,   705,   12120, 12140, 12160, 12161, 12162, 12163,  12164,  12165,  12166,
    12167,  12168,  12170, 12171, 12180, 12200, 12210, 12215, 12520, 212100, 212200, 212400, 12285};

// ---- The default host ----

bool TToolbarHost::IsCommandEnabled(int32_t Command) {
    return GetCommandManager().IsCommandEnabled(Command);
}
int TToolbarHost::CommandState(int32_t Command) {
    return GetCommandManager().GetCommandState(Command);
}
std::string TToolbarHost::CommandHint(int32_t Command, bool WithHotKey) {
    return GetCommandManager().GetCommandHint(Command, WithHotKey);
}
std::string TToolbarHost::CommandCaption(int32_t Command) {
    return GetCommandManager().GetCommandCaption(Command, false);
}
void TToolbarHost::RunCommand(int32_t Command) {
    GetCommandManager().Execute(Command);
}
// Finds the item of the main menu whose Tag is the command. The result is empty without a main
// form, a menu or such an item, and the caller then keeps the button's own hint.
std::string TToolbarHost::MenuCaption(int32_t Command) {
    TMainForm* Main = GetMainForm();
    platform::TMenuItem* Item =
        Main && Main->Menu() ? Main->Menu()->FindItemByTag(Command) : nullptr;
    return Item ? MenuCaptionToHint(Item->Caption()) : std::string();
}
bool TToolbarHost::FullScreen() {
    return MainServices().Modes->FullScreenMode();
}
bool TToolbarHost::FullScreenKeepsToolbars() {
    return (Options.View.FS_GUI & fsgToolbars) != 0;
}
bool TToolbarHost::ActiveDocInPreview() {
    const TDoc* Doc = GetActiveDoc();
    return Doc && DocLayout(*Doc).PrintPreview;
}
bool TToolbarHost::ActiveDocEditsHeaderFooter() {
    const TDoc* Doc = GetActiveDoc();
    return Doc && Doc->EditedHeaderFooter;
}
bool TToolbarHost::ActiveDocMouseTracking() {
    const TDoc* Doc = GetActiveDoc();
    return Doc && Doc->IsMouseTracking();
}
int TToolbarHost::ToolMode() {
    return MainServices().Modes->ToolMode();
}
// ButtonClick calls this before it runs a command, so that the keyboard is back in the document by
// then. Nothing happens without an active document or when its form cannot take the focus.
void TToolbarHost::FocusActiveDocument() {
    TDoc* Doc = GetActiveDoc();
    TDocForm* Form = Doc ? DocFormOf(*Doc) : nullptr;
    if (!Form || !Form->CanFocus()) return;
    Form->SetFocus();
    // The keys go to the document's view itself: a window that never had a focused control
    // keeps the focus where it was (a toolbar box would then never follow the caret).
    if (platform::TCustomControl* View = Form->View(); View && View->CanFocus()) View->SetFocus();
}
void TToolbarHost::PlaySwitchSound() {
    PlayEvent(SwitchSoundEvent);
}
void TToolbarHost::RefreshInterface() {
    MainServices().Refresh->UpdateUI();
}
uint32_t TToolbarHost::TickCount() {
    return platform::GetTickCount();
}
uint32_t TToolbarHost::DoubleClickTime() {
    return platform::DoubleClickTime();
}
// The colour for the bar on a highlight or font colour button; NoToolColor for other commands. In
// tool mode 2 it comes from the copied character format, and is NoToolColor while no format has
// been copied; in other modes it comes from the options.
int32_t TToolbarHost::ToolColor(int32_t Command) {
    if (Command != cmToolHighlight && Command != cmToolFontColor) return NoToolColor;
    if (ToolMode() == 2) {
        if (!FontFormatClipboard.Filled) return NoToolColor;
        const TCharFormat& F = FontFormatClipboard.CharFormat;
        return Command == cmToolHighlight ? F.Highlight : F.Color;
    }
    return Command == cmToolHighlight ? Options.Internal.HiliteCol : Options.Internal.FontCol;
}
// A code for the frame of a button in tool mode 2: 0 is drawn aqua and 1 red. With -1 the host
// leaves the choice to UpdateToolbarStates, which goes by the command's state.
int TToolbarHost::BrushAttribute(int32_t Command) {
    switch (Command) {
    case cmToolFormatBrush:
    case cmParagraphFormat:
    case cmFontFormat:
        return 0;
    case cmToolHighlight:
    case cmToolFontColor:
        return ToolColor(Command) == NoToolColor ? 0 : 1;
    default:
        return -1;
    }
}

platform::TPopupMenu* TToolbarHost::RowPopupMenu() {
    TMainForm* Main = GetMainForm();
    return Main ? GetResourcePopupMenu(*Main, "TLBAR", true) : nullptr;
}

// ---- The overflow window ----

// A key of the overflow window pressed (Down) or released goes to the hot keys as the main
// window's keys go: with Alt held as a system key. True when a hot key took it.
static bool HotKeyTook(uint16_t Key, platform::TShiftState Shift, bool Down) {
    // The handlers take the message by reference and report through its Result.
    THotKeyMessage Msg{Key, Shift.KeysOnly().Bits()};
    THotKeyManager& H = GetHotKeyManager();
    if (Shift.Contains(platform::ssAlt))
        Down ? H.WMSysKeyDown(Msg) : H.WMSysKeyUp(Msg);
    else
        Down ? H.CNKeyDown(Msg) : H.CNKeyUp(Msg);
    return Msg.Result != 0;
}

// A borderless window below the "More buttons" button with the rows that did not fit, a line
// and the "Customize Toolbars" button. It hides itself when it loses activation or on Escape,
// unless it is still being shown.
class TAdditionalCommands_Form : public platform::TForm {
public:
    // The form has no owner, so the manager deletes it in its destructor. Width is the client
    // width; the height of 25 set here holds the line and the button alone until Arrange adds room
    // for rows.
    TAdditionalCommands_Form(TToolbarManager& Manager, int Toolbar, int Width)
        : platform::TForm(nullptr), FManager(Manager), FToolbar(Toolbar) {
        SetBorderStyle(platform::bsNone);
        SetFormStyle(platform::fsStayOnTop);
        SetKeyPreview(true);
        Panel = new platform::TPanel(this);
        Panel->SetParent(this);
        Panel->SetBevelOuter(platform::bvRaised);
        Panel->SetAlign(platform::alClient);
        Line = new platform::TBevel(this);
        Line->SetParent(Panel);
        Line->SetShape(platform::bsTopLine);
        Customize = new platform::TSpeedButton(this);
        Customize->SetParent(Panel);
        Customize->SetFlat(true);
        Customize->SetCaption(GetCommandManager().GetCommandHint(cmCustomizeToolbars, false));
        Customize->SetTag(Toolbar);
        // The window goes first, and the page is set before the command runs so that it is in
        // place when the customize dialog is asked for.
        Customize->OnClick = [this](platform::TObject*) {
            Hide();
            FManager.CustomizePage = FToolbar;
            FManager.Host().RunCommand(cmCustomizeToolbars);
            if (TMainForm* Main = GetMainForm()) Main->SetFocus();
        };
        SetClientSize(Width, 25);
        OnDeactivate = [this](platform::TObject*) { HideUnlessShowing(); };
        // Escape closes the window; every other key goes to the hot keys, so that the
        // program's shortcuts work while the window has the keyboard.
        OnKeyDown = [this](platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
            if (Key == platform::VK_ESCAPE) {
                // A zeroed key counts as handled and goes no further.
                Key = 0;
                HideUnlessShowing();
                return;
            }
            if (HotKeyTook(Key, Shift, true)) Key = 0;
        };
        OnKeyUp = [](platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
            if (HotKeyTook(Key, Shift, false)) Key = 0;
        };
        // Each way of hiding the window ends here, so the "More buttons" button does not stay
        // pressed.
        OnHide = [this](platform::TObject*) { FManager.ReleaseMoreButton(FToolbar); };
    }

    // PopupOpen is set by ShowOverflowWindow just before the window shows and cleared by a queued
    // call. A deactivation that arrives in between must not close the window again.
    void HideUnlessShowing() {
        if (!FManager.PopupOpen) Hide();
    }

    // Places the line and the button below the rows.
    void Arrange(int Rows, int RowHeight) {
        // The rows start 2 pixels down, see RebuildToolbars. With two rows of 26 pixels H is 77:
        // the rows end at 54, the line sits at 55 and the button runs from 58 to 75. A change to
        // the 25 needs matching changes to the 22 and 19 below.
        const int H = Rows * RowHeight + 25;
        SetClientHeight(H);
        const int W = ClientWidth();
        Line->SetBounds(2, H - 22, W - 4, 2);
        Customize->SetBounds(2, H - 19, W - 4, 17);
    }

    // Open to the manager, which makes this panel the parent of the rows that did not fit.
    platform::TPanel* Panel = nullptr;
    platform::TBevel* Line = nullptr;
    platform::TSpeedButton* Customize = nullptr;

private:
    TToolbarManager& FManager;
    int FToolbar;
};

// ---- TToolbarManager ----

TToolbarManager::TToolbarManager() = default;

// Rows have no owner and are freed here. They go before the overflow windows because the second
// and later rows sit on the panels of those windows.
TToolbarManager::~TToolbarManager() {
    for (auto& Rows : FRows)
        for (TToolbarRow* Row : Rows)
            delete Row;
    for (TAdditionalCommands_Form*& Form : FOverflow) {
        delete Form;
        Form = nullptr;
    }
}

// Null brings back the default host, so FHost can be used without a check. Another host is not
// owned and must live as long as it is set here.
void TToolbarManager::SetHost(TToolbarHost* Host) {
    FHost = Host ? Host : &FDefaultHost;
}

void TToolbarManager::LoadSettings(TSettingsStorage& Storage, int32_t LastRunVer, bool DontLoad) {
    if (DontLoad)
        Settings.SetDefaults();
    else
        Settings.LoadOrDefaults(Storage, LastRunVer);
}

// Frees the rows of the old area; the overflow windows are kept for the next build. No rows are
// made here: a width of -1 matches no real client width, so NeedsRebuild answers true at the next
// refresh once an area is set.
void TToolbarManager::SetToolbarArea(platform::TWinControl* Area) {
    if (Area == FArea) return;
    for (auto& Rows : FRows) {
        for (TToolbarRow* Row : Rows)
            delete Row;
        Rows.clear();
    }
    ShownToolbars = 0;
    FBuiltWidth = -1;
    FArea = Area;
}

// Made on first need, with the large lists included if large buttons are already on.
TToolbarButtonImages& TToolbarManager::GetButtonImages() {
    if (!FImages) {
        FImages = std::make_unique<TToolbarButtonImages>();
        FImages->LoadImages(Settings.LargeButtons);
    }
    return *FImages;
}

bool TToolbarManager::HasDropDown(int32_t Command) const {
    if (Command == cmToolFormatBrush || Command == cmToolHighlight || Command == cmToolFontColor)
        return true;
    return Settings.DropDownMenus && Contains(DropDownCommands, Command);
}

// Full screen comes first and hides all toolbars unless the option keeps them. Toolbars 3 and 4
// then follow the state of the active document and ignore the Visible setting. The others need to
// be visible, have commands in the set in use, and give way to print preview.
bool TToolbarManager::IsToolbarShown(int Number) {
    if (Number < 0 || Number >= ToolbarCount) return false;
    if (FHost->FullScreen() && !FHost->FullScreenKeepsToolbars()) return false;
    if (Number == 3) return FHost->ActiveDocInPreview();
    if (Number == 4) return FHost->ActiveDocEditsHeaderFooter();
    const TSingleToolbarSettings& T = Settings.Toolbar(Number);
    return T.Visible && !T.ActiveCommands().empty() && !FHost->ActiveDocInPreview();
}

// Compares what should be shown now with what the last build recorded. Bit i stands for toolbar i,
// so toolbars 0 and 2 give 1 + 4 = 5. A changed width counts too, because it changes which
// commands fit.
bool TToolbarManager::NeedsRebuild() {
    uint32_t Shown = 0;
    for (int i = 0; i < ToolbarCount; ++i)
        if (IsToolbarShown(i)) Shown |= 1u << i;
    if (Shown != ShownToolbars || (FArea && FArea->ClientWidth() != FBuiltWidth)) return true;
    // Back and Forward join the toolbar when either of them first becomes usable, which takes one
    // more build.
    return !BackForwardAdded && (FHost->IsCommandEnabled(cmHyperlinkBack) ||
                                 FHost->IsCommandEnabled(cmHyperlinkForward));
}

// The commands to lay out for a toolbar. The visible stored toolbar with the highest number also
// gets Back and Forward, from the first time either is enabled; BackForwardAdded then keeps them
// there even when both are disabled again. The result is a copy, so the stored settings do not
// change.
TToolbarCommandList TToolbarManager::RowCommands(int Toolbar) {
    const TToolbarCommandList& List = Settings.Toolbar(Toolbar).ActiveCommands();
    int LastVisible = -1;
    for (int i = 0; i < StoredToolbarCount; ++i)
        if (Settings.Toolbar(i).Visible) LastVisible = i;
    if (Toolbar != LastVisible) return List;
    if (!BackForwardAdded && !FHost->IsCommandEnabled(cmHyperlinkBack) &&
        !FHost->IsCommandEnabled(cmHyperlinkForward))
        return List;
    BackForwardAdded = true;
    return WithBackForward(List);
}

// Gives a command its kind and its width in pixels, which FitToolbarRows uses to break the rows.
// The order of the tests matters: a combo box is recognised before the lack of an image can make
// it a text button, and a text button gets no arrow part even if the command has a menu.
TToolEntry TToolbarManager::EntryOf(int32_t Command) {
    const bool Large = Settings.LargeButtons;
    const int Button = Large ? 46 : 23;
    if (Command == ToolbarSeparator) return {Command, TToolItemKind::Separator, 8};
    // The 10 pixels are the margin of the panel around the box: command 209150 takes 80 + 10 = 90.
    if (const int W = ComboWidth(Command)) return {Command, TToolItemKind::Combo, W + 10};
    // A command without an image shows its caption instead. If there is no caption or no area
    // either, it falls through to a plain or drop-down button.
    if (GetButtonImages().ImageIndexOf(Command) < 0 && Command != cmSwitchToolbars) {
        const std::string Caption = FHost->CommandCaption(Command);
        if (!Caption.empty() && FArea) {
            platform::TCanvas* Canvas = nullptr;
            if (platform::TForm* Form = FArea->GetParentForm()) Canvas = &Form->Canvas();
            // Measured on the parent form's canvas. Without a form the width is estimated at 6
            // pixels a character, so a caption of 4 characters takes 24 + 10 = 34.
            const int Width = Canvas ? Canvas->TextWidth(platform::TStrings::ToWide(Caption))
                                     : int(Caption.size()) * 6;
            return {Command, TToolItemKind::TextButton, Width + 10};
        }
    }
    // The arrow adds half a button, rounded down: 23 * 3 / 2 = 34, and 69 for large buttons.
    if (HasDropDown(Command)) return {Command, TToolItemKind::DropDown, Button * 3 / 2};
    return {Command, TToolItemKind::Button, Button};
}

std::vector<TToolEntry> TToolbarManager::Entries(const TToolbarCommandList& List) {
    std::vector<TToolEntry> Out;
    Out.reserve(List.size());
    for (int32_t C : List)
        Out.push_back(EntryOf(C));
    return Out;
}

// The width offered to the commands, 6 pixels less than the row itself, which spans the whole
// area.
int TToolbarManager::MainRowWidth() const {
    return FArea ? FArea->ClientWidth() - 6 : 0;
}

// Lays out all toolbars anew. Existing row controls are reused where possible, surplus ones
// deleted and missing ones made; the button lists are filled from scratch each time. Nothing
// happens without an area, and a call that arrives during a build returns at once, since the row
// lists are being changed.
void TToolbarManager::RebuildToolbars() {
    if (FRebuilding || !FArea) return;
    FRebuilding = true;
    // Rows may be deleted below, so the row of the last drop-down must not be remembered.
    FDropDownRow = nullptr;
    ShownToolbars = 0;
    // NeedsRebuild compares the area's width with this one.
    FBuiltWidth = FArea->ClientWidth();
    TToolbarButtonImages& Images = GetButtonImages();
    Images.LoadImages(Settings.LargeButtons);
    const bool Large = Settings.LargeButtons;
    platform::TImageList* Normal = Large ? Images.LargeImages() : Images.Images();
    platform::TImageList* Disabled = Large ? Images.LargeDisabledImages() : Images.DisabledImages();
    // The button height plus 4 pixels: 26 for normal and 48 for large buttons.
    const int RowHeight = Large ? 44 + 4 : 22 + 4;
    for (int t = 0; t < ToolbarCount; ++t) {
        std::vector<TToolbarRow*>& Rows = FRows[t];
        std::vector<std::vector<TToolItem>> Fitted;
        if (IsToolbarShown(t)) {
            ShownToolbars |= 1u << t;
            const TToolbarCommandList List = RowCommands(t);
            TToolRowFit Fit;
            Fit.MainWidth = MainRowWidth();
            Fit.OverflowWidth = ScaleByScreenDPI(150);
            Fit.LargeButtons = Large;
            Fitted = FitToolbarRows(Entries(List), Fit);
        }
        // A hidden toolbar has an empty Fitted and so loses all its rows here.
        while (Rows.size() > Fitted.size()) {
            delete Rows.back();
            Rows.pop_back();
        }
        for (size_t r = 0; r < Fitted.size(); ++r) {
            if (r >= Rows.size()) {
                // The handlers are set once, when the row is made, and stay with it when later
                // builds reuse it. The row has no owner; the manager deletes it.
                TToolbarRow* Row = new TToolbarRow(nullptr, t, int(r));
                // A press on a drop-down button's arrow part opens its menu at once; the
                // held button then points into the menu.
                Row->OnItemClick = [this](TToolbarRow& R, const TToolItem& Item) {
                    ButtonClick(R, Item);
                };
                Row->OnArrowPress = [this](TToolbarRow& R, const TToolItem& Item) {
                    OpenDropDown(R, Item.Command);
                };
                Row->OnMenuPointer = [this](TPoint ScreenPoint, bool Released) {
                    DropDowns().PointerFromButton(ScreenPoint, Released);
                };
                Rows.push_back(Row);
            }
            TToolbarRow* Row = Rows[r];
            if (r == 0) {
                Row->SetParent(FArea);
                Row->SetBounds(0, 0, FArea->ClientWidth(), RowHeight);
            } else {
                // A reference to the slot, so that a window made here is kept for later builds. At
                // an unscaled 150 its width is 156; the rows start at 2 and are 152 wide, which
                // leaves 2 pixels on each side.
                TAdditionalCommands_Form*& Form = FOverflow[t];
                const int Available = ScaleByScreenDPI(150);
                if (!Form) Form = new TAdditionalCommands_Form(*this, t, Available + 6);
                Row->SetParent(Form->Panel);
                // The second row (r = 1) is the first one in the window, at 2; with normal buttons
                // the next is at 2 + 26 = 28.
                Row->SetBounds(2, 2 + int(r - 1) * RowHeight, Available + 2, RowHeight);
            }
            // Set on each build, because a reused row may have been made for the other button
            // size.
            Row->SetImages(Normal, Disabled);
            // Its Tag, the toolbar number, tells the menu which toolbar it was opened on.
            Row->SetPopupMenu(FHost->RowPopupMenu());
            Row->SetButtonSize(Large ? 46 : 23, Large ? 44 : 22);
            std::vector<TToolbarRow::TButton>& Buttons = Row->Buttons();
            Buttons.clear();
            for (const TToolItem& Item : Fitted[r]) {
                TToolbarRow::TButton B;
                B.Item = Item;
                const int32_t C = Item.Command;
                // A command without an image has index -1; it is raised to 0 so that the index is
                // not negative.
                B.Image = std::max(0, Images.ImageIndexOf(C));
                if (Item.Kind == TToolItemKind::TextButton || Item.Kind == TToolItemKind::Combo)
                    B.Caption = FHost->CommandCaption(C);
                if (Item.Kind != TToolItemKind::Separator && C != cmMoreButtons)
                    B.Hint = FHost->CommandHint(C, Settings.ShowHotKeys);
                else if (C == cmMoreButtons)
                    B.Hint = "More buttons";
                Buttons.push_back(std::move(B));
            }
            Row->Invalidate();
        }
        if (Fitted.size() > 1 && FOverflow[t])
            FOverflow[t]->Arrange(int(Fitted.size()) - 1, RowHeight);
    }
    // The main rows stack in number order.
    int Y = 0;
    // Toolbars without rows take up no space: two shown toolbars with normal buttons stand at 0
    // and 26, whatever their numbers. The overflow rows keep the places given above.
    for (int t = 0; t < ToolbarCount; ++t)
        if (!FRows[t].empty()) {
            FRows[t][0]->SetTop(Y);
            Y += FRows[t][0]->Height();
        }
    FRebuilding = false;
    Combos().Sync();
    // The new buttons hold no command states yet; this fills them in.
    UpdateToolbarStates();
}

// Asks the host for the present state of each button and repaints just the rows where something
// differs. Ready is false meanwhile, so a click or a drop-down request that arrives during the
// update is ignored.
void TToolbarManager::UpdateToolbarStates() {
    Ready = false;
    const bool Brush = FHost->ToolMode() == 2;
    for (int t = 0; t < ToolbarCount; ++t) {
        if (!(ShownToolbars & (1u << t))) continue;
        for (TToolbarRow* Row : FRows[t]) {
            // The row keeps its look while its menu is open; otherwise the button that ButtonClick
            // has shown pressed would spring back.
            if (DropDownOpenOn(Row)) continue;
            bool Changed = false;
            for (TToolbarRow::TButton& B : Row->Buttons()) {
                const int32_t C = B.Item.Command;
                // These have no command state to ask for. The "More buttons" button is pressed by
                // ShowOverflowWindow and released by ReleaseMoreButton.
                if (C <= 0 || C == ToolbarSeparator || C == cmMoreButtons ||
                    (C == cmSwitchToolbars && B.Item.Kind == TToolItemKind::Switch))
                    continue;
                // State 0 is pressed and 1 released. Commands above 199999 are not asked for and
                // stay released, and while customizing all buttons are shown released and enabled.
                int State = 1;
                if (C <= 199999 && !Customizing) State = FHost->CommandState(C);
                const bool Enabled = Customizing || FHost->IsCommandEnabled(C);
                int32_t Frame = -1;
                if (Brush && !Customizing && Contains(BrushAttributeCommands, C)) {
                    int A = FHost->BrushAttribute(C);
                    // The host left the choice open: state 2 gives aqua, a pressed button red and
                    // any other blue.
                    if (A < 0) A = State == 2 ? 0 : State == 0 ? 1 : 2;
                    Frame = A == 0 ? platform::clAqua : A == 1 ? platform::clRed : platform::clBlue;
                }
                const int32_t Bar = (C == 704 || C == 705) ? FHost->ToolColor(C) : NoToolColor;
                // Starts from the present hint, which stays when the menu has no caption for Undo
                // or Redo.
                std::string Hint = B.Hint;
                if (C == cmUndo || C == cmRedo) {
                    const std::string Caption = FHost->MenuCaption(C);
                    if (!Caption.empty()) Hint = Caption;
                } else if (C == cmToolFormatBrush) {
                    // Built anew from the command's hint each time. Adding the name to B.Hint,
                    // which already holds the one from the last update, would make the hint grow
                    // with every refresh.
                    Hint = FHost->CommandHint(C, Settings.ShowHotKeys);
                    TToolbarDropDownSource* Source = DropDowns().Source();
                    const std::string Name = Source ? Source->CurrentFormatName() : std::string();
                    if (!Name.empty()) Hint += "\r(" + Name + ")";
                }
                // Comparing first spares a repaint on refreshes that change nothing.
                if (State != B.State || Enabled != B.Enabled || Frame != B.BrushFrame ||
                    Bar != B.ColorBar || Hint != B.Hint) {
                    B.State = State;
                    B.Enabled = Enabled;
                    B.BrushFrame = Frame;
                    B.ColorBar = Bar;
                    B.Hint = std::move(Hint);
                    Changed = true;
                }
            }
            if (Changed) Row->Invalidate();
        }
    }
    Combos().Refresh();
    Ready = true;
}

// While a drop-down is open the rows are not rebuilt, as that could delete the row it belongs to;
// just the states are updated. The reason for the rebuild remains, so a refresh after the menu has
// closed carries it out.
void TToolbarManager::RefreshToolbars() {
    if (NeedsRebuild() && !(FDropDowns && FDropDowns->IsOpen()))
        RebuildToolbars();
    else
        UpdateToolbarStates();
}

void TToolbarManager::RepaintToolbars() {
    for (int t = 0; t < ToolbarCount; ++t)
        for (TToolbarRow* Row : FRows[t])
            Row->Repaint();
}

// Counts the first row of each toolbar; the others are in the overflow windows and take no height
// from the main window.
int TToolbarManager::ToolbarsHeight() const {
    int H = 0;
    for (const auto& Rows : FRows)
        if (!Rows.empty() && Rows[0]->Visible()) H += Rows[0]->Height();
    return H;
}

// Handles a click by the kind of the item: "More buttons" opens the overflow window, a combo box
// does nothing here, Underline Color opens its palette, and the rest run their command with the
// focus back in the document.
void TToolbarManager::ButtonClick(TToolbarRow& Row, const TToolItem& Item) {
    if (!Ready) return;
    const int32_t C = Item.Command;
    if (C == cmMoreButtons) {
        ShowOverflowWindow(Row.Toolbar());
        return;
    }
    if (Item.Kind == TToolItemKind::Combo) {
        // The combo boxes come with their own controls; until then the place shows the box's
        // name and a click does nothing.
        return;
    }
    // Underline Color carries the colour palette as its menu: a click opens the palette, the
    // button shown pressed while it is open (the colour is set from the palette).
    if (C == cmUnderlineColor) {
        if (TToolbarRow::TButton* B = Row.Find(C)) {
            // Set by hand, since opening a palette runs no command. UpdateToolbarStates passes
            // over the row while the palette is open and restores the true state at the first
            // update after that.
            B->State = 0;
            Row.Repaint();
        }
        OpenDropDown(Row, C);
        return;
    }
    // Alignments and line spacings show pressed at once, before the command runs.
    static constexpr int32_t ShowPressed[] = {9080, 9082, 9081, 9083, 9180, 9200, 9220};
    // A button already pressed needs no repaint. The next state update puts right a button whose
    // command did not take effect.
    if (std::find(std::begin(ShowPressed), std::end(ShowPressed), C) != std::end(ShowPressed))
        if (TToolbarRow::TButton* B = Row.Find(C); B && B->State != 0) {
            B->State = 0;
            Row.Repaint();
        }
    FHost->FocusActiveDocument();
    FHost->RunCommand(C);
}

// Opens the window with a toolbar's remaining rows. Nothing happens if no window was ever needed
// or if the first row has no "More buttons" button.
void TToolbarManager::ShowOverflowWindow(int Toolbar) {
    if (Toolbar < 0 || Toolbar >= ToolbarCount || !FOverflow[Toolbar] || FRows[Toolbar].empty())
        return;
    TToolbarRow* Main = FRows[Toolbar][0];
    const TRect More = Main->ItemRect(cmMoreButtons);
    if (More.IsEmpty()) return;
    if (TToolbarRow::TButton* B = Main->Find(cmMoreButtons)) B->State = 0;
    Main->Invalidate();
    TAdditionalCommands_Form* Form = FOverflow[Toolbar];
    // The window's right edge lines up with the button's and its top is 2 pixels below it. With
    // the corner at 800 and a width of 156 the window starts at 644.
    const TPoint Corner = Main->ClientToScreen(TPoint{More.Right, More.Bottom + 2});
    Form->SetBounds(Corner.X - Form->Width(), Corner.Y, Form->Width(), Form->Height());
    // Must come before Show, which can itself cause the deactivation that HideUnlessShowing has to
    // ignore.
    PopupOpen = true;
    Form->Show();
    // The mark lasts until the loop takes up its queue again: the activation changes of the
    // showing do not hide the window.
    Form->PostCall([this] { PopupOpen = false; });
}

// Called when the overflow window hides, which can be after the toolbar has lost its rows, hence
// the check for an empty list.
void TToolbarManager::ReleaseMoreButton(int Toolbar) {
    if (Toolbar < 0 || Toolbar >= ToolbarCount || FRows[Toolbar].empty()) return;
    if (TToolbarRow::TButton* B = FRows[Toolbar][0]->Find(cmMoreButtons)) {
        B->State = 1;
        FRows[Toolbar][0]->Invalidate();
    }
}

void TToolbarManager::CloseOverflowWindows() {
    if (PopupOpen) return;
    for (TAdditionalCommands_Form* Form : FOverflow)
        if (Form && Form->Visible()) Form->Hide();
}

// Opens the combo box or drop-down of a command wherever it is on the shown toolbars. The first
// pass searches the command set in use, the second the other set, and a hit there switches the
// toolbars over. Toolbars are searched from the highest number down and the first one that lists
// the command decides, even when its control cannot be opened and the result is false.
bool TToolbarManager::OpenToolbarItem(int32_t Command) {
    for (const bool Other : {false, true}) {
        for (int t = ToolbarCount - 1; t >= 0; --t) {
            if (!IsToolbarShown(t)) continue;
            const TSingleToolbarSettings& S = Settings.Toolbar(t);
            // Picks the set in use when Other is false: with AlternativeSet true, false != true
            // gives AlternativeCommands, and the second pass gives Commands.
            const TToolbarCommandList& List =
                Other != Settings.AlternativeSet ? S.AlternativeCommands : S.Commands;
            if (!Contains(List, Command)) continue;
            // Rebuilds the rows for the other set, so they must be searched after this and not
            // before.
            if (Other) SwitchToolbars();
            // Only a combo box or a drop-down button is opened; another control is no item
            // to open.
            for (size_t r = 0; r < FRows[t].size(); ++r)
                if (TToolbarRow::TButton* B = FRows[t][r]->Find(Command)) {
                    if (B->Item.Kind != TToolItemKind::Combo &&
                        B->Item.Kind != TToolItemKind::DropDown)
                        return false;
                    // Rows after the first are on the overflow window, which has to be on screen
                    // before an item in it can open.
                    if (r > 0) ShowOverflowWindow(t);
                    OpenRowItem(*FRows[t][r], B->Item);
                    return true;
                }
            return false;
        }
    }
    return false;
}

void TToolbarManager::OpenRowItem(TToolbarRow& Row, const TToolItem& Item) {
    if (Item.Kind == TToolItemKind::DropDown) OpenDropDown(Row, Item.Command);
    if (Item.Kind == TToolItemKind::Combo)
        if (TToolbarComboBox* Box = Combos().Find(Item.Command)) Combos().Open(*Box);
}

TToolbarCombos& TToolbarManager::Combos() {
    if (!FCombos) FCombos = std::make_unique<TToolbarCombos>(*this);
    return *FCombos;
}

// Changes between the two command sets. The double-Ctrl detection starts over, so that key presses
// from before the switch do not count towards the next one.
void TToolbarManager::SwitchToolbars() {
    Settings.AlternativeSet = !Settings.AlternativeSet;
    FDblCtrl.Reset();
    FHost->PlaySwitchSound();
    RebuildToolbars();
    FHost->RefreshInterface();
}

// Follows Ctrl pressed on its own: any modifier besides Ctrl makes the first argument false.
// Ignore is set while full screen hides the toolbars or the mouse is being tracked in the
// document.
void TToolbarManager::DblCtrlKeyDown(uint16_t Key, uint8_t Shift) {
    if (!Settings.DblCtrl) return;
    const bool Ignore = (FHost->FullScreen() && !FHost->FullScreenKeepsToolbars()) ||
                        FHost->ActiveDocMouseTracking();
    FDblCtrl.KeyDown(Key == CtrlKey && (Shift & ~kcCtrl) == 0, Ignore);
}

// When the detector reports a double press, judged by the system's double-click time, the switch
// is run as a command through the host rather than by calling SwitchToolbars.
void TToolbarManager::DblCtrlKeyUp(uint16_t Key, uint8_t Shift) {
    if (!Settings.DblCtrl) return;
    if (FDblCtrl.KeyUp(Key == CtrlKey && (Shift & ~kcCtrl) == 0, FHost->TickCount(),
                       FHost->DoubleClickTime()))
        FHost->RunCommand(cmSwitchToolbars);
}

// Only stored toolbars have a Visible setting to flip; other numbers are ignored.
void TToolbarManager::ToggleToolbar(int Number) {
    if (Number < 0 || Number >= StoredToolbarCount) return;
    Settings.Toolbar(Number).Visible = !Settings.Toolbar(Number).Visible;
    RebuildToolbars();
}

void TToolbarManager::ToggleLargeButtons() {
    Settings.LargeButtons = !Settings.LargeButtons;
    GetButtonImages().LoadImages(Settings.LargeButtons);
    RebuildToolbars();
}

void TToolbarManager::ToggleDropDownMenus() {
    Settings.DropDownMenus = !Settings.DropDownMenus;
    RebuildToolbars();
}

// RebuildToolbars does not read this setting, so no rebuild follows.
void TToolbarManager::ToggleComboBoxHints() {
    Settings.ComboBoxHints = !Settings.ComboBoxHints;
}

// Made on first need. RefreshToolbars and DropDownOpenOn test FDropDowns itself, so asking whether
// a menu is open does not create it.
TToolbarDropDowns& TToolbarManager::DropDowns() {
    if (!FDropDowns) FDropDowns = std::make_unique<TToolbarDropDowns>();
    return *FDropDowns;
}

void TToolbarManager::SetDropDownSource(TToolbarDropDownSource* Source) {
    DropDowns().SetSource(Source);
}

// Opens a command's menu at its button, whose rectangle is passed in screen coordinates. A command
// that is not in the row has an empty rectangle and opens nothing. The row is noted first, so that
// DropDownOpenOn can recognise it once the menu is open.
void TToolbarManager::OpenDropDown(TToolbarRow& Row, int32_t Command) {
    if (!Ready) return;
    const TRect R = Row.ItemRect(Command);
    if (R.IsEmpty()) return;
    const TPoint TopLeft = Row.ClientToScreen(TPoint{R.Left, R.Top});
    const TPoint BottomRight = Row.ClientToScreen(TPoint{R.Right, R.Bottom});
    FDropDownRow = &Row;
    DropDowns().Open(Command, TRect{TopLeft.X, TopLeft.Y, BottomRight.X, BottomRight.Y});
}

// FDropDownRow is not cleared when a menu closes, so the row counts only together with IsOpen.
bool TToolbarManager::DropDownOpenOn(const TToolbarRow* Row) {
    return Row && Row == FDropDownRow && FDropDowns && FDropDowns->IsOpen();
}

int TToolbarManager::RowCount(int Toolbar) const {
    return Toolbar >= 0 && Toolbar < ToolbarCount ? int(FRows[Toolbar].size()) : 0;
}

// RowCount is 0 for a toolbar number out of range, so the one test covers both arguments.
TToolbarRow* TToolbarManager::Row(int Toolbar, int Index) const {
    if (Index < 0 || Index >= RowCount(Toolbar)) return nullptr;
    return FRows[Toolbar][size_t(Index)];
}

platform::TForm* TToolbarManager::OverflowWindow(int Toolbar) const {
    return Toolbar >= 0 && Toolbar < ToolbarCount ? FOverflow[Toolbar] : nullptr;
}

// Makes the manager when there is none, so a call after DoneToolbarManager would bring up a new
// one.
TToolbarManager& GetToolbarManager() {
    if (!TheToolbarManager) TheToolbarManager = std::make_unique<TToolbarManager>();
    return *TheToolbarManager;
}

void InitToolbarManager() {
    GetToolbarManager();
}

void DoneToolbarManager() {
    TheToolbarManager.reset();
}

// Asks without creating a manager, unlike GetToolbarManager.
bool ToolbarManagerExists() {
    return TheToolbarManager != nullptr;
}

} // namespace mv
