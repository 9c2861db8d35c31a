/*
 * Lets the user see, assign, remove and restore hot keys, through a key box that turns key presses
 * into key codes and several modal dialogs around it. In the main dialog a category fills the
 * entry list, the chosen entry gives the target, and the target's keys set the state of the lists
 * and buttons. Changes go straight into the shared hot-key manager while the dialog is open;
 * Cancel undoes them from a copy made beforehand. Before a key is bound, its present owner must
 * agree to lose it, by way of one shared question. After OK the toolbars, menus and view button
 * hints are renewed.
 */
#include "panels/HotKeysForm.h"

#include <algorithm>

#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/ConstTables.h"
#include "foundation/Fonts.h"
#include "foundation/FormatDescr.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "docwindow/DocForm.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/CustomizeToolbarForm.h"
#include "panels/FormatPalette.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/system/Keyboard.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Keys.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/MainMenu.h"
#include "shell/MainServices.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandTexts.h"

namespace mv {

namespace hot_keys_form {

constexpr int32_t HotKeysHelpTopic = 21900;
// The category list has a fixed layout: rows 0 to 6 are command categories, row 7 is all commands,
// and rows 8 to 11 are fonts, sizes, font colours and highlight colours. HotKeyCategories builds
// the rows in this order and HotKeyCategoryEntries reads them by number, so these constants must
// change together with both.
constexpr int32_t FirstValueRow = 8;
constexpr int32_t AllCommandsRow = 7;
constexpr int32_t ShownCommandCategories = 7;
constexpr int32_t ValueCategoryCount = 4;
// Commands the lists never offer: the dynamic lists' own commands.
constexpr int32_t FirstParamCommand = 200000;
const char* const NoneText = "(None)";
// The command list's value lines: texts 5 pixels in (30 after a colour's square), font
// samples 18 pixels high leaving 50 pixels beside the name.
constexpr int ValueTextLeft = 5, ColorTextLeft = 30;
constexpr int FontSampleHeight = 18, FontSampleGap = 50;
const char* const ChooseHint = "Choose from the list of unused hot keys";

platform::TLabel* AddLabel(TWinControl* Parent, const char* Caption, int L, int T, int W = 150) {
    auto* C = new TLabel(Parent);
    C->SetParent(Parent);
    C->SetBounds(L, T, W, 15);
    C->SetCaption(Caption);
    return C;
}

// Parent serves as both owner and parent of the new control. Without a Caption the control's own
// caption is left untouched.
template <class T>
T* AddControl(TWinControl* Parent, int L, int T_, int W, int H, const char* Caption = nullptr) {
    auto* C = new T(Parent);
    C->SetParent(Parent);
    C->SetBounds(L, T_, W, H);
    if (Caption) C->SetCaption(Caption);
    return C;
}

TCommandManager& Commands() {
    return GetCommandManager();
}

std::string KeyText(KeyCode Key) {
    return GetHotKeyManager().KeyCodeToText(Key);
}

// The "&" removed from a caption for messages.
std::string Plain(const std::string& Text) {
    return StripAccelerators(Text);
}

} // namespace hot_keys_form

namespace hkf = hot_keys_form;

// ---- The key box ---------------------------------------------------------------------------

THotKey::THotKey(TComponent* AOwner) : TEdit(AOwner) {
    // Typing must not edit the text: what the box shows is written by ShowText from the key
    // presses that KeyDown takes.
    SetReadOnly(true);
}

// Sets a finished key and ends any wait for a second stroke. FKey is stored before ShowText runs,
// because ShowText calls OnKeyChange and the handler reads the key back.
void THotKey::SetHotKey(KeyCode Key) {
    // The lock keys and Escape are no key of their own.
    const uint8_t Main = KeyCodeKey(Key);
    // The test looks at the main key alone, so Escape with modifiers also becomes NoKey.
    if (Main == platform::VK_CAPITAL || Main == platform::VK_ESCAPE ||
        Main == platform::VK_NUMLOCK || Main == platform::VK_SCROLL)
        Key = NoKey;
    FKey = Key;
    FWaitingForSecondKey = false;
    ShowText(Key == NoKey ? std::string() : hkf::KeyText(Key));
}

// Puts the caret behind the text and reports the change. It also runs for unfinished input, such
// as "Ctrl+" or a first stroke, so a listener hears of those steps too.
void THotKey::ShowText(const std::string& Text) {
    SetText(Text);
    SetSelStart(int(Text.size()));
    if (OnKeyChange) OnKeyChange(this);
}

// Tab, Enter and Escape are left to the dialog, for moving on and for closing. KeyDown lets the
// same three pass when no modifier is held.
bool THotKey::WantsKey(uint16_t Key) const {
    return Key != platform::VK_TAB && Key != platform::VK_RETURN && Key != platform::VK_ESCAPE;
}

// Tells whether a key would type text, which makes it unfit as a hot key without Alt. Ctrl is
// tested first, so the layout is asked only about keys without it, and only Shift is handed on to
// the layout.
bool THotKey::KeyTypesCharacter(uint8_t Key, uint8_t Mods) {
    // With Ctrl a key types a control character at most, except the space bar's space.
    if (Mods & kcCtrl) return Key == platform::VK_SPACE;
    if (const uint32_t Layout = platform::GetActiveKeyboardLayout()) {
        const char32_t C = platform::KeyToChar(Key, Mods & kcShift, Layout);
        // Codes below 32 and 127 are control characters; a space, 32, counts as typed.
        return C >= 32 && C != 127;
    }
    // Without keymap data: the keys of the main block that type in every layout.
    return Key == platform::VK_SPACE || (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z');
}

// Builds the key code from presses, setting Key to 0 for each press it has dealt with. The order
// of the tests matters: modifiers come first, then the second stroke of a chord, and only then the
// check for typed characters, so that a plain letter can finish a chord.
void THotKey::KeyDown(uint16_t& Key, platform::TShiftState Shift) {
    TEdit::KeyDown(Key, Shift);
    uint8_t Mods = Shift.KeysOnly().Bits();
    // A key code keeps its main key in one byte, so larger key numbers cannot be stored.
    if (Key == 0 || Key > 0xFF) return;
    if (Mods == 0 &&
        (Key == platform::VK_TAB || Key == platform::VK_RETURN || Key == platform::VK_ESCAPE))
        return;
    // Clear is the keypad's 5 without Num Lock, except with Alt alone.
    if (Key == platform::VK_CLEAR && Mods != kcAlt) Key = platform::VK_NUMPAD0 + 5;
    const bool Modifier =
        Key == platform::VK_SHIFT || Key == platform::VK_CONTROL || Key == platform::VK_MENU;
    if (Modifier) {
        // A modifier alone clears the key and names the modifiers held, the one just pressed
        // among them.
        Mods |= Key == platform::VK_SHIFT ? kcShift : Key == platform::VK_CONTROL ? kcCtrl : kcAlt;
        // While a chord waits for its second stroke, a modifier changes nothing, and the first
        // stroke is not lost when the user still holds or presses Ctrl again. Otherwise the held
        // ones are shown in a fixed order: Shift and then Ctrl gives "Ctrl+Shift+".
        if (!FWaitingForSecondKey) {
            FKey = NoKey;
            std::string Held;
            if (Mods & kcCtrl) Held += "Ctrl+";
            if (Mods & kcShift) Held += "Shift+";
            if (Mods & kcAlt) Held += "Alt+";
            ShowText(Held);
        }
        Key = 0;
        return;
    }
    // Only the main key of the second stroke is passed on, not its modifiers, so pressing B or
    // Ctrl+B after the prefix gives the same chord. SetHotKey ends the wait.
    if (FWaitingForSecondKey) {
        SetHotKey(WithSecondKey(FKey, uint8_t(Key)));
        Key = 0;
        return;
    }
    // A key that types a character stays out, unless Alt is held or it is Ctrl+Space.
    const bool CtrlSpace = Key == platform::VK_SPACE && Mods == kcCtrl;
    // The rejected press is swallowed and the key shown before stays. Ctrl+B types nothing and
    // goes on, Ctrl+Space goes on by the exception, but Ctrl+Shift+Space stops here because its
    // modifiers are not Ctrl alone.
    if (KeyTypesCharacter(uint8_t(Key), Mods) && !(Mods & kcAlt) && !CtrlSpace) {
        Key = 0;
        return;
    }
    const KeyCode Code = MakeKeyCode(Mods, uint8_t(Key));
    if (GetHotKeyManager().IsChordPrefix(Code)) {
        // A prefix is not a complete key. Where chords are allowed it is kept as the first stroke
        // and shown with a trailing comma; ShowText is called directly because SetHotKey would
        // clear the waiting flag. Where they are not allowed, the box is emptied.
        if (SupportsComplexHotKeys) {
            FKey = Code;
            FWaitingForSecondKey = true;
            ShowText(hkf::KeyText(Code) + ", ");
        } else {
            SetHotKey(NoKey);
        }
    } else {
        SetHotKey(Code);
    }
    Key = 0;
}

void THotKey::KeyPress(WideChar& Key) {
    TEdit::KeyPress(Key);
    // Tab's character goes on, so that Tab moves to the next control; every other character
    // is taken by the key it came with.
    if (Key != u'\t') Key = 0;
}

// ---- Shared steps ----------------------------------------------------------------------------

bool ClearHotKeyForTarget(KeyCode Key, const std::string& TargetText) {
    THotKeyManager& Keys = GetHotKeyManager();
    const THotKeyOwner Owner = FindHotKeyOwner(Keys, Key);
    if (Owner.Kind != THotKeyOwner::okNone) {
        const std::string Question = FormatPercentS(
            "The \"%s\" hot key is already assigned to the \"%s\" command.\rWould you like to "
            "reassign this hot key to the \"%s\" command?",
            {hkf::KeyText(Key), hkf::Plain(DescribeHotKeyOwner(hkf::Commands(), Owner)),
             hkf::Plain(TargetText)});
        if (ShowMsgDlg(Question, mtConfirmation, mbYesNo) != mrYes) return false;
        // The old owner loses the key right here, before the caller has bound it. The Hot Keys
        // dialog can still undo this through its backup.
        TakeHotKeyFromOwner(Keys, Owner, Key);
        return true;
    }
    if (IsReservedHotKey(Key)) {
        ShowInfoMsg(FormatPercentS("The \"%s\" hot key is reserved. Please choose another hot key.",
                                   {hkf::KeyText(Key)}));
        return false;
    }
    return true;
}

// Built once, on first use. The number beside each name is not the list row: the all-commands line
// has 8 but stands at row 7, and the four value lines count down from -1 to -4.
const std::vector<std::pair<std::string, int32_t>>& HotKeyCategories() {
    static const std::vector<std::pair<std::string, int32_t>> Rows = [] {
        std::vector<std::pair<std::string, int32_t>> R;
        for (int32_t I = 0; I < hkf::ShownCommandCategories; ++I)
            R.emplace_back(std::string(CommandCategoryNames[size_t(I)]), I);
        R.emplace_back(std::string(CommandCategoryNames[8]), 8);
        const char* const Values[] = {"Fonts", "Font Sizes", "Font Colors", "Highlight Colors"};
        for (int32_t I = 0; I < hkf::ValueCategoryCount; ++I)
            R.emplace_back(Values[I], -1 - I);
        return R;
    }();
    return Rows;
}

// Takes the row in the category list, not the number stored beside the name. A row outside 0 to
// 11, such as -1 for no selection, gives an empty list.
std::vector<THotKeyListEntry> HotKeyCategoryEntries(int32_t CategoryRow) {
    std::vector<THotKeyListEntry> Entries;
    auto Value = [&](int32_t Kind, const std::string& Text, int32_t V) {
        THotKeyListEntry E;
        E.Text = Text;
        E.Target.IsValue = true;
        E.Target.ValueKind = Kind;
        // A font is identified by its name, the other values by their number in decimal. A size of
        // 21 half points is shown as "10.5 pt" but has the text "21" in its target.
        E.Target.Param.Text = Kind == cckFontFace ? Text : std::to_string(V);
        E.Target.Param.Value = V;
        Entries.push_back(std::move(E));
    };
    if (CategoryRow >= 0 && CategoryRow <= hkf::AllCommandsRow) {
        std::vector<TCommandManager::TCategoryCommand> List;
        // One bit for each category: row 3 gives 1 << 3 = 8, and the all-commands row gives (1 <<
        // 7) - 1 = 127, the bits of categories 0 to 6.
        const uint32_t Set = CategoryRow == hkf::AllCommandsRow
                                 ? (1u << hkf::ShownCommandCategories) - 1
                                 : 1u << CategoryRow;
        hkf::Commands().ListCategoryCommands(List, Set);
        for (const auto& C : List) {
            if (C.Command == cmSwitchToolbars || C.Command >= hkf::FirstParamCommand) continue;
            THotKeyListEntry E;
            E.Text = C.Hint;
            E.Target.Command = C.Command;
            Entries.push_back(std::move(E));
        }
        // Only the combined list is sorted by text, since it mixes categories. A single category
        // keeps the order in which the command manager lists it.
        if (CategoryRow == hkf::AllCommandsRow)
            std::stable_sort(Entries.begin(), Entries.end(),
                             [](const auto& A, const auto& B) { return A.Text < B.Text; });
    } else if (CategoryRow == hkf::FirstValueRow) {
        std::vector<TFontNameEntry> Names;
        if (FontManager) FontManager->GetFontNames(Names);
        for (const TFontNameEntry& N : Names)
            Value(cckFontFace, N.Name, 0);
    } else if (CategoryRow == hkf::FirstValueRow + 1) {
        // Sizes are kept in half points, and the built-in list stands in when the options hold
        // none. A stored 21 gives 21 * 0.5 = 10.5.
        const std::vector<int32_t>& Sizes =
            Options.General.FontSizes.empty() ? DefaultFontSizes() : Options.General.FontSizes;
        for (int32_t Half : Sizes)
            Value(cckFontSize, FormatGeneralNumber(Half * 0.5) + " pt", Half);
    } else if (CategoryRow == hkf::FirstValueRow + 2 || CategoryRow == hkf::FirstValueRow + 3) {
        const int32_t Kind =
            CategoryRow == hkf::FirstValueRow + 2 ? cckFontColor : cckHighlightColor;
        // The automatic colour is added by hand as the first line, and the loop below starts at 1,
        // so entry 0 of the palette is not listed.
        Value(Kind, Kind == cckFontColor ? "Auto" : "(None)", AutoColor);
        const std::vector<TColor>& Colors =
            Options.Colors.ColPal.empty() ? DefaultPaletteColors() : Options.Colors.ColPal;
        for (size_t I = 1; I < Colors.size(); ++I)
            Value(Kind, TColorManager::GetColorName(Colors[I]), int32_t(Colors[I]));
    }
    return Entries;
}

// ---- The Hot Keys dialog --------------------------------------------------------------------

THotKeysFrm::THotKeysFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetCaption("Hot Keys");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // The commands list is wide enough for the longest command names.
    SetClientSize(594, 370);
    SetHelpTopic(hkf::HotKeysHelpTopic);
    hkf::AddLabel(this, "Categories:", 10, 8);
    CategoryLst = hkf::AddControl<TListBox>(this, 10, 24, 140, 270);
    hkf::AddLabel(this, "Commands:", 160, 8);
    CommandLst = hkf::AddControl<TListBox>(this, 160, 24, 254, 270);
    hkf::AddLabel(this, "Assigned hot keys:", 424, 8);
    AssignedLst = hkf::AddControl<TListBox>(this, 424, 24, 160, 60);
    RemoveBtn = hkf::AddControl<TButton>(this, 424, 88, 160, 23, "&Remove");
    hkf::AddLabel(this, "New hot key:", 424, 120);
    KeyEdt = hkf::AddControl<THotKey>(this, 424, 136, 128, 21);
    KeyEdt->SupportsComplexHotKeys = true;
    ChooseBtn = hkf::AddControl<TButton>(this, 556, 136, 28, 21, "...");
    ChooseBtn->SetHint(hkf::ChooseHint);
    ChooseBtn->SetShowHint(true);
    AssignBtn = hkf::AddControl<TButton>(this, 424, 162, 160, 23, "&Assign");
    hkf::AddLabel(this, "Original hot keys:", 424, 194);
    OriginalLst = hkf::AddControl<TListBox>(this, 424, 210, 160, 50);
    // The original keys are for reading only; ShowTargetKeys fills this list but never enables it.
    OriginalLst->SetEnabled(false);
    RestoreOriginalBtn =
        hkf::AddControl<TButton>(this, 424, 264, 160, 23, "Restore Original Hot Keys");
    RestoreAllBtn = hkf::AddControl<TButton>(this, 10, 302, 140, 23, "Restore All...");
    ShowAllBtn = hkf::AddControl<TButton>(this, 160, 302, 254, 23, "Show All Assigned Hot Keys...");

    // The value categories stand apart below a silver bar.
    CategoryLst->SetStyle(platform::lbOwnerDrawVariable);
    // Row 8 is taller by the 12 pixels of the bar: 12 + 13 = 25. The painter below moves the top
    // down by the same 12, so the two numbers belong together.
    CategoryLst->OnMeasureItem = [](TWinControl*, int Index, int& Height) {
        Height = Index == hkf::FirstValueRow ? 25 : 13;
    };
    CategoryLst->OnDrawItem = [this](TWinControl*, int Index, TRect R, TOwnerDrawState State) {
        TCanvas& C = CategoryLst->Canvas();
        const bool Selected = (State & platform::odSelected) != 0;
        // The strip with the bar is painted in the window colour first, and R then shrinks to the
        // text part, so the selection colour does not cover the bar.
        if (Index == hkf::FirstValueRow) {
            C.Brush().Color = clWindow;
            C.FillRect(TRect{R.Left, R.Top, R.Right, R.Top + 12});
            C.Brush().Color = platform::clSilver;
            C.FillRect(TRect{R.Left + 3, R.Top + 6, R.Right - 3, R.Top + 8});
            R.Top += 12;
        }
        C.Brush().Color = Selected ? clHighlight : clWindow;
        C.FillRect(R);
        C.Font().SetColor(Selected ? clHighlightText : clWindowText);
        // The clear brush keeps the text from painting a background of its own. It is set back to
        // solid because later fills on this canvas use the same brush.
        C.Brush().Style = platform::bsClear;
        if (Index >= 0 && Index < CategoryLst->Items().Count())
            C.TextOutA(R.Left + 5, R.Top, CategoryLst->Items().Strings(Index));
        C.Brush().Style = platform::bsSolid;
    };
    CommandLst->SetStyle(platform::lbOwnerDrawFixed);
    CommandLst->SetItemHeight(CommandListItemHeight);
    CommandLst->SetShowHint(true);
    CommandLst->OnDrawItem = [this](TWinControl*, int Index, const TRect& R, TOwnerDrawState S) {
        DrawEntry(Index, R, (S & platform::odSelected) != 0);
    };
    // A command's text cut short shows whole in the line's hint.
    CommandLst->OnHintShow = [this](TObject*, platform::THintInfo& Info) {
        // Value lines, and a point below the last line, get an empty hint. The row is checked
        // against Entries because it is used as an index there.
        const int Row = CommandLst->ItemAtPos(Info.CursorPos, true);
        const bool Command = Row >= 0 && size_t(Row) < Entries.size() &&
                             !Entries[size_t(Row)].Target.IsValue;
        Info.Hint = platform::TStrings::ToWide(
            Command ? LongItemHint(*CommandLst, Info.CursorPos.X, Info.CursorPos.Y)
                    : std::string());
    };
    for (const auto& Row : HotKeyCategories())
        CategoryLst->Items().Add(Row.first);
    CategoryLst->OnClick = [this](TObject*) { CategoryClick(); };
    CommandLst->OnClick = [this](TObject*) { CommandClick(); };
    KeyEdt->OnKeyChange = [this](TObject*) { UpdateAssignBtn(); };
    ChooseBtn->OnClick = [this](TObject*) {
        KeyCode Key = NoKey;
        if (ChooseHotKey(Key, true)) KeyEdt->SetHotKey(Key);
    };
    AssignBtn->OnClick = [this](TObject*) { AssignClick(); };
    RemoveBtn->OnClick = [this](TObject*) { RemoveClick(); };
    RestoreOriginalBtn->OnClick = [this](TObject*) { RestoreOriginalClick(); };
    RestoreAllBtn->OnClick = [this](TObject*) { RestoreAllClick(); };
    ShowAllBtn->OnClick = [](TObject*) { ShowAssignedHotKeys(); };
    // The row is selected first, since CategoryClick reads the list's index to decide which
    // entries to load.
    CategoryLst->SetItemIndex(0);
    CategoryClick();
    SetActiveControl(CommandLst);
}

// The pointer leads into Entries and is valid only until CategoryClick replaces that vector. It is
// null when no line is selected, which callers must check.
const THotKeyListEntry* THotKeysFrm::Selected() const {
    const int Row = CommandLst->ItemIndex();
    return Row >= 0 && size_t(Row) < Entries.size() ? &Entries[size_t(Row)] : nullptr;
}

// Entries and the lines of the command list must match row by row, because selection, painting and
// hints all use the list row as an index into Entries. Refill them together and in the same order.
void THotKeysFrm::CategoryClick() {
    Entries = HotKeyCategoryEntries(CategoryLst->ItemIndex());
    CommandLst->Items().BeginUpdate();
    CommandLst->Items().Clear();
    // A command's line carries its command, as the command-list painter expects.
    for (const THotKeyListEntry& E : Entries)
        CommandLst->Items().AddObject(
            E.Text, reinterpret_cast<void*>(intptr_t(E.Target.IsValue ? 0 : E.Target.Command)));
    CommandLst->Items().EndUpdate();
    CommandLst->SetEnabled(!Entries.empty());
    CommandLst->SetItemIndex(Entries.empty() ? -1 : 0);
    CommandClick();
}

// Paints one line of the command list. Commands go to the shared command-list painter when the
// toolbar manager exists; without it they fall through to plain text, as font sizes do.
void THotKeysFrm::DrawEntry(int Index, const TRect& R, bool Sel) {
    TCanvas& C = CommandLst->Canvas();
    C.Brush().Color = Sel ? clHighlight : clWindow;
    C.Font().SetColor(Sel ? clHighlightText : clWindowText);
    if (Index < 0 || size_t(Index) >= Entries.size()) {
        C.FillRect(R);
        return;
    }
    const THotKeyListEntry& E = Entries[size_t(Index)];
    if (!E.Target.IsValue) {
        if (ToolbarManagerExists()) {
            TToolbarManager& M = GetToolbarManager();
            DrawCommandListItem(*CommandLst, Index, R, M.Settings, M.GetButtonImages(),
                                hkf::Commands().NewCommands, false);
            return;
        }
    }
    C.FillRect(R);
    const int Middle = (R.Top + R.Bottom) / 2;
    // The height of "Ag" is used for centring in place of the text's own, so lines in one font
    // share a baseline whichever letters they hold. It is measured in the font set at the moment,
    // which also suits the font sample.
    auto TextAt = [&C, Middle](int X, const std::string& Text) {
        C.Brush().Style = platform::bsClear;
        C.TextOutA(X, Middle - C.TextHeight(platform::TStrings::ToWide("Ag")) / 2, Text);
        C.Brush().Style = platform::bsSolid;
    };
    auto Width = [&C](const std::string& Text) {
        return C.TextWidth(platform::TStrings::ToWide(Text));
    };
    // A command that was not painted above gets -1, which matches no value kind and leads to the
    // plain text of the default case.
    switch (E.Target.IsValue ? E.Target.ValueKind : -1) {
    case cckFontFace: {
        TextAt(R.Left + hkf::ValueTextLeft, E.Text);
        // A sample of the font at the right, cut short to leave the name its room.
        const int Room = R.Width() - Width(E.Text) - hkf::FontSampleGap;
        // The canvas's font is changed for the sample and must be put back at the end, or the
        // following lines would be drawn in the sample's font. The room was worked out before the
        // change, as the name's width must be measured in the list's font: 250 wide with a name of
        // 80 leaves 250 - 80 - 50 = 120.
        platform::TFont Plain;
        Plain.Assign(C.Font());
        C.Font().SetName(E.Text);
        C.Font().SetHeight(hkf::FontSampleHeight);
        std::string Sample = E.Text;
        // Shortens until the text with its dots fits. If there is no room at all, the loop stops
        // at the empty text and only "..." is drawn.
        if (Width(Sample) > Room) {
            while (!Sample.empty() && Width(Sample + "...") > Room)
                Sample.pop_back();
            Sample += "...";
        }
        // The width is measured again, now for the shortened text in the sample's font, so that it
        // ends 5 pixels before the right edge.
        TextAt(R.Right - hkf::ValueTextLeft - Width(Sample), Sample);
        C.Font().Assign(Plain);
        break;
    }
    case cckFontColor:
    case cckHighlightColor: {
        // The colour's square; "Auto" and "(None)" show the colours they stand for.
        TColor Color = TColor(E.Target.Param.Value);
        if (E.Target.Param.Value == AutoColor)
            Color = E.Target.ValueKind == cckFontColor ? clWindowText : clWindow;
        // The square is 16 by 16 pixels. It runs from 5 to 21 from the left, so the text at 30
        // stands 9 pixels clear of it.
        const TRect Square{R.Left + hkf::ValueTextLeft, R.Top + 4, R.Left + hkf::ValueTextLeft + 16,
                           R.Top + 20};
        C.Brush().Color = Color;
        C.FillRect(Square);
        C.Brush().Color = platform::clSilver;
        C.FrameRect(Square);
        TextAt(R.Left + hkf::ColorTextLeft, E.Text);
        break;
    }
    default:
        TextAt(R.Left + hkf::ValueTextLeft, E.Text);
        break;
    }
}

// The "(None)" line is only a text and has no key behind it. Callers must not take a row of the
// list as a key without checking it against the keys.
void THotKeysFrm::ShowKeys(TListBox* List, const std::vector<KeyCode>& Keys) {
    List->Items().Clear();
    for (KeyCode K : Keys)
        List->Items().Add(hkf::KeyText(K));
    if (Keys.empty()) List->Items().Add(hkf::NoneText);
}

// Brings the right-hand side in line with the selected entry and the manager's present bindings.
// It must run after each change to the bindings; it does not touch the key in the box.
void THotKeysFrm::ShowTargetKeys() {
    const THotKeyListEntry* E = Selected();
    if (!E) {
        for (TControl* C : std::initializer_list<TControl*>{
                 AssignedLst, RemoveBtn, KeyEdt, ChooseBtn, AssignBtn, RestoreOriginalBtn})
            C->SetEnabled(false);
        ShowKeys(AssignedLst, {});
        ShowKeys(OriginalLst, {});
        return;
    }
    const THotKeyManager& Keys = GetHotKeyManager();
    const std::vector<KeyCode> Assigned = TargetKeys(Keys, E->Target);
    const std::vector<KeyCode> Original = TargetOriginalKeys(Keys, E->Target);
    ShowKeys(AssignedLst, Assigned);
    ShowKeys(OriginalLst, Original);
    AssignedLst->SetEnabled(!Assigned.empty());
    AssignedLst->SetItemIndex(Assigned.empty() ? -1 : 0);
    RemoveBtn->SetEnabled(!Assigned.empty());
    KeyEdt->SetEnabled(true);
    ChooseBtn->SetEnabled(true);
    // The lists are compared in order, so the same keys in another order also count as changed. A
    // value has no original keys, so the button is enabled as soon as the value has a key.
    RestoreOriginalBtn->SetEnabled(Assigned != Original);
    UpdateAssignBtn();
}

// A newly selected entry starts with an empty key box. This is done here and not in
// ShowTargetKeys, so that the key stays visible after it has been assigned. Emptying the box also
// runs UpdateAssignBtn through OnKeyChange.
void THotKeysFrm::CommandClick() {
    ShowTargetKeys();
    if (Selected()) KeyEdt->SetHotKey(NoKey);
}

// Enabled means that the box holds a key which the selected target does not have yet. ButtonsClick
// relies on this state to notice a key that was entered but not assigned.
void THotKeysFrm::UpdateAssignBtn() {
    const THotKeyListEntry* E = Selected();
    const KeyCode Key = KeyEdt->HotKey();
    bool Enabled = E && Key != NoKey;
    if (Enabled) {
        const std::vector<KeyCode> Assigned = TargetKeys(GetHotKeyManager(), E->Target);
        Enabled = std::find(Assigned.begin(), Assigned.end(), Key) == Assigned.end();
    }
    AssignBtn->SetEnabled(Enabled);
}

// Runs the checks in order, binds the key and refreshes the display. The focus returns to the key
// box on success as well as on refusal, so another key can be pressed at once.
void THotKeysFrm::AssignClick() {
    const THotKeyListEntry* E = Selected();
    const KeyCode Key = KeyEdt->HotKey();
    if (!E || Key == NoKey) return;
    const THotKeyTarget Target = E->Target;
    const std::string TargetText = DescribeHotKeyTarget(hkf::Commands(), Target);
    THotKeyManager& Keys = GetHotKeyManager();
    // This test must come before ClearHotKeyForTarget, which would otherwise take the key from its
    // owner for a target that cannot have it.
    if (RefusesChord(Target, Key)) {
        ShowInfoMsg(FormatPercentS("The \"%s\" operation cannot be associated with\ra hot key "
                                   "containing any of the following components:\r\r%s",
                                   {hkf::Plain(TargetText), ChordPrefixTexts(Keys)}));
        if (KeyEdt->CanFocus()) KeyEdt->SetFocus();
        return;
    }
    if (ClearHotKeyForTarget(Key, TargetText)) AssignHotKey(Keys, Target, Key);
    // Refreshed even when the user declined; after an assignment the key is among the target's
    // own, so the Assign button goes grey.
    ShowTargetKeys();
    if (KeyEdt->CanFocus()) KeyEdt->SetFocus();
}

void THotKeysFrm::RemoveClick() {
    const THotKeyListEntry* E = Selected();
    if (!E) return;
    // A value has one key and no originals, so restoring it means deleting its rows, which is the
    // same as removing the key.
    if (E->Target.IsValue) {
        RestoreOriginalClick();
        return;
    }
    // The keys are read again, and the selected row is taken as an index into them. This works
    // because ShowTargetKeys filled the list from the same call and runs after each change. With
    // no keys the row fails the size check, so "(None)" is never treated as a key.
    const std::vector<KeyCode> Assigned = TargetKeys(GetHotKeyManager(), E->Target);
    const int Row = AssignedLst->ItemIndex();
    if (Row < 0 || size_t(Row) >= Assigned.size()) return;
    GetHotKeyManager().RemoveCommandKey(E->Target.Command, Assigned[size_t(Row)]);
    ShowTargetKeys();
}

void THotKeysFrm::RestoreOriginalClick() {
    if (const THotKeyListEntry* E = Selected()) RestoreTargetKeys(GetHotKeyManager(), E->Target);
    ShowTargetKeys();
}

// Symbol and palette keys are left alone. The change can still be undone by closing the dialog
// with Cancel.
void THotKeysFrm::RestoreAllClick() {
    if (ShowMsgDlg("Do you want to restore the original hot keys of Mervolin?", mtConfirmation,
                   mbYesNo) != mrYes)
        return;
    RestoreAllHotKeys(GetHotKeyManager());
    ShowTargetKeys();
}

// An enabled Assign button at OK means that a key is still waiting in the box, so the user is
// asked before it is dropped. The inherited handler runs first, and setting mrNone after it keeps
// the dialog open on any answer but Yes.
void THotKeysFrm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    auto* B = dynamic_cast<TDlgButton*>(Sender);
    if (!B || B->Kind() != dbkOK || !AssignBtn->Enabled()) return;
    const THotKeyListEntry* E = Selected();
    const std::string Question = FormatPercentS(
        "Are you sure that you want to close this dialog without assigning the \"%s\" hot key "
        "to the \"%s\" command?",
        {hkf::KeyText(KeyEdt->HotKey()), E ? hkf::Plain(E->Text) : std::string()});
    if (ShowMsgDlg(Question, mtConfirmation, mbYesNo) != mrYes) SetModalResult(platform::mrNone);
}

