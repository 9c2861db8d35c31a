/*
 * Lets the user pick a template or another open document and some of its styles, then copies those
 * styles into a style sheet being edited. Choosing a source row opens that document and lists its
 * styles; OK writes the picked style numbers and a pointer to the source's style list into the
 * shared TImportStylesInfo. The import runs after the dialog has closed but before the form is
 * freed, because the form may own the source document. Both lists are sorted, so a row carries its
 * index into Files or Styles as its object.
 */
#include "panels/ImportStylesForm.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/DialogParts.h"
#include "panels/PanelCommands.h"
#include "panels/StyleSheetEdit.h"
#include "panels/UiNames.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {
namespace import_styles_form {

// The number itself is kept in the pointer; nothing is allocated, so the object must not be
// dereferenced or freed.
void* RowValueOf(int32_t V) {
    return reinterpret_cast<void*>(intptr_t(V));
}
int32_t ValueAt(TListBox* Box, int Row) {
    return int32_t(reinterpret_cast<intptr_t>(Box->Items().Objects(Row)));
}

} // namespace import_styles_form
} // namespace

using namespace import_styles_form;

void ListStyleSources(const TDoc& Destination, TListBox& Box, std::vector<std::string>& Files) {
    TDocDispatcher& D = GetDocDispatcher();
    std::vector<std::string> All;
    D.ListTemplatesAndOpenDocs(All);
    const std::string& Folder = D.GetTemplatesFolder();
    for (const std::string& File : All) {
        // The destination is left out so that a document is not offered as its own source.
        if (File.empty() || File == Destination.FileName) continue;
        // With the folder "/t/", the file "/t/letters/a" is shown as "letters/a". For a document
        // path without a slash, npos + 1 is 0 and the whole name is shown.
        const bool Template = D.IsInTemplatesFolder(File) && File.size() > Folder.size();
        const std::string Shown =
            Template ? "Template \"" + File.substr(Folder.size()) + "\""
                     : "Document \"" + File.substr(File.find_last_of('/') + 1) + "\"";
        // The index is taken after the push, so the row points at the entry just added; Files must
        // keep its order while the rows exist.
        Files.push_back(File);
        Box.Items().AddObject(Shown, RowValueOf(int32_t(Files.size() - 1)));
    }
}

// A row outside the list, such as the -1 of an empty selection, or a value past the end of Files
// gives an empty string.
std::string StyleSourceAt(const TListBox& Box, const std::vector<std::string>& Files, int Row) {
    if (Row < 0 || Row >= Box.Count()) return {};
    const size_t I = size_t(ValueAt(const_cast<TListBox*>(&Box), Row));
    return I < Files.size() ? Files[I] : std::string();
}

TImportStylesForm::TImportStylesForm(TComponent* AOwner, const TDoc& Destination,
                                     TImportStylesInfo& AInfo)
    : TStdDlgForm(AOwner), Info(AInfo) {
    SetCaption("Import Styles");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(422, 250);
    auto* Intro = dlgparts::Make<TLabel>(this, this, 8, 8, 406, 42);
    Intro->SetCaption("Please choose from the list below the document or template\rwhose styles "
                      "you want to apply to the active document.\rSelect the styles to import, "
                      "then click OK.");
    SrcStyleLstLstBx = dlgparts::Make<TListBox>(this, this, 8, 72, 200, 140);
    dlgparts::Label(this, this, 8, 56, "&Documents && templates:", SrcStyleLstLstBx);
    SrcStyleLstLstBx->SetSorted(true);
    StylesToImportLstBx = dlgparts::Make<TListBox>(this, this, 214, 72, 200, 140);
    dlgparts::Label(this, this, 214, 56, "&Styles to import:", StylesToImportLstBx);
    StylesToImportLstBx->SetMultiSelect(true);
    StylesToImportLstBx->SetSorted(true);
    // Ctrl+A chooses every style.
    StylesToImportLstBx->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
        if (Key != 'A' || !Shift.Contains(platform::ssCtrl)) return;
        for (int i = 0; i < StylesToImportLstBx->Count(); ++i)
            StylesToImportLstBx->SetSelected(i, true);
        Key = 0;
    };

    ListStyleSources(Destination, *SrcStyleLstLstBx, Files);
    // Row 0 stays chosen when the file used last is not in the list.
    int Row = 0;
    for (int r = 0; r < SrcStyleLstLstBx->Count(); ++r)
        if (Files[size_t(ValueAt(SrcStyleLstLstBx, r))] ==
            Options.Internal.ImportStyles_LastUsedFile)
            Row = r;
    if (SrcStyleLstLstBx->Count() > 0) SrcStyleLstLstBx->SetItemIndex(Row);
    SrcStyleLstLstBx->OnClick = [this](TObject*) { LoadSource(); };
    // Lists the styles of the initial row, which was set before OnClick had its handler.
    LoadSource();
}

