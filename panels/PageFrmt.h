// The "Page Settings" dialog: margins, header and footer distances, mirror margins, paper
// size and orientation, the header and footer layout and suppressed endnotes of the sections
// at the caret or selection, with a miniature page, an "Apply to" scope, Copy, Paste and
// Default. Before closing with OK it checks the margins against the default printer's
// minimum margins and asks before a change reaches a run of continuous sections.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/DocPos.h"
#include "foundation/Formats.h"
#include "foundation/ui/FormBase.h"
#include "platform/base/Types.h"

namespace mv {

class TDoc;
class TUpDownEdit;
class TPanelCommandWindows;

namespace platform {
class TCheckBox;
class TComboBox;
class TImage;
class TPageControl;
class TPaintBox;
class TRadioButton;
class TTabSheet;
class TButton;
} // namespace platform

// The printer's minimum margins (left, top, right, bottom in twips) for a page; an empty
// rectangle when they cannot be found. The default asks the default printer through the
// program's cache; tests put their own printer here.
using TMinMarginsQuery = std::function<TRect(const TPageSetup& Page)>;
TMinMarginsQuery& PageSettingsMinMargins();

// One page record kept for Copy and Paste while the program runs.
struct TPageSettingsClipboard {
    TPageSetup Page{};
    bool Filled = false;
};
extern TPageSettingsClipboard PageSettingsClipboard;

class TPageFormatForm : public TStdDlgForm {
public:
    TPageFormatForm(platform::TComponent* AOwner, TDoc& Doc, const TPageSetup& Page,
                    bool OneSection);

    TPageSetup Work{};
    uint8_t ApplyTo = 0;
    TDocRange RunRange{};

    platform::TPageControl* Pages = nullptr;
    platform::TTabSheet* MarginsPage = nullptr;
    TUpDownEdit* TopMarginUpDnEdt = nullptr;
    TUpDownEdit* BottomMarginUpDnEdt = nullptr;
    TUpDownEdit* LeftMarginUpDnEdt = nullptr;
    TUpDownEdit* RightMarginUpDnEdt = nullptr;
    TUpDownEdit* HeadMargUpDnEdt = nullptr;
    TUpDownEdit* FootMargUpDnEdt = nullptr;
    platform::TCheckBox* MirrorMarginChkBx = nullptr;
    platform::TComboBox* PredefPageInfoCmbBx = nullptr;
    TUpDownEdit* PageWidthUpDnEdt = nullptr;
    TUpDownEdit* PageHeightUpDnEdt = nullptr;
    platform::TRadioButton* PortraitRadBtn = nullptr;
    platform::TRadioButton* LandscapeRadBtn = nullptr;
    platform::TImage* PortraitImg = nullptr;
    platform::TImage* LandscapeImg = nullptr;
    platform::TCheckBox* DifferHeadFootChkBx = nullptr;
    platform::TCheckBox* DifferFirstPageChkBx = nullptr;
    platform::TCheckBox* SuppressEndnotesChkBx = nullptr;
    platform::TComboBox* ApplyToCmbBx = nullptr;
    platform::TPaintBox* PreviewImg = nullptr;
    platform::TButton* CopyBtn = nullptr;
    platform::TButton* PasteBtn = nullptr;
    platform::TButton* DefaultBtn = nullptr;
    TDlgFormManager* Manager = nullptr;

    void ButtonsClick(platform::TObject* Sender) override;
    // Reads the changed control into the record, then shows the record in the others.
    void DlgFormManagerGetDataFromControls(platform::TObject* Sender);
    void DlgFormManagerSetDataToControls();

private:
    bool CheckPrintableArea();
    bool CheckContinuousRun();
    void Changed(platform::TObject* Sender);
    void PaperChanged();
    void OrientationClicked(bool Landscape);
    void PaintPreview();

    TDoc& FDoc;
    bool FOneSection;
    bool FWriting = false;
    platform::TLabel* FLeftLbl = nullptr;
    platform::TLabel* FRightLbl = nullptr;
};

// Shows the dialog on a copy of Page; on OK gives back the page, the "Apply to" code and the
// run of continuous sections the user agreed to change (its first field NotSet otherwise).
// StartPage (0 margins, 1 paper) chooses the page shown first; -1 the last one shown.
bool ShowPageSettingsDialog(TDoc& Doc, TPageSetup& Page, uint8_t& ApplyTo, TDocRange& RunRange,
                            bool OneSection = false, int32_t StartPage = -1);

// The page settings command (260).
void AddPageFrmtCommands(TPanelCommandWindows& Windows);

} // namespace mv