// After OK: everything that shows hot keys shows the new ones.
void ShowNewHotKeys() {
    TCommandManager& Manager = hkf::Commands();
    // The toolbars are made again: their buttons' hints carry the keys.
    if (ToolbarManagerExists()) GetToolbarManager().RebuildToolbars();
    if (TMainForm* Main = GetMainForm()) RebindMenus(*Main);
    // The view buttons of every document window name their command's key in the hint.
    for (const auto& Open : GetDocDispatcher().Docs) {
        // An open document may have no window, and a window may lack either button, so each is
        // tested on its own.
        TDocForm* Form = Open ? DocFormOf(*Open) : nullptr;
        if (!Form) continue;
        if (Form->DraftSpdBtn)
            Form->DraftSpdBtn->SetHint(Manager.GetCommandHint(cmDraftView, true));
        if (Form->PrintLayoutSpdBtn)
            Form->PrintLayoutSpdBtn->SetHint(Manager.GetCommandHint(cmPrintLayoutView, true));
    }
    // The refresh renews the control board's button hints.
    MainServices().Refresh->RequestUpdateUI();
}

// Runs the dialog between two fixed points: system-wide keys are unregistered before any binding
// can change and registered again at the end on both paths. The bindings are edited live, so OK
// has only to refresh the displays, while Cancel must write the copy back.
bool ShowHotKeysDialog() {
    THotKeyManager& Keys = GetHotKeyManager();
    Keys.UnregisterSystemHotKeys();
    // Everything the dialog can change, symbol and palette keys included: a key the dialog
    // took from a symbol returns to it on Cancel.
    const THotKeyBackup Backup(Keys);
    auto* Form = TForm::Create<THotKeysFrm>(nullptr);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    delete Form;
    if (Ok) {
        ShowNewHotKeys();
    } else {
        Backup.Restore(Keys);
    }
    // Must follow the Restore above, so that the registered keys are those of the final bindings,
    // whether new or put back.
    Keys.RegisterSystemHotKeys(SystemHotKeyCommands);
    return Ok;
}

