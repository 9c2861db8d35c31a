/*
 * Builds the options dialog and edits a working copy, Work, that reaches the live options only on
 * OK. A change in a control goes through Changed to the form manager, whose callbacks read the
 * controls into Work and write Work back to them, with FWriting holding off the echo. Some live
 * state can change while the dialog is open, so the form keeps the values it opened with and
 * Restore puts them back. ShowOptionsDialog runs the whole course: show, apply or restore, end the
 * spellchecker session, remember the page, delete the form and exit the program if a restart was
 * queued.
 */
#include "panels/OptEdFrm.h"

#include <algorithm>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "foundation/Fonts.h"
#include "foundation/Hooks.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Settings.h"
#include "foundation/ui/BackupFrm.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/OptionalMsgFrm.h"
#include "foundation/ui/StrEditFrm.h"
#include "foundation/ui/ValidCmp.h"
#include "layout/DocLayout.h"
#include "panels/ColorPalForm.h"
#include "panels/ColorSchemeEdit.h"
#include "panels/DialogBuilders.h"
#include "panels/DialogParts.h"
#include "panels/DictionaryForms.h"
#include "panels/DocFmtAssocFrm.h"
#include "panels/InsertSymbolFrm.h"
#include "panels/PanelCommands.h"
#include "panels/ScaleFont.h"
#include "panels/UiNames.h"
#include "platform/base/Folders.h"
#include "platform/ui/Classes.h"
#include "platform/ui/Dialogs.h"
#include "proofing/SpellcheckEditSession.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int OptPageWidth = 480, OptPageHeight = 330;
constexpr uint8_t ViduzIrirOffQuestion = 40, ViduzIrirOnQuestion = 41;

// The page shown when the dialog last closed, for the rest of the run.
int32_t LastOptionsPage = opGeneral;

const char* const SettingsFilter = "INI files (*.ini)|*.ini";

uint32_t CheckedBits(const std::vector<TCheckBox*>& Boxes, std::span<const TOptionBitBox> Bits) {
    uint32_t Mask = 0;
    for (size_t I = 0; I < Boxes.size(); ++I)
        if (Boxes[I]->Checked()) Mask |= 1u << Bits[I].Bit;
    return Mask;
}

// The reverse of CheckedBits: a mask of 9 checks the boxes with Bit 0 and 3 and clears the rest.
void ShowBits(const std::vector<TCheckBox*>& Boxes, std::span<const TOptionBitBox> Bits,
              uint32_t Mask) {
    for (size_t I = 0; I < Boxes.size(); ++I)
        Boxes[I]->SetChecked((Mask >> Bits[I].Bit) & 1u);
}

std::string ProgramHomeFolder() {
    return platform::UserDataFolder().string();
}

} // namespace