TImportStylesForm::~TImportStylesForm() = default;

void TImportStylesForm::LoadSource() {
    StylesToImportLstBx->Clear();
    // Source may point at the document in Owned, so it is cleared before that document is freed.
    Source = nullptr;
    Owned.reset();
    const int Row = SrcStyleLstLstBx->ItemIndex();
    if (Row < 0) return;
    const std::string& File = Files[size_t(ValueAt(SrcStyleLstLstBx, Row))];
    Source = GetDocDispatcher().OpenTemplateDoc(File, Owned);
    if (!Source || !Source->Styles) return;
    for (int32_t i = 0; i < Source->Styles->Count(); ++i)
        StylesToImportLstBx->Items().AddObject((*Source->Styles)[i].DisplayName, RowValueOf(i));
}

// The base class handles the click first. Without a chosen style or a source the modal result is
// set back to none, which keeps the dialog open.
void TImportStylesForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (!ClickNeedsValidation(Sender)) return;
    Info.Selected.clear();
    for (int r = 0; r < StylesToImportLstBx->Count(); ++r)
        if (StylesToImportLstBx->Selected(r))
            Info.Selected.push_back(ValueAt(StylesToImportLstBx, r));
    if (Info.Selected.empty() || !Source) {
        ShowInfoMsg("Please select the styles to be imported.");
        StylesToImportLstBx->SetFocus();
        SetModalResult(platform::mrNone);
        return;
    }
    // The rows are in alphabetical order; sorting restores the order of the source's style list,
    // so picked values 7, 2, 5 become 2, 5, 7.
    std::sort(Info.Selected.begin(), Info.Selected.end());
    Info.Source = Source->Styles.get();
    Options.Internal.ImportStyles_LastUsedFile =
        Files[size_t(ValueAt(SrcStyleLstLstBx, SrcStyleLstLstBx->ItemIndex()))];
}

bool ImportStylesIntoInfo(TStyleSheetEdit& Edit, int32_t& Index) {
    TImportStylesInfo Import;
    Import.Mode = 1;
    auto* F = TForm::Create<TImportStylesForm>(nullptr, Edit.Doc, Import);
    bool Ok = F->ShowModal() == platform::mrOk;
    if (Ok) {
        TStyleList& L = Edit.Styles();
        Ok = L.ImportStyles(Import, true);
        if (Ok) {
            Edit.SyncSources();
            for (int32_t r : Import.Replaced)
                Edit.MarkChanged(r, false);
            CopyImportedListsIntoDoc(Edit.Doc, L);
            // The caller's Index is left alone when nothing was added or replaced.
            if (!Import.Added.empty())
                Index = Import.Added.front();
            else if (!Import.Replaced.empty())
                Index = Import.Replaced.front();
        }
    }
    // Freed only here: Import.Source points into a document that the form may own, and
    // ImportStyles reads it above.
    delete F;
    return Ok;
}

void AddImportStylesCommands(TPanelCommandWindows& Table) {
    Table.Add(cmImportStyles, {nullptr, [](TCommandManager& M, const void*) {
                                   TDoc* Doc = M.GetCommandDoc();
                                   if (!Doc || !Doc->Styles) return false;
                                   TStyleSheetEdit Edit(*Doc);
                                   int32_t Index = 0;
                                   // A cancelled dialog skips Apply but still counts as a handled
                                   // command; false is kept for a missing document or style sheet.
                                   if (ImportStylesIntoInfo(Edit, Index)) Edit.Apply();
                                   return true;
                               }});
}

} // namespace mv
