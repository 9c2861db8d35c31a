#include "panels/SaveAsWebForm.h"

#include <filesystem>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/ColorPalForm.h"
#include "panels/DialogBuilders.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Dialogs.h"
#include "shell/commands/CommandIds.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

namespace fs = std::filesystem;

constexpr int32_t SaveAsWebHelpTopic = 3100;
constexpr TColor NoBackground = static_cast<TColor>(0x80000000u);
constexpr const char* PageFilter = "Web Pages (*.htm;*.html)|*.htm;*.html";
constexpr const char* PictureFilter =
    "Pictures (*.png;*.jpg;*.jpeg;*.gif;*.bmp)|*.png;*.jpg;*.jpeg;*.gif;*.bmp";

// The web-page save dialog; false when cancelled.
bool ChoosePageFile(std::string& File) {
    platform::TSaveDialog Dialog(nullptr);
    Dialog.Title = "Save As Web Page";
    Dialog.Filter = PageFilter;
    Dialog.DefaultExt = "htm";
    Dialog.InitialDir = fs::path(File).parent_path().string();
    Dialog.FileName = fs::path(File).filename().string();
    Dialog.Options |= platform::ofOverwritePrompt | platform::ofPathMustExist;
    if (!Dialog.Execute()) return false;
    File = Dialog.FileName;
    return true;
}

} // namespace

TSaveAsWebForm::TSaveAsWebForm(TComponent* AOwner, TDoc& Doc, const std::string& FileName)
    : TStdDlgForm(AOwner), FDoc(Doc) {
    using namespace dlgparts;
    SetCaption("Save As Web Page");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(430, 300);
    SetHelpTopic(SaveAsWebHelpTopic);
    HTMLFileNameEdt = Make<TEdit>(this, this, 110, 10, 270, 21);
    HTMLFileNameEdt->SetReadOnly(true);
    HTMLFileNameEdt->SetText(FileName);
    Label(this, this, 10, 13, "&File name:", HTMLFileNameEdt)->SetWidth(95);
    ChangeFileNameBtn = Make<TButton>(this, this, 386, 9, 34, 23, "...");
    TitleEdt = Make<TEdit>(this, this, 110, 40, 310, 21);
    Label(this, this, 10, 43, "&Title:", TitleEdt)->SetWidth(95);
    KeywordsEdt = Make<TEdit>(this, this, 110, 68, 310, 21);
    Label(this, this, 10, 71, "&Keywords:", KeywordsEdt)->SetWidth(95);
    AuthorEdt = Make<TEdit>(this, this, 110, 96, 310, 21);
    Label(this, this, 10, 99, "&Author:", AuthorEdt)->SetWidth(95);
    SepFldrChkBx = Make<TCheckBox>(this, this, 10, 126, 300, 21,
                                   "Store pictures in a &separate folder");
    SepFldrChkBx->SetChecked(Options.SaveAsWeb.SepFldr);
    BkColorCmbBx = Make<TColorPalComboBox>(this, this, 110, 160, 120, 22);
    BkColorCmbBx->SpecialValue = NoBackground;
    BkColorCmbBx->SpecialSwatch = clWindow;
    BkColorCmbBx->SpecialCaption = "(None)";
    BkColorCmbBx->SetSelectedColor(Options.SaveAsWeb.BkClr == OptionNotSet
                                       ? NoBackground
                                       : static_cast<TColor>(Options.SaveAsWeb.BkClr));
    Make<TLabel>(this, this, 10, 164, 95, 15, "Background &colour:");
    PictEdit = Make<TEdit>(this, this, 110, 190, 150, 21);
    PictEdit->SetReadOnly(true);
    Label(this, this, 10, 193, "Background &picture:", PictEdit)->SetWidth(95);
    BrowseBtn = Make<TButton>(this, this, 266, 189, 75, 23, "&Browse...");
    ClearPictBtn = Make<TButton>(this, this, 345, 189, 75, 23, "Cl&ear");
    PagePreviewBtn = Make<TButton>(this, this, 10, 230, 160, 23, "Preview in Bro&wser...");
    std::string Suggested;
    Doc.SuggestName("", true, Suggested);
    TitleEdt->SetTextW(!Doc.Title.empty() ? Doc.Title : platform::Utf8ToWide(Suggested));
    KeywordsEdt->SetText(Options.SaveAsWeb.KWrds);
    AuthorEdt->SetText(Options.SaveAsWeb.Author);
    ShowPicture(Options.SaveAsWeb.BkImg);
    ChangeFileNameBtn->OnClick = [this](TObject*) {
        std::string File = HTMLFileNameEdt->Text();
        if (ChoosePageFile(File)) HTMLFileNameEdt->SetText(File);
    };
    BrowseBtn->OnClick = [this](TObject*) {
        platform::TOpenDialog Dialog(this);
        Dialog.Title = "Background Picture";
        Dialog.Filter = PictureFilter;
        if (!Options.SaveAsWeb.BkImg.empty())
            Dialog.InitialDir = fs::path(Options.SaveAsWeb.BkImg).parent_path().string();
        if (Dialog.Execute()) ShowPicture(Dialog.FileName);
    };
    ClearPictBtn->OnClick = [this](TObject*) { ShowPicture({}); };
    PagePreviewBtn->OnClick = [this](TObject*) { PagePreviewBtnClick(); };
    if (TDlgButton* Ok = DlgButtons()->ButtonsByKind(dbkOK)) Ok->SetCaption("Save");
    SetActiveControl(TitleEdt);
}