// ---- Assigned Hot Keys -----------------------------------------------------------------------

std::vector<std::pair<std::string, bool>> AssignedHotKeyRows() {
    THotKeyManager& Keys = GetHotKeyManager();
    std::vector<std::pair<std::string, bool>> Rows;
    // Drops a line that is already there, for instance when a command is listed under more than
    // one category. The flag of the first occurrence stays.
    auto Add = [&Rows](std::string Row, bool Bold) {
        for (const auto& R : Rows)
            if (R.first == Row) return;
        Rows.emplace_back(std::move(Row), Bold);
    };
    std::vector<TCommandManager::TCategoryCommand> List;
    hkf::Commands().ListCategoryCommands(List, (1u << hkf::ShownCommandCategories) - 1);
    for (const auto& C : List) {
        const std::vector<KeyCode> Defaults = Keys.GetDefaultKeys(C.Command);
        for (KeyCode K : Keys.GetCommandKeys(C.Command))
            Add(hkf::KeyText(K) + "\t" + hkf::Plain(C.Hint),
                std::find(Defaults.begin(), Defaults.end(), K) == Defaults.end());
    }
    for (int32_t Kind = 0; Kind < 4; ++Kind)
        for (size_t I = 0; I < Keys.ComplexCommandKeys[size_t(Kind)].size(); ++I) {
            const std::string& Row = Keys.ComplexCommandKeys[size_t(Kind)][I];
            // The key stands behind the last tab and everything before it is the value; a row
            // without a tab is skipped. For a font the value is a name, which atoll reads as 0,
            // and the name itself is passed along as the text.
            const size_t Tab = Row.rfind('\t');
            if (Tab == std::string::npos) continue;
            const KeyCode K = KeyCode(uint32_t(std::atoll(Row.c_str() + Tab + 1)));
            const std::string Value = Row.substr(0, Tab);
            Add(hkf::KeyText(K) + "\t" +
                    GetParamCommandHint(Kind, Value, int32_t(std::atoll(Value.c_str()))),
                true);
        }
    for (const std::string& Row : Keys.SymbolKeys) {
        // A symbol row needs two tabs. When the first and the last are the same one, a field is
        // missing and the row is skipped. The code is read from behind the first tab, and atoi
        // stops by itself at the second.
        const size_t T1 = Row.find('\t'), T2 = Row.rfind('\t');
        if (T1 == std::string::npos || T2 == T1) continue;
        const KeyCode K = KeyCode(uint32_t(std::atoll(Row.c_str() + T2 + 1)));
        Add(hkf::KeyText(K) + "\t" +
                DescribeSymbol(Row.substr(0, T1), std::atoi(Row.c_str() + T1 + 1)),
            true);
    }
    TFormatPalette& P = GetFormatPalette();
    for (int32_t I = 2; I <= P.ItemCount(); ++I)
        if (P.Item(I).HotKeyCode != 0)
            Add(hkf::KeyText(P.Item(I).HotKeyCode) + "\tFormat Palette item (" + P.Item(I).Name +
                    ")",
                true);
    // The order is that of the text's bytes, and as each line starts with the key's text, the list
    // is sorted by key.
    std::sort(Rows.begin(), Rows.end());
    return Rows;
}

