/*
 * Offers two dialogs over a document's styles: one edits the style sheet and picks a style to
 * apply, the other only chooses a style name for a search format. The first works on a
 * TStyleSheetEdit: its handlers change the list there, Highlighted names the style they act on,
 * and FillTree rebuilds the tree after each change. Closing leaves the style to apply in
 * Info->StyleIndex, or -1 for none, and drops Info->Styles when the sheet need not be written.
 * RunStyleListCommand prepares that object, shows the dialog and applies what is left in it.
 */
#include "panels/StyleListForm.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "docwindow/SearchEngine.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/DialogParts.h"
#include "panels/EditStyleForm.h"
#include "panels/ImportStylesForm.h"
#include "panels/PanelCommands.h"
#include "panels/StylePanel.h"
#include "panels/UiNames.h"
#include "platform/ui/Keys.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {
namespace style_list_form {

constexpr int32_t StyleListHelpTopic = 12000;

// The index itself is stored in the item's pointer slot. Nothing is allocated, so nothing has to
// be freed, and the pointer must never be followed.
void* ValueOf(int32_t V) {
    return reinterpret_cast<void*>(intptr_t(V));
}
// A null node, as when the mouse is beside the tree's lines, gives -1, which is no style.
int32_t NodeStyle(platform::TTreeNode* Node) {
    return Node ? int32_t(reinterpret_cast<intptr_t>(Node->Data())) : -1;
}

} // namespace style_list_form
} // namespace

using namespace style_list_form;

TEditStyleListForm::TEditStyleListForm(TComponent* AOwner, TStyleSheetEdit& AEdit)
    : TStdDlgForm(AOwner), Edit(AEdit) {
    SetCaption("Style");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(492, 369);
    SetHelpTopic(StyleListHelpTopic);
    // The caller passes in the style to apply. If there is none (-1) or it does not exist, the
    // highlight starts on style 0.
    const int32_t ToApply = Edit.Info->StyleIndex;
    Highlighted = Edit.Styles().IsValidIndex(ToApply) ? ToApply : 0;

    StyleTreeView = dlgparts::Make<platform::TTreeView>(this, this, 8, 24, 300, 240);
    dlgparts::Label(this, this, 8, 8, "&Styles:", StyleTreeView);
    StyleTreeView->OnChange = [this](TObject*, platform::TTreeNode* Node) {
        // Selections made by the code itself, in FillTree and DragOver, run with FFilling set and
        // must not move the highlight.
        if (FFilling || !Node) return;
        Highlighted = NodeStyle(Node);
        StyleDescStrLbl->SetCaption(Edit.Styles()[Highlighted].GetDescription(true));
    };
    StyleTreeView->OnDblClick = [this](TObject*) { CloseClick(true); };
    // A style dragged onto another takes it as its base.
    StyleTreeView->OnMouseDown = [this](TObject*, platform::TMouseButton Button, TShiftState, int X,
                                        int Y) {
        // A further press is ignored while a drag is under way, so the style being dragged cannot
        // change halfway.
        if (Button != platform::mbLeft || FDragged >= 0) return;
        if (platform::TTreeNode* Node = StyleTreeView->GetNodeAt(X, Y)) BeginDrag(NodeStyle(Node));
    };
    StyleTreeView->OnMouseMove = [this](TObject*, TShiftState Shift, int X, int Y) {
        if (FDragged < 0 || !Shift.Contains(platform::ssLeft)) return;
        // Tells a drag from a plain click: without it, each click on a line would end as a drop of
        // the style on itself.
        FDragMoved = true;
        DragOver(NodeStyle(StyleTreeView->GetNodeAt(X, Y)));
    };
    StyleTreeView->OnMouseUp = [this](TObject*, platform::TMouseButton, TShiftState, int X, int Y) {
        platform::TTreeNode* Node = StyleTreeView->GetNodeAt(X, Y);
        // Releasing beside the lines, or without having moved, only ends the drag.
        if (Node && FDragged >= 0 && FDragMoved)
            DropOn(NodeStyle(Node));
        else
            EndDrag();
    };
    auto* ViewPanel = dlgparts::Make<TGroupBox>(this, this, 316, 8, 168, 44, "View as ...");
    ViewAsTreeRadBtn = dlgparts::Make<TRadioButton>(this, ViewPanel, 8, 18, 70, 17, "&tree");
    ViewAsLstRadBtn = dlgparts::Make<TRadioButton>(this, ViewPanel, 84, 18, 70, 17, "&list");
    (Options.Internal.StyleListViewKind == 1 ? ViewAsLstRadBtn : ViewAsTreeRadBtn)
        ->SetChecked(true);
    // The handlers are attached after the initial SetChecked, so that it cannot reach FillTree
    // before the description label exists. A click stores the view in the options at once (0 tree,
    // 1 list), and Cancel does not take that back.
    ViewAsTreeRadBtn->OnClick = [this](TObject*) {
        Options.Internal.StyleListViewKind = 0;
        FillTree();
    };
    ViewAsLstRadBtn->OnClick = [this](TObject*) {
        Options.Internal.StyleListViewKind = 1;
        FillTree();
    };
    NewBtn = AddDialogButton(this, "&New...", 316, 64, 80, 25);
    ModifyBtn = AddDialogButton(this, "&Modify...", 316, 96, 80, 25);
    DeleteBtn = AddDialogButton(this, "&Delete", 316, 128, 80, 25);
    ImportBtn = AddDialogButton(this, "&Import...", 316, 160, 80, 25);
    NewBtn->OnClick = [this](TObject*) { NewClick(); };
    ModifyBtn->OnClick = [this](TObject*) { ModifyClick(); };
    DeleteBtn->OnClick = [this](TObject*) { DeleteClick(); };
    ImportBtn->OnClick = [this](TObject*) {
        // The import gets a copy, so the highlight stays where it was when nothing is imported.
        int32_t Index = Highlighted;
        if (ImportStylesIntoInfo(Edit, Index)) Highlight(Index);
    };
    auto* DescBox = dlgparts::Make<TGroupBox>(this, this, 8, 272, 476, 56, "Description");
    StyleDescStrLbl = dlgparts::Make<TLabel>(this, DescBox, 8, 18, 460, 32);
    StyleDescStrLbl->SetWordWrap(true);
    ApplyBtn = AddDialogButton(this, "Apply", 316, 236, 80, 25);
    ApplyBtn->OnClick = [this](TObject*) { CloseClick(true); };
    // Comes last because FillTree reads the radio buttons and writes the description label.
    FillTree();
    SetActiveControl(StyleTreeView);
}