// The form manager is made before the pages because the number edits register with it, and it
// becomes active only after the controls have been filled. A Page out of range, such as -1, opens
// the page shown last. Manager may be null; the address book button is then disabled.
TOptionsEditorForm::TOptionsEditorForm(TComponent* AOwner, int32_t Page, TCommandManager* Manager)
    : TStdDlgForm(AOwner), Work(Options), FManager(Manager) {
    SetCaption("Options");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(OptPageWidth + 16, OptPageHeight + 92);
    SetHelpTopic(OptionsHelpTopic);
    if (FontManager) FavFonts = FontManager->FavoriteFonts;
    // Copies from before any sub-dialog can touch the live values. Restore writes them back, and
    // SaveToFileClick passes the message answers on to TakeEditedOptions.
    FFontSizes = Options.General.FontSizes;
    FOptMsgs = Options.Internal.OptMsgs;
    FDlgManager = new TDlgFormManager(this);
    FDlgManager->OnGetDataFromControls = [this](TObject* S) {
        DlgFormManagerGetDataFromControls(S);
    };
    FDlgManager->OnSetDataToControls = [this](TObject*) { DlgFormManagerSetDataToControls(); };
    auto OnChange = [this](TObject* S) { Changed(S); };

    Pages = new TPageControl(this);
    Pages->SetParent(this);
    Pages->SetBounds(8, 8, OptPageWidth, OptPageHeight);
    std::vector<TTabSheet*> Sheets;
    for (const char* Name : OptionsPageNames)
        Sheets.push_back(AddPage(Name));

    // Plain check boxes, placed in columns page by page.
    std::array<int, OptionsPageCount> Row{};
    // Row counts the boxes placed so far on each page, so the order of the table is the order on
    // the page, 22 pixels apart.
    for (const TOptionCheckBox& B : OptionCheckBoxes()) {
        TTabSheet* Sheet = Sheets[size_t(B.Page)];
        int L = 10, T = 10 + Row[size_t(B.Page)] * 22, W = 300;
        switch (B.Page) {
        case opGeneral:
            break;
        case opView:
            L = 250, T = 190 + Row[size_t(B.Page)] * 22, W = 220;
            break;
        case opEdit:
            // Eight boxes fill a column: the ninth, at Row 8, starts the second one at left 240
            // and top 10.
            L = Row[size_t(B.Page)] < 8 ? 10 : 240;
            T = 10 + (Row[size_t(B.Page)] % 8) * 22;
            W = 225;
            break;
        case opLoadSave:
            W = 350;
            // These three are placed by name around the folder edit, which sits at top 190. The
            // running rows have room for five boxes, tops 10 to 98, before they would meet the
            // safeguard line at 120.
            if (std::string_view(B.Name) == "UseDocFldrChkBx")
                T = 166;
            else if (std::string_view(B.Name) == "HLinkChkBx")
                T = 220;
            else if (std::string_view(B.Name) == "LoadImgChkBx")
                T = 242;
            break;
        case opColors:
            T = 292, W = 330; // made by the colour page
            break;
        default:
            break;
        }
        ++Row[size_t(B.Page)];
        // The null entry keeps CheckBoxes in step with OptionCheckBoxes(), since both data
        // callbacks use one index for the two; they skip the null.
        if (B.Page == opColors) {
            CheckBoxes.push_back(nullptr);
            continue;
        }
        TCheckBox* C = AddBox(Sheet, L, T, W, B.Name, B.Caption);
        C->OnClick = OnChange;
        CheckBoxes.push_back(C);
    }

    // General.
    TTabSheet* P = Sheets[opGeneral];
    DocsToRememberUpDnEdt = NumEdit(this, P, 250, 146, 60, 0, MaxHistoryItems, 0, "");
    Label(this, P, 10, 149, "Number of items in the &histories:", DocsToRememberUpDnEdt)
        ->SetWidth(230);
    MeasSysCmbBx = dlgparts::List(this, P, 250, 174, 150);
    Label(this, P, 10, 177, "&Measurement system:", MeasSysCmbBx)->SetWidth(230);
    for (const char* Name : MeasurementNames)
        MeasSysCmbBx->Items().Add(Name);
    UserNameEdt = Make<TEdit>(this, P, 250, 202, 200, 21);
    Label(this, P, 10, 205, "U&ser name:", UserNameEdt)->SetWidth(230);
    FavFontsBtn = AddDialogButton(P, "My Fa&vorite Fonts...", 10, 240, 140, 24);
    FontSizesBtn = AddDialogButton(P, "Font Si&zes...", 160, 240, 140, 24);
    OptMsgsBtn = AddDialogButton(P, "Option&al Messages...", 310, 240, 150, 24);
    FormatsBtn = AddDialogButton(P, "F&ormats && Templates...", 10, 270, 140, 24);
    AddrBooksBtn = AddDialogButton(P, "Address &Books...", 160, 270, 140, 24);
    DocsToRememberUpDnEdt->NotifyChanges = true;
    DocsToRememberUpDnEdt->OnValueChanged = OnChange;
    FDlgManager->AddValidationEdit(DocsToRememberUpDnEdt);
    MeasSysCmbBx->OnChange = OnChange;
    UserNameEdt->OnChange = OnChange;

    // View.
    P = Sheets[opView];
    auto* Symbols = Make<TGroupBox>(this, P, 10, 8, 230, 180, "Special symbols");
    // The boxes belong to the group box and not to the sheet, so AddBox gets no page and the
    // parent is set here. The number of boxes made so far is the row: the first lies at top 20,
    // the third at 64.
    for (const TOptionBitBox& B : SpecialSymbolBoxes()) {
        TCheckBox* C =
            AddBox(nullptr, 10, 20 + int(SpecSymbBoxes.size()) * 22, 214, B.Name, B.Caption);
        C->SetParent(Symbols);
        C->OnClick = OnChange;
        SpecSymbBoxes.push_back(C);
    }
    // Stands in the seventh row, so the group has room for six symbol boxes above it. It stays out
    // of SpecSymbBoxes because it has no entry in the bit table, and it has a handler of its own
    // because it sets the whole value at once.
    ViewAllSymbChkBx = AddBox(nullptr, 10, 20 + 6 * 22, 205, "ViewAllSymbChkBx", "&All");
    ViewAllSymbChkBx->SetParent(Symbols);
    ViewAllSymbChkBx->OnClick = [this](TObject*) { AllSymbolsClick(); };
    auto* FullScreen = Make<TGroupBox>(this, P, 246, 8, 226, 180, "Hidden in full screen mode");
    for (const TOptionBitBox& B : FullScreenBoxes()) {
        TCheckBox* C = AddBox(nullptr, 10, 20 + int(FSBoxes.size()) * 19, 205, B.Name, B.Caption);
        C->SetParent(FullScreen);
        C->OnClick = OnChange;
        FSBoxes.push_back(C);
    }
    FieldShadingCmbBx = dlgparts::List(this, P, 10, 212, 225);
    Label(this, P, 10, 194, "&Field shading:", FieldShadingCmbBx);
    for (const char* Name : FieldShadingNames)
        FieldShadingCmbBx->Items().Add(Name);
    FieldShadingCmbBx->OnChange = OnChange;

    // Edit.
    P = Sheets[opEdit];
    auto* HLink = Make<TGroupBox>(this, P, 10, 190, 300, 60, "Default formatting for hyperlinks");
    HLinkColorCmbBx = Make<TColorPalComboBox>(this, HLink, 60, 22, 120, 22);
    Label(this, HLink, 10, 25, "Color:");
    HLinkColorCmbBx->SpecialValue = ColorAuto;
    HLinkColorCmbBx->SpecialCaption = "Auto";
    // The swatch of the "Auto" entry shows the scheme's text colour, or the window text colour
    // when there is no colour manager.
    HLinkColorCmbBx->SpecialSwatch =
        ColorManager ? ColorManager->GetSchemePalette()[csAutoText].Color : clWindowText;
    HLinkColorCmbBx->OnChange = OnChange;
    HLinkULineChkBx = AddBox(nullptr, 200, 24, 90, "HLinkULineChkBx", "&Underline");
    HLinkULineChkBx->SetParent(HLink);
    HLinkULineChkBx->OnClick = OnChange;

    // Load / Save.
    P = Sheets[opLoadSave];
    SafeguardChkBx = AddBox(P, 10, 120, 120, "SafeguardChkBx", "&Safeguard every");
    SafeguardIntervalUpDnEdt = NumEdit(this, P, 135, 118, 50, 0, MaxSafeguardMinutes, 0, "");
    Label(this, P, 206, 121, "minutes (against system failure && crashes)")->SetWidth(262);
    SafeguardChkBx->OnClick = OnChange;
    SafeguardIntervalUpDnEdt->NotifyChanges = true;
    SafeguardIntervalUpDnEdt->OnValueChanged = OnChange;
    FDlgManager->AddValidationEdit(SafeguardIntervalUpDnEdt);
    // Read-only, and never read back into Work: the folder changes through BrowseFolderClick, and
    // the edit only shows it.
    DocFldrEdt = Make<TEdit>(this, P, 30, 190, 340, 21);
    DocFldrEdt->SetReadOnly(true);
    DocFldrEdt->SetColor(clBtnFace);
    BrowseFldrBtn = AddDialogButton(P, "B&rowse...", 380, 189, 80, 23);
    BrowseFldrBtn->OnClick = [this](TObject*) { BrowseFolderClick(); };
    BackupBtn = AddDialogButton(P, "&Backup Files...", 10, 270, 140, 24);

    // Colors.
    Colors = std::make_unique<TColorSchemePage>(Sheets[opColors], Work);

    // Spellcheck.
    P = Sheets[opSpellcheck];
    for (const TOptionBitBox& B : SpellcheckBoxes()) {
        // The second box is indented because it depends on the first, and a gap of 12 pixels sets
        // the later ones apart: tops 10, 32, 66, 88 and so on.
        const int I = int(SpellBoxes.size());
        TCheckBox* C =
            AddBox(P, I == 1 ? 30 : 10, 10 + I * 22 + (I >= 2 ? 12 : 0), 300, B.Name, B.Caption);
        C->OnClick = OnChange;
        SpellBoxes.push_back(C);
    }
    // Replaces the handler given in the loop, since this box may have to ask a question before its
    // change is taken. The table must hold at least two entries with this box first, as the code
    // reaches SpellBoxes[0] and SpellBoxes[1] by index.
    SpellBoxes[0]->OnClick = [this](TObject*) { AsYouTypeClick(); };
    SpellcheckersBtn = AddDialogButton(P, "&Spellcheckers && Dictionaries...", 10, 220, 220, 24);

    FavFontsBtn->OnClick = [this](TObject*) { FavFontsClick(); };
    FontSizesBtn->OnClick = [this](TObject*) { FontSizesClick(); };
    OptMsgsBtn->OnClick = [this](TObject*) { OptMsgsClick(); };
    FormatsBtn->OnClick = [this](TObject*) { FormatsClick(); };
    AddrBooksBtn->OnClick = [this](TObject*) { AddrBooksClick(); };
    AddrBooksBtn->SetEnabled(FManager && FManager->IsCommandEnabled(cmAddressBooks));
    BackupBtn->OnClick = [this](TObject*) { BackupClick(); };
    SpellcheckersBtn->OnClick = [this](TObject*) { SpellcheckersClick(); };

    const int BtnTop = OptPageHeight + 16;
    SaveToFileBtn = AddDialogButton(this, "Save to File...", 8, BtnTop, 100, 24);
    SaveToFileBtn->OnClick = [this](TObject*) { SaveToFileClick(); };
    LoadFromFileBtn = AddDialogButton(this, "Load from File...", 114, BtnTop, 110, 24);
    LoadFromFileBtn->OnClick = [this](TObject*) { LoadFromFileClick(); };
    SaveSettingsDlg = new platform::TSaveDialog(this);
    SaveSettingsDlg->Title = "Save Settings to File...";
    SaveSettingsDlg->DefaultExt = "ini";
    SaveSettingsDlg->FileName = "Mervolin.ini";
    SaveSettingsDlg->Filter = SettingsFilter;
    SaveSettingsDlg->Options |= platform::ofOverwritePrompt;
    LoadSettingsDlg = new platform::TOpenDialog(this);
    LoadSettingsDlg->Title = "Load Settings from File...";
    LoadSettingsDlg->Filter = SettingsFilter;
    LoadSettingsDlg->Options |= platform::ofFileMustExist;

    DlgFormManagerSetDataToControls();
    FDlgManager->Active = true;
    if (Page < 0 || Page >= OptionsPageCount) Page = LastOptionsPage;
    // Each page has a help topic of its own, following the first.
    Pages->OnChange = [this](TObject*) {
        SetHelpTopic(OptionsHelpTopic + std::max(0, Pages->ActivePageIndex()));
    };
    Pages->SetActivePageIndex(Page);
    // Called by hand so that the help topic fits the first page whether or not setting the index
    // raised the event.
    Pages->OnChange(Pages);
}

