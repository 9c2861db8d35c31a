/*
 * Turns key strokes into commands and keeps the user's key assignments. Key messages end in
 * HandleKey, which joins two strokes into a chord through CurrentKey and passes the code to
 * DispatchKey; that tries command keys first, then the document's styles, symbols, parameter
 * commands and format palette items. Command keys come from a default table with a byte buffer of
 * overrides in front of it, while symbols and parameter commands are tab-separated text rows
 * searched from the end, so the newest row wins. KeyHandled links the messages of one stroke:
 * WMSysKeyDown clears it, whatever acts on the key sets it, and WMSysChar then leaves the
 * character alone. Loading and saving go through THotKeyTables.
 */
#include "shell/HotKeys.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "document/Doc.h"
#include "document/PerformOp.h"
#include "files/Encryption.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "foundation/Settings.h"
#include "foundation/Styles.h"
#include "foundation/SysFuncs.h"
#include "foundation/TextUtils.h"
#include "platform/base/Encoding.h"
#include "platform/system/Keyboard.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Keys.h"
#include "shell/MainServices.h"

namespace mv {

namespace {

// The main window's tool modes of the two colour tools.
constexpr int32_t kToolHighlight = 4;
constexpr int32_t kToolFontColor = 5;

// Copies without a range check, so the caller must know that 4 bytes remain at Offset.
uint32_t GetU32(const std::vector<uint8_t>& B, size_t Offset) {
    uint32_t v;
    std::memcpy(&v, B.data() + Offset, 4);
    return v;
}

// Writes the low byte first; GetU32 reads in the machine's own order, so the two agree on a
// little-endian machine.
void PutU32(std::vector<uint8_t>& B, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        B.push_back(uint8_t(V >> (8 * i)));
}

// The whole text must be one number: an empty text, a leading blank or plus sign, trailing
// characters and a value outside 32 bits all fail. Value may have been changed even when the
// result is false, as with "12x".
bool ParseInt32(std::string_view S, int32_t& Value) {
    if (S.empty()) return false;
    auto r = std::from_chars(S.data(), S.data() + S.size(), Value);
    return r.ec == std::errc() && r.ptr == S.data() + S.size();
}

// Key codes are kept in the string lists as signed 32-bit decimal text.
bool ParseKeyCode(std::string_view S, KeyCode& Key) {
    int32_t v = 0;
    if (!ParseInt32(S, v)) return false;
    Key = KeyCode(uint32_t(v));
    return true;
}

// A code with the top bit set is written as a negative number, and ParseKeyCode turns it back into
// the same 32 bits.
std::string KeyCodeString(KeyCode Key) {
    return std::to_string(int32_t(Key));
}

// Empty fields are kept, so "a\t\tb" gives three parts and an empty row gives one empty part. The
// parts point into Row and are valid only as long as its text.
std::vector<std::string_view> SplitTabs(std::string_view Row) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t tab = Row.find('\t', start);
        parts.push_back(Row.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return parts;
}

// A complex-command row: value TAB key code.
bool SplitComplexRow(std::string_view Row, std::string_view& Value, KeyCode& Key) {
    // Splitting at the last tab leaves any earlier tab inside the value. Value is a view into Row.
    size_t tab = Row.rfind('\t');
    if (tab == std::string_view::npos) return false;
    Value = Row.substr(0, tab);
    return ParseKeyCode(Row.substr(tab + 1), Key);
}

// A symbol row: font TAB character code TAB key code; false for a malformed row.
bool SplitSymbolRow(std::string_view Row, std::string& Font, int32_t& Code, KeyCode& Key) {
    auto parts = SplitTabs(Row);
    if (parts.size() != 3 || parts[0].empty()) return false;
    // Codes below 32 are control characters, and 65535 is the most that 16 bits hold.
    if (!ParseInt32(parts[1], Code) || Code < 32 || Code > 65535) return false;
    if (!ParseKeyCode(parts[2], Key)) return false;
    Font = std::string(parts[0]);
    return true;
}

// The lines of a multi-line text (CR LF or LF breaks; a last break ends the last line).
std::vector<std::string> SplitLines(const std::string& Text) {
    // Empty lines inside the text stay as empty rows. "a\r\nb" and "a\r\nb\r\n" both give two
    // rows, so what JoinLines writes splits back into the same rows.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find('\n', start);
        if (end == std::string::npos) end = Text.size();
        std::string line = Text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& Lines) {
    std::string text;
    for (const auto& l : Lines)
        text += l + "\r\n";
    return text;
}

bool IsKeypadDigit(uint16_t Key) {
    return Key >= platform::VK_NUMPAD0 && Key <= platform::VK_NUMPAD9;
}

std::unique_ptr<THotKeyManager> GHotKeyManager;

} // namespace

// ---- The default table --------------------------------------------------------------------

THotKeyTable LoadDefaultHotKeyTable() {
    // The resource holds all key codes first and then all commands, 4 bytes each: 24 bytes are 3
    // entries, with keys at 0 to 11 and commands at 12 to 23. Entry i of one list belongs to entry
    // i of the other. A size that does not fit this layout gives an empty table, so no default key
    // binds.
    THotKeyTable t;
    auto data = GetResourceData("HOTKEYTABLE", "HOTKEYTABLE");
    if (data.empty() || data.size() % 8 != 0) return t;
    const size_t n = data.size() / 8;
    t.Keys.resize(n);
    t.Commands.resize(n);
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(&t.Keys[i], data.data() + 4 * i, 4);
        std::memcpy(&t.Commands[i], data.data() + 4 * (n + i), 4);
    }
    return t;
}