// Shows the collected bindings in a modal window of its own. The handlers hold references to Rows,
// a local of this function, so the form has to be gone before the function returns; the modal call
// and the delete at the end see to that.
void ShowAssignedHotKeys() {
    auto* Form = TForm::Create<TForm>(nullptr);
    Form->SetCaption("Assigned Hot Keys");
    Form->SetBorderStyle(bsDialog);
    Form->SetPosition(poScreenCenter);
    Form->SetClientSize(520, 400);
    hkf::AddLabel(Form, "Hot keys:", 10, 8);
    hkf::AddLabel(Form, "Commands:", 160, 8);
    auto* List = hkf::AddControl<TListBox>(Form, 10, 24, 500, 330);
    List->SetStyle(lbOwnerDrawFixed);
    List->SetItemHeight(15);
    const auto Rows = AssignedHotKeyRows();
    for (const auto& R : Rows)
        List->Items().Add(R.first);
    List->OnDrawItem = [List, &Rows](TWinControl*, int Index, const TRect& Rect, TOwnerDrawState) {
        TCanvas& C = List->Canvas();
        C.FillRect(Rect);
        if (Index < 0 || size_t(Index) >= Rows.size()) return;
        const std::string& Row = Rows[size_t(Index)].first;
        // The first tab divides the two columns. The second column starts 150 pixels into the
        // list, which itself begins at 10, so it lines up with the "Commands:" label at 160.
        const size_t Tab = Row.find('\t');
        C.Font().SetStyle(Rows[size_t(Index)].second ? platform::TFontStyles{platform::fsBold}
                                                     : platform::TFontStyles{});
        C.TextOutA(Rect.Left + 5, Rect.Top + 1, Row.substr(0, Tab));
        if (Tab != std::string::npos)
            C.TextOutA(Rect.Left + 150, Rect.Top + 1, Row.substr(Tab + 1));
        C.Font().SetStyle({});
    };
    auto* CopyBtn = hkf::AddControl<TButton>(Form, 300, 364, 120, 25, "&Copy To Clipboard");
    auto* CloseBtn = hkf::AddControl<TButton>(Form, 430, 364, 80, 25, "Close");
    CloseBtn->SetModalResult(platform::mrCancel);
    CloseBtn->SetCancel(true);
    // Copies all lines, joined by line breaks with none after the last. The tab between key and
    // description stays in, so the text keeps its two columns.
    CopyBtn->OnClick = [&Rows](TObject*) {
        std::string Text;
        for (const auto& R : Rows)
            Text += (Text.empty() ? "" : "\r\n") + R.first;
        const std::string Utf8 = platform::WideToUtf8(platform::TStrings::ToWide(Text));
        platform::SetClipboardItems(
            {{"text/plain;charset=utf-8", std::vector<uint8_t>(Utf8.begin(), Utf8.end())}});
    };
    Form->ShowModal();
    delete Form;
}

