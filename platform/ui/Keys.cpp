/*
 * Translates between Qt key codes, X11 key codes, virtual keys, shortcut words and shortcut text.
 * Contiguous ranges (digits, letters, function keys, keypad digits) are computed, and the rest is
 * found by linear search in constant tables, where the first match wins. KeyName is the single
 * source of key names: ShortCutToText prints them and TextToShortCut finds a key by comparing
 * against them. The functions keep no state between calls, and zero or an empty string means that
 * there is no result.
 */
#include "platform/ui/Keys.h"

#include <Qt>

#include <array>
#include <cctype>
#include <cstring>

namespace mv::platform {

namespace {

// In kScanCodes the Qt field holds an X11 key code instead of a Qt::Key value.
struct TKeyPair {
    int Qt;
    uint16_t Vk;
};

// Keys of the main block and the editing and function keys. Shifted symbols of the US layout
// map to the key that carries them, as the original keyboard model reports the key, not the
// character.
constexpr TKeyPair kKeys[] = {
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_SysReq, VK_SNAPSHOT},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_End, VK_END},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},
    {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Super_L, VK_LWIN},
    {Qt::Key_Super_R, VK_RWIN},
    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_Select, VK_SELECT},
    {Qt::Key_Execute, VK_EXECUTE},
    {Qt::Key_Sleep, VK_SLEEP},
    {Qt::Key_Back, VK_BROWSER_BACK},
    {Qt::Key_Forward, VK_BROWSER_FORWARD},
    {Qt::Key_VolumeMute, VK_VOLUME_MUTE},
    {Qt::Key_VolumeDown, VK_VOLUME_DOWN},
    {Qt::Key_VolumeUp, VK_VOLUME_UP},
    {Qt::Key_MediaNext, VK_MEDIA_NEXT_TRACK},
    {Qt::Key_MediaPrevious, VK_MEDIA_PREV_TRACK},
    {Qt::Key_MediaStop, VK_MEDIA_STOP},
    {Qt::Key_MediaPlay, VK_MEDIA_PLAY_PAUSE},
    {Qt::Key_MediaTogglePlayPause, VK_MEDIA_PLAY_PAUSE},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

// Keypad keys when the event carries the keypad flag.
constexpr TKeyPair kKeypad[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},      {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE},
};

// X11 key codes (evdev + 8) of the main block, by their US-layout key.
constexpr TKeyPair kScanCodes[] = {
    {10, '1'},           {11, '2'},         {12, '3'},        {13, '4'},      {14, '5'},
    {15, '6'},           {16, '7'},         {17, '8'},        {18, '9'},      {19, '0'},
    {20, VK_OEM_MINUS},  {21, VK_OEM_PLUS}, {24, 'Q'},        {25, 'W'},      {26, 'E'},
    {27, 'R'},           {28, 'T'},         {29, 'Y'},        {30, 'U'},      {31, 'I'},
    {32, 'O'},           {33, 'P'},         {34, VK_OEM_4},   {35, VK_OEM_6}, {38, 'A'},
    {39, 'S'},           {40, 'D'},         {41, 'F'},        {42, 'G'},      {43, 'H'},
    {44, 'J'},           {45, 'K'},         {46, 'L'},        {47, VK_OEM_1}, {48, VK_OEM_7},
    {49, VK_OEM_3},      {51, VK_OEM_5},    {52, 'Z'},        {53, 'X'},      {54, 'C'},
    {55, 'V'},           {56, 'B'},         {57, 'N'},        {58, 'M'},      {59, VK_OEM_COMMA},
    {60, VK_OEM_PERIOD}, {61, VK_OEM_2},    {94, VK_OEM_102},
};

struct TKeyName {
    uint16_t Vk;
    const char* Name;
};

// A key that neither this table nor the ranges in KeyName cover has no text form, so its shortcut
// prints as empty and cannot be parsed. Names must stay unique, since TextToShortCut takes the
// first key that matches.
constexpr TKeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},       {VK_TAB, "Tab"},        {VK_ESCAPE, "Esc"},   {VK_RETURN, "Enter"},
    {VK_SPACE, "Space"},     {VK_PRIOR, "PgUp"},     {VK_NEXT, "PgDn"},    {VK_END, "End"},
    {VK_HOME, "Home"},       {VK_LEFT, "Left"},      {VK_UP, "Up"},        {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},       {VK_INSERT, "Ins"},     {VK_DELETE, "Del"},   {VK_PAUSE, "Pause"},
    {VK_APPS, "Menu"},       {VK_MULTIPLY, "Num *"}, {VK_ADD, "Num +"},    {VK_SUBTRACT, "Num -"},
    {VK_DECIMAL, "Num Del"}, {VK_DIVIDE, "Num /"},   {VK_OEM_1, ";"},      {VK_OEM_PLUS, "="},
    {VK_OEM_COMMA, ","},     {VK_OEM_MINUS, "-"},    {VK_OEM_PERIOD, "."}, {VK_OEM_2, "/"},
    {VK_OEM_3, "`"},         {VK_OEM_4, "["},        {VK_OEM_5, "\\"},     {VK_OEM_6, "]"},
    {VK_OEM_7, "'"},
};

std::string KeyName(uint16_t vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, char(vk));
    // Counts from the first function key: 0x7C - 0x70 + 1 gives "F13".
    if (vk >= VK_F1 && vk <= VK_F24) return "F" + std::to_string(vk - VK_F1 + 1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return "Num " + std::to_string(vk - VK_NUMPAD0);
    for (const auto& k : kKeyNames)
        if (k.Vk == vk) return k.Name;
    return {};
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts keep bytes above 127 from reaching tolower as negative values, which would be
    // undefined behaviour.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

} // namespace

