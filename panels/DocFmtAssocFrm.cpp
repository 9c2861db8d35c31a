/*
 * Runs two modal dialogs and registers the commands that open them. The formats dialog edits a
 * private copy of the template record, and ShowDocFormatsDialog copies it back only on OK. The
 * associations dialog has no such copy: each confirmed action takes effect immediately, after
 * which RefreshLists rebuilds both lists from the current associations. In the formats dialog,
 * list positions double as subscripts into the two constant tables, so the controls must be filled
 * in table order and stay unsorted.
 */
#include "panels/DocFmtAssocFrm.h"

#include <algorithm>
#include <filesystem>

#include "files/SaveCommands.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/DialogParts.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "shell/DocDispatcher.h"
#include "shell/FileAssoc.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t DocFormatsHelpTopic = 2500;

} // namespace

// Each row ties a list entry to the record member holding its template name, through a pointer to
// member. FormatChosen and ChangeTemplateClick can therefore serve every format without a switch;
// a new format needs a row here and a matching member.
const std::array<TDocFormatRow, 5> DocFormatRows = {{
    {"RTF Documents", 0, &TDefDocTemplates::Template_RTF},
    {"MS Word DOC Documents", 1, &TDefDocTemplates::Template_DOC},
    {"MS Word DOCX Documents", 2, &TDefDocTemplates::Template_DOCX},
    {"Encrypted COD Documents", 4, &TDefDocTemplates::Template_COD},
    {"Plain Text Documents", 6, &TDefDocTemplates::Template_TXT},
}};

const std::array<TDefaultFormatChoice, 5> DefaultFormatChoices = {{
    {"Rich Text Format", 0},
    {"MS Word DOC", 1},
    {"MS Word DOCX", 2},
    {"Encrypted Document", 4},
    {"Plain Text", 6},
}};

// Rec is copied, so the caller's record stays untouched while the dialog is open. LastUsed may be
// null; otherwise it must outlive the form, because ChangeTemplateClick writes through it.
TDocFmtAssocForm::TDocFmtAssocForm(TComponent* AOwner, const TDefDocTemplates& Rec,
                                   std::string* LastUsed)
    : TStdDlgForm(AOwner), FRec(std::make_unique<TDefDocTemplates>(Rec)), FLastUsed(LastUsed) {
    SetCaption("Document Formats & Templates");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(420, 250);
    SetHelpTopic(DocFormatsHelpTopic);
    DocFmtLstBx = Make<TListBox>(this, this, 10, 28, 200, 110);
    Label(this, this, 10, 10, "Document &formats:", DocFmtLstBx);
    for (const TDocFormatRow& R : DocFormatRows)
        DocFmtLstBx->Items().Add(R.Name);
    DocFmtLstBx->OnClick = [this](TObject*) { FormatChosen(); };
    TemplateEdt = Make<TEdit>(this, this, 220, 28, 190, 21);
    TemplateEdt->SetReadOnly(true);
    TemplateEdt->SetColor(clBtnFace);
    Label(this, this, 220, 10, "&Template:", TemplateEdt);
    ChangeTemplateBtn = AddDialogButton(this, "&Change Template...", 220, 56, 140, 24);
    ChangeTemplateBtn->OnClick = [this](TObject*) { ChangeTemplateClick(); };
    DocFmtCmbBx = dlgparts::List(this, this, 10, 166, 200);
    Label(this, this, 10, 148, "&Default format for new documents:", DocFmtCmbBx)->SetWidth(250);
    // The record stores the default format as a short name, while the table holds numbers, so it
    // is converted here and back in DefaultFormatChosen. If no choice matches, Row stays 0 and the
    // first entry is shown, but the record keeps its value until the user picks another.
    const int32_t Default = FormatOfShortName(FRec->DefDocFmt);
    int Row = 0;
    for (size_t I = 0; I < DefaultFormatChoices.size(); ++I) {
        DocFmtCmbBx->Items().AddObject(
            DefaultFormatChoices[I].Name,
            reinterpret_cast<void*>(intptr_t(DefaultFormatChoices[I].Format)));
        if (DefaultFormatChoices[I].Format == Default) Row = int(I);
    }
    DocFmtCmbBx->SetItemIndex(Row);
    DocFmtCmbBx->OnChange = [this](TObject*) { DefaultFormatChosen(); };
    DocFmtLstBx->SetItemIndex(0);
    // The text is set directly instead of through FormatChosen, whose file check could raise an
    // error message before the dialog is even visible.
    TemplateEdt->SetText(FRec.get()->*DocFormatRows[0].Template);
}