// ---- Lifetime -------------------------------------------------------------------------------

THotKeyManager::THotKeyManager() {
    THotKeyTable t = LoadDefaultHotKeyTable();
    DefaultKeys = std::move(t.Keys);
    DefaultCommands = std::move(t.Commands);
}

THotKeyManager::~THotKeyManager() = default;

void THotKeyManager::SetHost(THotKeyHost* Host) {
    // Null puts the built-in host back, so FHost can be used without a test after this call.
    FHost = Host ? Host : &DefaultHost;
}

THotKeyManager& GetHotKeyManager() {
    // After DoneHotKeyManager this makes a new manager whose constructor loads only the default
    // table; the user's keys must be loaded again.
    if (!GHotKeyManager) InitHotKeyManager();
    return *GHotKeyManager;
}

void InitHotKeyManager() {
    if (!GHotKeyManager) GHotKeyManager = std::make_unique<THotKeyManager>();
}

void DoneHotKeyManager() {
    GHotKeyManager.reset();
}

// ---- Override records ---------------------------------------------------------------------

// A scan goes on only while more than 4 bytes remain, so the terminator is never read as a
// record; a record whose keys run past the buffer ends the scan (the buffer comes from the
// settings and may be damaged).
int32_t THotKeyManager::FindOverride(int32_t Command) const {
    // A record is the command, the key count n and n key codes, 4 bytes each, so one with two keys
    // takes 16 bytes. Checking n against the bytes left keeps o within the buffer, which the
    // unsigned subtraction in the loop condition relies on.
    size_t o = 0;
    while (Overrides.size() - o > 4 && Overrides.size() - o >= 8) {
        const uint32_t cmd = GetU32(Overrides, o);
        const uint32_t n = GetU32(Overrides, o + 4);
        if (n > (Overrides.size() - o - 8) / 4) return -1;
        if (int32_t(cmd) == Command) return int32_t(o);
        o += 8 + 4 * size_t(n);
    }
    return -1;
}

std::vector<KeyCode> THotKeyManager::OverrideKeys(size_t Offset) const {
    // Offset must come from FindOverride, which has checked that the record's keys lie inside the
    // buffer. A count of 0 gives an empty list: the command has been left without keys.
    const uint32_t n = GetU32(Overrides, Offset + 4);
    std::vector<KeyCode> keys(n);
    for (uint32_t i = 0; i < n; ++i)
        keys[i] = GetU32(Overrides, Offset + 8 + 4 * size_t(i));
    return keys;
}

void THotKeyManager::DeleteOverride(int32_t Command) {
    const int32_t o = FindOverride(Command);
    if (o < 0) return;
    const uint32_t n = GetU32(Overrides, size_t(o) + 4);
    // Removes the 8 header bytes and the keys, so the records behind it move up and earlier
    // offsets no longer hold.
    Overrides.erase(Overrides.begin() + o, Overrides.begin() + o + 8 + 4 * ptrdiff_t(n));
}

void THotKeyManager::SetCommandKeys(int32_t Command, const std::vector<KeyCode>& Keys) {
    // The old record goes first, so a command does not collect several. An empty Keys still writes
    // a record, which takes the default keys away, unlike RestoreCommandKeys, which brings them
    // back.
    DeleteOverride(Command);
    // The buffer ends in 4 zero bytes, which the scans need as their terminator; records go in
    // front of them.
    if (Overrides.size() < 4) Overrides.assign(4, 0);
    std::vector<uint8_t> rec;
    PutU32(rec, uint32_t(Command));
    PutU32(rec, uint32_t(Keys.size()));
    for (KeyCode k : Keys)
        PutU32(rec, k);
    // Inserting at the front makes the newest assignment win: when two overrides list the same
    // key, FindKeyCommand meets the later one first.
    Overrides.insert(Overrides.begin(), rec.begin(), rec.end());
}