TOptionsEditorForm::~TOptionsEditorForm() = default;

TTabSheet* TOptionsEditorForm::AddPage(const char* Caption) {
    auto* Page = new TTabSheet(this);
    Page->SetPageControl(Pages);
    Page->SetCaption(Caption);
    return Page;
}

// Page may be null, and the caller then sets the parent. The name set here is the one Box searches
// for.
TCheckBox* TOptionsEditorForm::AddBox(TTabSheet* Page, int L, int T, int W, const char* Name,
                                      const char* Caption) {
    auto* C = new TCheckBox(this);
    if (Page) C->SetParent(Page);
    C->SetBounds(L, T, W, 17);
    C->SetCaption(Caption);
    C->SetName(Name);
    return C;
}

// The smart colours box has only a null entry in CheckBoxes, so it is fetched from the colour
// page. An unknown name gives null.
TCheckBox* TOptionsEditorForm::Box(const std::string& Name) const {
    for (const auto* List : {&CheckBoxes, &SpecSymbBoxes, &FSBoxes, &SpellBoxes})
        for (TCheckBox* C : *List)
            if (C && C->Name() == Name) return C;
    if (ViewAllSymbChkBx->Name() == Name) return ViewAllSymbChkBx;
    if (Name == "SmrtClrsChkBx") return Colors->SmrtClrsChkBx;
    if (Name == "HLinkULineChkBx") return HLinkULineChkBx;
    if (Name == "SafeguardChkBx") return SafeguardChkBx;
    return nullptr;
}