TDocFmtAssocForm::~TDocFmtAssocForm() = default;

void TDocFmtAssocForm::FormatChosen() {
    const int I = DocFmtLstBx->ItemIndex();
    // ItemIndex is negative when nothing is selected, and it must be ruled out before the cast to
    // size_t turns it into a huge subscript.
    if (I < 0 || I >= int(DocFormatRows.size())) return;
    const std::string& Name = FRec.get()->*DocFormatRows[size_t(I)].Template;
    TemplateEdt->SetText(Name);
    // Folder and name are joined without adding a separator, so TemplatesFolder has to end with
    // one.
    const std::string Full = GetDocDispatcher().TemplatesFolder + Name;
    std::error_code Ec;
    // The error_code overload does not throw; a path that cannot be examined yields false and is
    // reported like a missing file. The template name stays selected either way, as the message is
    // only a notice.
    if (!std::filesystem::exists(Full, Ec))
        ShowErrorMsg(FillPattern("Cannot open file \"%s\"", {Full}));
}

void TDocFmtAssocForm::ChangeTemplateClick() {
    const int I = DocFmtLstBx->ItemIndex();
    if (I < 0 || I >= int(DocFormatRows.size())) return;
    // Name is a copy handed to the chooser, so cancelling leaves the record as it was.
    std::string Name = FRec.get()->*DocFormatRows[size_t(I)].Template;
    if (!ChooseTemplateFile(Name, "Choose Document Template")) return;
    FRec.get()->*DocFormatRows[size_t(I)].Template = Name;
    if (FLastUsed) *FLastUsed = Name;
    // Shows the new name and checks that its file exists, exactly as a click on the row would.
    FormatChosen();
}

void TDocFmtAssocForm::DefaultFormatChosen() {
    const int I = DocFmtCmbBx->ItemIndex();
    if (I < 0 || I >= int(DefaultFormatChoices.size())) return;
    FRec->DefDocFmt = FormatShortName(DefaultFormatChoices[size_t(I)].Format);
}

// ---- File Associations --------------------------------------------------------------------

const char* const OfferedExtensions = "mvdp,cod,doc,docx,dot,ini,rtf,txt,wri";

TAssociateForm::TAssociateForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetCaption("File Associations");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(330, 250);
    CmbBx = Make<TComboBox>(this, this, 10, 28, 180, 21);
    Label(this, this, 10, 10, "File &extension:", CmbBx);
    AssocBtn = AddDialogButton(this, "Associate...", 210, 27, 110, 24);
    LstBx = Make<TListBox>(this, this, 10, 82, 180, 110);
    Label(this, this, 10, 64, "File e&xtensions:", LstBx);
    LstBx->SetSorted(true);
    UnAssocBtn = AddDialogButton(this, "Dissociate...", 210, 82, 110, 24);
    AssocBtn->OnClick = [this](TObject*) { AssocBtnClick(); };
    UnAssocBtn->OnClick = [this](TObject*) { UnAssocBtnClick(); };
    // The default button follows the focus: the box associates, the list dissociates.
    CmbBx->OnEnter = [this](TObject*) { AssocBtn->SetDefault(true); };
    LstBx->OnEnter = [this](TObject*) { UnAssocBtn->SetDefault(true); };
    DlgButtons()->SetButtonIndexes(" 0");
    DlgButtons()->CreateButtons();
    if (TDlgButton* Close = DlgButtons()->ButtonsByKind(dbkCancel)) Close->SetCaption("Close");
    // Needs both list controls and the dissociate button, so it runs after they have been created.
    RefreshLists();
    CmbBx->SetText("");
}

