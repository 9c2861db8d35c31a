// The "Proportional Font Scaling" dialog, which asks for the percentage by which the
// font-scaling command enlarges or reduces every font size of the selection, and the "Font
// Sizes" dialog, which edits the list of sizes the program's size lists offer.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/ui/FormBase.h"

namespace mv {

class TUpDownEdit;
class TPanelCommandWindows;

namespace platform {
class TButton;
class TListBox;
} // namespace platform

class TScaleFontForm : public TStdDlgForm {
public:
    explicit TScaleFontForm(platform::TComponent* AOwner);
    TUpDownEdit* PercentageUpDnEdt = nullptr;
    void ButtonsClick(platform::TObject* Sender) override;
};

// Shows the dialog with the last percentage; OK stores the percentage as the last one. True
// with Percent only on OK with a percentage other than 100.
bool ShowFontScalingDialog(int32_t& Percent);

class TFontSizesForm : public TStdDlgForm {
public:
    explicit TFontSizesForm(platform::TComponent* AOwner);

    std::vector<int32_t> Sizes; // half-points, ascending
    platform::TListBox* LstBx = nullptr;
    TUpDownEdit* UpDnEdt = nullptr;
    platform::TButton* AddBtn = nullptr;
    platform::TButton* RemoveBtn = nullptr;
    platform::TButton* DefaultBtn = nullptr;

    void ButtonsClick(platform::TObject* Sender) override;

private:
    void ShowSizes(int Selected);
};

// Edits the options' font-size list; true when OK wrote it back.
bool ShowFontSizesDialog();

// The proportional font scaling command (12300).
void AddScaleFontCommands(TPanelCommandWindows& Windows);

} // namespace mv
