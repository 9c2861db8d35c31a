// Pieces the panels' dialogs share: labels tied to their controls, the "Set &Undefined
// State" menu of the record dialogs, and whether the Format Brush is on.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/Controls.h"

namespace mv {

namespace platform {
class TLabel;
class TPopupMenu;
} // namespace platform

// A label at (Left, Top) on Parent whose access key focuses Focus.
platform::TLabel* AddDialogLabel(platform::TWinControl* Parent, const char* Caption, int Left,
                                 int Top, platform::TWinControl* Focus = nullptr);

// The "Set &Undefined State" menu owned by Owner; a click calls OnPick with the control the
// menu was opened on.
platform::TPopupMenu* MakeUndefinedMenu(platform::TComponent* Owner,
                                        std::function<void(platform::TComponent*)> OnPick);

// The Format Brush is on: formatting dialogs then edit the brush's formats.
bool FormatBrushOn();

} // namespace mv