// Extensions already associated go into the list box, and the offered ones that remain go into the
// combo box. With "doc" and "txt" associated, the combo box offers "mvdp", "cod", "docx", "dot",
// "ini", "rtf" and "wri". An empty list is disabled together with its button, leaving nothing to
// dissociate.
void TAssociateForm::RefreshLists() {
    const std::vector<std::string> Associated = AssociatedExtensions();
    LstBx->Items().Clear();
    for (const std::string& E : Associated)
        LstBx->Items().Add(E);
    if (!Associated.empty()) LstBx->SetItemIndex(0);
    LstBx->SetEnabled(!Associated.empty());
    UnAssocBtn->SetEnabled(!Associated.empty());
    CmbBx->Items().Clear();
    std::string Ext;
    // Splits the comma-separated constant by hand. The terminating zero closes an entry just as a
    // comma does, so the loop tests for the end only after the last entry, "wri", has been
    // handled. Spaces in the constant would become part of an extension.
    for (const char* P = OfferedExtensions;; ++P) {
        if (*P && *P != ',') {
            Ext += *P;
            continue;
        }
        if (std::find(Associated.begin(), Associated.end(), Ext) == Associated.end())
            CmbBx->Items().Add(Ext);
        Ext.clear();
        if (!*P) break;
    }
}

void TAssociateForm::AssocBtnClick() {
    const std::string Typed = CmbBx->Text();
    if (Typed.empty() || Typed == ".") {
        ShowInfoMsg("Please specify file extension.");
        CmbBx->SetFocus();
        return;
    }
    // The typed text is normalised before the question, so the message, the association and the
    // final notice all name the same extension.
    const std::string Ext = NormalExtension(Typed);
    if (ShowMsgDlg(FillPattern("Are you sure that you want Mervolin to be the default application "
                               "for files with the \"%s\" extension?",
                               {Ext}),
                   mtConfirmation, mbYesNo) == mrYes) {
        // On Windows an extension is associated by naming a ProgID, so the ProgIDs are registered
        // first.
        RegisterProgIDs();
        AssociateFileType(Ext, true);
        RefreshLists();
        ShowInfoMsg(FillPattern("File association complete. Mervolin is now the default "
                                "application for files with \"%s\" extension.",
                                {Ext}));
        CmbBx->SetText("");
    }
    CmbBx->SetFocus();
}

void TAssociateForm::UnAssocBtnClick() {
    const int I = LstBx->ItemIndex();
    if (I < 0) return;
    // Taken from the list box by its text, because the box is sorted and its index need not match
    // the order AssociatedExtensions returns.
    const std::string Ext = LstBx->Items().Strings(I);
    if (ShowMsgDlg(FillPattern("Are you sure that you want Mervolin to dissociate itself from "
                               "files with \"%s\" extension?",
                               {Ext}),
                   mtConfirmation, mbYesNo) == mrYes) {
        UnassociateExtension(Ext);
        ShowInfoMsg(FillPattern(
            "Operation complete. Mervolin is no longer associated with \"%s\" files.", {Ext}));
        RefreshLists();
    }
    // Removing the last association makes RefreshLists disable the list, and a disabled control
    // cannot take the focus.
    if (LstBx->Enabled()) LstBx->SetFocus();
}

void ShowFileAssociationsDialog() {
    ShowModalDialog<TAssociateForm>();
}

bool ShowDocFormatsDialog(TDefDocTemplates& Rec, std::string* LastUsed) {
    auto* Form = TForm::Create<TDocFmtAssocForm>(nullptr, Rec, LastUsed);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    // The record belongs to the form, so it has to be copied out before the form is deleted.
    if (Ok) Rec = Form->Rec();
    delete Form;
    return Ok;
}

void AddDocFmtAssocCommands(TPanelCommandWindows& Windows) {
    auto Always = [](TCommandManager&) { return true; };
    Windows.Add(cmDocumentFormatsAndTemplates,
                {Always, [](TCommandManager&, const void*) {
                     // The dialog gets the live options, which change only on OK, apart from the
                     // last used template. Its result is ignored, so the refresh below runs after
                     // a cancel too.
                     ShowDocFormatsDialog(Options.General.DefDocTemplates,
                                          &Options.Internal.LastUsedDocTemplate);
                     // The new-document commands and their menus show the formats at once.
                     MainServices().Refresh->UpdateUI();
                     return true;
                 }});
    Windows.Add(cmFileAssociations,
                {Always, [](TCommandManager& Manager, const void*) {
                     // Checked when the command runs, not in its enabling condition, so the user
                     // gets an explanation instead of a greyed-out command. Returning true marks
                     // the command as handled although no dialog opened.
                     if (RunsFromRemovableMedia()) {
                         ShowInfoMsg(
                             FillPattern("The \"%s\" operation is not possible when "
                                         "Mervolin is used on a removable drive.",
                                         {Manager.GetCommandHint(cmFileAssociations, false)}));
                         return true;
                     }
                     ShowFileAssociationsDialog();
                     return true;
                 }});
}

} // namespace mv
