// Size changes of forms with a fixed border (dialogs): such a form keeps the size it was
// given, so a dialog that grows or shrinks itself (a message box unfolding its details)
// lifts the fixed size first; SetBounds fixes the new size again.
#pragma once

#include "platform/ui/Forms.h"

namespace mv::platform {

// Lets the next SetBounds of Form change its size even when its border is fixed.
void AllowFormResize(TForm& Form);

}  // namespace mv::platform
