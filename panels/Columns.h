// The "Columns" dialog: the text columns of the sections at the caret or selection, chosen
// from five preset pages or set as a count, a line between, and per-column widths and
// spacings (three rows at a time) or equal columns, with an "Apply to" scope and a preview.
#pragma once

#include <array>
#include <cstdint>

#include "document/Sections.h"
#include "foundation/Formats.h"
#include "foundation/ui/FormBase.h"
#include "panels/ColumnsRules.h"

namespace mv {

class TDoc;
class TUpDownEdit;
class TPanelCommandWindows;

namespace platform {
class TCheckBox;
class TComboBox;
class TPaintBox;
class TScrollBar;
class TLabel;
class TListBox;
} // namespace platform

class TColumnEditForm : public TStdDlgForm {
public:
    TColumnEditForm(platform::TComponent* AOwner, TDoc& Doc, bool OneSection);

    TSectionFormat Work{};
    TPageSetup Page{};
    TColumnPresets Presets{};
    uint8_t ApplyTo = 0;
    int32_t FirstShown = 0;

    // "&One", "T&wo", "&Three", "&Left", "&Right": one drawn item each; a click, or the
    // access key of its caption, chooses the preset.
    platform::TListBox *Preset1LstBx = nullptr, *Preset2LstBx = nullptr, *Preset3LstBx = nullptr,
                       *PresetLLstBx = nullptr, *PresetRLstBx = nullptr;
    std::array<platform::TListBox*, ColumnPresetCount> PresetBoxes{};
    TUpDownEdit* ColCountUpDnEdt = nullptr;
    platform::TCheckBox* LineBetweenChkBx = nullptr;
    platform::TCheckBox* EqualWidthChkBx = nullptr;
    platform::TScrollBar* ScrlBar = nullptr;
    platform::TLabel *Col1Lbl = nullptr, *Col2Lbl = nullptr, *Col3Lbl = nullptr;
    TUpDownEdit *Col1WidthUpDnEdt = nullptr, *Col2WidthUpDnEdt = nullptr,
                *Col3WidthUpDnEdt = nullptr;
    TUpDownEdit *Col1SpacingUpDnEdt = nullptr, *Col2SpacingUpDnEdt = nullptr,
                *Col3SpacingUpDnEdt = nullptr;
    // The three rows' controls above, by row.
    std::array<platform::TLabel*, 3> ColLbls{};
    std::array<TUpDownEdit*, 3> WidthEdts{};
    std::array<TUpDownEdit*, 3> SpacingEdts{};
    platform::TComboBox* ApplyToCmbBx = nullptr;
    platform::TPaintBox* PreviewImg = nullptr;
    TDlgFormManager* Manager = nullptr;

    // Applies a preset as a click on its page does.
    void ChoosePreset(int Index);
    void ButtonsClick(platform::TObject* Sender) override;

private:
    void Changed(platform::TObject* Sender);
    void DlgFormManagerGetDataFromControls(platform::TObject* Sender);
    void DlgFormManagerSetDataToControls();
    void PaintPreset(int Index, const TRect& Item);
    void PaintPreview();

    bool FWriting = false;
    platform::TLabel* FColNoLbl = nullptr;
    platform::TLabel* FWidthLbl = nullptr;
    platform::TLabel* FSpacingLbl = nullptr;
};

// Shows the dialog on the caret's columns; on OK switches the document to Print Layout and
// applies the columns to the chosen sections as one undoable change. OneSection: opened for
// the caret's section alone (from the sections panel), "This section" the only choice.
bool ShowColumnsDialog(TDoc& Doc, bool OneSection = false);

// The columns command (15600).
void AddColumnsCommands(TPanelCommandWindows& Windows);

} // namespace mv