// Filling the controls can raise their change events; while FWriting is set these are dropped, so
// a refill doesn't start another round of reading and writing.
void TOptionsEditorForm::Changed(TObject* Sender) {
    if (FWriting) return;
    FDlgManager->ControlChanged(Sender);
}

// Reads all pages whichever control has changed; Sender matters only for safeguarding. A history
// count that is empty or invalid leaves the last good value in Work.
void TOptionsEditorForm::DlgFormManagerGetDataFromControls(TObject* Sender) {
    const auto Table = OptionCheckBoxes();
    for (size_t I = 0; I < Table.size(); ++I)
        if (CheckBoxes[I]) Table[I].Field(Work) = CheckBoxes[I]->Checked();
    if (DocsToRememberUpDnEdt->IsValid() && !DocsToRememberUpDnEdt->TextW().empty())
        Work.General.DocsToKeep = DocsToRememberUpDnEdt->Value();
    // A list with nothing selected has the index -1, which is stored as the first entry, 0.
    Work.General.Measurements = std::max(0, MeasSysCmbBx->ItemIndex());
    Work.General.UsrName = UserNameEdt->Text();
    Work.View.SpecSymbTypesEx =
        SpecialSymbolsFromBoxes(CheckedBits(SpecSymbBoxes, SpecialSymbolBoxes()));
    Work.View.FS_GUI = FullScreenFromBoxes(CheckedBits(FSBoxes, FullScreenBoxes()));
    Work.View.FldShading = std::max(0, FieldShadingCmbBx->ItemIndex());
    Work.Edit.HLinkFormat.Color = HLinkColorCmbBx->SelectedColor();
    Work.Edit.HLinkFormat.Underline = HLinkULineChkBx->Checked() ? ulSingle : ulNone;
    // The box decides only when it was the one clicked. Checking it while the interval is still
    // empty must give SafeguardOnMinutes, whereas reading the empty edit would give 0 and clear
    // the box again. For other senders the edit decides, and an invalid text keeps the previous
    // interval.
    if (Sender == SafeguardChkBx)
        Work.LoadSave.AutoSave = SafeguardChkBx->Checked() ? SafeguardOnMinutes : 0;
    else if (SafeguardIntervalUpDnEdt->TextW().empty())
        Work.LoadSave.AutoSave = 0;
    else if (SafeguardIntervalUpDnEdt->IsValid())
        Work.LoadSave.AutoSave = SafeguardIntervalUpDnEdt->Value();
    Work.Spellcheck.Flags2 = SpellFlagsFromBoxes(CheckedBits(SpellBoxes, SpellcheckBoxes()));
}