// Rebuilds the whole tree from the list, so node pointers obtained earlier are no longer valid.
// FFilling is held throughout, otherwise clearing and selecting would fire OnChange and overwrite
// Highlighted.
void TEditStyleListForm::FillTree() {
    dlgparts::TBusyScope Quiet(FFilling);
    TStyleList& L = Edit.Styles();
    StyleTreeView->Clear();
    platform::TTreeNode* Selected = nullptr;
    const bool AsList = ViewAsLstRadBtn->Checked();
    // The callback returns the node it made, and gets it back as Parent for the styles below it. A
    // null Parent makes a top-level line.
    WalkStyleTree(L, AsList, [&](void* Parent, int32_t i) -> void* {
        std::string Text = L[i].DisplayName;
        // Marks the style that is to be applied, for example ">>> Body <<<". This is not
        // necessarily the highlighted one, which is shown by the selection.
        if (i == Edit.Info->StyleIndex) Text = ">>> " + Text + " <<<";
        auto* Node = StyleTreeView->AddChild(static_cast<platform::TTreeNode*>(Parent),
                                             TStrings::ToWide(Text), ValueOf(i));
        if (i == Highlighted) Selected = Node;
        // Done after the child is added, since a node without children has nothing to expand.
        if (Parent) static_cast<platform::TTreeNode*>(Parent)->SetExpanded(true);
        return Node;
    });
    if (Selected) StyleTreeView->SetSelected(Selected);
    // Set here directly because OnChange is muted while the tree is filled.
    if (L.IsValidIndex(Highlighted))
        StyleDescStrLbl->SetCaption(L[Highlighted].GetDescription(true));
}

// An invalid index leaves FDragged at -1, which means that no drag is running. The move and
// release handlers test for that.
void TEditStyleListForm::BeginDrag(int32_t Dragged) {
    FDragged = Edit.Styles().IsValidIndex(Dragged) ? Dragged : -1;
    FDragMoved = false;
}

