// Keyboard state for the hot-key machinery: the lock and modifier keys as the key events left
// them, the names of keys under a keyboard layout, and program-wide hot keys.
//
// Hot keys: the desktop offers no general way for a program to grab a key for the whole
// session, so registrations are kept in a table of the process and honoured while any of its
// windows has the keyboard (an application-wide event filter sees the key before the focused
// control). The registration calls keep the shape of a system-wide registration so that the
// callers stay the same should a desktop grab become available.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mv::platform {

// ---- Key state ------------------------------------------------------------------------------
// Num Lock is on (as the last key event reported it; on when never reported).
bool IsNumLockOn();
// The key (a virtual key; VK_RMENU is the right Alt key, AltGr) is held down.
bool IsKeyDown(uint16_t VirtualKey);
// The mouse buttons held now: 1 left, 2 right, 4 middle.
uint32_t MouseButtonsDown();
// Record the state as a key event reports it. The event filter does this for every key event;
// tests use it to stage a state.
void SetNumLockState(bool On);
void SetKeyDownState(uint16_t VirtualKey, bool Down);
// Forget every held key (the program lost the keyboard).
void ClearKeyDownStates();

// ---- Key names --------------------------------------------------------------------------------
// The name of a key of the main block under a keyboard layout: the character the key types
// without Shift, upper-cased, in UTF-8. Empty when the key has no position on the keyboard or
// types nothing in the layout.
std::string KeyNameInLayout(uint16_t VirtualKey, uint32_t Layout);

// ---- Program-wide hot keys --------------------------------------------------------------------
// Modifier bits of a registration.
constexpr uint32_t MOD_ALT = 1;
constexpr uint32_t MOD_CONTROL = 2;
constexpr uint32_t MOD_SHIFT = 4;

// Registers a key with its modifiers under an identifier; false when the identifier or the key
// is registered already.
bool RegisterHotKey(int32_t Id, uint32_t Modifiers, uint16_t VirtualKey);
// Removes a registration; false when the identifier is not registered.
bool UnregisterHotKey(int32_t Id);
// The identifier registered for the key and modifiers; -1 when none.
int32_t FindRegisteredHotKey(uint32_t Modifiers, uint16_t VirtualKey);
// Called with the identifier when a registered key is pressed (the main window installs it);
// nullptr removes it. Without a handler registered keys reach the focused control as usual.
void SetHotKeyHandler(std::function<void(int32_t Id)> Handler);
// Offers a key press to the registrations: true when one matched and the handler ran.
bool DispatchRegisteredHotKey(uint32_t Modifiers, uint16_t VirtualKey);
// Installs the application-wide event filter that keeps the key state and honours the
// registrations (once; does nothing without an application object).
void InstallKeyStateFilter();

// ---- Escape during mouse captures and drags -----------------------------------------------------
// While a control holds the mouse capture or a drag of the program runs, Escape cancels it
// wherever the keyboard is: SetCapture and DoDragDrop call RegisterEscHotKey, releasing the
// capture and the end of the drag UnregisterEscHotKey. Both hand over to the hooks (the main
// window installs the hot-key manager's registration of Escape; its hot-key handler then ends
// the capture or drag). Without hooks they do nothing; nullptr removes a hook.
void SetEscHotKeyHooks(std::function<void()> Register, std::function<void()> Unregister);
void RegisterEscHotKey();
void UnregisterEscHotKey();
class TWinControl;
// The control holding the mouse capture; nullptr when none does.
TWinControl* CaptureControl();

// ---- Blocking the user's input ----------------------------------------------------------------
// While a scope lives, the program's windows take nothing from the user: keys, mouse buttons,
// the wheel, context menus, drops and closing by the window manager are swallowed, while the
// registered hot keys still work. Long work that lets pending events run between its steps
// (so that Escape can stop it) uses it, so that nothing it works on is edited or closed
// meanwhile. Scopes nest. The key state filter must be installed (InstallKeyStateFilter).
class TUserInputBlock {
public:
    TUserInputBlock();
    ~TUserInputBlock();
    TUserInputBlock(const TUserInputBlock&) = delete;
    TUserInputBlock& operator=(const TUserInputBlock&) = delete;
};
// A TUserInputBlock lives.
bool UserInputBlocked();

} // namespace mv::platform
