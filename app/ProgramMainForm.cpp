#include "app/ProgramMainForm.h"

#include "panels/FormatPalForm.h"
#include "panels/GoToForm.h"

namespace mv {

void TProgramMainForm::UpdateGoToWindow() {
    if (TGoToForm* W = GoToWindow(); W && W->Visible()) W->UpdateControls();
}

void TProgramMainForm::RepaintFormatPalette() {
    MarkFormatPaletteForRepaint();
    RepaintToolStates();
    RequestUpdateUI();
}

} // namespace mv