// Shows Work in the controls. Edits and plain check boxes that the manager excludes are left
// alone, so that a text being typed isn't rewritten under the user's hands.
void TOptionsEditorForm::DlgFormManagerSetDataToControls() {
    TBusyScope Busy(FWriting);
    const auto Table = OptionCheckBoxes();
    for (size_t I = 0; I < Table.size(); ++I)
        if (CheckBoxes[I] && FDlgManager->IsIncluded(CheckBoxes[I]))
            CheckBoxes[I]->SetChecked(Table[I].Field(Work));
    if (FDlgManager->IsIncluded(DocsToRememberUpDnEdt))
        DocsToRememberUpDnEdt->SetValue(Work.General.DocsToKeep);
    MeasSysCmbBx->SetItemIndex(Work.General.Measurements);
    if (FDlgManager->IsIncluded(UserNameEdt)) UserNameEdt->SetText(Work.General.UsrName);
    ShowBits(SpecSymbBoxes, SpecialSymbolBoxes(), SpecialSymbolBoxesOf(Work.View.SpecSymbTypesEx));
    ViewAllSymbChkBx->SetChecked(AllSpecialSymbols(Work.View.SpecSymbTypesEx));
    ShowBits(FSBoxes, FullScreenBoxes(), FullScreenBoxesOf(Work.View.FS_GUI));
    FieldShadingCmbBx->SetItemIndex(Work.View.FldShading);
    HLinkColorCmbBx->SetSelectedColor(Work.Edit.HLinkFormat.Color);
    HLinkULineChkBx->SetChecked(Work.Edit.HLinkFormat.Underline != ulNone);
    // Typing 0 keeps the box checked; only the box itself switches safeguarding off.
    if (FDlgManager->ChangingControl != SafeguardIntervalUpDnEdt)
        SafeguardChkBx->SetChecked(Work.LoadSave.AutoSave > 0);
    // Taken from the box and not from AutoSave: a typed 0 makes AutoSave 0 but leaves the box
    // checked, and the edit has to stay usable for the next digit.
    SafeguardIntervalUpDnEdt->SetEnabled(SafeguardChkBx->Checked());
    if (FDlgManager->IsIncluded(SafeguardIntervalUpDnEdt)) {
        // Switched off shows as an empty text, which DlgFormManagerGetDataFromControls reads as 0
        // again, so the round trip is stable.
        if (Work.LoadSave.AutoSave > 0)
            SafeguardIntervalUpDnEdt->SetValue(Work.LoadSave.AutoSave);
        else
            SafeguardIntervalUpDnEdt->SetText("");
    }
    DocFldrEdt->SetText(Work.LoadSave.DocFolder);
    DocFldrEdt->SetHint(Work.LoadSave.DocFolder);
    DocFldrEdt->SetEnabled(Work.LoadSave.UseDocFolder);
    BrowseFldrBtn->SetEnabled(Work.LoadSave.UseDocFolder);
    ShowBits(SpellBoxes, SpellcheckBoxes(), SpellcheckBoxesOf(Work.Spellcheck.Flags2));
    // Without the first box the second is only greyed: it keeps its check mark, and CheckedBits
    // still counts it.
    SpellBoxes[1]->SetEnabled(SpellBoxes[0]->Checked());
}