void THotKeyManager::AddCommandKey(int32_t Command, KeyCode Key) {
    // Starts from the keys in force, so the first change to a command copies its defaults into the
    // override. The new key goes last and the menu text keeps showing the first one.
    auto keys = GetCommandKeys(Command);
    keys.push_back(Key);
    SetCommandKeys(Command, keys);
}

void THotKeyManager::RemoveCommandKey(int32_t Command, KeyCode Key) {
    auto keys = GetCommandKeys(Command);
    keys.erase(std::remove(keys.begin(), keys.end(), Key), keys.end());
    // Removing the last key stores an empty override, so the defaults do not return.
    SetCommandKeys(Command, keys);
}

void THotKeyManager::RestoreCommandKeys(int32_t Command) {
    // Without a record, GetCommandKeys falls back to the default table.
    DeleteOverride(Command);
}

// ---- Lookups -------------------------------------------------------------------------------

std::vector<KeyCode> THotKeyManager::GetDefaultKeys(int32_t Command) const {
    std::vector<KeyCode> keys;
    // The binary search needs DefaultCommands in ascending order; the resource must be sorted by
    // command. A command with several keys has several neighbouring entries.
    auto [first, last] = std::equal_range(DefaultCommands.begin(), DefaultCommands.end(), Command);
    for (auto it = first; it != last; ++it)
        keys.push_back(DefaultKeys[it - DefaultCommands.begin()]);
    return keys;
}

std::vector<KeyCode> THotKeyManager::GetCommandKeys(int32_t Command) const {
    const int32_t o = FindOverride(Command);
    // An override replaces the defaults as a whole; the two lists are not merged.
    return o >= 0 ? OverrideKeys(size_t(o)) : GetDefaultKeys(Command);
}

bool THotKeyManager::IsChordPrefix(KeyCode Key) const {
    // NoKey is CurrentKey's value while no chord is pending, so it must not count as a prefix.
    if (Key == NoKey) return false;
    // The first three entries of the default table are the chord prefixes, so their place in the
    // resource matters. Overrides have no influence here.
    for (size_t i = 0; i < 3 && i < DefaultKeys.size(); ++i)
        if (DefaultKeys[i] == Key) return true;
    return false;
}

int32_t THotKeyManager::FindKeyCommand(KeyCode Key) const {
    // Overrides are searched before defaults, so a key the user gave to one command is taken from
    // the command that has it by default. A damaged record ends this part of the search and the
    // defaults are still tried.
    size_t o = 0;
    while (Overrides.size() - o > 4 && Overrides.size() - o >= 8) {
        const uint32_t n = GetU32(Overrides, o + 4);
        if (n > (Overrides.size() - o - 8) / 4) break;
        for (uint32_t i = 0; i < n; ++i)
            if (GetU32(Overrides, o + 8 + 4 * size_t(i)) == Key)
                return int32_t(GetU32(Overrides, o));
        o += 8 + 4 * size_t(n);
    }
    // The last equal entry wins (the shipped codes are unique).
    for (size_t i = DefaultKeys.size(); i-- > 0;) {
        if (DefaultKeys[i] != Key) continue;
        const int32_t cmd = DefaultCommands[i];
        // A default key that an override took from its command binds nothing.
        auto keys = GetCommandKeys(cmd);
        // If a command's default key was replaced by another, the old key still finds its entry
        // here, but the command's current keys no longer contain it and the result is -1.
        return std::find(keys.begin(), keys.end(), Key) != keys.end() ? cmd : -1;
    }
    return -1;
}

KeyCode THotKeyManager::FindComplexCommandKey(int32_t Kind, const TVarCommand_Param& Param,
                                              int32_t& Row) const {
    // Row stays -1 when nothing matches, which tells a caller the same as the NoKey result.
    Row = -1;
    if (Kind < 0 || Kind > 3) return NoKey;
    const auto& list = ComplexCommandKeys[size_t(Kind)];
    // The last row for a value wins, and malformed rows are passed over.
    for (size_t i = list.size(); i-- > 0;) {
        std::string_view value;
        KeyCode key = NoKey;
        if (!SplitComplexRow(list[i], value, key)) continue;
        bool match;
        if (Kind == cckFontFace) {
            match = value == Param.Text;
        } else {
            int32_t v = 0;
            // Numbers are compared by value, so "012" matches 12; a font name must match character
            // for character.
            match = ParseInt32(value, v) && v == Param.Value;
        }
        if (match) {
            Row = int32_t(i);
            return key;
        }
    }
    return NoKey;
}

int32_t THotKeyManager::FindComplexCommandByKey(KeyCode Key, int32_t& Kind,
                                                TVarCommand_Param& Param) const {
    // Lists are tried in the order of their kinds, and within a list the last row first. Kind and
    // Param are written only on a match.
    for (int32_t kind = 0; kind < 4; ++kind) {
        const auto& list = ComplexCommandKeys[size_t(kind)];
        for (size_t i = list.size(); i-- > 0;) {
            std::string_view value;
            KeyCode key = NoKey;
            if (!SplitComplexRow(list[i], value, key) || key != Key) continue;
            Kind = kind;
            Param = TVarCommand_Param{};
            if (kind == cckFontFace) {
                Param.Text = std::string(value);
            } else {
                ParseInt32(value, Param.Value);
                Param.Text = std::string(value);
            }
            return int32_t(i);
        }
    }
    return -1;
}

