/*
 * Lets the user choose a pair of keyboard layouts, kept as indices into the manager's list. A
 * click in either list changes the pair, moves the other side off a clash, and then selects the
 * rows of both lists again from the pair, so the pair and not the list boxes holds the state. The
 * modal wrapper hands the pair back only after OK with both sides set. The command does not open
 * the dialog itself: it passes a conversion request to the command document.
 */
#include "panels/KeyLayoutForm.h"
#include "panels/UiNames.h"

#include <any>
#include <memory>
#include <variant>

#include "document/ConvertText.h"
#include "document/Doc.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "foundation/CommandIds.h"
#include "foundation/Languages.h"
#include "panels/PanelCommands.h"
#include "shell/commands/CommandManager.h"

namespace mv {

TChooseKeyLayoutForm::TChooseKeyLayoutForm(TComponent* AOwner, TLayoutManager& Manager,
                                           int32_t Source, int32_t Dest)
    : TStdDlgForm(AOwner), SourceLayout(Source), DestLayout(Dest), FManager(Manager) {
    SetCaption("Convert Between Keyboard Layouts");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(320, 300);
    auto* SrcLbl = new TLabel(this);
    SrcLbl->SetParent(this);
    SrcLbl->SetCaption("Keyboard layout &wrongly used to type text:");
    SrcLbl->SetBounds(8, 8, 304, 16);
    SrcLayoutLstBx = new TListBox(this);
    SrcLayoutLstBx->SetParent(this);
    SrcLayoutLstBx->SetBounds(8, 26, 304, 100);
    auto* DestLbl = new TLabel(this);
    DestLbl->SetParent(this);
    DestLbl->SetCaption("Keyboard layout to be u&sed to type text:");
    DestLbl->SetBounds(8, 134, 304, 16);
    DestLayoutLstBx = new TListBox(this);
    DestLayoutLstBx->SetParent(this);
    DestLayoutLstBx->SetBounds(8, 152, 304, 100);
    SrcLbl->SetFocusControl(SrcLayoutLstBx);
    DestLbl->SetFocusControl(DestLayoutLstBx);
    // Each row carries its layout's index as its object, and the handlers read that instead of the
    // row number. The indices stay valid only while the manager's list is unchanged, so it must
    // not change while the dialog is open.
    for (TListBox* L : {SrcLayoutLstBx, DestLayoutLstBx}) {
        for (size_t I = 0; I < FManager.Layouts.size(); ++I)
            L->Items().AddObject(FManager.Layouts[I]->Name,
                                 reinterpret_cast<void*>(static_cast<intptr_t>(I)));
        // A double click acts as the OK button.
        L->OnDblClick = [this](TObject* Sender) { ButtonsClick(Sender); };
    }
    SrcLayoutLstBx->OnClick = [this](TObject*) { SrcLayoutLstBxClick(); };
    DestLayoutLstBx->OnClick = [this](TObject*) { DestLayoutLstBxClick(); };
    // Needs both lists filled, as it looks for the rows of the initial pair; it also sets the flag
    // without which the click handlers return at once.
    SyncLayoutSelection();
    SetActiveControl(SrcLayoutLstBx);
}

// Takes the lowest index that differs: of three layouts, 0 gives 1 and 2 gives 0. With no other
// layout the result is -1.
int32_t TChooseKeyLayoutForm::FirstOtherLayout(int32_t Layout) const {
    for (size_t I = 0; I < FManager.Layouts.size(); ++I)
        if (int32_t(I) != Layout) return int32_t(I);
    return -1;
}

void TChooseKeyLayoutForm::SyncLayoutSelection() {
    // While the flag is down, a click event raised by setting the selection would be ignored and
    // could not change the pair halfway.
    FListsReady = false;
    auto Select = [](TListBox* L, int32_t Layout) {
        // An index without a row, such as -1, leaves the list with nothing selected.
        int Found = -1;
        for (int I = 0; I < L->Count(); ++I)
            if (reinterpret_cast<intptr_t>(L->Items().Objects(I)) == Layout) Found = I;
        L->SetItemIndex(Found);
    };
    Select(SrcLayoutLstBx, SourceLayout);
    Select(DestLayoutLstBx, DestLayout);
    FListsReady = true;
}

void TChooseKeyLayoutForm::SrcLayoutLstBxClick() {
    const int I = SrcLayoutLstBx->ItemIndex();
    if (!FListsReady || I < 0) return;
    SourceLayout = int32_t(reinterpret_cast<intptr_t>(SrcLayoutLstBx->Items().Objects(I)));
    // With three layouts and the pair 0 and 1, a click on 1 here makes the source 1 and the
    // destination 0.
    if (SourceLayout == DestLayout) DestLayout = FirstOtherLayout(SourceLayout);
    SyncLayoutSelection();
}

void TChooseKeyLayoutForm::DestLayoutLstBxClick() {
    const int I = DestLayoutLstBx->ItemIndex();
    if (!FListsReady || I < 0) return;
    DestLayout = int32_t(reinterpret_cast<intptr_t>(DestLayoutLstBx->Items().Objects(I)));
    if (DestLayout == SourceLayout) SourceLayout = FirstOtherLayout(DestLayout);
    SyncLayoutSelection();
}

bool ShowKeyLayoutConversionDialog(TLayoutManager& Manager, int32_t& Source, int32_t& Dest) {
    std::unique_ptr<TChooseKeyLayoutForm> Form(
        new TChooseKeyLayoutForm(nullptr, Manager, Source, Dest));
    // The caller's variables are written only after both checks, so a cancelled or incomplete
    // choice leaves them untouched.
    if (Form->ShowModal() != platform::mrOk) return false;
    // A pair with a side missing (a list without another layout) converts nothing.
    if (Form->SourceLayout < 0 || Form->DestLayout < 0) return false;
    Source = Form->SourceLayout;
    Dest = Form->DestLayout;
    return true;
}

void AddKeyLayoutCommands(TPanelCommandWindows& Table) {
    Table.Add(cmConvertBetweenKeyboardLayouts,
              {nullptr, [](TCommandManager& M, const void*) {
                   TDoc* Doc = M.GetCommandDoc();
                   if (!Doc) return false;
                   // The document finds the pair from the typing language and asks the user
                   // through the proofing services' dialog.
                   TLayoutChoice Choice;
                   Choice.How = 1;
                   // The any holds its own copy of the choice, so the request does not depend on
                   // the local variable.
                   Doc->PerformOperation(opConvertText,
                                         {std::monostate{}, std::monostate{},
                                          uint8_t(cmKeyboardLayout), uint16_t(efSelectResult),
                                          std::any(Choice)});
                   return true;
               }});
}

} // namespace mv
