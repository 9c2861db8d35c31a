// The program's main window: the shell's main window with the answers that reach the tool
// windows and panels built above the shell (the Go To window, the format palette's panel).
// The program makes this one; tests of the shell alone make the shell's own.
#pragma once

#include "shell/MainForm.h"

namespace mv {

class TProgramMainForm : public TMainForm {
public:
    using TMainForm::TMainForm;

    // The Go To window, while it shows, counts from the active document's caret as it is now.
    void UpdateGoToWindow() override;
    // The Format Brush's stored format changed: the toolbars and the format palette's rows are
    // drawn anew.
    void RepaintFormatPalette() override;
};

} // namespace mv
