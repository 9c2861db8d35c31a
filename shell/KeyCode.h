// The packed key code that binds commands, style hot keys, format-palette items, symbols and
// complex-command values to keys: byte 0 the shift state (kcShift, kcAlt, kcCtrl, the low
// byte of the shift set), byte 1 the virtual key, byte 2 the second key of a chord (without
// modifiers), byte 3 zero. Codes are compared as whole words; 0 is no key.
#pragma once

#include <cstdint>

namespace mv {

using KeyCode = uint32_t;

constexpr KeyCode NoKey = 0;

// Shift-state bits of byte 0.
constexpr uint8_t kcShift = 1;
constexpr uint8_t kcAlt = 2;
constexpr uint8_t kcCtrl = 4;

// A single stroke: shift bits and virtual key.
constexpr KeyCode MakeKeyCode(uint8_t Shift, uint8_t Key) {
    return KeyCode(Shift & 7) | (KeyCode(Key) << 8);
}
// A chord: the first stroke and the second key.
constexpr KeyCode MakeChordKeyCode(uint8_t Shift, uint8_t Key, uint8_t SecondKey) {
    return MakeKeyCode(Shift, Key) | (KeyCode(SecondKey) << 16);
}

constexpr uint8_t KeyCodeShift(KeyCode Code) {
    return uint8_t(Code & 0xFF);
}
constexpr uint8_t KeyCodeKey(KeyCode Code) {
    return uint8_t((Code >> 8) & 0xFF);
}
constexpr uint8_t KeyCodeSecondKey(KeyCode Code) {
    return uint8_t((Code >> 16) & 0xFF);
}
constexpr bool IsChordKeyCode(KeyCode Code) {
    return KeyCodeSecondKey(Code) != 0;
}
// The first stroke of a code (a chord's prefix; a single stroke itself).
constexpr KeyCode FirstStroke(KeyCode Code) {
    return Code & 0xFFFF;
}
constexpr KeyCode WithSecondKey(KeyCode Code, uint8_t SecondKey) {
    return FirstStroke(Code) | (KeyCode(SecondKey) << 16);
}

} // namespace mv