void THotKeyManager::AddComplexCommandKey(int32_t Kind, const TVarCommand_Param& Param,
                                          KeyCode Key) {
    if (Kind < 0 || Kind > 3) return;
    const std::string value = Kind == cckFontFace ? Param.Text : std::to_string(Param.Value);
    // Rows already there for the same value or key stay; the new one takes precedence because the
    // lookups start at the end.
    ComplexCommandKeys[size_t(Kind)].push_back(value + "\t" + KeyCodeString(Key));
}

KeyCode THotKeyManager::FindSymbolKey(int32_t CharCode, const std::string& FontName,
                                      int32_t& Row) const {
    Row = -1;
    // Both the code and the exact font name must match, since the same code may be a different
    // character in another font.
    for (size_t i = SymbolKeys.size(); i-- > 0;) {
        std::string font;
        int32_t code = 0;
        KeyCode key = NoKey;
        if (!SplitSymbolRow(SymbolKeys[i], font, code, key)) continue;
        if (code == CharCode && font == FontName) {
            Row = int32_t(i);
            return key;
        }
    }
    return NoKey;
}

int32_t THotKeyManager::FindSymbolByKey(KeyCode Key, int32_t& CharCode,
                                        std::string& FontName) const {
    // CharCode and FontName are written only when a row matches; the last such row wins, as in
    // DispatchKey.
    for (size_t i = SymbolKeys.size(); i-- > 0;) {
        std::string font;
        int32_t code = 0;
        KeyCode key = NoKey;
        if (!SplitSymbolRow(SymbolKeys[i], font, code, key) || key != Key) continue;
        CharCode = code;
        FontName = font;
        return int32_t(i);
    }
    return -1;
}

void THotKeyManager::ListFreeKeys(std::vector<KeyCode>& List, bool WithChords) const {
    std::vector<uint8_t> letters, digits, fkeys;
    for (uint8_t k = 'A'; k <= 'Z'; ++k)
        letters.push_back(k);
    for (uint8_t k = '0'; k <= '9'; ++k)
        digits.push_back(k);
    for (uint8_t k = platform::VK_F1; k <= platform::VK_F12; ++k)
        fkeys.push_back(k);
    // A key is free when no command, parameter command, symbol or format palette item has it. The
    // document's style keys are not asked. Chord prefixes are left out because FindKeyCommand
    // gives 0 for them, not -1. Keys are appended, so List keeps what it held before.
    auto offer = [&](KeyCode key) {
        int32_t kind = 0, code = 0;
        TVarCommand_Param param;
        std::string font;
        if (FindKeyCommand(key) == -1 && FindComplexCommandByKey(key, kind, param) == -1 &&
            FindSymbolByKey(key, code, font) == -1 && FHost->FormatPaletteItemOfKey(key) == -1)
            List.push_back(key);
    };
    auto strokes = [&](uint8_t shift, std::initializer_list<const std::vector<uint8_t>*> sets) {
        for (const auto* set : sets)
            for (uint8_t k : *set)
                offer(MakeKeyCode(shift, k));
    };
    // Letters and digits without modifiers are not offered, as they type text. The groups make at
    // most 12 + 48 + 12 + 38 + 12 + 38 + 38 = 198 single strokes.
    strokes(0, {&fkeys});
    strokes(kcCtrl, {&letters, &digits, &fkeys});
    strokes(kcShift, {&fkeys});
    strokes(kcCtrl | kcShift, {&letters, &fkeys});
    strokes(kcCtrl | kcAlt, {&fkeys});
    strokes(kcAlt | kcShift, {&letters, &fkeys});
    strokes(kcCtrl | kcAlt | kcShift, {&letters, &fkeys});
    if (!WithChords) return;
    // Each of the three prefixes is combined with 26 letters, 10 digits and 12 function keys, at
    // most 144 chords more.
    for (size_t p = 0; p < 3 && p < DefaultKeys.size(); ++p)
        for (const auto* set : {&letters, &digits, &fkeys})
            for (uint8_t k : *set)
                offer(WithSecondKey(DefaultKeys[p], k));
}

// ---- Texts ---------------------------------------------------------------------------------