void TSaveAsWebForm::ShowPicture(const std::string& File) {
    Options.SaveAsWeb.BkImg = File;
    PictEdit->SetText(File.empty() ? std::string("(None)") : File);
    ClearPictBtn->SetEnabled(!File.empty());
}

std::string TSaveAsWebForm::FileName() const {
    return HTMLFileNameEdt->Text();
}

bool TSaveAsWebForm::Validate() {
    Options.SaveAsWeb.KWrds = KeywordsEdt->Text();
    Options.SaveAsWeb.Author = AuthorEdt->Text();
    Options.SaveAsWeb.SepFldr = SepFldrChkBx->Checked();
    const TColor Bk = BkColorCmbBx->SelectedColor();
    Options.SaveAsWeb.BkClr = Bk == NoBackground || Bk == ColorNotSet ? OptionNotSet : int32_t(Bk);
    FDoc.Title = TitleEdt->TextW();
    FDoc.Keywords = KeywordsEdt->TextW();
    FDoc.Author = AuthorEdt->TextW();
    std::error_code Ec;
    if (!Options.SaveAsWeb.BkImg.empty() && !fs::exists(Options.SaveAsWeb.BkImg, Ec)) {
        ShowWarningMsg("Cannot open file \"" + Options.SaveAsWeb.BkImg + "\"");
        BrowseBtn->SetFocus();
        return false;
    }
    return true;
}

void TSaveAsWebForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (dlgparts::IsOkButton(Sender) && !Validate()) SetModalResult(platform::mrNone);
}

bool TSaveAsWebForm::PagePreviewBtnClick() {
    if (!Validate()) return false;
    if (!FPreviewFolder.empty()) WipeFolder(FPreviewFolder);
    CreateTempSubfolder(FPreviewFolder);
    if (FPreviewFolder.empty()) return false;
    const std::string Page =
        (fs::path(FPreviewFolder) / fs::path(FileName()).filename()).string();
    if (DocFiles(FDoc).WriteToFile(Page, 1) != 0) return false;
    OpenURLOrFile(Page);
    return true;
}

bool SaveDocAsWebPage(TDoc& Doc) {
    fs::path Suggested = Doc.FileName.empty() ? fs::path("Page") : fs::path(Doc.FileName);
    if (Options.LoadSave.UseDocFolder && !Options.LoadSave.DocFolder.empty())
        Suggested = fs::path(Options.LoadSave.DocFolder) / Suggested.filename();
    Suggested.replace_extension(".htm");
    std::string File = Suggested.string();
    if (!ChoosePageFile(File)) return false;
    // Cancel discards every change the dialog made to the web-page options.
    const TSaveAsWebOptions Kept = Options.SaveAsWeb;
    auto* Form = TForm::Create<TSaveAsWebForm>(nullptr, Doc, File);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    File = Form->FileName();
    delete Form;
    if (!Ok) {
        Options.SaveAsWeb = Kept;
        return false;
    }
    return DocFiles(Doc).WriteToFile(File, 1) == 0;
}

void AddSaveAsWebCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmSaveAsWebPage, {nullptr, [](TCommandManager& Manager, const void*) {
                                      TDoc* Doc = Manager.GetCommandDoc();
                                      if (!Doc) return false;
                                      SaveDocAsWebPage(*Doc);
                                      return true;
                                  }});
}

} // namespace mv
