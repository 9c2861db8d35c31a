// Input as the user gives it, for window tests: real toolkit events sent to a control's
// widget, so that they travel the same way as the user's (event routing, capture, dialog
// keys, input methods). Call these qualified (test::SendKey): the window layer has simpler
// helpers of the same names.
#pragma once

#include <cstdint>

#include "platform/ui/Controls.h"

namespace mv::test {

enum class TMouseKind { Down, Up, Move, Double };

// A key press and release; printable keys carry their character (as a US keyboard gives
// it), Ctrl+letter its control character; Alt keeps the character, as the X keyboard gives it.
void SendKey(platform::TWinControl* Control, uint16_t VirtualKey, platform::TShiftState Shift = {});
// A letter or digit key held down while the keyboard repeats it Repeats times, then let go:
// each repeat comes as a release and a press marked as repeated, as the X server sends them.
void SendHeldKey(platform::TWinControl* Control, uint16_t VirtualKey, int Repeats);
// A key as the desktop delivers it to the window that has the keyboard (the control's): first
// offered to the window (an open drop-down list is offered it then, and may act on it), then
// pressed and released there, all three with one time stamp.
void SendWindowKey(platform::TWinControl* Control, uint16_t VirtualKey);
// A key press and release queued for the control, delivered when events are next processed
// (a key the user presses while the program is busy).
void PostKey(platform::TWinControl* Control, uint16_t VirtualKey);
// A modifier key (VK_SHIFT, VK_CONTROL, VK_MENU) pressed or released, with the modifiers Held
// after it, as a keyboard sends it before and after the key it modifies.
void SendModifierKey(platform::TWinControl* Control, uint16_t VirtualKey, bool Down,
                     platform::TShiftState Held);
// A key with its modifiers, as a keyboard sends them: each modifier down, the key, each
// modifier up. The key may close the control's window: what follows it then goes nowhere.
void SendKeyWithModifiers(platform::TWinControl* Control, uint16_t VirtualKey,
                          platform::TShiftState Shift = {});
// The control that has the keyboard as the desktop sees it: the focus of the active window,
// where the keys a user types go (null when no window of the program is active).
platform::TWinControl* FocusedControl();
// A character without a key of its own (as composed by the keyboard layout).
void SendChar(platform::TWinControl* Control, WideChar Ch);
// A character typed by a key (its desktop scan code) while the desktop's keyboard is in group
// Group (0 its first configured layout, 1 the second...).
void SendCharInGroup(platform::TWinControl* Control, WideChar Ch, int Group, uint32_t ScanCode);
// One mouse event at a point in the control's client coordinates. It goes to the widget
// under the point in the control's window, as the pointer would, except that between Down
// and Up it goes to the widget that took the press (the toolkit holds the mouse for it).
// Buttons held during a move are given in Shift (ssLeft, ssRight, ssMiddle).
void SendMouse(platform::TControl* Control, platform::TMouseButton Button, int X, int Y,
               platform::TShiftState Shift = {}, TMouseKind Kind = TMouseKind::Down);
// A wheel rotation (120 = one notch away from the user) with the pointer at a client point.
void SendWheel(platform::TControl* Control, int Delta, int X, int Y,
               platform::TShiftState Shift = {});
// The context-menu request the desktop sends after a right-click at a client point.
void SendContextMenu(platform::TControl* Control, int X, int Y);
// Text committed by an input method.
void SendImeCommit(platform::TWinControl* Control, const WideString& Text);
// The control's window stops being the active window.
void SendWindowDeactivate(platform::TControl* Control);
// The control's window becomes the active window (as the desktop makes it on a click).
void SendWindowActivate(platform::TControl* Control);
// What the user sees of the control: its pixels as last shown in its window, caret
// included. A control whose window is not shown is painted for the purpose.
platform::TBitmapPixels GrabImage(platform::TControl* Control);
// Runs the event loop for a while (timers, posted updates).
void ProcessEvents(int Milliseconds = 0);

} // namespace mv::test
