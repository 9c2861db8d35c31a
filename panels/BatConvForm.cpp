/*
 * Lets the user pick document types, folders and a target format, converts the matching files in
 * one batch and shows a summary. RunBatchConversionCommand drives it: it makes the form on first
 * use, calls Prepare, shows it modally and, after OK, copies the controls into the options and a
 * TBatchJob. The file list is gathered earlier, while the OK click is handled, so a choice with
 * nothing to convert keeps the dialog open. During the run, TStatusBatchHost passes progress texts
 * to the status bar.
 */
#include "panels/BatConvForm.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "formats/epub/BatConv.h"
#include "foundation/CommandIds.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "panels/DialogBuilders.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr int32_t BatConvHelpTopic = 37620;
constexpr uint8_t StatusPanels = 0, StatusSimpleText = 2;
// Made by the first run and then reused, so the ticked types and chosen folders carry over to the
// next run.
TBatConvForm* TheBatConvForm = nullptr;

// The error_code overload keeps an unreadable path from throwing; such a path counts as missing
// and gives the default folder.
std::string ExistingOrDefault(const std::string& Folder) {
    std::error_code Ec;
    if (!Folder.empty() && std::filesystem::is_directory(Folder, Ec)) return Folder;
    return GetDefaultDocFolder();
}

// The batch's status texts on the main window's status bar, repainted at once.
class TStatusBatchHost : public TBatchHost {
public:
    // An empty text ends the messages and brings the normal panels back. Without a status line the
    // call does nothing.
    void Status(const std::string& Text) override {
        TStatusLine* S = MainServices().Status;
        if (!S) return;
        if (Text.empty()) {
            S->SetStatusMode(StatusPanels);
            return;
        }
        S->SetStatusMode(StatusSimpleText);
        S->SetStatusText(Text);
        // No messages are handled while a document is converted: the text shows only when
        // painted now.
        S->RepaintStatusBar();
    }
};

} // namespace

TBatConvForm::TBatConvForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    using namespace dlgparts;
    SetCaption("Batch Conversion");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(420, 230);
    SetHelpTopic(BatConvHelpTopic);
    Make<TLabel>(this, this, 10, 10, 400, 15, "Convert all documents of the following types:");
    // The order must match BatchSourceTypes, because DlgButtonClick uses the same index for the
    // check box and the source type.
    static const char* const Names[6] = {"RTF", "DOC", "DOCX", "ODT", "COD", "TXT"};
    for (int I = 0; I < 6; ++I)
        TypeChkBx[I] = Make<TCheckBox>(this, this, 10 + I * 66, 30, 62, 21, Names[I]);
    RTFChkBx = TypeChkBx[0], DOCChkBx = TypeChkBx[1], DOCXChkBx = TypeChkBx[2];
    ODTChkBx = TypeChkBx[3], CODChkBx = TypeChkBx[4], TXTChkBx = TypeChkBx[5];
    SrcPathEdt = Make<TEdit>(this, this, 90, 60, 230, 21);
    SrcPathEdt->SetReadOnly(true);
    Label(this, this, 10, 63, "from folder:", SrcPathEdt)->SetWidth(78);
    SrcBtn = Make<TButton>(this, this, 326, 59, 86, 23, "Browse...");
    SubFoldChkBx = Make<TCheckBox>(this, this, 90, 86, 200, 21, "include subfolders");
    Make<TLabel>(this, this, 10, 119, 40, 15, "to the");
    DestFmtCmbBx = List(this, this, 56, 116, 80);
    // Items are added in table order, so an item index is also an index into BatchTargets.
    for (const TBatchTarget& T : BatchTargets)
        DestFmtCmbBx->Items().Add(std::string(T.Name));
    Make<TLabel>(this, this, 142, 119, 270, 15, "format, and put converted files");
    DestPathEdt = Make<TEdit>(this, this, 90, 146, 230, 21);
    DestPathEdt->SetReadOnly(true);
    Label(this, this, 10, 149, "to folder:", DestPathEdt)->SetWidth(78);
    DestBtn = Make<TButton>(this, this, 326, 145, 86, 23, "Browse...");
    SrcBtn->OnClick = [this](TObject* S) { SrcBtnClick(S); };
    DestBtn->OnClick = [this](TObject* S) { DestBtnClick(S); };
    SrcPathEdt->SetText(GetDefaultDocFolder());
    DestPathEdt->SetText(GetDefaultDocFolder());
    // The stored options are read only here; on later runs the reused form keeps its own state,
    // and Prepare renews just the folders.
    SubFoldChkBx->SetChecked(Options.LoadSave.BatConv_InclSubFldrs);
    DestFmtCmbBx->SetItemIndex(BatchTargetIndex(Options.LoadSave.BatConv_DestFmt));
}

