// The dialog oracles: checks that every window the program shows must pass, whatever it is for.
// Each returns the faults it finds, one line each naming the window and the controls, so that a
// journey can run them on any dialog, panel or tool window it meets (and on the main window):
// - layout: no two visible sibling controls overlap (a frame that wholly holds the other is
//   no overlap), every control lies inside its parent's client area, every caption, label,
//   group title and list entry fits its control, measured with the control's own font;
// - text: no caption, label or list entry shows UTF-8 read as Windows-1252 ("â€“");
// - access keys: unique within the window (the pages' tabs and the shown page), and a label's
//   key reaches a control that shows;
// - Tab: pressing Tab from the focused control reaches every enabled control that takes the
//   keyboard (of a group of radio buttons, one) before it comes round again;
// - default button: a window has at most one button that Enter presses, and Enter in a typing
//   box presses it;
// - access keys pressed: each acts on its control from a typing box (see below);
// - Tab order: the order Tab goes reads as the window does (top to bottom, left to right,
//   column after column);
// - menus: within each menu the access keys are unique and no caption shows mojibake.
#pragma once

#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mv::platform {
class TMenuItem;
class TWinControl;
} // namespace mv::platform

namespace mv::journey {

using TOracleFaults = std::vector<std::string>;

TOracleFaults LayoutFaults(platform::TWinControl* Window);
TOracleFaults TextFaults(platform::TWinControl* Window);
TOracleFaults AccessKeyFaults(platform::TWinControl* Window);
// Presses Tab as many times as the window has controls (and once more); the focus ends where it
// began when the window's order is a cycle.
TOracleFaults TabFaults(platform::TWinControl* Window);
TOracleFaults DefaultButtonFaults(platform::TWinControl* Window);
// Each access key pressed (Alt+key, with real key events) from the window's first typing box,
// or from the focused control: a label's key moves the keyboard to its control, a check box's
// changes it, a radio button's chooses it, a button's presses it (the buttons counting their
// presses instead of acting while this runs). The window is left as it was.
TOracleFaults AccessKeyDrivenFaults(platform::TWinControl* Window);
// Enter in the window's first typing box presses the default button (counted, not acted on).
TOracleFaults EnterFaults(platform::TWinControl* Window);
// All of the above.
TOracleFaults WindowFaults(platform::TWinControl* Window);
// The faults of a menu and of its submenus; Path names the menu in the lines.
TOracleFaults MenuFaults(platform::TMenuItem* Menu, const std::string& Path);

// Whether a text holds UTF-8 bytes read as Windows-1252 ("Ã©", "â€“").
bool LooksLikeMojibake(const WideString& Text);
// The access key of a caption ("&" before it, "&&" shows one "&"), lower case; 0 when none.
char16_t AccessKeyOf(const WideString& Caption);
// The name of a window in the faults: its title, else the kind of its class.
std::string WindowName(platform::TWinControl* Window);

} // namespace mv::journey
