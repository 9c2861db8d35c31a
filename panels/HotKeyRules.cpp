/*
 * Finds who holds a key, takes the key away, binds it to a new holder and copies or restores the
 * bindings. A dialog first looks up the owner, may describe it to the user, then takes the key
 * from it and lastly binds the key to its target. The steps work directly on the hot-key manager's
 * override bytes and text rows and on the shared format palette, so a change is live at once. Rows
 * in an owner are plain list positions and hold only until that list changes. The backup undoes a
 * whole session of such changes.
 */
#include "panels/HotKeyRules.h"

#include <algorithm>

#include "foundation/Styles.h"
#include "panels/FormatPalette.h"
#include "shell/commands/CommandManager.h"
#include "shell/commands/CommandTexts.h"

namespace mv {

namespace {

constexpr uint8_t EscapeKey = 0x1B, FirstNavigationKey = 0x21, LastNavigationKey = 0x28;
// The chord prefixes are the first three keys of the default table.
constexpr size_t ChordPrefixCount = 3;

// The palette's items' keys are looked up only for keys with Ctrl or Alt (others type text),
// and only in a palette that exists or can be read now.
int32_t PaletteItemOfKey(KeyCode Key) {
    if ((KeyCodeShift(Key) & (kcCtrl | kcAlt)) == 0) return -1;
    return GetFormatPalette().ItemOfKey(Key);
}

} // namespace

bool IsReservedHotKey(KeyCode Key) {
    if (Key == NoKey || (KeyCodeShift(Key) & kcAlt) != 0) return false;
    const uint8_t K = KeyCodeKey(Key);
    return K == EscapeKey || (K >= FirstNavigationKey && K <= LastNavigationKey);
}

// The first holder found wins, so a key bound twice is reported, and later taken, from the earlier
// group only. Read the result by Kind: Row serves both the value lists and the symbol list, and a
// search that missed may have written to it before.
THotKeyOwner FindHotKeyOwner(const THotKeyManager& Keys, KeyCode Key) {
    THotKeyOwner Owner;
    if (Key == NoKey) return Owner;
    const int32_t Command = Keys.FindKeyCommand(Key);
    if (Command > 0) {
        Owner.Kind = THotKeyOwner::okCommand;
        Owner.Command = Command;
        return Owner;
    }
    Owner.Row = Keys.FindComplexCommandByKey(Key, Owner.ValueKind, Owner.Param);
    if (Owner.Row >= 0) {
        Owner.Kind = THotKeyOwner::okValue;
        return Owner;
    }
    Owner.PaletteIndex = PaletteItemOfKey(Key);
    if (Owner.PaletteIndex >= 0) {
        Owner.Kind = THotKeyOwner::okPaletteItem;
        return Owner;
    }
    Owner.Row = Keys.FindSymbolByKey(Key, Owner.SymbolCode, Owner.SymbolFont);
    if (Owner.Row >= 0) Owner.Kind = THotKeyOwner::okSymbol;
    return Owner;
}

std::string DescribeSymbol(const std::string& Font, int32_t Code) {
    return "'" + Font + "' symbol #" + std::to_string(Code);
}

std::string DescribeHotKeyOwner(TCommandManager& Manager, const THotKeyOwner& Owner) {
    switch (Owner.Kind) {
    case THotKeyOwner::okCommand:
        return Manager.GetCommandHint(Owner.Command, false);
    case THotKeyOwner::okValue:
        return GetParamCommandHint(Owner.ValueKind, Owner.Param.Text, Owner.Param.Value);
    case THotKeyOwner::okPaletteItem: {
        TFormatPalette& P = GetFormatPalette();
        const std::string Name =
            P.IsItem(Owner.PaletteIndex) ? P.Item(Owner.PaletteIndex).Name : std::string();
        return "Format Palette item (" + Name + ")";
    }
    case THotKeyOwner::okSymbol:
        return DescribeSymbol(Owner.SymbolFont, Owner.SymbolCode);
    case THotKeyOwner::okNone:
        break;
    }
    return {};
}

// Pass an owner found just before, with no change to the lists in between. Row is erased by
// position, and after another erase the same number would name a different binding.
void TakeHotKeyFromOwner(THotKeyManager& Keys, const THotKeyOwner& Owner, KeyCode Key) {
    switch (Owner.Kind) {
    case THotKeyOwner::okCommand:
        Keys.RemoveCommandKey(Owner.Command, Key);
        break;
    case THotKeyOwner::okValue: {
        // The mask keeps the index within the four lists whatever the kind holds: 3 stays 3, and 4
        // would become 0.
        auto& Rows = Keys.ComplexCommandKeys[size_t(Owner.ValueKind & 3)];
        if (Owner.Row >= 0 && size_t(Owner.Row) < Rows.size()) Rows.erase(Rows.begin() + Owner.Row);
        break;
    }
    case THotKeyOwner::okPaletteItem: {
        TFormatPalette& P = GetFormatPalette();
        if (P.IsItem(Owner.PaletteIndex)) {
            P.Item(Owner.PaletteIndex).HotKeyCode = 0;
            P.Custom = true;
        }
        break;
    }
    case THotKeyOwner::okSymbol:
        if (Owner.Row >= 0 && size_t(Owner.Row) < Keys.SymbolKeys.size())
            Keys.SymbolKeys.erase(Keys.SymbolKeys.begin() + Owner.Row);
        break;
    case THotKeyOwner::okNone:
        break;
    }
}

std::string DescribeHotKeyTarget(TCommandManager& Manager, const THotKeyTarget& Target) {
    if (Target.IsValue)
        return GetParamCommandHint(Target.ValueKind, Target.Param.Text, Target.Param.Value);
    return Manager.GetCommandHint(Target.Command, false);
}

// For a value, Row tells whether a binding exists; the returned key is used only when Row is not
// negative.
std::vector<KeyCode> TargetKeys(const THotKeyManager& Keys, const THotKeyTarget& Target) {
    if (!Target.IsValue) return Keys.GetCommandKeys(Target.Command);
    int32_t Row = -1;
    const KeyCode Key = Keys.FindComplexCommandKey(Target.ValueKind, Target.Param, Row);
    if (Row < 0) return {};
    return {Key};
}

std::vector<KeyCode> TargetOriginalKeys(const THotKeyManager& Keys, const THotKeyTarget& Target) {
    if (Target.IsValue) return {};
    return Keys.GetDefaultKeys(Target.Command);
}

// Does not look for another holder of Key. The caller clears that first, as the Hot Keys dialog
// does with ClearHotKeyForTarget. For a value the old rows go before the new one is added, which
// keeps it at one key.
void AssignHotKey(THotKeyManager& Keys, const THotKeyTarget& Target, KeyCode Key) {
    if (!Target.IsValue) {
        Keys.AddCommandKey(Target.Command, Key);
        return;
    }
    RestoreTargetKeys(Keys, Target);
    Keys.AddComplexCommandKey(Target.ValueKind, Target.Param, Key);
}

void RestoreTargetKeys(THotKeyManager& Keys, const THotKeyTarget& Target) {
    if (!Target.IsValue) {
        Keys.RestoreCommandKeys(Target.Command);
        return;
    }
    // Every row of the value goes (a list read from the settings may hold more than one).
    for (;;) {
        // Reset in each pass, so that a row number left from the pass before cannot be erased by
        // mistake. The loop ends when the search gives no row inside the list.
        int32_t Row = -1;
        Keys.FindComplexCommandKey(Target.ValueKind, Target.Param, Row);
        auto& Rows = Keys.ComplexCommandKeys[size_t(Target.ValueKind & 3)];
        if (Row < 0 || size_t(Row) >= Rows.size()) break;
        Rows.erase(Rows.begin() + Row);
    }
}

void RestoreAllHotKeys(THotKeyManager& Keys) {
    Keys.Overrides.assign(4, 0);
    for (auto& Rows : Keys.ComplexCommandKeys)
        Rows.clear();
}

// Key is not checked against other holders here. The row is replaced in place, so a symbol that
// already has a key keeps its position in the list.
void SetSymbolHotKey(THotKeyManager& Keys, const std::string& Font, int32_t Code, KeyCode Key) {
    int32_t Row = -1;
    Keys.FindSymbolKey(Code, Font, Row);
    const bool Has = Row >= 0 && size_t(Row) < Keys.SymbolKeys.size();
    if (Key == NoKey) {
        if (Has) Keys.SymbolKeys.erase(Keys.SymbolKeys.begin() + Row);
        return;
    }
    // The row is font, tab, code, tab, key, with both numbers in decimal: font "Symbol", code 183
    // and key 66 give "Symbol", "183" and "66". AssignedHotKeyRows splits rows at these tabs, so
    // the two must change together.
    const std::string Line =
        Font + "\t" + std::to_string(Code) + "\t" + std::to_string(int32_t(Key));
    if (Has)
        Keys.SymbolKeys[size_t(Row)] = Line;
    else
        Keys.SymbolKeys.push_back(Line);
}

// A value of a complex command is never refused, nor is a key of a single stroke; the command
// table is searched only for a chord on a command.
bool RefusesChord(const THotKeyTarget& Target, KeyCode Key) {
    if (Target.IsValue || !IsChordKeyCode(Key)) return false;
    return std::find(SystemHotKeyCommands.begin(), SystemHotKeyCommands.end(), Target.Command) !=
           SystemHotKeyCommands.end();
}

// The default table holds whole chords, so only the first stroke of each is named. A table shorter
// than the prefix count just gives fewer lines.
std::string ChordPrefixTexts(const THotKeyManager& Keys) {
    std::string Text;
    for (size_t I = 0; I < ChordPrefixCount && I < Keys.DefaultKeys.size(); ++I) {
        if (I > 0) Text += "\r";
        Text += Keys.KeyCodeToText(FirstStroke(Keys.DefaultKeys[I]));
    }
    return Text;
}

// Palette items are numbered from 1, hence the loop from 1 up to and including the count. The
// index is stored beside the key so that Restore can address the item again.
THotKeyBackup::THotKeyBackup(const THotKeyManager& Keys)
    : FOverrides(Keys.Overrides), FComplex(Keys.ComplexCommandKeys), FSymbols(Keys.SymbolKeys) {
    // The palette is read now if it was not yet: the dialog may take a key from its items.
    TFormatPalette& P = GetFormatPalette();
    FPaletteCustom = P.Custom;
    for (int32_t I = 1; I <= P.ItemCount(); ++I)
        FPalette.emplace_back(I, P.Item(I).HotKeyCode);
}

// Keys go back to palette items by index, so the items must keep their order between copy and
// restore; an index that is no longer an item is passed over. The Custom flag goes back too, since
// taking a key from an item sets it.
void THotKeyBackup::Restore(THotKeyManager& Keys) const {
    Keys.Overrides = FOverrides;
    Keys.ComplexCommandKeys = FComplex;
    Keys.SymbolKeys = FSymbols;
    TFormatPalette& P = GetFormatPalette();
    for (const auto& [Index, Key] : FPalette)
        if (P.IsItem(Index)) P.Item(Index).HotKeyCode = Key;
    P.Custom = FPaletteCustom;
}

} // namespace mv
