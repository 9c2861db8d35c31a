// The "Colors" page of the Options dialog: picks a built-in or user colour scheme, changes
// single screen colours, saves the colours as a named user scheme, deletes user schemes and
// applies the colours at once. It edits a working scheme; the dialog takes it over on OK and
// calls Cancel to take back colours applied meanwhile.
#pragma once

#include <string>

#include "panels/ColorSchemeRules.h"
#include "platform/base/Types.h"

namespace mv {

class TColorPalComboBox;
struct TOptions;

namespace platform {
class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TListBox;
class TTabSheet;
} // namespace platform

class TColorSchemePage {
public:
    // Builds the page's controls on Page from the options record Work (its current scheme,
    // user schemes and contrast option).
    TColorSchemePage(platform::TTabSheet* Page, TOptions& Work);

    platform::TComboBox* ColorSchemeCmbBx = nullptr;
    platform::TButton* SaveColSchemeAsBtn = nullptr;
    platform::TButton* DelColSchemeAsBtn = nullptr;
    platform::TListBox* ColorElementLstBx = nullptr;
    TColorPalComboBox* ColorCmbBx = nullptr;
    platform::TCheckBox* SmrtClrsChkBx = nullptr;
    platform::TButton* ApplyBtn = nullptr;
    platform::TColorDialog* ColorDlg = nullptr;

    TColorScheme Working;
    TColorSchemeList List;
    std::string ProposedName;
    bool ColorsApplied = false;

    // Shows the working scheme: its name when one matches, the element list, the colour box.
    void ShowScheme();
    void SchemeChosen();
    void ElementChosen();
    void ColorChosen();
    // The colour dialog on the selected element's effective colour.
    void ElementDoubleClicked();
    void SaveAsClick();
    void DeleteClick();
    void ApplyClick();
    // Into the options record on OK: the current scheme, the user schemes, the contrast.
    void TakeInto(TOptions& O) const;
    // Cancel: after "&Apply" the opening scheme goes back into the options and the screen.
    void Cancel();

private:
    void PaintElement(int Index, TRect R);
    // Loads the options' scheme into the screen palette and refreshes every window with the
    // contrast option Contrast.
    static void ShowOnScreen(bool Contrast);
    std::string FOpeningScheme;
    bool FUpdating = false;
};

} // namespace mv
