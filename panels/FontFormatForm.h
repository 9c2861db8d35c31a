// The Font dialog: one character format record edited on two pages ("Font" and "Spacing")
// with a live preview drawn through a hidden document, Copy and Paste through the program's
// character-format clipboard, and "&Default..." into the default template. The font command
// applies the result to the selection; Find and Replace keep it as their search formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Formats.h"
#include "foundation/ui/FormBase.h"
#include "panels/DialogParts.h"

namespace mv {

class TColorPalComboBox;
class TUpDownEdit;
class TValidationEdit;
class TPanelCommandWindows;

// Flags of the dialog.
constexpr uint8_t fdAllowUndefined = 0x01; // fields may stay not set
constexpr uint8_t fdNoHighlight = 0x04;    // the highlight box is disabled

// When not empty, the preview shows this text (the caller clears it afterwards).
extern WideString FontPreviewText;

// The underline kinds in the order of the underline list.
extern const int32_t FontDialogUnderlineKinds[18];

class TFontFormatForm : public TRecordDlgForm {
public:
    TFontFormatForm(platform::TComponent* AOwner, const TCharFormat& Format, uint8_t Flags);

    TCharFormat Rec;
    std::string FontName;
    bool NoHighlight;

    platform::TTabSheet *FontPage = nullptr, *SpacingPage = nullptr;
    platform::TEdit* FontNameEdt = nullptr;
    platform::TListBox* FontNameLstBx = nullptr;
    TValidationEdit* FontSizeEdt = nullptr;
    platform::TListBox* FontSizeLstBx = nullptr;
    TColorPalComboBox *ColorCmbBx = nullptr, *HiliteCmbBx = nullptr, *UColorCmbBx = nullptr;
    platform::TComboBox* UStyleCmbBx = nullptr;
    platform::TCheckBox *BoldChkBx, *ItalicChkBx, *StrikeChkBx, *DblStrikeChkBx, *SmallCapsChkBx,
        *AllCapsChkBx, *ShadChkBx, *OutlChkBx, *EmbossChkBx, *EngraveChkBx, *SupChkBx, *SubChkBx;
    TUpDownEdit *CharScaleUpDnEdt, *IntervalValUpDnEdt, *LocatValUpDnEdt, *KerningUpDnEdt;
    platform::TComboBox *IntervalTypeCmbBx, *LocatTypeCmbBx;
    platform::TCheckBox* KerningChkBx;
    platform::TPaintBox* PreviewImg = nullptr;

    // The record with field 22 (language) not set, as the dialog hands it back.
    TCharFormat Result() const;
    // Font name and numbers checked; false (with the message shown) keeps the dialog open.
    bool Validate();
    void DlgFormManagerGetDataFromControls(platform::TObject* Sender) override;
    void DlgFormManagerSetDataToControls() override;
    void CopyClick() override;
    void PasteClick() override;
    void DefaultClick() override;
    void SetUndefined(platform::TComponent* Control) override;
    void ButtonsClick(platform::TObject* Sender) override;
    // The text the preview shows.
    WideString PreviewText() const;
    void PaintPreview();

private:
    std::vector<platform::TCheckBox*> FChecks; // tagged with their fields
};

// Edits Format; on OK Format takes the result (its language not set) and the result is true.
bool ShowFontFormatDialog(TCharFormat& Format, uint8_t Flags, int32_t HelpTopic);

// The font command (12000) and the Find and Replace font formats (12001, 12002).
void AddFontFormatCommands(TPanelCommandWindows& Table);

} // namespace mv