// ---- Hot Key and Choose Hot Key ----------------------------------------------------------------

namespace hot_keys_form {

// Asks for one key on behalf of a target known only by its text. It takes the key from its old
// owner but leaves the binding to the caller of ShowHotKeyForm.
class THotKeyForm : public TStdDlgForm {
public:
    THotKeyForm(TComponent* AOwner, KeyCode Start, const std::string& Text, bool Chords)
        : TStdDlgForm(AOwner), FStart(Start), FText(Text) {
        SetCaption("Hot Key");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetClientSize(300, 150);
        hkf::AddLabel(this, "Hot key:", 10, 12, 60);
        KeyEdt = hkf::AddControl<THotKey>(this, 70, 10, 150, 21);
        KeyEdt->SupportsComplexHotKeys = Chords;
        KeyEdt->SetHotKey(Start);
        auto* Choose = hkf::AddControl<TButton>(this, 224, 10, 28, 21, "...");
        Choose->SetHint(hkf::ChooseHint);
        Choose->SetShowHint(true);
        Choose->OnClick = [this, Chords](TObject*) {
            KeyCode Key = NoKey;
            if (ChooseHotKey(Key, Chords)) KeyEdt->SetHotKey(Key);
        };
        auto* Clear = hkf::AddControl<TButton>(this, 256, 10, 40, 21, "Clear");
        Clear->OnClick = [this](TObject*) { KeyEdt->SetHotKey(NoKey); };
        auto* Note =
            hkf::AddLabel(this,
                          "Click the \"Hot key\" box above, and press\rthe required hot key on "
                          "your keyboard.\rOr click the three dots button in this dialog,\rto "
                          "choose from the list of unused hot keys.",
                          10, 40, 280);
        Note->SetHeight(64);
        Note->SetWordWrap(true);
        SetActiveControl(KeyEdt);
    }
    THotKey* KeyEdt = nullptr;

