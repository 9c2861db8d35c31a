// The page numbering format of a section: the number format (decimal, letters, Roman
// numerals) and whether numbering continues from the previous section or starts at a number.
// The Page Numbering Format command (15700) edits the setting of the section at the caret and
// applies a changed one as one undoable "Page Numbers" step.
#pragma once

#include <cstdint>
#include <string>

#include "document/HeaderFooterCommands.h"
#include "foundation/ui/FormBase.h"

namespace mv {

class TDoc;
class TSection;
class TUpDownEdit;
class TPanelCommandWindows;

namespace platform {
class TComboBox;
class TRadioButton;
} // namespace platform

// The number formats of the format list, in list order (the setting's low byte).
constexpr int32_t PageNumberFormatCount = 5;
constexpr int32_t MaxPageNumberStart = 32766;

// "1, 2, 3, 4, 5, 6, 7, ..." in a page number format.
std::string PageNumberFormatSample(int32_t Format);
// The setting the dialog hands back for the choices made: the format byte replaced (the other
// bytes kept) and the start; Changed tells whether either differs from In.
TPageNumberSettings PageNumberFormatResult(const TPageNumberSettings& In, int32_t Format,
                                           int32_t Start, bool& Changed);
// The section whose page numbering the command edits: that of the page whose header or footer
// is edited, else that of the selection's start, else the caret's.
TSection* PageNumberingSection(TDoc& Doc);

class TPgnFmtForm : public TStdDlgForm {
public:
    TPgnFmtForm(platform::TComponent* AOwner, const TPageNumberSettings& Setting);

    platform::TComboBox* NumFmtCmbBx = nullptr;
    platform::TRadioButton* ContRadBtn = nullptr;
    platform::TRadioButton* RestartRadBtn = nullptr;
    TUpDownEdit* InitNumUpDnEdt = nullptr;
    int32_t Start = -1;

    void ButtonsClick(platform::TObject* Sender) override;

private:
    void Display();
    bool FDisplaying = false;
};

// Edits Setting; true on OK (Setting then replaced only when the format or the start changed).
bool ShowPageNumberFormatDialog(TPageNumberSettings& Setting);

// The Page Numbering Format command (15700).
void AddPgnFmtCommands(TPanelCommandWindows& Windows);

} // namespace mv