// Tells whether the dragged style may be dropped on Target, and shows it by the cursor. It takes a
// style index rather than a node, so the matching line has to be searched for.
bool TEditStyleListForm::DragOver(int32_t Target) {
    if (FDragged < 0) return false;
    const bool Accept = CanRebaseStyle(Edit.Styles(), FDragged, Target);
    // The node under the pointer is selected while the drag passes over it (the highlight
    // itself moves only with the drop).
    std::function<void(platform::TTreeNode*)> Select = [&](platform::TTreeNode* N) {
        // Selecting under FFilling keeps Highlighted unchanged, so that a refused drop can return
        // to it.
        if (NodeStyle(N) == Target) {
            dlgparts::TBusyScope Quiet(FFilling);
            StyleTreeView->SetSelected(N);
        }
        for (int i = 0; i < N->Count(); ++i)
            Select(N->Item(i));
    };
    // Select goes down through the children itself, so only the top-level lines are started from
    // here.
    for (int i = 0; i < StyleTreeView->TopCount(); ++i)
        Select(StyleTreeView->TopItem(i));
    StyleTreeView->SetCursor(Accept ? platform::crDrag : platform::crNoDrop);
    return Accept;
}

bool TEditStyleListForm::DropOn(int32_t Target) {
    // Kept in a local because EndDrag resets FDragged to -1.
    const int32_t Dragged = FDragged;
    EndDrag();
    TStyleList& L = Edit.Styles();
    if (Dragged < 0 || !CanRebaseStyle(L, Dragged, Target)) {
        // DragOver has moved the selection along with the pointer. Refilling puts it back on the
        // highlighted style.
        FillTree();
        return false;
    }
    L[Dragged].BasedOn = Target;
    // The dragged style and those derived from it that existed before change their look.
    Edit.MarkChanged(Dragged);
    Highlight(Dragged);
    return true;
}

// Serves both the finished and the abandoned drag. It leaves the tree's selection alone, which is
// up to the caller.
void TEditStyleListForm::EndDrag() {
    FDragged = -1;
    FDragMoved = false;
    StyleTreeView->SetCursor(platform::crDefault);
}

// Anything that moves the highlight by index comes through here: an index that no longer exists
// becomes 0, and the refill updates selection and description.
void TEditStyleListForm::Highlight(int32_t Index) {
    Highlighted = Edit.Styles().IsValidIndex(Index) ? Index : 0;
    FillTree();
}

bool TEditStyleListForm::EditStyle(int32_t Index, uint8_t Flags) {
    TStyleList& L = Edit.Styles();
    // The editor changes a working copy, so cancelling it leaves the list as it was. Only an
    // accepted edit is marked and assigned back.
    TStyle Working(&L, L[Index]);
    if (!ShowEditStyleDialog(L, Working, Index, Flags)) return false;
    Edit.MarkChanged(Index);
    L[Index].Assign(Working);
    TStyleManager::IdentifyBuiltInStyles(L);
    Highlight(Index);
    return true;
}

void TEditStyleListForm::NewClick() {
    // The style is added first because the editor needs its index in the list. If the editor is
    // cancelled, the new entry is removed again and the highlight stays where it was.
    const int32_t Index = Edit.AddNewStyle();
    if (EditStyle(Index, esNewStyle)) return;
    Edit.RemoveStyle(Index);
    FillTree();
}

void TEditStyleListForm::ModifyClick() {
    if (Edit.Styles().IsValidIndex(Highlighted)) EditStyle(Highlighted, 0);
}

void TEditStyleListForm::DeleteClick() {
    int32_t Index = Highlighted;
    if (!DeleteStyle(Edit, Index)) return;
    // Remembered separately so that ShowStyleListDialog keeps the edited sheet after a deletion
    // even if HasChanges reports nothing.
    Deleted = true;
    Highlight(Index);
}