    // Only OK leads to a check, and only for a new key: an empty box or the starting key is
    // accepted as it is. Without that exception the user could be asked to take the key away from
    // the very target being edited. If the key is refused, the dialog stays open.
    void ButtonsClick(TObject* Sender) override {
        TStdDlgForm::ButtonsClick(Sender);
        auto* B = dynamic_cast<TDlgButton*>(Sender);
        if (!B || B->Kind() != dbkOK) return;
        const KeyCode Key = KeyEdt->HotKey();
        if (Key == NoKey || Key == FStart) return;
        if (!ClearHotKeyForTarget(Key, FText)) SetModalResult(platform::mrNone);
    }

private:
    KeyCode FStart;
    std::string FText;
};

} // namespace hot_keys_form

// Key is the starting key on entry and is overwritten only on OK, where NoKey means that the user
// cleared it. The box belongs to the form, so its key is read before the form is deleted.
bool ShowHotKeyForm(KeyCode& Key, const std::string& Text, bool SupportsComplexHotKeys) {
    auto* Form =
        TForm::Create<hot_keys_form::THotKeyForm>(nullptr, Key, Text, SupportsComplexHotKeys);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    if (Ok) Key = Form->KeyEdt->HotKey();
    delete Form;
    return Ok;
}

// Returns true and sets Key only when OK was pressed with a line selected; otherwise Key is
// unchanged. The list shows Free in its own order, so the selected row is an index into Free. It
// has to be read before the form is deleted.
bool ChooseHotKey(KeyCode& Key, bool WithChords) {
    std::vector<KeyCode> Free;
    GetHotKeyManager().ListFreeKeys(Free, WithChords);
    auto* Form = TForm::Create<TStdDlgForm>(nullptr);
    Form->SetCaption("Choose Hot Key");
    Form->SetBorderStyle(bsDialog);
    Form->SetPosition(poScreenCenter);
    Form->SetClientSize(240, 300);
    auto* List = hkf::AddControl<TListBox>(Form, 10, 10, 220, 240);
    for (KeyCode K : Free)
        List->Items().Add(hkf::KeyText(K));
    // With no free keys nothing is selected, and the row check below then returns false even after
    // OK.
    List->SetItemIndex(Free.empty() ? -1 : 0);
    List->OnDblClick = [Form](TObject* Sender) { Form->ButtonsClick(Sender); };
    const bool Ok = Form->ShowModal() == platform::mrOk;
    const int Row = List->ItemIndex();
    delete Form;
    if (!Ok || Row < 0 || size_t(Row) >= Free.size()) return false;
    Key = Free[size_t(Row)];
    return true;
}

// The command is available at all times, and it reports true after the dialog closes, whether by
// OK or by Cancel.
void AddHotKeysCommands(TPanelCommandWindows& Table) {
    Table.Add(cmHotKeysDialog, {[](TCommandManager&) { return true; },
                                [](TCommandManager&, const void*) {
                                    ShowHotKeysDialog();
                                    return true;
                                }});
}

} // namespace mv
