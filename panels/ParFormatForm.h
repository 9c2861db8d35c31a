// The Paragraph dialog: one paragraph format record on two pages (indents and spacing, line
// and page breaks) with Copy and Paste through the paragraph-format clipboard and
// "&Default..." into the default template. The paragraph command applies the result to the
// selected paragraphs; Find and Replace keep it as their search formats.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Formats.h"
#include "foundation/ui/FormBase.h"
#include "panels/DialogParts.h"

namespace mv {

class TUpDownEdit;
class TValidationEdit;
class TPanelCommandWindows;

// Flags of the dialog.
constexpr uint8_t pdAllowUndefined = 0x01;    // fields may stay not set
constexpr uint8_t pdFixedOutlineLevel = 0x02; // the outline level is not edited

class TParFormatForm : public TRecordDlgForm {
public:
    TParFormatForm(platform::TComponent* AOwner, const TParFormat& Format,
                   const TPageSetup& PageSetup, uint8_t Flags);

    TParFormat Rec;
    bool FixedOutlineLevel;
    int32_t TextWidth;  // twips
    int32_t PageHeight; // twips
    platform::TTabSheet *IndentsPage = nullptr, *BreaksPage = nullptr;
    platform::TComboBox *AlignCmbBx, *OutlineLvlCmbBx, *FICmbBx, *LineSpacingCmbBx;
    TUpDownEdit *LIUpDnEdt, *RIUpDnEdt, *FIUpDnEdt, *SpaceBeforeUpDnEdt, *SpaceAfterUpDnEdt,
        *LineSpacingValUpDnEdt;
    platform::TCheckBox *KeepWithNextChkBx, *KeepIntactChkBx, *PageBreakChkBx, *WidowOrphanChkBx,
        *DontHyphChkBx;
    bool LinesMode = true;

    void DlgFormManagerGetDataFromControls(platform::TObject* Sender) override;
    void DlgFormManagerSetDataToControls() override;
    void FirstLineKindChanged();
    void FIChanged();
    void LineSpacingKindChanged();
    void CopyClick() override;
    void PasteClick() override;
    void DefaultClick() override;
    void SetUndefined(platform::TComponent* Control) override;
    void ButtonsClick(platform::TObject* Sender) override;

private:
    void SetLinesMode(bool Lines);
    std::vector<platform::TCheckBox*> FChecks;
};

// Edits Format; on OK Format takes the result and the result is true.
bool ShowParFormatDialog(TParFormat& Format, const TPageSetup& PageSetup, uint8_t Flags,
                         int32_t HelpTopic);

// The paragraph command (9000) and the Find and Replace paragraph formats (9001, 9002).
void AddParFormatCommands(TPanelCommandWindows& Table);

} // namespace mv