// Writes Work directly instead of calling Changed, which would read the value back from the single
// boxes while they still show the old state. The refill then brings those boxes in line.
void TOptionsEditorForm::AllSymbolsClick() {
    if (FWriting) return;
    Work.View.SpecSymbTypesEx =
        ViewAllSymbChkBx->Checked() ? AllSpecialSymbolsValue : NoSpecialSymbolsValue;
    FDlgManager->ExcludedControls.clear();
    DlgFormManagerSetDataToControls();
}

// Keeps Spellcheck-As-You-Type and Viduz Irir consistent: switching the first off while the second
// is on needs a yes and switches both off, while switching it on merely offers the second.
// ViduzIrir_AutoDisabled is set when Viduz Irir goes off this way and cleared when it is enabled
// here.
void TOptionsEditorForm::AsYouTypeClick() {
    if (FWriting) return;
    TCheckBox* AsYouType = SpellBoxes[0];
    if (!AsYouType->Checked() && Work.Edit.ViduzIrir) {
        const char* Text =
            "Spellcheck-As-You-Type is required by the Mervolin Viduz Irir feature (Tools | "
            "Viduz Irir). Disabling Spellcheck-As-You-Type will also disable Viduz Irir.\r\rDo "
            "you still want to disable Spellcheck-As-You-Type?";
        if (ShowOptionalMsgDlg(Text, mtConfirmation, ViduzIrirOffQuestion) == mrYes) {
            Work.Edit.ViduzIrir = false;
            Work.Edit.ViduzIrir_AutoDisabled = true;
        } else {
            // Puts the check mark back under FWriting, so that it isn't taken for another click.
            TBusyScope Busy(FWriting);
            AsYouType->SetChecked(true);
        }
    } else if (AsYouType->Checked() && !Work.Edit.ViduzIrir) {
        const char* Text = "Spellcheck-As-You-Type is now enabled. Would you like to also enable "
                           "the Mervolin Viduz Irir feature (Tools | Viduz Irir)?";
        if (ShowOptionalMsgDlg(Text, mtConfirmation, ViduzIrirOnQuestion) == mrYes) {
            Work.Edit.ViduzIrir = true;
            Work.Edit.ViduzIrir_AutoDisabled = false;
        }
    }
    // Runs after either answer, because the box has its final state only now. It has to stay
    // outside the busy scope above, as Changed does nothing while FWriting is set.
    Changed(AsYouType);
}

// A cancelled choice returns before Work is touched. The new folder is stored with a trailing path
// delimiter.
void TOptionsEditorForm::BrowseFolderClick() {
    std::string Folder = Work.LoadSave.DocFolder;
    if (!BrowseForFolder("Choose a home folder for your Mervolin documents:", Folder)) return;
    AddPathDelimiter(Folder);
    Work.LoadSave.DocFolder = Folder;
    FDlgManager->ExcludedControls.clear();
    DlgFormManagerSetDataToControls();
}

