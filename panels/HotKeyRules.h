// The rules of the hot-key dialogs that need no window: which keys cannot be assigned, who
// holds a key now (a command, a value of a complex command, a format palette item or a
// symbol) and how it is described and taken away, what a dialog's target is, and the copy of
// the bindings that Cancel puts back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/HotKeys.h"

namespace mv {

class TCommandManager;

// Escape and the navigation keys (PgUp .. Down) without Alt cannot be bound.
bool IsReservedHotKey(KeyCode Key);

// What a key is bound to now.
struct THotKeyOwner {
    enum TKind { okNone, okCommand, okValue, okPaletteItem, okSymbol };
    TKind Kind = okNone;
    int32_t Command = -1;      // Command
    int32_t ValueKind = 0;     // Value: the complex-command kind
    TVarCommand_Param Param;   // Value
    int32_t Row = -1;          // Value and Symbol: the row in the manager's list
    int32_t PaletteIndex = -1; // PaletteItem
    std::string SymbolFont;    // Symbol
    int32_t SymbolCode = 0;    // Symbol
};

// The owner of Key, looked for among the commands, the complex-command values, the format
// palette items and the symbols, in that order. Style hot keys of documents are not owners.
THotKeyOwner FindHotKeyOwner(const THotKeyManager& Keys, KeyCode Key);
// The owner as the dialogs name it: a command's hint, a value's hint, "Format Palette item
// (name)" or "'font' symbol #code".
std::string DescribeHotKeyOwner(TCommandManager& Manager, const THotKeyOwner& Owner);
std::string DescribeSymbol(const std::string& Font, int32_t Code);
// Takes Key away from its owner.
void TakeHotKeyFromOwner(THotKeyManager& Keys, const THotKeyOwner& Owner, KeyCode Key);

// What the Hot Keys dialog gives a key to: a command, or a value of a complex command.
struct THotKeyTarget {
    bool IsValue = false;
    int32_t Command = 0;
    int32_t ValueKind = 0;
    TVarCommand_Param Param;
};
std::string DescribeHotKeyTarget(TCommandManager& Manager, const THotKeyTarget& Target);
// The target's keys: a command's effective keys, a value's one key (or none).
std::vector<KeyCode> TargetKeys(const THotKeyManager& Keys, const THotKeyTarget& Target);
// The command's default keys; none for a value.
std::vector<KeyCode> TargetOriginalKeys(const THotKeyManager& Keys, const THotKeyTarget& Target);
// Binds Key: appended to a command's keys; a value's row replaced.
void AssignHotKey(THotKeyManager& Keys, const THotKeyTarget& Target, KeyCode Key);
// A command back to its default keys; a value loses its row.
void RestoreTargetKeys(THotKeyManager& Keys, const THotKeyTarget& Target);
// The complex-command rows all go and every command has its default keys again; symbol and
// palette keys stay.
void RestoreAllHotKeys(THotKeyManager& Keys);
// The symbol's key row replaced by Key (appended when it had none), or removed for NoKey.
void SetSymbolHotKey(THotKeyManager& Keys, const std::string& Font, int32_t Code, KeyCode Key);

// A system-wide command (its first key is registered program-wide) takes no chord.
bool RefusesChord(const THotKeyTarget& Target, KeyCode Key);
// The texts of the chord-prefix keys, one a line.
std::string ChordPrefixTexts(const THotKeyManager& Keys);

// Everything the Hot Keys dialog can change: the command overrides, the complex-command
// rows, the symbol rows and the format palette items' keys. Cancel puts the copy back whole,
// so a key taken from a symbol or a palette item returns to it.
class THotKeyBackup {
public:
    explicit THotKeyBackup(const THotKeyManager& Keys);
    void Restore(THotKeyManager& Keys) const;

private:
    std::vector<uint8_t> FOverrides;
    std::array<std::vector<std::string>, 4> FComplex;
    std::vector<std::string> FSymbols;
    // Palette item index and its key.
    std::vector<std::pair<int32_t, KeyCode>> FPalette;
    bool FPaletteCustom = false;
};

} // namespace mv
