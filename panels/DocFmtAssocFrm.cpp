#include "panels/DocFmtAssocFrm.h"

#include <filesystem>

#include "files/SaveCommands.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "panels/DialogBuilders.h"
#include "panels/DialogParts.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandIds.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t DocFormatsHelpTopic = 2500;

} // namespace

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
    TemplateEdt->SetText(FRec.get()->*DocFormatRows[0].Template);
}

TDocFmtAssocForm::~TDocFmtAssocForm() = default;

void TDocFmtAssocForm::FormatChosen() {
    const int I = DocFmtLstBx->ItemIndex();
    if (I < 0 || I >= int(DocFormatRows.size())) return;
    const std::string& Name = FRec.get()->*DocFormatRows[size_t(I)].Template;
    TemplateEdt->SetText(Name);
    const std::string Full = GetDocDispatcher().TemplatesFolder + Name;
    std::error_code Ec;
    if (!std::filesystem::exists(Full, Ec))
        ShowErrorMsg(FillPattern("Cannot open file \"%s\"", {Full}));
}

void TDocFmtAssocForm::ChangeTemplateClick() {
    const int I = DocFmtLstBx->ItemIndex();
    if (I < 0 || I >= int(DocFormatRows.size())) return;
    std::string Name = FRec.get()->*DocFormatRows[size_t(I)].Template;
    if (!ChooseTemplateFile(Name, "Choose Document Template")) return;
    FRec.get()->*DocFormatRows[size_t(I)].Template = Name;
    if (FLastUsed) *FLastUsed = Name;
    FormatChosen();
}

void TDocFmtAssocForm::DefaultFormatChosen() {
    const int I = DocFmtCmbBx->ItemIndex();
    if (I < 0 || I >= int(DefaultFormatChoices.size())) return;
    FRec->DefDocFmt = FormatShortName(DefaultFormatChoices[size_t(I)].Format);
}

bool ShowDocFormatsDialog(TDefDocTemplates& Rec, std::string* LastUsed) {
    auto* Form = TForm::Create<TDocFmtAssocForm>(nullptr, Rec, LastUsed);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    if (Ok) Rec = Form->Rec();
    delete Form;
    return Ok;
}

void AddDocFmtAssocCommands(TPanelCommandWindows& Windows) {
    auto Always = [](TCommandManager&) { return true; };
    Windows.Add(cmDocumentFormatsAndTemplates,
                {Always, [](TCommandManager&, const void*) {
                     ShowDocFormatsDialog(Options.General.DefDocTemplates,
                                          &Options.Internal.LastUsedDocTemplate);
                     return true;
                 }});
}

} // namespace mv
