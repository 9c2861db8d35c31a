// The table of contents dialog: the options of table generation (title, page numbers, their
// alignment and tab leader, heading levels, the template whose "TOC" styles format the
// entries) with a live preview of a sample document of nine headings; with the Table Of
// Contents command, which generates the table at the caret on OK.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/Options.h"
#include "foundation/ui/FormBase.h"

namespace mv {

class TDoc;
class TUpDownEdit;
class TPanelCommandWindows;

namespace platform {
class TCheckBox;
class TComboBox;
class TDeviceContext;
class TEdit;
class TPaintBox;
} // namespace platform

// The templates whose documents have a "TOC 1" style, relative to the templates folder and
// sorted.
std::vector<std::string> TocTemplates();
// Right alignment and tab leader as the "TOC 1" to "TOC 9" styles of Doc give them: right
// alignment goes when a style has no tab stop; the leader is that of the styles' last stops
// (255 when they differ), kept as it was when no style has stops.
void TocOptionsFromStyles(const TDoc& Doc, TGenerateTOC_Options& Options);
// The sample document of the preview: nine headings, one a page, and the table generated
// at its start with Options, the "TOC" styles taken from StyleSource (null: the defaults).
std::unique_ptr<TDoc> BuildTocPreviewDoc(const TGenerateTOC_Options& Options, TDoc* StyleSource,
                                         int32_t PageWidthTwips);

class TTOCForm : public TStdDlgForm {
public:
    TTOCForm(platform::TComponent* AOwner, TDoc* ActiveDoc);
    ~TTOCForm() override;

    platform::TPaintBox* PreviewImg = nullptr;
    platform::TCheckBox* ShowTitleChkBx = nullptr;
    platform::TEdit* TitleEdt = nullptr;
    platform::TCheckBox* PageNumChkBx = nullptr;
    platform::TCheckBox* RightAlignChkBx = nullptr;
    platform::TComboBox* LeaderCmbBx = nullptr;
    TUpDownEdit* LevelUpDnEdt = nullptr;
    platform::TComboBox* FormatCmbBx = nullptr;

    TGenerateTOC_Options Working;
    std::vector<std::string> Templates;
    // How many times the preview was built.
    int32_t PreviewCount = 0;

    void ControlChange();
    void ButtonsClick(platform::TObject* Sender) override;

private:
    void SetControls();
    void Preview();
    TDoc* FActive;
    std::unique_ptr<TDoc> FTemplateOwned;
    TDoc* FTemplate = nullptr;
    std::string FTemplateName;
    std::unique_ptr<platform::TDeviceContext> FImage;
    bool FSetting = false;
};

// Edits the options' table-of-contents record; true on OK.
bool ShowTOCDialog(TDoc* ActiveDoc);

// Table Of Contents (4600).
void AddTocCommands(TPanelCommandWindows& Windows);

} // namespace mv
