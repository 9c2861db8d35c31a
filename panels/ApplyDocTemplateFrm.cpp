/*
 * Shows a list of documents and templates and applies the styles and page settings of the chosen
 * one to the target document. Selecting a row or switching the preview leads to SelectionChanged,
 * which applies the source or takes it back; OK applies it if no preview stands. PreviewApplied
 * ties this together: it is set while the dialog's own operation is the last one in the undo list,
 * and RemovePreview undoes only then. The target must therefore not be edited by others while the
 * dialog is open.
 */
#include "panels/ApplyDocTemplateFrm.h"

#include <optional>

#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "document/Operations.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/DialogParts.h"
#include "panels/ImportStylesForm.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace apply_template_form {

// The operation's name in the undo list: "apply document template".
constexpr int32_t OpKindApplyTemplate = 38;

// Where the dialog was when last closed, for the rest of the run.
std::optional<TPoint> GPlace;

} // namespace apply_template_form

using namespace apply_template_form;

TApplyTemplateForm::TApplyTemplateForm(TComponent* AOwner, TDoc& ATarget)
    : TStdDlgForm(AOwner), Target(ATarget) {
    SetCaption("Apply Document Template");
    SetBorderStyle(bsDialog);
    SetClientSize(400, 250);
    if (GPlace) {
        SetLeft(GPlace->X);
        SetTop(GPlace->Y);
    } else {
        SetPosition(poScreenCenter);
    }
    // While this is set SelectionChanged returns at once, so filling the controls neither applies
    // a template nor writes the preview option.
    FSetting = true;
    DocLstBx = dlgparts::Make<TListBox>(this, this, 8, 44, 384, 150);
    auto* Intro = dlgparts::Label(this, this, 8, 8,
                                  "Please choose from the list below the &document or template "
                                  "whose styles and page settings you wish to apply to the "
                                  "active document:",
                                  DocLstBx);
    Intro->SetWordWrap(true);
    Intro->SetBounds(8, 8, 384, 32);
    // Sorted rows do not follow the order of Files, so a row is turned into its file by
    // StyleSourceAt, not by its index.
    DocLstBx->SetSorted(true);
    ListStyleSources(Target, *DocLstBx, Files);
    if (DocLstBx->Count() > 0) DocLstBx->SetItemIndex(0);
    DocLstBx->OnClick = [this](TObject*) { SelectionChanged(); };
    // A click on the row already highlighted changes no row, yet previews it.
    DocLstBx->OnMouseUp = [this](TObject*, platform::TMouseButton, TShiftState, int, int) {
        if (!PreviewApplied && DocLstBx->ItemIndex() >= 0) SelectionChanged();
    };
    DocLstBx->OnDblClick = [this](TObject*) {
        if (DocLstBx->ItemIndex() < 0) return;
        // A double click has usually applied the row through its first click; applying again would
        // only undo and repeat the same operation.
        if (!PreviewApplied) ApplySelected();
        SetModalResult(platform::mrOk);
    };
    PreviewChkBx = dlgparts::Make<TCheckBox>(this, this, 8, 200, 200, 17, "Enable &preview");
    PreviewChkBx->SetChecked(Options.Internal.ApplyTemplatePreview);
    PreviewChkBx->OnClick = [this](TObject*) { SelectionChanged(); };
    DlgButtons()->CreateButtons();
    FSetting = false;
}

TApplyTemplateForm::~TApplyTemplateForm() {
    GPlace = TPoint{Left(), Top()};
}

bool TApplyTemplateForm::ApplySelected() {
    const std::string File = StyleSourceAt(*DocLstBx, Files, DocLstBx->ItemIndex());
    if (File.empty()) return false;
    // FSource may point to the document FOwned holds, so it is cleared before that document is
    // destroyed.
    FSource = nullptr;
    FOwned.reset();
    FSource = GetDocDispatcher().OpenTemplateDoc(File, FOwned);
    // An unusable source is found out here, before the target is touched.
    if (!FSource || !FSource->Styles || !Target.Styles) return false;
    // A preview applied before goes first, so that the undo list keeps one operation.
    RemovePreview();
    TSensitiveOpScope Sensitive(Target);
    auto Op = std::make_unique<TOperation>(&Target, OpKindApplyTemplate);
    {
        // The operation scope ends with this block, before Op is tested, finished and recorded.
        TOperationScope Open(Target, Op.get());
        TDocRange Main;
        Target.GetMainTextRange(Main);
        if (!FSource->Sections.empty())
            Target.ChangePageSettings(FSource->Sections.front()->PageSetup, Main);
        // The import works on a copy of the target's style list. FormatStyleList then takes over
        // the copy, so the change goes through the open operation.
        auto Info = std::make_unique<TFormatStyleListInfo>();
        Info->Styles = std::make_unique<TStyleList>(&Target);
        Info->Styles->Assign(*Target.Styles);
        TImportStylesInfo Import;
        Import.Mode = 1;
        Import.Source = FSource->Styles.get();
        for (int32_t i = 0; i < FSource->Styles->Count(); ++i)
            Import.Selected.push_back(i);
        Info->Styles->ImportStyles(Import, false);
        Target.FormatStyleList(nullptr, nullptr, std::move(Info));
    }
    // When nothing changed, nothing is recorded and PreviewApplied stays false; otherwise
    // RemovePreview would undo an earlier operation of the user.
    if (Op->IsEmpty()) return true;
    Op->Finish();
    Target.MergePendingUpdate();
    Target.UpdateAfterEdit();
    Target.RecordOperation(std::move(Op));
    PreviewApplied = true;
    return true;
}

void TApplyTemplateForm::RemovePreview() {
    if (!PreviewApplied) return;
    PreviewApplied = false;
    // Undo takes back the latest operation, which is the preview; clearing redo keeps the user
    // from bringing it back.
    Target.Undo();
    Target.ClearRedo();
}

void TApplyTemplateForm::SelectionChanged() {
    if (FSetting) return;
    Options.Internal.ApplyTemplatePreview = PreviewChkBx->Checked();
    if (Options.Internal.ApplyTemplatePreview)
        ApplySelected();
    else
        RemovePreview();
}

void TApplyTemplateForm::ButtonsClick(TObject* Sender) {
    // The base class comes first because it sets the modal result tested below.
    TStdDlgForm::ButtonsClick(Sender);
    if (ModalResult() == platform::mrOk) {
        if (!PreviewApplied) ApplySelected();
    } else if (ModalResult() == platform::mrCancel) {
        RemovePreview();
    }
}

bool ShowApplyTemplateDialog(TDoc& Doc) {
    std::unique_ptr<TApplyTemplateForm> Form(new TApplyTemplateForm(nullptr, Doc));
    const bool Ok = Form->ShowModal() == platform::mrOk;
    // Closed another way than OK (the window's close box): the preview goes too.
    if (!Ok) Form->RemovePreview();
    // OK alone is not enough: a source that could not be read or changed nothing gives false.
    return Ok && Form->PreviewApplied;
}

void AddApplyDocTemplateCommands(TPanelCommandWindows& Table) {
    Table.Add(cmApplyDocumentTemplate, {[](TCommandManager& M) {
                                            TDoc* Doc = M.GetCommandDoc();
                                            // The command is unavailable while a header or footer
                                            // is being edited.
                                            return Doc && !Doc->EditedHeaderFooter;
                                        },
                                        [](TCommandManager& M, const void*) {
                                            if (TDoc* Doc = M.GetCommandDoc())
                                                ShowApplyTemplateDialog(*Doc);
                                            return true;
                                        }});
}

} // namespace mv