// Edits a copy of the favourites and offers the installed fonts to choose from; without a font
// manager that list is empty. The result stays in the form until ShowOptionsDialog hands it to the
// font manager on OK.
void TOptionsEditorForm::FavFontsClick() {
    platform::TStringList List, Installed;
    for (const std::string& F : FavFonts)
        List.Add(F);
    if (FontManager) {
        std::vector<TFontNameEntry> Names;
        FontManager->GetFontNames(Names);
        for (const TFontNameEntry& E : Names)
            Installed.Add(E.Name);
    }
    if (!EditStringListDialog(List, &Installed, "Favorite Fonts", "&Favorite Fonts:", 0, FHelpTopic,
                              false))
        return;
    std::vector<std::string> Edited;
    for (int I = 0; I < List.Count(); ++I)
        Edited.push_back(List.Strings(I));
    // Sorted before comparing, so that merely reordering a sorted list is no change: B, A becomes
    // A, B again. FavFontsChanged, once set, stays set for the life of the form.
    std::sort(Edited.begin(), Edited.end());
    if (Edited != FavFonts) FavFontsChanged = true;
    FavFonts = std::move(Edited);
}

// Cancel relies on Restore to bring the old live sizes back. The copy into Work keeps the sizes
// from before the edit out of what OK applies.
void TOptionsEditorForm::FontSizesClick() {
    // The editor changes the live list; the working copy follows it.
    if (ShowFontSizesDialog()) Work.General.FontSizes = Options.General.FontSizes;
}

void TOptionsEditorForm::OptMsgsClick() {
    EditOptionalMessages(Work.Internal.OptMsgs);
}

// Both arguments lie in Work, so edits to them wait for OK like those of the pages.
void TOptionsEditorForm::FormatsClick() {
    ShowDocFormatsDialog(Work.General.DefDocTemplates, &Work.Internal.LastUsedDocTemplate);
}

// Asks again, because the button's state was set once at construction and the command may have
// become unavailable since.
void TOptionsEditorForm::AddrBooksClick() {
    if (FManager && FManager->IsCommandEnabled(cmAddressBooks)) FManager->Execute(cmAddressBooks);
}

void TOptionsEditorForm::BackupClick() {
    ExecuteBackupFilesDialog(Work.LoadSave);
}

// The check has to come before the dialog is shown. A session already running belongs to someone
// else, so FSpellSession stays false and this form neither restores nor ends it. On a second
// opening the session is the form's own and the flag is already true.
void TOptionsEditorForm::SpellcheckersClick() {
    // The first opening starts the session that OK keeps and Cancel takes back.
    if (!SpellcheckerEditSessionActive()) FSpellSession = true;
    ShowSpellcheckersDialog();
}

// Writes the settings as they would be after OK without applying them. Invalid edits stop it
// before the file dialog appears.
void TOptionsEditorForm::SaveToFileClick() {
    if (!FDlgManager->ValidateEdits()) return;
    PushCurrentFolder();
    // The destructor brings the pushed folder back on every way out, a cancelled file dialog
    // included. It must be declared after the push, so that the two stay paired.
    struct TPop {
        ~TPop() { PopCurrentFolder(); }
    } Pop;
    SaveSettingsDlg->InitialDir = ProgramHomeFolder();
    if (!SaveSettingsDlg->Execute()) return;
    if (OptionsHolder) {
        // A copy of the live options takes the edits, so the dialog can still be cancelled after
        // saving.
        TOptions ToWrite = Options;
        TakeEditedOptions(ToWrite, Work, FOptMsgs);
        Colors->TakeInto(ToWrite);
        OptionsHolder->SaveToIniFile(ToWrite, SaveSettingsDlg->FileName);
    }
}

