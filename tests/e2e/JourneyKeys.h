// Modifier sets the journeys press keys with.
#pragma once

#include "platform/ui/Controls.h"

namespace mv::journey {

inline const platform::TShiftState Ctrl{platform::ssCtrl};
inline const platform::TShiftState CtrlShift{platform::ssCtrl, platform::ssShift};
inline const platform::TShiftState Shift{platform::ssShift};
inline const platform::TShiftState ShiftAlt{platform::ssShift, platform::ssAlt};
inline const platform::TShiftState Alt{platform::ssAlt};

} // namespace mv::journey