// True when the dialog may close. Only the one conflict found by FindStyleListConflict is dealt
// with at a time.
bool TEditStyleListForm::ValidList() {
    const TStyleList& L = Edit.Styles();
    const TStyleListConflict C = FindStyleListConflict(L);
    if (C.Kind == TStyleListConflict::SameName) {
        ShowInfoMsg(FillIn("The style list being edited contains several styles with the same "
                           "\"%s\" name. Duplicate names are not allowed. Please rename style(s).",
                           {L[C.Second].DisplayName}));
        Highlight(C.Second);
        // Opens the editor for renaming, but returns false whatever comes of it. The user has to
        // close the dialog again, and that checks the list anew.
        EditStyle(C.Second, esRename);
        return false;
    }
    // A shared hot key is only a warning: Ignore lets the dialog close, Cancel returns to it.
    if (C.Kind == TStyleListConflict::SameHotKey)
        return ShowMsgDlg(FillIn("Styles \"%s\" and \"%s\" have same hot key (%s).",
                                 {L[C.First].DisplayName, L[C.Second].DisplayName,
                                  HotKeyText(L[C.First].HotKeyCode)}),
                          mtWarning, ButtonSet(mbCancel) | ButtonSet(mbIgnore)) == mrIgnore;
    return true;
}

// With Apply the highlighted style is handed on to be applied. Without it the index becomes -1, so
// the changes to the sheet are accepted and no style is applied.
void TEditStyleListForm::CloseClick(bool Apply) {
    if (!ValidList()) {
        // Withdraws a result that the base class may already have set, and so keeps the dialog
        // open.
        SetModalResult(platform::mrNone);
        return;
    }
    Edit.Info->StyleIndex = Apply ? Highlighted : -1;
    SetModalResult(platform::mrOk);
}

void TEditStyleListForm::ButtonsClick(TObject* Sender) {
    // The base class goes first, so that CloseClick has the last word on the modal result. Buttons
    // other than OK get only the base handling.
    TStdDlgForm::ButtonsClick(Sender);
    if (dlgparts::IsOkButton(Sender)) CloseClick(false);
}

bool ShowStyleListDialog(TStyleSheetEdit& Edit) {
    auto* F = TForm::Create<TEditStyleListForm>(nullptr, Edit);
    const bool Ok = F->ShowModal() == platform::mrOk;
    // Read before the form is deleted.
    const bool Deleted = F->Deleted;
    delete F;
    // Without a change of the sheet only the style to apply, if any, is carried out.
    if (!Ok || (!Deleted && !Edit.HasChanges())) Edit.Info->Styles.reset();
    return Ok;
}

// ---- The style chooser -------------------------------------------------------------------

TStyleNameForm::TStyleNameForm(TComponent* AOwner, const TStyleList& AStyles)
    : TStdDlgForm(AOwner), Styles(AStyles) {
    SetCaption("Style");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(266, 309);
    Edt = dlgparts::Make<TEdit>(this, this, 8, 24, 250, 21);
    dlgparts::Label(this, this, 8, 8, "&Style:", Edt);
    LstBx = dlgparts::Make<TListBox>(this, this, 8, 48, 250, 140);
    LstBx->SetSorted(true);
    // The list is sorted, so a row number is not a style index: with Normal as 0 and Body as 1,
    // row 0 shows Body. The index therefore travels with each row as its object.
    for (int32_t i = 0; i < Styles.Count(); ++i)
        LstBx->Items().AddObject(Styles[i].DisplayName, ValueOf(i));
    DescMemo = dlgparts::Make<platform::TMemo>(this, this, 8, 212, 250, 56);
    dlgparts::Label(this, this, 8, 196, "&Description:", DescMemo);
    DescMemo->SetReadOnly(true);
    DescMemo->SetScrollBars(platform::ssVertical);
    DescMemo->SetColor(clBtnFace);
    Edt->OnChange = [this](TObject*) { EditChanged(); };
    // Only the edit is written here. Its OnChange leads to EditChanged, which selects the row and
    // shows the description.
    LstBx->OnClick = [this](TObject*) {
        const int Row = LstBx->ItemIndex();
        if (Row >= 0) Edt->SetText(LstBx->Items().Strings(Row));
    };
    LstBx->OnDblClick = [this](TObject* Sender) { ButtonsClick(Sender); };
    // The edit pages through the list with the arrow and paging keys, as the list would.
    Edt->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
        const int Count = LstBx->Count();
        // The number of whole rows in view, at least 1, where the inner max prevents a division by
        // zero. Paging moves one row less: with 10 rows in view, Page Down goes from row 2 to 11,
        // so one row stays visible.
        const int Page = std::max(1, LstBx->ClientHeight() / std::max(1, LstBx->ItemHeight()));
        const int Row = LstBx->ItemIndex();
        int Next = Row;
        switch (Key) {
        case platform::VK_UP:
            Next = Row - 1;
            break;
        case platform::VK_DOWN:
            Next = Row + 1;
            break;
        case platform::VK_PRIOR:
            Next = Row - (Page - 1);
            break;
        case platform::VK_NEXT:
            Next = Row + (Page - 1);
            break;
        case platform::VK_HOME:
            Next = 0;
            break;
        case platform::VK_END:
            Next = Count - 1;
            break;
        default:
            return;
        }
        Key = 0;
        // An empty list would give clamp the invalid range 0 to -1. The key has already been
        // swallowed by then.
        if (Count == 0) return;
        // With no row selected Row is -1: Up and Down both lead to row 0.
        Next = Row < 0 && Next < 0 ? 0 : std::clamp(Next, 0, Count - 1);
        Edt->SetText(LstBx->Items().Strings(Next));
        Edt->SelectAll();
    };
    SetActiveControl(Edt);
}