std::string THotKeyManager::KeyName(uint8_t Key) const {
    // The order follows the virtual key codes from VK_SPACE to VK_DOWN, because the code's
    // distance from VK_SPACE is the index: VK_NEXT is 2 further and gives "PgDn".
    static const char* const kNavigation[] = {"Space", "PgUp", "PgDn",  "End", "Home",
                                              "Left",  "Up",   "Right", "Down"};
    std::string name;
    if (Key == platform::VK_BACK)
        name = "BkSp";
    else if (Key == platform::VK_TAB)
        name = "Tab";
    else if (Key == platform::VK_CLEAR)
        name = "5";
    else if (Key == platform::VK_RETURN)
        name = "Enter";
    else if (Key == platform::VK_PAUSE)
        name = "Pause";
    else if (Key == platform::VK_ESCAPE)
        name = "Esc";
    else if (Key >= platform::VK_SPACE && Key <= platform::VK_DOWN)
        name = kNavigation[Key - platform::VK_SPACE];
    else if (Key == platform::VK_INSERT)
        name = "Ins";
    else if (Key == platform::VK_DELETE)
        name = "Del";
    else if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z'))
        name = std::string(1, char(Key));
    else if (IsKeypadDigit(Key))
        name = std::string(1, char('0' + Key - platform::VK_NUMPAD0));
    else if (Key == platform::VK_MULTIPLY)
        name = "*";
    else if (Key == platform::VK_ADD)
        name = "+";
    else if (Key == platform::VK_SUBTRACT)
        name = "-";
    else if (Key == platform::VK_DIVIDE)
        name = "/";
    else if (Key >= platform::VK_F1 && Key <= platform::VK_F24)
        name = "F" + std::to_string(Key - platform::VK_F1 + 1);
    else {
        // The name of the key's position under the current keyboard layout; a key without a
        // position on the main block is named by the platform, else by the character with its
        // code (a key code that came in as a character with Alt).
        name = platform::WideToAnsiAcp(platform::Utf8ToWide(platform::KeyNameInLayout(Key, platform::GetActiveKeyboardLayout())));
        if (name.empty()) name = platform::ShortCutToText(Key);
        if (name.empty() && Key >= 32 && Key < 127) name = std::string(1, char(Key));
    }
    // The mark tells keypad keys from main-block keys of the same name: "5 (NumPad)" against "5".
    // VK_CLEAR is keypad 5 without Num Lock.
    if (Key == platform::VK_CLEAR || (Key >= platform::VK_NUMPAD0 && Key <= platform::VK_DIVIDE)) name += " (NumPad)";
    return name;
}

std::string THotKeyManager::KeyCodeToText(KeyCode Key) const {
    if (Key == NoKey) return {};
    const uint8_t shift = KeyCodeShift(Key);
    std::string text = KeyName(KeyCodeKey(Key));
    // Each modifier is put in front of the text so far, so the reverse order here reads
    // "Ctrl+Shift+Alt+F5" in the end. The second key of a chord follows a comma and has no
    // modifiers of its own.
    if (shift & kcAlt) text = "Alt+" + text;
    if (shift & kcShift) text = "Shift+" + text;
    if (shift & kcCtrl) text = "Ctrl+" + text;
    if (IsChordKeyCode(Key)) text += ", " + KeyName(KeyCodeSecondKey(Key));
    return text;
}

std::string THotKeyManager::GetMenuCaptionText(int32_t Command, const std::string& Caption) const {
    auto keys = GetCommandKeys(Command);
    if (keys.empty()) return Caption;
    // Only the first key is shown, so the order of a command's keys matters; the tab divides
    // caption and key text.
    return Caption + "\t" + KeyCodeToText(keys.front());
}

// ---- Keys ----------------------------------------------------------------------------------

int32_t THotKeyManager::HandleKey(uint8_t Shift, uint16_t Key) {
    // Modifier keys alone leave CurrentKey untouched, so pressing or holding Ctrl between two
    // strokes does not break a pending chord.
    if (Key == platform::VK_SHIFT || Key == platform::VK_CONTROL || Key == platform::VK_MENU) return 0;
    // While AltGr is down nothing binds, so its characters can be typed.
    if (IsKeyDown(platform::VK_RMENU)) return 0;
    // Only the three modifier bits may enter the key code; other state bits would make the
    // comparison with stored codes fail.
    Shift &= 7;
    // Keypad 5 without Num Lock is keypad 5 except with Alt alone.
    if (Key == platform::VK_CLEAR && Shift != kcAlt) Key = platform::VK_NUMPAD0 + 5;
    // The key has one byte in a key code, so a larger value cannot be represented.
    if (Key > 0xFF) return 0;
    // After a prefix the next stroke becomes its second key and its own modifiers are dropped, so
    // the chord works whether or not Ctrl is still held.
    if (IsChordPrefix(CurrentKey))
        CurrentKey = WithSecondKey(CurrentKey, uint8_t(Key));
    else
        CurrentKey = MakeKeyCode(Shift, uint8_t(Key));
    const int32_t result = DispatchKey(CurrentKey);
    // A prefix stays in CurrentKey to wait for the second stroke; anything else, found or not,
    // ends the sequence.
    if (!IsChordPrefix(CurrentKey)) CurrentKey = NoKey;
    return result;
}

