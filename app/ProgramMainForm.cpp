#include "app/ProgramMainForm.h"

#include "panels/FormatPalForm.h"
#include "panels/GoToForm.h"
#include "shell/DocDispatcher.h"

namespace mv {

void TProgramMainForm::UpdateGoToWindow() {
    // With no document left the window is about to hide; the document it showed is gone.
    if (TGoToForm* W = GoToWindow(); W && W->Visible() && GetActiveDoc()) W->UpdateControls();
}

void TProgramMainForm::RepaintFormatPalette() {
    MarkFormatPaletteForRepaint();
    RepaintToolStates();
    RequestUpdateUI();
}

} // namespace mv
