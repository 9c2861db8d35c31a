// The hot-key manager: turns key strokes into packed key codes, assembles two-stroke chords and
// runs what a code is bound to (a command, a style of the active document, a symbol, a value
// of the four complex commands, an item of the format palette). It also collects characters
// typed as codes with Alt, registers program-wide hot keys, and owns the binding lists that
// the options store saves and the hot-key dialogs edit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/KeyCode.h"

namespace mv {

class TDoc;
class TSettingsStorage;
struct THotKeyTables;

// The value of a complex command: a font face (kind 0) or a number (kinds 1-3: a size in half
// points, a font colour, a highlight colour).
struct TVarCommand_Param {
    std::string Text;
    int32_t Value = 0;
};

// Complex-command kinds.
enum : int32_t { cckFontFace = 0, cckFontSize = 1, cckFontColor = 2, cckHighlightColor = 3 };

// What the manager runs and asks of the units around it: the command manager, the open-
// document list, the document window, the format palette and the toolbar manager. Every
// method has a harmless default; the start-up root installs the real one.
class THotKeyHost {
public:
    virtual ~THotKeyHost() = default;
    // ---- The command manager
    virtual void Execute(int32_t /*Command*/) {}
    virtual void ExecuteWithParam(int32_t /*Command*/, const void* /*Param*/) {}
    virtual bool IsCommandEnabled(int32_t /*Command*/) { return false; }
    // The tool buttons show the font colour and highlight colour anew.
    virtual void RepaintToolStates() {}
    // ---- The open-document list and the document window
    virtual TDoc* ActiveDoc() { return nullptr; }
    // The document's window may handle input now.
    virtual bool CanProcess(TDoc&) { return true; }
    // Inserts the character whose code was typed with Alt ("X" and hexadecimal digits, or
    // decimal digits with their prefix).
    virtual void InsertCharByCode(TDoc&, const std::string& /*CodeText*/) {}
    // ---- The format palette (created on first use)
    // The item whose style carries the key code; -1 when none.
    virtual int32_t FormatPaletteItemOfKey(KeyCode /*Key*/) { return -1; }
    virtual void ApplyFormatPaletteItem(int32_t /*Index*/) {}
    // ---- The toolbar manager's double-Ctrl detector
    virtual void DblCtrlKeyDown(uint16_t /*Key*/) {}
    virtual void DblCtrlKeyUp(uint16_t /*Key*/) {}
};

// A key message as the hooks pass it: the virtual key (or the character for WMSysChar), the
// shift bits (kcShift, kcAlt, kcCtrl) and the result, set non-zero when the key was consumed.
struct THotKeyMessage {
    uint16_t Key = 0;
    uint8_t Shift = 0;
    int32_t Result = 0;
};

class THotKeyManager {
public:
    THotKeyManager();
    ~THotKeyManager();
    THotKeyManager(const THotKeyManager&) = delete;
    THotKeyManager& operator=(const THotKeyManager&) = delete;

    // nullptr puts the harmless default back.
    void SetHost(THotKeyHost* Host);
    THotKeyHost& Host() { return *FHost; }

    // ---- Bindings --------------------------------------------------------------------------
    // The command bound to a key code; 0 for a chord prefix, -1 when none.
    int32_t FindKeyCommand(KeyCode Key) const;
    // The command's effective keys: its override record when it has one, else its defaults.
    std::vector<KeyCode> GetCommandKeys(int32_t Command) const;
    std::vector<KeyCode> GetDefaultKeys(int32_t Command) const;
    bool IsChordPrefix(KeyCode Key) const;
    // Replaces the command's keys by an override record (at the start of the buffer).
    void SetCommandKeys(int32_t Command, const std::vector<KeyCode>& Keys);
    void AddCommandKey(int32_t Command, KeyCode Key);
    void RemoveCommandKey(int32_t Command, KeyCode Key);
    // Drops the command's override record, so its default keys apply again.
    void RestoreCommandKeys(int32_t Command);

    KeyCode FindComplexCommandKey(int32_t Kind, const TVarCommand_Param& Param, int32_t& Row) const;
    int32_t FindComplexCommandByKey(KeyCode Key, int32_t& Kind, TVarCommand_Param& Param) const;
    void AddComplexCommandKey(int32_t Kind, const TVarCommand_Param& Param, KeyCode Key);
    KeyCode FindSymbolKey(int32_t CharCode, const std::string& FontName, int32_t& Row) const;
    int32_t FindSymbolByKey(KeyCode Key, int32_t& CharCode, std::string& FontName) const;
    // Appends the free key codes of the candidate set (the key chooser's offer).
    void ListFreeKeys(std::vector<KeyCode>& List, bool WithChords) const;

