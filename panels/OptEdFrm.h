// The "Options" dialog: six pages of settings on a working copy of the options record, the
// sub-dialogs for favourite fonts, font sizes, optional messages, formats and templates,
// address books, backups and spellcheckers, and settings written to or loaded from an INI
// file. OK copies the edited record back and applies it; Cancel takes back what the
// sub-dialogs changed directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Options.h"
#include "foundation/ui/FormBase.h"
#include "panels/OptionsRules.h"

namespace mv {

class TColorPalComboBox;
class TColorSchemePage;
class TCommandManager;
class TPanelCommandWindows;
class TUpDownEdit;

namespace platform {
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TOpenDialog;
class TPageControl;
class TSaveDialog;
class TTabSheet;
} // namespace platform

class TOptionsEditorForm : public TStdDlgForm {
public:
    // Manager runs the commands of the sub-dialogs other libraries carry (null: none).
    TOptionsEditorForm(platform::TComponent* AOwner, int32_t Page, TCommandManager* Manager);
    ~TOptionsEditorForm() override;

    TOptions Work;
    std::vector<std::string> FavFonts;
    bool FavFontsChanged = false;
    // "Load from File..." queued the program's restart: the Exit command runs after closing.
    bool ExitQueued = false;

    platform::TPageControl* Pages = nullptr;
    // The plain check boxes, in the order of OptionCheckBoxes().
    std::vector<platform::TCheckBox*> CheckBoxes;
    std::vector<platform::TCheckBox*> SpecSymbBoxes, FSBoxes, SpellBoxes;
    platform::TCheckBox* ViewAllSymbChkBx = nullptr;
    TUpDownEdit* DocsToRememberUpDnEdt = nullptr;
    platform::TComboBox* MeasSysCmbBx = nullptr;
    platform::TEdit* UserNameEdt = nullptr;
    platform::TComboBox* FieldShadingCmbBx = nullptr;
    TColorPalComboBox* HLinkColorCmbBx = nullptr;
    platform::TCheckBox* HLinkULineChkBx = nullptr;
    platform::TCheckBox* SafeguardChkBx = nullptr;
    TUpDownEdit* SafeguardIntervalUpDnEdt = nullptr;
    platform::TEdit* DocFldrEdt = nullptr;
    platform::TButton* BrowseFldrBtn = nullptr;
    platform::TButton *FavFontsBtn = nullptr, *FontSizesBtn = nullptr, *OptMsgsBtn = nullptr,
                      *FormatsBtn = nullptr, *AddrBooksBtn = nullptr, *BackupBtn = nullptr,
                      *SpellcheckersBtn = nullptr, *SaveToFileBtn = nullptr,
                      *LoadFromFileBtn = nullptr;
    platform::TSaveDialog* SaveSettingsDlg = nullptr;
    platform::TOpenDialog* LoadSettingsDlg = nullptr;
    std::unique_ptr<TColorSchemePage> Colors;

    // The answers to the optional questions as they stood when the dialog opened.
    const std::vector<uint8_t>& AnswersAtOpening() const { return FOptMsgs; }
    // The check box of a control name (plain or bit box); null when none has it.
    platform::TCheckBox* Box(const std::string& Name) const;

    void DlgFormManagerGetDataFromControls(platform::TObject* Sender);
    void DlgFormManagerSetDataToControls();
    void ButtonsClick(platform::TObject* Sender) override;
    void AllSymbolsClick();
    void AsYouTypeClick();
    void BrowseFolderClick();
    void FavFontsClick();
    void FontSizesClick();
    void OptMsgsClick();
    void FormatsClick();
    void AddrBooksClick();
    void BackupClick();
    void SpellcheckersClick();
    void SaveToFileClick();
    void LoadFromFileClick();
    // Cancel's work: font sizes, optional answers, colours and spellcheckers as at opening.
    void Restore();
    // The spellchecker edit session this dialog opened ends (after OK or Cancel).
    void EndSpellcheckers();
    bool SpellcheckersEdited() const { return FSpellSession; }
    const std::vector<int32_t>& FontSizesAtOpening() const { return FFontSizes; }

private:
    platform::TTabSheet* AddPage(const char* Caption);
    platform::TCheckBox* AddBox(platform::TTabSheet* Page, int L, int T, int W, const char* Name,
                                const char* Caption);
    void Changed(platform::TObject* Sender);
    TCommandManager* FManager;
    TDlgFormManager* FDlgManager = nullptr;
    std::vector<int32_t> FFontSizes;
    std::vector<uint8_t> FOptMsgs;
    bool FSpellSession = false;
    bool FWriting = false;
};

// Shows the dialog on Page (-1: the page shown last) and applies the settings on OK; true
// on OK.
bool ShowOptionsDialog(int32_t Page, TCommandManager* Manager = nullptr);

// Change Settings (640) and the spellcheck options (831).
void AddOptionsCommands(TPanelCommandWindows& Windows);

} // namespace mv
