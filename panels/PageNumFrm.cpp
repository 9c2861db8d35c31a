/*
 * Lets the user choose where page numbers go and redraws a miniature page at each choice. The
 * command handler only calls the document's InsertPageNumbers; the dialog itself is reached
 * through the TPanelUserPrompts override, which passes the placement on to the free function of
 * the same name. The form copies the placement into its controls when built, and the placement is
 * written again only after OK.
 */
#include "panels/PageNumFrm.h"
#include "panels/UiNames.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/PagePreview.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/Hooks.h"
#include "panels/DialogBuilders.h"
#include "panels/PanelCommands.h"
#include "platform/ui/Graphics.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t PageNumbersHelpTopic = 21000;
// These are rows of the alignment list, so they must follow the order in which the constructor
// adds its five names.
constexpr int InsideAlign = 3, OutsideAlign = 4;

} // namespace

TPageNumForm::TPageNumForm(TComponent* AOwner, const TPageNumOptions& Placement)
    : TStdDlgForm(AOwner) {
    SetCaption("Insert Page Numbers");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(360, 200);
    SetHelpTopic(PageNumbersHelpTopic);
    PosCmbBx = List(this, this, 10, 28, 180);
    Label(this, this, 10, 10, "&Position:", PosCmbBx);
    PosCmbBx->Items().Add("Top of page (Header)");
    PosCmbBx->Items().Add("Bottom of page (Footer)");
    AlignCmbBx = List(this, this, 10, 78, 180);
    Label(this, this, 10, 60, "&Alignment:", AlignCmbBx);
    for (const char* A : {"Left", "Center", "Right", "Inside", "Outside"})
        AlignCmbBx->Items().Add(A);
    FirstPageChkBx = Make<TCheckBox>(this, this, 10, 112, 200, 17, "&Show number on first page");
    FormatBtn = Make<TButton>(this, this, 10, 140, 80, 23, "&Format...");
    // A stored value outside the list is brought to the nearest row, so some row is selected: an
    // alignment of 7 shows as 4, Outside.
    PosCmbBx->SetItemIndex(std::clamp(Placement.PageNumPos, 0, 1));
    AlignCmbBx->SetItemIndex(std::clamp(Placement.PageNumAlign, 0, 4));
    FirstPageChkBx->SetChecked(Placement.FirstPage);

    auto* PreviewBox = Make<TGroupBox>(this, this, 210, 8, 142, 150, "Preview");
    PreviewImg = Make<TPaintBox>(this, PreviewBox, 8, 18, 126, 124);
    PreviewImg->OnPaint = [this](TObject*) { PaintPreview(); };
    for (TComboBox* C : {PosCmbBx, AlignCmbBx})
        C->OnChange = [this](TObject*) { PreviewImg->Invalidate(); };
    FirstPageChkBx->OnClick = [this](TObject*) { PreviewImg->Invalidate(); };

    FormatBtn->OnClick = [this](TObject*) {
        TDoc* Doc = GetActiveDoc();
        // The serial taken before the command is compared with the one after it, which shows
        // whether the format dialog changed the document.
        const uint32_t Serial = Doc ? Doc->GetLastOperationSerial() : 0;
        if (FoundationUiHooks().RunCommand) FoundationUiHooks().RunCommand(cmPageNumberingFormat);
        // A numbering format changed stays changed whatever this dialog's end.
        if (Doc && GetActiveDoc() == Doc && Doc->GetLastOperationSerial() != Serial)
            if (TDlgButton* Cancel = DlgButtons()->ButtonsByKind(dbkCancel))
                Cancel->SetCaption("Close");
    };
}

bool TPageNumForm::FacingPages() const {
    const int A = AlignCmbBx->ItemIndex();
    return A == InsideAlign || A == OutsideAlign;
}

void TPageNumForm::PaintPreview() {
    platform::TDeviceContext* DC = PreviewImg->Canvas().Handle();
    if (!DC) return;
    TPageSetup Page{};
    // The defaults give the preview a page to draw when no document is active; otherwise the page
    // at the caret is asked for.
    SetDefaultPageParams(Page);
    if (TDoc* Doc = GetActiveDoc()) Doc->GetCaretPageSetup(Page);
    // This replaces the mirror setting on the local copy only, so the document's own page keeps
    // its setting.
    Page.MirrorMargins = FacingPages() ? 1 : 0; // inside and outside: a pair of pages
    TPageNumberingPreview Numbering;
    // With no row selected the index is -1, which would turn into 255 as a byte; the maximum makes
    // it 0.
    Numbering.Position = uint8_t(std::max(0, PosCmbBx->ItemIndex()));
    Numbering.Alignment = uint8_t(std::max(0, AlignCmbBx->ItemIndex()));
    TRect R = PreviewImg->ClientRect();
    R.Top = std::max(0, R.Top - 10);
    DrawPagePreview(*DC, R, clBtnFace, Page, nullptr, &Numbering, 0, ppfFrame);
}

bool ShowPageNumbersDialog(TPageNumOptions& Placement) {
    // The form has no owner, so it is deleted here, after its controls have been read.
    auto* Form = TForm::Create<TPageNumForm>(nullptr, Placement);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    if (Ok) {
        Placement.PageNumPos = Form->PosCmbBx->ItemIndex();
        Placement.PageNumAlign = Form->AlignCmbBx->ItemIndex();
        Placement.FirstPage = Form->FirstPageChkBx->Checked();
    }
    delete Form;
    return Ok;
}

bool TPanelUserPrompts::ShowPageNumbersDialog(TPageNumOptions& Settings) {
    // The mv:: prefix is needed: without it the name would find this method and call itself
    // without end.
    return mv::ShowPageNumbersDialog(Settings);
}

void AddPageNumFrmCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmInsertPageNumbers, {nullptr, [](TCommandManager& Manager, const void*) {
                                          TDoc* Doc = Manager.GetCommandDoc();
                                          if (Doc) Doc->InsertPageNumbers();
                                          // True means only that there was a document, not that
                                          // numbers were inserted.
                                          return Doc != nullptr;
                                      }});
}

} // namespace mv