    // ---- Texts -----------------------------------------------------------------------------
    // "Ctrl+Shift+Alt+F5", "Ctrl+K, Y"; empty for NoKey. Text in the program's code page.
    std::string KeyCodeToText(KeyCode Key) const;
    // The name of one key without modifiers.
    std::string KeyName(uint8_t Key) const;
    // Caption, a tab and the text of the command's first effective key; Caption alone when the
    // command has no key.
    std::string GetMenuCaptionText(int32_t Command, const std::string& Caption) const;

    // ---- Keyboard entry points (each sets Msg.Result non-zero when it consumed the key) ---
    void CNKeyDown(THotKeyMessage& Msg);
    void CNKeyUp(THotKeyMessage& Msg);
    void WMSysKeyDown(THotKeyMessage& Msg);
    void WMSysKeyUp(THotKeyMessage& Msg);
    void WMSysChar(THotKeyMessage& Msg);
    // One stroke; non-zero when consumed. The document window calls it for its key-downs.
    int32_t HandleKey(uint8_t Shift, uint16_t Key);

    // ---- Program-wide hot keys ---------------------------------------------------------------
    void RegisterSystemHotKeys(const std::vector<int32_t>& Commands);
    void UnregisterSystemHotKeys();
    void RegisterEscHotKey();
    void UnregisterEscHotKey();
    // What the main window's hot-key handler does with an identifier: Escape (50) asks a
    // cancellable run to stop (returns true; the caller also ends captures and drags); any
    // other identifier runs its command.
    bool HotKeyPressed(int32_t Id, bool CancellableRun, bool& CancelRequested);

    // ---- Persistence -------------------------------------------------------------------------
    // Takes the stored values (an empty override buffer becomes a single 0 word) or gives them.
    void LoadFromTables(const THotKeyTables& Tables);
    void SaveToTables(THotKeyTables& Tables) const;
    // Reads and writes "HotKeyOverridesEx", "ComplexCmdHotKeys0"-"3" and "SymbolHotKeys" at the
    // store's current path.
    void LoadFromStorage(TSettingsStorage& Storage);
    void SaveToStorage(TSettingsStorage& Storage) const;

    // ---- Data ----------------------------------------------------------------------------------
    std::vector<KeyCode> DefaultKeys;
    std::vector<int32_t> DefaultCommands;
    // Records {command, count, keys...}, then a 32-bit 0.
    std::vector<uint8_t> Overrides;
    std::array<std::vector<std::string>, 4> ComplexCommandKeys;
    std::vector<std::string> SymbolKeys;
    std::vector<std::string> FavoriteSymbols;

    KeyCode CurrentKey = NoKey;
    bool KeyHandled = false;
    bool Dispatching = false;
    bool AltKeypad = false;
    bool AltCodeActive = false;
    std::string AltCodeText;
    std::vector<int32_t> RegisteredHotKeys;
    bool EscRegistered = false;

private:
    int32_t DispatchKey(KeyCode Key);
    // Offset of the command's override record; -1 when none.
    int32_t FindOverride(int32_t Command) const;
    void DeleteOverride(int32_t Command);
    // The keys of the record at Offset.
    std::vector<KeyCode> OverrideKeys(size_t Offset) const;
    bool AltCodeEntry(THotKeyMessage& Msg);

    THotKeyHost DefaultHost;
    THotKeyHost* FHost = &DefaultHost;
};

// The commands whose first key is registered program-wide: "Show next misspelling" and
// "Restore from system tray".
inline const std::vector<int32_t> SystemHotKeyCommands{845, 90140};
// The identifier of Escape as a hot key.
constexpr int32_t EscHotKeyId = 50;

// The one manager (created at module start, before the options are read).
THotKeyManager& GetHotKeyManager();
void InitHotKeyManager();
void DoneHotKeyManager();

// The default binding table, as the program carries it.
struct THotKeyTable {
    std::vector<KeyCode> Keys;
    std::vector<int32_t> Commands;
};
// Reads the built-in table; empty when the resource is missing or not two equal halves.
THotKeyTable LoadDefaultHotKeyTable();

} // namespace mv