uint16_t VirtualKeyFromToolkitKey(int key, bool keypad, uint32_t scan) {
    // The keypad must be tried first, because the same Qt codes also stand for main-block keys:
    // Key_Asterisk gives VK_MULTIPLY with the flag and '8' without it. Keypad keys not matched
    // here, such as Enter or Home, fall through to the general table.
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return uint16_t(VK_NUMPAD0 + (key - Qt::Key_0));
        for (const auto& k : kKeypad)
            if (k.Qt == key) return k.Vk;
    }
    // Qt numbers these keys by their ASCII codes, as the virtual keys do, so a cast is enough.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return uint16_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return uint16_t(VK_F1 + (key - Qt::Key_F1));
    for (const auto& k : kKeys)
        if (k.Qt == key) return k.Vk;
    // Last resort for keys whose Qt code depends on the layout: a Cyrillic letter typed at X11
    // code 38 gives 'A'. It comes after the tables so that a recognised Qt code takes precedence
    // over the position.
    for (const auto& k : kScanCodes)
        if (uint32_t(k.Qt) == scan) return k.Vk;
    return 0;
}

// The keypad flag is not returned, so VK_NUMPAD5 and '5' both give Key_5.
int ToolkitKeyFromVirtualKey(uint16_t vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + (vk - VK_NUMPAD0);
    for (const auto& k : kKeypad)
        if (k.Vk == vk) return k.Qt;
    // Where several Qt keys share a virtual key, the earlier entry of kKeys decides: VK_TAB gives
    // Key_Tab, not Key_Backtab, and VK_OEM_PLUS gives Key_Equal. Reordering that table changes
    // these results.
    for (const auto& k : kKeys)
        if (k.Vk == vk) return k.Qt;
    return 0;
}

uint32_t ScanCodeFromVirtualKey(uint16_t vk) {
    for (const auto& k : kScanCodes)
        if (k.Vk == vk) return uint32_t(k.Qt);
    return 0;
}

// Modifiers other than Shift, Ctrl and Alt are dropped, and ssDouble is not set here because
// neither argument carries it.
TShiftState ShiftStateFromToolkit(uint32_t mods, uint32_t buttons) {
    TShiftState s;
    if (mods & Qt::ShiftModifier) s << ssShift;
    if (mods & Qt::ControlModifier) s << ssCtrl;
    if (mods & Qt::AltModifier) s << ssAlt;
    if (buttons & Qt::LeftButton) s << ssLeft;
    if (buttons & Qt::RightButton) s << ssRight;
    if (buttons & Qt::MiddleButton) s << ssMiddle;
    return s;
}

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
    // The high byte belongs to the modifier bits, so a larger key number would be mistaken for
    // them. A valid one is simply combined: F5 with Ctrl is 0x74 | 0x4000 = 0x4074. Mouse buttons
    // in Shift are ignored.
    if (Key & 0xFF00) return 0;
    TShortCut r = Key;
    if (Shift.Contains(ssShift)) r |= scShift;
    if (Shift.Contains(ssCtrl)) r |= scCtrl;
    if (Shift.Contains(ssAlt)) r |= scAlt;
    return r;
}

// Splits the word again, replacing whatever both outputs held: 0x6041 gives 'A' with Shift and
// Ctrl.
void ShortCutToKey(TShortCut Value, uint16_t& Key, TShiftState& Shift) {
    Key = Value & 0xFF;
    Shift = {};
    if (Value & scShift) Shift << ssShift;
    if (Value & scCtrl) Shift << ssCtrl;
    if (Value & scAlt) Shift << ssAlt;
}

std::string ShortCutToText(TShortCut Value) {
    std::string name = KeyName(Value & 0xFF);
    // A word with modifiers but no named key, such as scCtrl alone, gives no text instead of a
    // dangling "Ctrl+".
    if (name.empty()) return {};
    std::string r;
    // The prefix order is fixed, so equal words print alike: 0x6074 becomes "Shift+Ctrl+F5".
    if (Value & scShift) r += "Shift+";
    if (Value & scCtrl) r += "Ctrl+";
    if (Value & scAlt) r += "Alt+";
    return r + name;
}

// Strips modifier prefixes in whatever order they come, then looks up the remainder as a key name.
// "ctrl+shift+f5" collects 0x6000, leaves "f5" and returns 0x6074.
TShortCut TextToShortCut(const std::string& Text) {
    std::string_view s = Text;
    TShortCut mods = 0;
    for (;;) {
        // The size must exceed the prefix length, so something is always left to name the key.
        // "Shift+" alone is not stripped, matches no key name and ends as 0.
        if (s.size() > 6 && EqualNoCase(s.substr(0, 6), "Shift+")) {
            mods |= scShift;
            s.remove_prefix(6);
        } else if (s.size() > 5 && EqualNoCase(s.substr(0, 5), "Ctrl+")) {
            mods |= scCtrl;
            s.remove_prefix(5);
        } else if (s.size() > 4 && EqualNoCase(s.substr(0, 4), "Alt+")) {
            mods |= scAlt;
            s.remove_prefix(4);
        } else
            break;
    }
    if (s.empty()) return 0;
    // Starts at 1 because 0 means no shortcut. Building each name through KeyName makes an entry
    // added to kKeyNames readable here without further changes.
    for (uint16_t vk = 1; vk < 256; ++vk) {
        std::string n = KeyName(vk);
        if (!n.empty() && EqualNoCase(n, s)) return TShortCut(vk | mods);
    }
    return 0;
}

} // namespace mv::platform