int32_t THotKeyManager::DispatchKey(KeyCode Key) {
    // Dispatching is true while the key's action runs, and the destructor clears it on each return
    // and on an exception.
    struct TDispatching {
        bool& Flag;
        explicit TDispatching(bool& F) : Flag(F) { Flag = true; }
        ~TDispatching() { Flag = false; }
    } guard(Dispatching);

    // Commands work without a document; the later steps need an active one that can be processed.
    // The first step that matches ends the search, so a command key hides a style or symbol with
    // the same key.
    const int32_t cmd = FindKeyCommand(Key);
    if (cmd >= 0) {
        // Set before the action runs, here and in the steps below, so that the character message
        // of the same stroke does not dispatch it again.
        KeyHandled = true;
        // A chord prefix (command 0) only waits for the second stroke.
        if (cmd != 0) FHost->Execute(cmd);
        return 1;
    }
    TDoc* doc = FHost->ActiveDoc();
    if (!doc || !FHost->CanProcess(*doc)) return 0;
    int32_t result = 0;
    int32_t kind = 0;
    TVarCommand_Param param;
    if (doc->Styles && doc->Styles->HotKeyInUse(Key)) {
        KeyHandled = true;
        doc->PerformOperation(opApplyStyle,
                              TOpArgs{int32_t(doc->Styles->IndexOfHotKey(Key)), uint8_t(1)});
        result = 1;
    }
    if (!result) {
        // Malformed rows are dropped on the way.
        for (size_t i = SymbolKeys.size(); i-- > 0;) {
            std::string font;
            int32_t code = 0;
            KeyCode key = NoKey;
            if (!SplitSymbolRow(SymbolKeys[i], font, code, key)) {
                SymbolKeys.erase(SymbolKeys.begin() + ptrdiff_t(i));
                continue;
            }
            if (key != Key) continue;
            KeyHandled = true;
            doc->PerformOperation(opInsertSymbol, TOpArgs{int32_t(code), font, uint8_t(0)});
            result = 1;
            break;
        }
    }
    if (!result && FindComplexCommandByKey(Key, kind, param) != -1) {
        KeyHandled = true;
        switch (kind) {
        case cckFontFace:
            // The parameter is passed by address and lives only in this call.
            FHost->ExecuteWithParam(cmFontName, &param.Text);
            break;
        case cckFontSize:
            FHost->ExecuteWithParam(cmFontSize, &param.Value);
            break;
        case cckFontColor:
        case cckHighlightColor: {
            // The colour is stored first, so the tool command or the apply command finds it in the
            // options. If the tool is already on, the colour is applied only to an existing
            // selection; without one just the stored colour changes.
            const bool font = kind == cckFontColor;
            (font ? Options.Internal.FontCol : Options.Internal.HiliteCol) = param.Value;
            FHost->RepaintToolStates();
            if (MainServices().Modes->ToolMode() != (font ? kToolFontColor : kToolHighlight))
                FHost->Execute(font ? cmToolFontColor : cmToolHighlight);
            else if (doc->HasSelection())
                FHost->Execute(font ? cmApplyFontColor : cmApplyHighlight);
            break;
        }
        }
        result = 1;
    }
    if (!result) {
        // Palette items come last, so any other use of the key goes before them.
        const int32_t item = FHost->FormatPaletteItemOfKey(Key);
        if (item >= 0) {
            KeyHandled = true;
            FHost->ApplyFormatPaletteItem(item);
            result = 1;
        }
    }
    // An unknown chord is swallowed; an unknown single stroke passes on to the window.
    if (!result) result = IsChordKeyCode(Key) ? 1 : 0;
    LastActivityTick();
    return result;
}

void THotKeyManager::CNKeyDown(THotKeyMessage& Msg) {
    // The low byte of each key code also feeds the encryption manager's entropy; this happens
    // before any early return.
    GetEncryptionManager().AddEntropy(uint8_t(Msg.Key));
    FHost->DblCtrlKeyDown(Msg.Key);
    // In full screen Esc runs the full-screen command before any lookup, so a binding of Esc is
    // not reached there.
    if (Msg.Key == platform::VK_ESCAPE && MainServices().Modes->FullScreenMode()) {
        FHost->Execute(cmFullScreen);
        Msg.Result = 1;
        return;
    }
    Msg.Result = HandleKey(Msg.Shift, Msg.Key);
}

void THotKeyManager::CNKeyUp(THotKeyMessage& Msg) {
    FHost->DblCtrlKeyUp(Msg.Key);
}