// Reads nothing from the file itself: it queues a new start of the program with two switches and
// the file name, and closes this one. Declining the question leaves the dialog open and unchanged.
void TOptionsEditorForm::LoadFromFileClick() {
    LoadSettingsDlg->InitialDir = ProgramHomeFolder();
    if (!LoadSettingsDlg->Execute()) return;
    const std::string File = LoadSettingsDlg->FileName;
    if (ShowMsgDlg(FillPattern("Do you want to load the settings from \"%s\", and restart "
                               "Mervolin?",
                               {File}),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    // Each parameter is one argument of its own: the file name reaches the new start as it
    // is, whatever characters it holds.
    SetQueuedProgram(ProgramFileName,
                     {std::string("-") + CommandLineSwitches[swLoadSettingsFromIni].Short,
                      std::string("-") + CommandLineSwitches[swSettingsFileName].Short, File});
    ExitQueued = true;
    // Closing as cancelled makes ShowOptionsDialog restore the live state instead of applying the
    // edits; ExitQueued then makes it run the exit command.
    SetModalResult(mrCancel);
}

// Invalid edits turn OK into mrNone after the base handler has run, which keeps the dialog open.
// Cancel isn't checked.
void TOptionsEditorForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (IsOkButton(Sender) && !FDlgManager->ValidateEdits()) SetModalResult(mrNone);
}

// Undoes what changed outside Work while the dialog was open. It must run before EndSpellcheckers,
// which clears the flag tested here.
void TOptionsEditorForm::Restore() {
    Options.General.FontSizes = FFontSizes;
    Options.Internal.OptMsgs = FOptMsgs;
    Colors->Cancel();
    if (FSpellSession) RestoreSpellcheckers();
}

// Needed after OK and Cancel alike; clearing the flag makes a second call do nothing.
void TOptionsEditorForm::EndSpellcheckers() {
    if (FSpellSession) EndSpellcheckerEditSession();
    FSpellSession = false;
}

// Returns true only when the edits were applied. The form stays alive until everything needed from
// it has been read.
bool ShowOptionsDialog(int32_t Page, TCommandManager* Manager) {
    auto* Form = TForm::Create<TOptionsEditorForm>(nullptr, Page, Manager);
    const bool Ok = Form->ShowModal() == mrOk;
    if (Ok) {
        if (FontManager) FontManager->FavoriteFonts = Form->FavFonts;
        // Kept from before TakeEditedOptions overwrites the live options; the comparisons below
        // decide from them which costly updates are needed.
        const uint8_t OldFullScreen = Options.View.FS_GUI;
        const bool OldWrap = Options.View.Draft_WrapToWnd;
        TakeEditedOptions(Options, Form->Work, Form->AnswersAtOpening());
        Form->Colors->TakeInto(Options);
        // Comes after both the edited options and the colours are in place, so that it works on
        // the complete set.
        if (OptionsHolder) OptionsHolder->ApplyOptions();
        const TMainServices& S = MainServices();
        if (Form->FavFontsChanged || Options.General.FontSizes != Form->FontSizesAtOpening())
            S.Refresh->UpdateToolbars();
        if (S.Modes->FullScreenMode() && OldFullScreen != Options.View.FS_GUI) {
            // Run twice to leave full screen mode and enter it again, so that the new choice of
            // hidden parts takes effect.
            S.Commands->ExecuteCommand(cmFullScreen);
            S.Commands->ExecuteCommand(cmFullScreen);
        }
        // Documents in draft view break their lines at the window edge, or no longer.
        if (OldWrap != Options.View.Draft_WrapToWnd)
            for (const auto& Doc : GetDocDispatcher().Docs)
                if (Doc->ViewMode == vmDraft) DocLayout(*Doc).ReformatAll();
        if (TInsertSymbolForm* Symbols = InsertSymbolWindow()) Symbols->RefreshFonts();
        if (const auto& Refresh = FoundationHooks().RefreshDocuments) Refresh();
        S.Refresh->RequestUpdateUI();
    } else {
        // Reached for every result but OK, including the close that LoadFromFileClick causes.
        Form->Restore();
    }
    Form->EndSpellcheckers();
    LastOptionsPage = Form->Pages->ActivePageIndex();
    // Read before the form is deleted, while the exit command runs only afterwards, when the
    // dialog is gone and its session has ended.
    const bool Exit = Form->ExitQueued;
    delete Form;
    if (Exit) MainServices().Commands->ExecuteCommand(cmExit);
    return Ok;
}

// Both commands open the same dialog: -1 lies outside the page range and so means the page shown
// last, while the spelling command goes straight to its own page. They return true even when the
// dialog is cancelled.
void AddOptionsCommands(TPanelCommandWindows& Windows) {
    auto Always = [](TCommandManager&) { return true; };
    Windows.Add(cmOptions, {Always, [](TCommandManager& Manager, const void*) {
                                ShowOptionsDialog(-1, &Manager);
                                return true;
                            }});
    Windows.Add(cmSpellMoreOptions, {Always, [](TCommandManager& Manager, const void*) {
                                         ShowOptionsDialog(opSpellcheck, &Manager);
                                         return true;
                                     }});
}

} // namespace mv
