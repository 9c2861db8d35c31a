#include "panels/FilePreviewPanel.h"

#include <algorithm>
#include <filesystem>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "foundation/Colors.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Options.h"
#include "panels/FolderHistoryForm.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "shell/DocDispatcher.h"

namespace mv {

namespace {

constexpr const char* NoneText = "(None)";
constexpr const char* ModeTexts[] = {"No preview", "Readable preview", "Page layout preview",
                                     "Document properties"};
constexpr int32_t ModeComboWidth = 130;

std::string PropertyText(const WideString& Value) {
    return platform::WideToUtf8(Value);
}

std::string DateText(TDateTime When) {
    return platform::WideToUtf8(FormatDateTimeLocale(u"ddddd ttttt", 0, When));
}

// A file the dialog may point at that is no document to load: nothing, a pattern typed into
// the name box, a folder or a file gone meanwhile.
bool Previewable(const std::string& FileName) {
    if (FileName.empty() || FileName.find_first_of("*?") != std::string::npos) return false;
    std::error_code Ec;
    return std::filesystem::is_regular_file(FileName, Ec);
}

} // namespace

TFilePreviewPanel::TFilePreviewPanel(TFileDialogExtras& Dialog)
    : platform::TPanel(nullptr), FDialog(Dialog) {
    SetBevelOuter(platform::bvNone);
    SetBounds(0, 0, 260, 300);
    ModeCombo = new TComboBox(this);
    ModeCombo->SetParent(this);
    ModeCombo->SetStyle(csDropDownList);
    for (const char* T : ModeTexts)
        ModeCombo->Items().Add(T);
    ModeCombo->SetItemIndex(Mode());
    ModeCombo->SetAlign(platform::alTop);
    ModeCombo->SetWidth(ModeComboWidth);
    ModeCombo->OnChange = [this](TObject*) { ModeChange(ModeCombo->ItemIndex()); };
    PaintBox = new TPaintBox(this);
    PaintBox->SetParent(this);
    PaintBox->SetAlign(platform::alClient);
    PaintBox->OnPaint = [this](TObject*) { PaintPreview(); };
}

TFilePreviewPanel::~TFilePreviewPanel() = default;

int32_t TFilePreviewPanel::Mode() const {
    return FDialog.PreviewMode ? std::clamp(*FDialog.PreviewMode, 0, 3) : 1;
}

void TFilePreviewPanel::ModeChange(int32_t NewMode) {
    NewMode = std::clamp(NewMode, 0, 3);
    if (NewMode != Mode()) FValid = false;
    if (FDialog.PreviewMode) *FDialog.PreviewMode = NewMode;
    if (ModeCombo->ItemIndex() != NewMode) ModeCombo->SetItemIndex(NewMode);
    ShowPreview(FLastFile);
}

void TFilePreviewPanel::Forget() {
    FLastFile.clear();
    FValid = false;
}

void TFilePreviewPanel::ShowPreview(const std::string& FileName) {
    if (FBusy) return;
    FBusy = true;
    if (Mode() == 0 || FileName.empty()) {
        if (FileName != FLastFile) FValid = false;
    } else if (FileName != FLastFile || !FValid || !Previewable(FileName)) {
        Rebuild(FileName);
    }
    FLastFile = FileName;
    if (!FValid || Mode() == 0) {
        FPage.reset();
        FProperties.clear();
    }
    PaintBox->Invalidate();
    FBusy = false;
}

void TFilePreviewPanel::Rebuild(const std::string& FileName) {
    FValid = false;
    FPage.reset();
    FProperties.clear();
    FPreviewer.Unload();
    if (!Previewable(FileName)) return;
    if (!FPreviewer.LoadFile(FileName, FDialog.PreviewFormat())) return;
    TDoc& Doc = *FPreviewer.Document();
    // Opening the file right after previewing it asks no second time for its password.
    GetDocDispatcher().RememberPreviewed(FileName, DocFiles(Doc).EncPassword);
    if (Mode() == 3) {
        auto Add = [&](const char* Label, const std::string& Value) {
            FProperties.emplace_back(Label, Value.empty() ? std::string(NoneText) : Value);
        };
        Add("Title:", PropertyText(Doc.Title));
        Add("Subject:", PropertyText(Doc.Subject));
        Add("Author:", PropertyText(Doc.Author));
        Add("Keywords:", PropertyText(Doc.Keywords));
        Add("Comment:", PropertyText(Doc.Comments));
        Add("Created on:", Doc.Created > 0 ? DateText(Doc.Created) : std::string());
        if (Doc.Changed > 0 && Doc.Changed > Doc.Created)
            Add("Last modified on:", DateText(Doc.Changed));
        if (!Doc.LastSavedBy.empty()) Add("Last modified by:", PropertyText(Doc.LastSavedBy));
        FPreviewer.Unload();
        FValid = true;
        return;
    }
    FPreviewer.ScreenWidth = FPreviewer.ScreenHeight = 1;
    std::unique_ptr<platform::TDeviceContext> Page = FPreviewer.Render();
    FPreviewer.Unload();
    if (!Page || Page->Width() <= 20 || Page->Height() <= 20) return;
    // The render holds 20 pixels of background beyond the page.
    const int32_t PW = Page->Width() - 20, PH = Page->Height() - 20;
    const int32_t AW = std::max(2, PaintBox->Width() - 4), AH = std::max(2, PaintBox->Height() - 4);
    // Readable: the page as wide as the area; page layout: the whole page in the area.
    double Factor = double(AW) / PW;
    if (Mode() == 2) Factor = std::min(Factor, double(AH) / PH);
    const int32_t W = std::max(2, int32_t(PW * Factor + 0.5));
    const int32_t H = std::max(2, int32_t(PH * Factor + 0.5));
    FPage = std::make_unique<platform::TDeviceContext>(W, H);
    FPage->StretchBlt(TRect{0, 0, W, H}, *Page, TRect{0, 0, PW, PH});
    FValid = true;
}

void TFilePreviewPanel::PaintPreview() {
    TCanvas& C = PaintBox->Canvas();
    const int32_t W = PaintBox->Width(), H = PaintBox->Height();
    const bool Shows = FValid && Mode() != 0;
    C.Brush().Color = Shows ? TColor(clWindow) : TColor(clBtnFace);
    C.FillRect(TRect{0, 0, W, H});
    if (!Shows) {
        C.Font().SetColor(clWindowText);
        const int32_t TW = C.TextWidth(u"(None)");
        C.TextOutA((W - TW) / 2, (H - 14) / 2, NoneText);
        return;
    }
    if (FPage) {
        if (platform::TDeviceContext* DC = C.Handle())
            DC->BitBlt((W - std::min(W, FPage->Width())) / 2, 2, std::min(W, FPage->Width()),
                       std::min(H - 2, FPage->Height()), *FPage, 0, 0);
        return;
    }
    // The properties: the label in bold dark blue, the value beside it, "(None)" in silver.
    int32_t Y = 4;
    for (const auto& [Label, Value] : FProperties) {
        C.Font().SetStyle({platform::fsBold});
        C.Font().SetColor(TColor(0x800000));
        C.TextOutA(4, Y, Label);
        C.Font().SetStyle({});
        C.Font().SetColor(Value == NoneText ? TColor(0xC0C0C0) : TColor(clWindowText));
        C.TextOutA(100, Y, Value);
        Y += 2 * 16;
    }
}

void InstallFileDialogPanels() {
    TFileDialogHooks Hooks;
    Hooks.Preview = [](TFileDialogExtras& Dialog) -> std::unique_ptr<TFilePreviewHost> {
        return std::make_unique<TFilePreviewPanel>(Dialog);
    };
    Hooks.EditFolderHistory = [](TFileList& History) {
        return ShowEditFolderHistoryDialog(History);
    };
    SetFileDialogHooks(std::move(Hooks));
}

} // namespace mv