// Character-code entry with Alt and Num Lock: keypad digits, or X and hexadecimal digits.
// True when the key was taken.
bool THotKeyManager::AltCodeEntry(THotKeyMessage& Msg) {
    const uint16_t key = Msg.Key;
    // Entry starts only with an active document, from a keypad digit (decimal) or X (hexadecimal).
    // Alt with X, keypad 4 and keypad 1 collects "X41", which WMSysKeyUp hands over when Alt is
    // released.
    if (!AltCodeActive) {
        if (FHost->ActiveDoc() && (IsKeypadDigit(key) || key == 'X')) {
            AltCodeActive = true;
            if (key == 'X') {
                AltCodeText = "X";
                // Letters also arrive as a character message; marking the key as handled keeps
                // WMSysChar from treating it as a hot key.
                KeyHandled = true;
            } else {
                AltCodeText = std::string(1, char('0' + key - platform::VK_NUMPAD0));
            }
            return true;
        }
        return false;
    }
    const bool hex = !AltCodeText.empty() && AltCodeText[0] == 'X';
    if (IsKeypadDigit(key)) {
        AltCodeText += char('0' + key - platform::VK_NUMPAD0);
        return true;
    }
    if (hex && key >= 'A' && key <= 'F') {
        AltCodeText += char(key);
        KeyHandled = true;
        return true;
    }
    // Any other key, a main-block digit included, abandons the entry. False lets that key go on to
    // HandleKey as an ordinary stroke.
    AltCodeActive = false;
    AltCodeText.clear();
    return false;
}

void THotKeyManager::WMSysKeyDown(THotKeyMessage& Msg) {
    GetEncryptionManager().AddEntropy(uint8_t(Msg.Key));
    // A new stroke starts here, so the mark of the one before must not hold back its character
    // message.
    KeyHandled = false;
    const uint16_t key = Msg.Key;
    const bool alt = (Msg.Shift & kcAlt) || IsKeyDown(platform::VK_MENU);
    const bool numLock = platform::IsNumLockOn();
    // With Num Lock off the keypad digits send navigation codes, so VK_CLEAR, VK_INSERT and the
    // range from VK_PRIOR to VK_DOWN count as keypad keys too.
    AltKeypad = alt && ((numLock && IsKeypadDigit(key)) ||
                        (!numLock && (key == platform::VK_CLEAR || key == platform::VK_INSERT ||
                                      (key >= platform::VK_PRIOR && key <= platform::VK_DOWN))));
    // Comes before HandleKey, so digits and letters of a character code do not run hot keys bound
    // to Alt with the same key.
    if (alt && numLock && AltCodeEntry(Msg)) {
        Msg.Result = 1;
        return;
    }
    if (key == platform::VK_SHIFT || key == platform::VK_CONTROL || key == platform::VK_MENU) {
        Msg.Result = 0;
        return;
    }
    Msg.Result = HandleKey(Msg.Shift, key);
}

void THotKeyManager::WMSysKeyUp(THotKeyMessage& Msg) {
    if (!AltCodeActive) return;
    if (Msg.Key == platform::VK_MENU) {
        // The text is copied and the entry ended before the host is called, so a key message
        // arriving during the insertion finds no entry in progress. Without an active document the
        // text is dropped.
        const std::string text = AltCodeText;
        AltCodeActive = false;
        AltCodeText.clear();
        if (TDoc* doc = FHost->ActiveDoc()) FHost->InsertCharByCode(*doc, text);
    }
    // While an entry runs, the release of its keys is taken as well.
    Msg.Result = 1;
}

void THotKeyManager::WMSysChar(THotKeyMessage& Msg) {
    GetEncryptionManager().AddEntropy(uint8_t(Msg.Key));
    // The key-down of this stroke has already acted on it.
    if (KeyHandled) return;
    uint16_t key = Msg.Key;
    if (key >= 128) {
        // A character beyond ASCII is the key that types it in the current layout.
        const int16_t scan = platform::KeyScanChar(char32_t(key), platform::GetActiveKeyboardLayout());
        // A negative result means that no key of the layout types the character; Msg.Result is
        // then left as it was. Otherwise the low byte is the key and the high byte its modifiers,
        // which are not needed here.
        if (scan < 0) return;
        key = platform::VirtualKeyFromToolkitKey(0, false, uint8_t(scan & 0xFF));
        if (key == 0) return;
    }
    Msg.Result = HandleKey(Msg.Shift, key);
}

// ---- Program-wide hot keys -----------------------------------------------------------------

