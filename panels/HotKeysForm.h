// The hot-key dialogs: "Hot Keys" (keys of commands and of the complex commands' values,
// command 642), "Assigned Hot Keys" (every binding), the small "Hot Key" dialog with which
// the format palette and the Insert Symbol window give their items a key, and "Choose Hot
// Key" (the unused keys). The dialogs edit the hot-key manager's lists at once; the Hot Keys
// command keeps a copy that Cancel puts back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "panels/HotKeyRules.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TPanelCommandWindows;

// A box that shows the key pressed in it (with a chord's second key when chords are allowed)
// instead of typing it.
class THotKey : public platform::TEdit {
public:
    explicit THotKey(platform::TComponent* AOwner);
    KeyCode HotKey() const { return FKey; }
    void SetHotKey(KeyCode Key);
    bool SupportsComplexHotKeys = false;
    // After each change of the key.
    platform::TNotifyEvent OnKeyChange;

    void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
    void KeyPress(WideChar& Key) override;
    bool WantsKey(uint16_t Key) const override;
    // True while a chord's prefix was pressed and its second key is awaited.
    bool WaitingForSecondKey() const { return FWaitingForSecondKey; }
    // Whether the key, with these modifiers (kcShift, kcCtrl), types a character in the
    // current keyboard layout.
    static bool KeyTypesCharacter(uint8_t Key, uint8_t Mods);

private:
    void ShowText(const std::string& Text);
    KeyCode FKey = NoKey;
    bool FWaitingForSecondKey = false;
};

// One line of the Hot Keys dialog's command list.
struct THotKeyListEntry {
    std::string Text;
    THotKeyTarget Target;
};

class THotKeysFrm : public TStdDlgForm {
public:
    explicit THotKeysFrm(platform::TComponent* AOwner);

    platform::TListBox* CategoryLst = nullptr;
    platform::TListBox* CommandLst = nullptr;
    platform::TListBox* AssignedLst = nullptr;
    platform::TButton* RemoveBtn = nullptr;
    THotKey* KeyEdt = nullptr;
    platform::TButton* ChooseBtn = nullptr;
    platform::TButton* AssignBtn = nullptr;
    platform::TListBox* OriginalLst = nullptr;
    platform::TButton* RestoreOriginalBtn = nullptr;
    platform::TButton* RestoreAllBtn = nullptr;
    platform::TButton* ShowAllBtn = nullptr;

    std::vector<THotKeyListEntry> Entries;

    // The category's lines (0-6 command categories, 7 all commands, 8-11 the values).
    void CategoryClick();
    void CommandClick();
    // The selected line's key lists and the buttons that depend on them; the key box stays.
    void ShowTargetKeys();
    void UpdateAssignBtn();
    void AssignClick();
    void RemoveClick();
    void RestoreOriginalClick();
    void RestoreAllClick();
    void ButtonsClick(platform::TObject* Sender) override;

    // Draws a line of the command list: a command with its button image, a font with a
    // sample of it, a colour with a square of it, a size as its text.
    void DrawEntry(int Index, const TRect& Rect, bool Selected);

private:
    const THotKeyListEntry* Selected() const;
    void ShowKeys(platform::TListBox* List, const std::vector<KeyCode>& Keys);
};

// The category rows of the Hot Keys dialog: texts and their category numbers.
const std::vector<std::pair<std::string, int32_t>>& HotKeyCategories();
// The lines of a category of the Hot Keys dialog.
std::vector<THotKeyListEntry> HotKeyCategoryEntries(int32_t CategoryRow);

// The Hot Keys command: system-wide keys released, the dialog run with a copy of every
// binding it can change (put back on Cancel), the menus bound anew on OK. True on OK.
bool ShowHotKeysDialog();
// After keys were given or taken away: the toolbars, the menus and the document windows'
// view buttons show the keys as they now are.
void ShowNewHotKeys();
void ShowAssignedHotKeys();
// The rows of the Assigned Hot Keys window (key TAB owner), sorted; Bold marks the rows
// that differ from the defaults.
std::vector<std::pair<std::string, bool>> AssignedHotKeyRows();
// The "Hot Key" dialog: Text names what the key is for. True on OK with Key set.
bool ShowHotKeyForm(KeyCode& Key, const std::string& Text, bool SupportsComplexHotKeys);
// The "Choose Hot Key" list of unused keys; true on OK with Key set.
bool ChooseHotKey(KeyCode& Key, bool WithChords);

// Asks, as the hot-key dialogs do before a key is given to Target (named TargetText), whether
// to take Key from its present owner, or refuses a reserved key. True when Key may be
// assigned now (it was taken from its owner when it had one).
bool ClearHotKeyForTarget(KeyCode Key, const std::string& TargetText);

// Commands 642 (Hot Keys) and 15814 (hot key of the highlighted format palette item).
void AddHotKeysCommands(TPanelCommandWindows& Table);

} // namespace mv