void TBatConvForm::Prepare() {
    SrcPathEdt->SetText(ExistingOrDefault(SrcPathEdt->Text()));
    DestPathEdt->SetText(ExistingOrDefault(DestPathEdt->Text()));
}

namespace {
void BrowseInto(TEdit* Edit, const char* Title) {
    std::string Folder = Edit->Text();
    if (BrowseForFolder(Title, Folder)) Edit->SetText(Folder);
}
} // namespace

void TBatConvForm::SrcBtnClick(TObject*) {
    BrowseInto(SrcPathEdt, "Choose a folder with documents to convert:");
}

void TBatConvForm::DestBtnClick(TObject*) {
    BrowseInto(DestPathEdt, "Choose a folder to save converted documents to:");
}

void TBatConvForm::ButtonsClick(TObject* Sender) {
    // The base handler goes first, so that an mrNone set by the checks afterwards stands and keeps
    // the dialog open.
    TStdDlgForm::ButtonsClick(Sender);
    DlgButtonClick(Sender);
}

void TBatConvForm::DlgButtonClick(TObject* Sender) {
    if (!dlgparts::IsOkButton(Sender)) return;
    if (std::none_of(std::begin(TypeChkBx), std::end(TypeChkBx),
                     [](TCheckBox* C) { return C->Checked(); })) {
        ShowInfoMsg("Please choose at least one document type to convert.");
        SetModalResult(platform::mrNone);
        return;
    }
    // The form is reused and each type adds to the same list, so files from an earlier OK must go
    // first.
    Files.clear();
    for (int I = 0; I < 6; ++I)
        if (TypeChkBx[I]->Checked())
            CollectBatchFiles(SrcPathEdt->Text(), BatchSourceTypes[size_t(I)],
                              SubFoldChkBx->Checked(), Files);
    // Merges the per-type groups into one order that ignores case: b.rtf collected before A.doc
    // ends up after it.
    std::sort(Files.begin(), Files.end(), [](const std::string& A, const std::string& B) {
        return strcasecmp(A.c_str(), B.c_str()) < 0;
    });
    if (Files.empty()) {
        ShowInfoMsg("Sorry, but the specified source folder does not contain document files of "
                    "the requested type.");
        SetModalResult(platform::mrNone);
    }
}

// Null until the command has run once.
TBatConvForm* BatConvDialog() {
    return TheBatConvForm;
}

void RunBatchConversionCommand() {
    if (!TheBatConvForm) TheBatConvForm = new TBatConvForm(platform::Application);
    TBatConvForm& F = *TheBatConvForm;
    F.Prepare();
    if (F.ShowModal() != platform::mrOk) return;
    Options.LoadSave.BatConv_InclSubFldrs = F.SubFoldChkBx->Checked();
    // With nothing selected the index is -1; max turns it into 0, the first target, before it is
    // used as an unsigned table index.
    const int Target = std::max(0, F.DestFmtCmbBx->ItemIndex());
    // Stored by name, which the constructor turns back into an index with BatchTargetIndex.
    Options.LoadSave.BatConv_DestFmt = std::string(BatchTargets[size_t(Target)].Name);
    TBatchJob Job;
    Job.SourceFolder = F.SrcPathEdt->Text();
    Job.TargetFolder = F.DestPathEdt->Text();
    Job.Target = Target;
    Job.Files = F.Files;
    TStatusBatchHost Host;
    const TBatchResult Result = RunBatchConversion(Job, Host);
    if (MainServices().Refresh) MainServices().Refresh->UpdateUI();
    ShowInfoMsg(BatchSummary(Job, Result));
}

void AddBatConvCommands(TPanelCommandWindows& Windows) {
    // The second callback returns only when the dialog and any conversion are over, and answers
    // true even after Cancel.
    Windows.Add(cmBatchConversion, {[](TCommandManager&) { return true; },
                                    [](TCommandManager&, const void*) {
                                        RunBatchConversionCommand();
                                        return true;
                                    }});
}

} // namespace mv