void THotKeyManager::RegisterSystemHotKeys(const std::vector<int32_t>& Commands) {
    // The new list replaces the former one, so earlier registrations must be released first.
    UnregisterSystemHotKeys();
    for (int32_t cmd : Commands) {
        auto keys = GetCommandKeys(cmd);
        // Only a command's first key is registered, and a chord is skipped because the system call
        // takes a single stroke.
        if (keys.empty() || IsChordKeyCode(keys.front())) continue;
        const uint8_t shift = KeyCodeShift(keys.front());
        uint32_t mods = 0;
        if (shift & kcAlt) mods |= platform::MOD_ALT;
        if (shift & kcCtrl) mods |= platform::MOD_CONTROL;
        if (shift & kcShift) mods |= platform::MOD_SHIFT;
        // The command number serves as the hot key's id, which is why HotKeyPressed can run the id
        // directly. Only successful registrations are remembered for release.
        if (platform::RegisterHotKey(cmd, mods, KeyCodeKey(keys.front()))) RegisteredHotKeys.push_back(cmd);
    }
}

void THotKeyManager::UnregisterSystemHotKeys() {
    for (int32_t id : RegisteredHotKeys)
        platform::UnregisterHotKey(id);
    RegisteredHotKeys.clear();
}

void THotKeyManager::RegisterEscHotKey() {
    if (EscRegistered) return;
    // Keeps whether the registration succeeded, so a failed attempt can be repeated by a later
    // call.
    EscRegistered = platform::RegisterHotKey(EscHotKeyId, 0, platform::VK_ESCAPE);
}

void THotKeyManager::UnregisterEscHotKey() {
    if (!EscRegistered) return;
    platform::UnregisterHotKey(EscHotKeyId);
    EscRegistered = false;
}

bool THotKeyManager::HotKeyPressed(int32_t Id, bool CancellableRun, bool& CancelRequested) {
    if (Id == EscHotKeyId) {
        // Esc works once per registration: the first press gives the key back to the system.
        // CancelRequested is only ever raised here, so the caller must clear it before a new run.
        // True tells that the id was Esc, not a command.
        UnregisterEscHotKey();
        if (CancellableRun) CancelRequested = true;
        return true;
    }
    FHost->Execute(Id);
    return false;
}

// ---- Persistence ---------------------------------------------------------------------------

void THotKeyManager::LoadFromTables(const THotKeyTables& Tables) {
    Overrides = Tables.HotKeyOverridesEx;
    // Nothing stored becomes the bare terminator, which means no overrides. The bytes are taken
    // over unchecked; the scans stop at a record that does not fit.
    if (Overrides.empty()) Overrides.assign(4, 0);
    for (size_t i = 0; i < 4; ++i)
        ComplexCommandKeys[i] = SplitLines(Tables.ComplexCmdHotKeys[i]);
    SymbolKeys = SplitLines(Tables.SymbolHotKeys);
}

void THotKeyManager::SaveToTables(THotKeyTables& Tables) const {
    Tables.HotKeyOverridesEx = Overrides;
    for (size_t i = 0; i < 4; ++i)
        Tables.ComplexCmdHotKeys[i] = JoinLines(ComplexCommandKeys[i]);
    Tables.SymbolHotKeys = JoinLines(SymbolKeys);
}

void THotKeyManager::LoadFromStorage(TSettingsStorage& Storage) {
    THotKeyTables t;
    // Path is set back before each further read, so all values come from the same place whatever a
    // read does to it, and the caller gets it back unchanged.
    const std::string path = Storage.Path;
    t.HotKeyOverridesEx = Storage.ReadBinary("HotKeyOverridesEx");
    for (size_t i = 0; i < 4; ++i) {
        Storage.Path = path;
        // The four lists have the names ComplexCmdHotKeys0 to ComplexCmdHotKeys3, numbered by
        // kind, so renumbering the kinds would mix up stored lists. Line breaks are stored encoded
        // and must be decoded before the rows are split.
        t.ComplexCmdHotKeys[i] =
            DecodeLineBreaks(Storage.ReadLongString("ComplexCmdHotKeys" + std::to_string(i), ""));
    }
    Storage.Path = path;
    t.SymbolHotKeys = DecodeLineBreaks(Storage.ReadLongString("SymbolHotKeys", ""));
    Storage.Path = path;
    LoadFromTables(t);
}

void THotKeyManager::SaveToStorage(TSettingsStorage& Storage) const {
    THotKeyTables t;
    SaveToTables(t);
    // Mirrors LoadFromStorage: the same names, the same encoding of line breaks and the same care
    // for Path.
    const std::string path = Storage.Path;
    Storage.WriteBinary("HotKeyOverridesEx", t.HotKeyOverridesEx);
    for (size_t i = 0; i < 4; ++i) {
        Storage.Path = path;
        Storage.WriteLongString("ComplexCmdHotKeys" + std::to_string(i),
                                EncodeLineBreaks(t.ComplexCmdHotKeys[i]));
    }
    Storage.Path = path;
    Storage.WriteLongString("SymbolHotKeys", EncodeLineBreaks(t.SymbolHotKeys));
    Storage.Path = path;
}

} // namespace mv