void TStyleNameForm::EditChanged() {
    // Only a full name finds a row: while "Hea" is typed for "Heading" nothing is selected and the
    // description stays empty.
    const int Row = LstBx->Items().IndexOf(Edt->Text());
    LstBx->SetItemIndex(Row);
    DescMemo->Lines().Clear();
    if (Row < 0) return;
    const int32_t Index = int32_t(reinterpret_cast<intptr_t>(LstBx->Items().Objects(Row)));
    DescMemo->Lines().SetText(Styles[Index].GetDescription(true));
}

void TStyleNameForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (!ClickNeedsValidation(Sender)) return;
    const std::string Text = Edt->Text();
    // An empty box is a valid answer and stands for no style. Other text must name a style in the
    // list, otherwise the message appears and the dialog stays open.
    if (Text.empty() || LstBx->Items().IndexOf(Text) >= 0) {
        SetModalResult(platform::mrOk);
        return;
    }
    ShowInfoMsg(FillIn("The \"%s\" style is not present in the active document.\r\rPlease choose "
                       "a style from the list, or clear the \"Style\" box.",
                       {Text}));
    Edt->SetFocus();
    SetModalResult(platform::mrNone);
}

// Name is both the proposal and the result, and keeps its value when the dialog is cancelled.
// Setting the text after construction lets EditChanged select the matching row before the dialog
// shows.
bool ChooseStyleName(const TStyleList& Styles, std::string& Name) {
    auto* F = TForm::Create<TStyleNameForm>(nullptr, Styles);
    F->Edt->SetText(Name);
    const bool Ok = F->ShowModal() == platform::mrOk;
    if (Ok) Name = F->Edt->Text();
    delete F;
    return Ok;
}

namespace {
namespace style_list_form {

bool RunStyleListCommand(TCommandManager& M) {
    TDoc* Doc = M.GetCommandDoc();
    // False only when there is no document or no style sheet. A cancelled dialog still counts as a
    // command carried out.
    if (!Doc || !Doc->Styles) return false;
    TStyleSheetEdit Edit(*Doc);
    const int32_t Current = Doc->CurParFormat.Style;
    // Starts from the current paragraph format's style, or -1 when the sheet has no such style.
    Edit.Info->StyleIndex = Doc->Styles->IsValidIndex(Current) ? Current : -1;
    if (!ShowStyleListDialog(Edit)) return true;
    // OK without any change to the sheet and without a style to apply leaves nothing to do, so the
    // document is not touched.
    if (!Edit.Info->Styles && Edit.Info->StyleIndex < 0) return true;
    Edit.Apply();
    return true;
}

} // namespace style_list_form
} // namespace

void AddStyleListCommands(TPanelCommandWindows& Table) {
    AddFormatDialogCommands(Table, cmStyle, RunStyleListCommand, cmFindStyle, cmReplaceStyle,
                            [](TDoc& Doc, TSearchFormat& Format) {
                                if (!Doc.Styles) return;
                                // The dialog works on a copy of the name, so a cancelled choice
                                // leaves the search format as it was.
                                std::string Name = Format.StyleName;
                                if (ChooseStyleName(*Doc.Styles, Name)) Format.StyleName = Name;
                            },
                            // The style sheet is not edited while the Format Brush is on.
                            [](TCommandManager& M) {
                                return M.GetCommandDoc() && M.ToolMode() != 2;
                            });
}

} // namespace mv
