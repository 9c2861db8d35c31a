// Keyboard layouts without a display: the layouts the machine's keymap rules describe, each
// with a Windows-style layout handle whose low 16 bits are its language, the key that types a
// character in a layout, and the character a key gives in another layout.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mv::platform {

// One keyboard layout the machine knows.
struct TKeyboardLayoutInfo {
    uint32_t Handle = 0;     // low 16 bits: the language identifier
    std::string Name;        // the keymap's layout name ("us", "ru", ...)
    std::string Description; // the keymap's description ("English (US)")
};

// Keyboard state bits in the high byte of a key-scan result.
constexpr uint8_t ksShift = 1;
constexpr uint8_t ksCtrl = 2;
constexpr uint8_t ksAlt = 4;

// The layouts of the keymap rules, in the rules' order (read once). Layouts whose language
// has no locale identifier are left out. Empty when no keymap data is installed.
const std::vector<TKeyboardLayoutInfo>& GetKeyboardLayoutList();

// The active keyboard layout: the one last activated or switched to on the desktop (seen in
// the keys typed, NoteKeyboardGroup), else the desktop's configured first layout (XKB_DEFAULT_LAYOUT, /etc/default/keyboard), else "us". 0 when none is known.
uint32_t GetActiveKeyboardLayout();
// A key press came in the keyboard's group `group` (0 the first): when the desktop switched
// groups since the last key press, the layout configured for the new group becomes the active
// one (a group without a configured, listed layout changes nothing).
void NoteKeyboardGroup(int group);
// Called when a key press showed that the desktop switched to another layout (after the
// active layout changed, before the key is handled), so that what depends on the layout
// reads it again before that key. One handler; an empty one removes it.
void SetKeyboardLayoutChangeHandler(std::function<void()> handler);
// Makes a listed layout the active one; false for an unknown handle.
bool ActivateKeyboardLayout(uint32_t handle);
// The handle of a listed layout by its keymap name; 0 when not listed.
uint32_t KeyboardLayoutByName(const std::string& name);

// The key that types `ch` in the layout: key code in the low byte, state bits (ksShift,
// ksCtrl | ksAlt for the third level) in the high byte; -1 when no key types it.
int16_t KeyScanChar(char32_t ch, uint32_t layout);
// The character the key gives in the layout with Shift held or not; 0 when it gives none.
char32_t KeyToChar(uint8_t key, bool shift, uint32_t layout);

// The characters the keys (codes 0-255) of one layout give without and with Shift; 0 where a
// key gives none. The configured layout's table is kept in the user's cache folder, so that a
// start names keys without reading the keymap rules or compiling the keymap.
struct TLayoutKeyChars {
    uint32_t Handle = 0;
    std::array<char32_t, 256> Plain{};
    std::array<char32_t, 256> Shifted{};
};
// The kept form of a table, headed by the stamp of what it was worked out from.
std::string EncodeLayoutKeyChars(const TLayoutKeyChars& chars, const std::string& stamp);
// Reads a kept table; false (and `chars` untouched) unless the data is whole, well formed and
// has that stamp.
bool DecodeLayoutKeyChars(std::string_view data, const std::string& stamp, TLayoutKeyChars& chars);
// Forgets the layouts, the active one and the compiled keymaps, as if the program had just
// started (tests: the environment or the kept table changed).
void ForgetKeyboardLayouts();

} // namespace mv::platform

namespace mv::platform {

// The Caps Lock key of the desktop's keyboard. Only an X11 display lets a program read and
// change it (through the X library, loaded when first needed); elsewhere Caps Lock reads as
// off and switching it off does nothing.
bool IsCapsLockOn();
// Switches Caps Lock off; false when the desktop does not allow it.
bool SwitchCapsLockOff();

} // namespace mv::platform
