// Keys of ordinary controls reaching the program's hot keys. A windowed control marked
// HotKeysActive (the pages of a side panel and their children) hands every key that its
// form's short cuts and dialog keys left over to one program-wide handler before the control
// sees it; Enter and Delete always stay with the control. Without a handler keys go on as
// usual.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/Controls.h"

namespace mv::platform {

enum TControlKeyKind { ckKeyDown, ckKeyUp, ckSysKeyDown, ckSysChar };

// Returns true when it consumed the key (the control does not see it then).
using TControlKeyHandler = std::function<bool(TWinControl* Control, TControlKeyKind Kind,
                                              uint16_t Key, TShiftState Shift)>;

void SetHotKeysActive(TWinControl* Control, bool Value);
bool HotKeysActive(const TWinControl* Control);
// The application-wide handler (an empty one removes it).
void SetControlKeyHandler(TControlKeyHandler Handler);

// What the window layer calls for a key of a control marked HotKeysActive, after the form's
// short cuts and dialog keys; true when the handler consumed it.
bool RouteControlKey(TWinControl* Control, TControlKeyKind Kind, uint16_t Key, TShiftState Shift);

} // namespace mv::platform
