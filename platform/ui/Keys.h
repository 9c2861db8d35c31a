// Keys as the program's handlers see them: virtual-key numbers of the original keyboard
// model, the shift-state set of key and mouse events, and shortcut words (key | modifier
// bits) with their display text.
#pragma once

#include <cstdint>
#include <string>

namespace mv::platform {

// Virtual-key numbers.
enum : uint16_t {
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_CANCEL = 0x03,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SELECT = 0x29,
    VK_PRINT = 0x2A,
    VK_EXECUTE = 0x2B,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_HELP = 0x2F,
    // '0'..'9' are 0x30..0x39, 'A'..'Z' 0x41..0x5A.
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_SLEEP = 0x5F,
    VK_NUMPAD0 = 0x60,
    VK_NUMPAD9 = 0x69,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F2 = 0x71,
    VK_F3 = 0x72,
    VK_F4 = 0x73,
    VK_F5 = 0x74,
    VK_F6 = 0x75,
    VK_F7 = 0x76,
    VK_F8 = 0x77,
    VK_F9 = 0x78,
    VK_F10 = 0x79,
    VK_F11 = 0x7A,
    VK_F12 = 0x7B,
    VK_F24 = 0x87,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
    VK_BROWSER_BACK = 0xA6,
    VK_BROWSER_FORWARD = 0xA7,
    VK_VOLUME_MUTE = 0xAD,
    VK_VOLUME_DOWN = 0xAE,
    VK_VOLUME_UP = 0xAF,
    VK_MEDIA_NEXT_TRACK = 0xB0,
    VK_MEDIA_PREV_TRACK = 0xB1,
    VK_MEDIA_STOP = 0xB2,
    VK_MEDIA_PLAY_PAUSE = 0xB3,
    VK_OEM_1 = 0xBA,      // ;:
    VK_OEM_PLUS = 0xBB,   // =+
    VK_OEM_COMMA = 0xBC,  // ,<
    VK_OEM_MINUS = 0xBD,  // -_
    VK_OEM_PERIOD = 0xBE, // .>
    VK_OEM_2 = 0xBF,      // /?
    VK_OEM_3 = 0xC0,      // `~
    VK_OEM_4 = 0xDB,      // [{
    VK_OEM_5 = 0xDC,      // \|
    VK_OEM_6 = 0xDD,      // ]}
    VK_OEM_7 = 0xDE,      // '"
    VK_OEM_102 = 0xE2,    // <> of the 102-key keyboard
};

enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// The set of modifier keys and mouse buttons held during an event.
class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr TShiftState(std::initializer_list<TShiftStateItem> Items) {
        for (auto i : Items)
            FBits |= uint8_t(1u << i);
    }
    constexpr bool Contains(TShiftStateItem I) const { return FBits & (1u << I); }
    constexpr TShiftState& operator<<(TShiftStateItem I) {
        FBits |= uint8_t(1u << I);
        return *this;
    }
    constexpr TShiftState& operator>>(TShiftStateItem I) {
        FBits &= uint8_t(~(1u << I));
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint8_t Bits() const { return FBits; }
    // Only the keyboard modifiers (Shift, Alt, Ctrl).
    constexpr TShiftState KeysOnly() const {
        TShiftState s;
        s.FBits = FBits & 7;
        return s;
    }
    friend constexpr bool operator==(TShiftState, TShiftState) = default;

private:
    uint8_t FBits = 0;
};

// The virtual key of a toolkit key code (Qt::Key values, with the keypad flag of the event's
// modifiers). A key the table lacks is looked up by its hardware scan code (X11 key code,
// the US layout position), so letters of other layouts still give 'A'..'Z'. 0 when unknown.
uint16_t VirtualKeyFromToolkitKey(int ToolkitKey, bool Keypad, uint32_t NativeScanCode);
// The toolkit key code of a virtual key (0 when none); the inverse of the table.
int ToolkitKeyFromVirtualKey(uint16_t VirtualKey);
// The hardware scan code (X11 key code) of a main-block virtual key at its US-layout position;
// 0 for a key outside the main block.
uint32_t ScanCodeFromVirtualKey(uint16_t VirtualKey);
// The shift state of toolkit modifier and mouse-button bits (Qt::KeyboardModifiers and
// Qt::MouseButtons as integers).
TShiftState ShiftStateFromToolkit(uint32_t Modifiers, uint32_t Buttons);

// Shortcut words: the virtual key in the low byte and modifier bits.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(uint16_t Key, TShiftState Shift);
void ShortCutToKey(TShortCut Value, uint16_t& Key, TShiftState& Shift);
// "Ctrl+Shift+F5", "Alt+Bksp", "Ctrl+A"; empty for 0.
std::string ShortCutToText(TShortCut Value);
// The inverse of ShortCutToText (case-insensitive); 0 when the text is not a shortcut.
TShortCut TextToShortCut(const std::string& Text);

} // namespace mv::platform
