/*
 * Lets the user choose one bookmark in a dialog, and go to, rename, delete or link to bookmarks
 * from a list box panel. Both fill their rows from CurrentBookmarkNames. A panel edit reads the
 * highlighted row, changes the document, notes in FStoredName the name to highlight and ends in
 * RefreshFrom, which rebuilds the rows if needed and saves the highlight and top row with the
 * document. Commands reach the panel through BkmkActivePanel and first switch it to the command
 * document.
 */
#include "panels/BookmarkForm.h"

#include <algorithm>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/DrawUtils.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/ControlBoardForm.h"
#include "panels/DocMapItems.h"
#include "panels/DialogParts.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/ui/Keys.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr int BkmkNameMaxLength = 40;
constexpr int BkmkPanelRowHeight = 18;
constexpr int BkmkPanelHintReshowMs = 100;
// Not owned. The panel's destructor clears it, so a command that runs later finds null and not a
// dead panel.
TBookmarkPanel* BkmkActivePanel = nullptr;

} // namespace

// ---- Dialog ---------------------------------------------------------------------------------

TBookmarkForm::TBookmarkForm(TComponent* AOwner, TDoc& Doc) : TStdDlgForm(AOwner), FDoc(Doc) {
    SetCaption("Bookmarks");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(307, 196);
    NameEdt = new TEdit(this);
    NameEdt->SetParent(this);
    NameEdt->SetBounds(8, 24, 190, 21);
    NameEdt->SetMaxLength(BkmkNameMaxLength);
    AddDialogLabel(this, "Bookmark &name:", 8, 6, NameEdt);
    NameLstBx = new TListBox(this);
    NameLstBx->SetParent(this);
    NameLstBx->SetBounds(8, 50, 190, 134);
    AddDialogLabel(this, "Sort by:", 208, 120);
    SortByNameRadBtn = new TRadioButton(this);
    SortByNameRadBtn->SetParent(this);
    SortByNameRadBtn->SetCaption("Na&me");
    SortByNameRadBtn->SetBounds(208, 138, 90, 17);
    SortByLocatRadBtn = new TRadioButton(this);
    SortByLocatRadBtn->SetParent(this);
    SortByLocatRadBtn->SetCaption("&Location");
    SortByLocatRadBtn->SetBounds(208, 158, 90, 17);
    (Options.Internal.BkmkSort == 1 ? SortByLocatRadBtn : SortByNameRadBtn)->SetChecked(true);
    NameEdt->OnChange = [this](TObject*) { NameChanged(); };
    // Up and Down move the list's highlight while the focus stays in the edit. With nothing
    // highlighted the index is -1, so Down gives row 0 and Up gives -2, which the range test
    // drops. Key is zeroed either way, so the edit does not act on it too.
    NameEdt->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
        if (Key != platform::VK_UP && Key != VK_DOWN) return;
        const int Row = NameLstBx->ItemIndex() + (Key == VK_DOWN ? 1 : -1);
        if (Row >= 0 && Row < NameLstBx->Count()) {
            NameLstBx->SetItemIndex(Row);
            RowClick();
        }
        Key = 0;
    };
    NameLstBx->OnClick = [this](TObject*) { RowClick(); };
    // FFromList makes ButtonsClick take the edit's text without searching the list. It is true
    // only during this call, so a later OK is checked again.
    NameLstBx->OnDblClick = [this](TObject* Sender) {
        FFromList = true;
        ButtonsClick(Sender);
        FFromList = false;
    };
    SortByNameRadBtn->OnClick = [this](TObject*) { SortClick(true); };
    SortByLocatRadBtn->OnClick = [this](TObject*) { SortClick(false); };
    FillList("");
    SetActiveControl(NameEdt);
}

// An empty or unlisted Name leaves Row at 0. FFilling is set for the whole refill, so events
// raised by it have no effect in RowClick, NameChanged or SortClick.
void TBookmarkForm::FillList(const std::string& Name) {
    FFilling = true;
    NameLstBx->Clear();
    const std::vector<std::string> Names = CurrentBookmarkNames(FDoc);
    int Row = 0;
    for (size_t i = 0; i < Names.size(); ++i) {
        NameLstBx->Items().Add(Names[i]);
        if (!Name.empty() && SameBookmarkName(Names[i], Name)) Row = int(i);
    }
    if (!Names.empty()) NameLstBx->SetItemIndex(Row);
    if (FDlgButtons)
        if (TDlgButton* Ok = FDlgButtons->ButtonsByKind(dbkOK)) Ok->SetEnabled(!Names.empty());
    FFilling = false;
}

// Cuts each row to the length of the typed text and compares: with "Ch" typed and the rows "Intro"
// and "Chapter", "In" fails and "Ch" matches, so row 1 goes to the top. The highlighted row stays
// as it was.
void TBookmarkForm::NameChanged() {
    if (FFilling) return;
    const std::string Text = NameEdt->Text();
    if (Text.empty()) return;
    for (int i = 0; i < NameLstBx->Count(); ++i) {
        const std::string Row = NameLstBx->Items().Strings(i);
        if (Row.size() >= Text.size() && SameBookmarkName(Row.substr(0, Text.size()), Text)) {
            NameLstBx->SetTopIndex(i);
            return;
        }
    }
}

void TBookmarkForm::RowClick() {
    const int Row = NameLstBx->ItemIndex();
    if (FFilling || Row < 0) return;
    FFilling = true;
    NameEdt->SetText(NameLstBx->Items().Strings(Row));
    FFilling = false;
}

// The highlighted name is copied before FillList clears the rows, so the same bookmark is
// highlighted at its new place. NameChanged then scrolls to the typed text again, since the refill
// has moved the rows.
void TBookmarkForm::SortClick(bool ByName) {
    if (FFilling) return;
    SetBookmarkSort(ByName ? 0 : 1);
    const int Row = NameLstBx->ItemIndex();
    FillList(Row >= 0 ? std::string(NameLstBx->Items().Strings(Row)) : std::string());
    NameChanged();
}

// The base class acts first, so that the mrNone set on a refusal comes last and the dialog stays
// open. A click that needs no validation leaves Chosen alone.
void TBookmarkForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (!ClickNeedsValidation(Sender)) return;
    const std::string Name = NameEdt->Text();
    if (FFromList) {
        Chosen = Name;
        return;
    }
    std::string Found;
    // Stops at the first match and keeps the list's own spelling, which becomes Chosen in place of
    // the typed text.
    for (int i = 0; i < NameLstBx->Count() && Found.empty(); ++i)
        if (SameBookmarkName(NameLstBx->Items().Strings(i), Name))
            Found = NameLstBx->Items().Strings(i);
    if (Name.empty() || Found.empty()) {
        ShowMsgDlg(Name.empty() ? std::string(BkmkMsgEmptyName)
                                : FillPattern(BkmkMsgNotFound, {Name}),
                   mtInformation, mbOKOnly);
        SetModalResult(platform::mrNone);
        NameEdt->SetFocus();
        return;
    }
    Chosen = Found;
}

bool ChooseBookmark(TDoc& Doc, std::string& Name) {
    std::unique_ptr<TBookmarkForm> Form(new TBookmarkForm(nullptr, Doc));
    if (Form->ShowModal() != platform::mrOk) return false;
    Name = Form->Chosen;
    return true;
}

// ---- Panel ----------------------------------------------------------------------------------

TBookmarkPanel::TBookmarkPanel(TComponent* AOwner) : TListBox(AOwner) {
    Font().SetName("Arial");
    SetStyle(lbOwnerDrawFixed);
    SetItemHeight(BkmkPanelRowHeight);
    OnDblClick = [this](TObject*) { GoToHighlighted(); };
    OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
        switch (Key) {
        case platform::VK_RETURN:
            GoToHighlighted();
            Key = 0;
            break;
        case platform::VK_DELETE:
            // Set before the deletion because RefreshFrom reads it: if the last bookmark goes, the
            // focus moves to the board and not to the document.
            FKeyDeletion = true;
            DeleteHighlighted();
            Key = 0;
            break;
        case platform::VK_PRIOR:
        case platform::VK_NEXT:
        case platform::VK_END:
        case platform::VK_HOME:
        case platform::VK_UP:
        case VK_DOWN:
            // These keys keep their value, so the list box still moves the highlight itself. The
            // repaint removes the coloured letters of the dropped prefix.
            FTypeAhead.Clear();
            Invalidate();
            break;
        default:
            break;
        }
    };
    OnKeyPress = [this](TObject*, WideChar& Key) {
        // Space and control characters are left out, and so is a character above 0xFF, which would
        // not fit the one-byte char that TypeAhead takes. Zeroing Key keeps the list box from
        // handling it as well.
        if (Key > u' ' && Key < 0x100) {
            TypeAhead(char(Key));
            Key = 0;
        }
    };
    OnMouseDown = [this](TObject*, platform::TMouseButton, TShiftState, int, int) {
        FTypeAhead.Clear();
        Invalidate();
    };
    OnClick = [this](TObject*) { FStoredName = Highlighted(); };
    OnExit = [this](TObject*) {
        FTypeAhead.Clear();
        Invalidate();
    };
    // A name too wide for the panel shows whole in a hint; it follows the row under a pointer
    // that rests on the panel.
    SetShowHint(true);
    OnHintShow = [this](TObject*, platform::THintInfo& Info) {
        Info.Hint = TStrings::ToWide(HintAt(Info.CursorPos));
        Info.ReshowTimeout = Info.Hint.empty() ? 0 : BkmkPanelHintReshowMs;
    };
}

std::string TBookmarkPanel::HintAt(TPoint P) {
    MainServices().Refresh->UpdateUIIfRequested();
    if (!Enabled()) return {};
    const int Row = ItemAtPos(P, true);
    if (Row < 0 || Row >= Count()) return {};
    const std::string Name = Items().Strings(Row);
    // ClientWidth leaves out the vertical scroll bar while the rows overflow.
    if (Canvas().TextWidth(TStrings::ToWide(Name)) < ClientWidth() - 6) return {};
    // Reached when the text is at least ClientWidth - 6 wide: in a client width of 150, a name of
    // 143 pixels gives no hint and one of 144 does. Three of the six pixels are the left inset
    // used by DrawItem.
    return Name;
}

// Empty when the panel is disabled, because its one row is then the grey message and no bookmark.
std::vector<std::string> TBookmarkPanel::Names() const {
    std::vector<std::string> Result;
    if (!Enabled()) return Result;
    for (int i = 0; i < Count(); ++i)
        Result.push_back(const_cast<TBookmarkPanel*>(this)->Items().Strings(i));
    return Result;
}

std::string TBookmarkPanel::Highlighted() const {
    const int Row = ItemIndex();
    if (!Enabled() || Row < 0 || Row >= Count()) return {};
    return const_cast<TBookmarkPanel*>(this)->Items().Strings(Row);
}

void TBookmarkPanel::Select(const std::string& Name) {
    const std::vector<std::string> Rows = Names();
    for (size_t i = 0; i < Rows.size(); ++i)
        if (SameBookmarkName(Rows[i], Name)) {
            SetItemIndex(int(i));
            FStoredName = Rows[i];
            return;
        }
}

void TBookmarkPanel::RefreshFrom(TDoc* Doc) {
    // Actions are refused until the refresh is over, so an event raised by the rebuild or the
    // focus change cannot start one on half-built rows.
    FActionsAllowed = false;
    // Each document keeps its own highlight and top row; another document brings back its.
    const bool Switched = Doc != FDoc;
    if (Switched && Doc) FStoredName = DocPanels(*Doc).BkmkPanelItem;
    FDoc = Doc;
    const std::vector<std::string> DocNames =
        Doc ? CurrentBookmarkNames(*Doc) : std::vector<std::string>{};
    if (!DocNames.empty()) {
        const bool Changed = !Enabled() || Names() != DocNames;
        if (Changed) {
            Items().BeginUpdate();
            Clear();
            for (const std::string& N : DocNames)
                Items().Add(N);
            Items().EndUpdate();
        }
        SetEnabled(true);
        Font().SetColor(clWindowText);
        // The highlight: the stored bookmark, else the last one that starts at or before the
        // caret (the first when none does).
        int Row = -1;
        for (size_t i = 0; i < DocNames.size(); ++i)
            if (!FStoredName.empty() && SameBookmarkName(DocNames[i], FStoredName)) Row = int(i);
        if (Row < 0) {
            // Positions are compared over the whole list because it may be sorted by name. With
            // bookmarks at 10, 40 and 90 and the caret at 60, Best ends at 40; of two that start
            // together the later entry wins. With the caret at 5 Best stays null and no row
            // matches.
            TField* Best = nullptr;
            for (const TBookmarkEntry& E : Doc->BookmarkNames)
                if (ComparePos(E.Field->Range.From, Doc->Caret) <= 0 &&
                    (!Best || ComparePos(E.Field->Range.From, Best->Range.From) >= 0))
                    Best = E.Field;
            for (size_t i = 0; i < Doc->BookmarkNames.size(); ++i)
                if (Doc->BookmarkNames[i].Field == Best) Row = int(i);
            if (Row < 0) {
                // The first in document order.
                for (size_t i = 0; i < Doc->BookmarkNames.size(); ++i) {
                    TField* F = Doc->BookmarkNames[i].Field;
                    if (Row < 0 ||
                        ComparePos(F->Range.From,
                                   Doc->BookmarkNames[size_t(Row)].Field->Range.From) < 0)
                        Row = int(i);
                }
            }
            // The typed prefix is dropped only if the caret had to choose the row and the rows or
            // the highlight changed. A stored bookmark that is still listed keeps it, so the user
            // can go on typing.
            if (Changed || ItemIndex() != Row) FTypeAhead.Clear();
        }
        if (Switched) SetTopIndex(DocPanels(*Doc).BkmkPanelTop);
        if (ItemIndex() != Row) SetItemIndex(Row);
        // Row is valid here: DocNames is not empty, and the search in document order takes entry 0
        // at the least. The name and top row are saved for the next switch back to this document.
        FStoredName = DocNames[size_t(Row)];
        DocPanels(*Doc).BkmkPanelItem = FStoredName;
        DocPanels(*Doc).BkmkPanelTop = TopIndex();
    } else {
        // Showing bookmarks until now (a new panel shows no rows yet).
        const bool WasShowing = Enabled() && Count() > 0;
        if (Enabled() || Count() != 1) {
            Clear();
            Items().Add(BkmkMsgNoBookmark);
        }
        // The panel greys: the keyboard goes on to the board after the Delete key, else to
        // the document.
        if (WasShowing) {
            if (FKeyDeletion && Parent())
                Parent()->SetFocus();
            else if (Doc)
                MainServices().Windows->FocusDocWindow(*Doc);
        }
        // Disabling waits until the focus has moved on, since a disabled control takes no keys.
        // The disabled state also tells Names and Highlighted that the row is no bookmark.
        SetEnabled(false);
        Font().SetColor(clGrayText);
        FStoredName.clear();
    }
    FKeyDeletion = false;
    FActionsAllowed = true;
}

void TBookmarkPanel::GoToHighlighted() {
    const std::string Name = Highlighted();
    if (!FActionsAllowed || !FDoc || Name.empty()) return;
    FDoc->GoToBookmark(Name, false, nullptr);
    MainServices().Windows->FocusDocWindow(*FDoc);
}

void TBookmarkPanel::RenameHighlighted() {
    const std::string Old = Highlighted();
    if (!FActionsAllowed || !FDoc || Old.empty()) return;
    const std::vector<std::string> Rows = Names();
    const int Own = ItemIndex();
    std::string Name = Old;
    if (!EditStringDialog(Name, "Rename bookmark", [&](const std::string& Text) {
            return ValidateNewBookmarkName(Text, Rows, Own);
        }))
        return;
    if (Name == Old) return;
    // RenameDocBookmark stores the name with its invalid characters replaced, so the highlight
    // must look for that form and not for what was typed.
    if (RenameDocBookmark(*FDoc, Old, Name)) FStoredName = ReplaceInvalidBookmarkChars(Name);
    RefreshFrom(FDoc);
}

void TBookmarkPanel::DeleteHighlighted() {
    const std::string Name = Highlighted();
    if (!FActionsAllowed || !FDoc || Name.empty()) {
        // No refresh follows on this way out, so the mark is cleared here; left set, it would
        // misdirect the focus later.
        FKeyDeletion = false;
        return;
    }
    const std::vector<std::string> Rows = Names();
    // The neighbour is picked before the deletion and kept by name, because row numbers shift once
    // the row is gone.
    const int Next = BookmarkDeleteNeighbour(int(Rows.size()), ItemIndex());
    if (DeleteDocBookmark(*FDoc, Name))
        FStoredName = Next >= 0 ? Rows[size_t(Next)] : std::string();
    RefreshFrom(FDoc);
}

void TBookmarkPanel::LinkSelectionToHighlighted() {
    const std::string Name = Highlighted();
    if (!FActionsAllowed || !FDoc || Name.empty()) return;
    LinkSelectionToDocBookmark(*FDoc, Name);
    RefreshFrom(FDoc);
}

void TBookmarkPanel::TypeAhead(char C) {
    const int Row = FTypeAhead.Type(C, Names(), ItemIndex());
    if (Row >= 0 && Row != ItemIndex()) {
        SetItemIndex(Row);
        FStoredName = Highlighted();
    }
    Invalidate();
}

// Draws the name in two parts when a typed prefix fits: for "Cha" and "Chapter", "Cha" is drawn in
// red adjusted to the background, X moves on by its width, and "pter" follows in the normal
// colour. Without a match the second part is the whole name.
void TBookmarkPanel::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    TCanvas& C = Canvas();
    C.FillRect(Rect);
    if (Index < 0 || Index >= Count()) return;
    const std::string Name = Items().Strings(Index);
    const size_t Matched = Enabled() ? FTypeAhead.MatchLength(Name) : 0;
    const TColor Normal = C.Font().Color();
    C.Brush().Style = bsClear;
    int X = Rect.Left + 3;
    if (Matched > 0) {
        const std::string Head = Name.substr(0, Matched);
        C.Font().SetColor(AdjustColorToBackground(platform::clRed, C.Brush().Color));
        C.TextOutA(X, Rect.Top + 1, Head);
        X += C.TextWidth(TStrings::ToWide(Head));
        C.Font().SetColor(Normal);
    }
    C.TextOutA(X, Rect.Top + 1, Name.substr(Matched));
    // The next row may be drawn on the same canvas, and its FillRect needs a solid brush.
    C.Brush().Style = bsSolid;
    (void)State;
}

void SetActiveBookmarkPanel(TBookmarkPanel* Panel) {
    BkmkActivePanel = Panel;
}

void HighlightDocBookmark(TDoc& Doc, const std::string& Name) {
    // A panel on another document loads this name when it switches to Doc. A panel already on Doc
    // does not load it and would write its own FStoredName over it, so it is told directly.
    DocPanels(Doc).BkmkPanelItem = Name;
    if (BkmkActivePanel && BkmkActivePanel->Doc() == &Doc) BkmkActivePanel->Highlight(Name);
}

void TBookmarkPanel::Highlight(const std::string& Name) {
    FStoredName = Name;
    RefreshFrom(FDoc);
}

TBookmarkPanel::~TBookmarkPanel() {
    if (BkmkActivePanel == this) BkmkActivePanel = nullptr;
}

// ---- Commands -------------------------------------------------------------------------------

void AddBookmarkCommands(TPanelCommandWindows& Table) {
    // Enabled while the command document has bookmarks.
    const auto HasBookmarks = [](TCommandManager& M) {
        TDoc* Doc = M.GetCommandDoc();
        return Doc && !CurrentBookmarkNames(*Doc).empty();
    };
    // Runs a panel action on the panel showing the command document.
    const auto PanelAction = [](void (TBookmarkPanel::*Action)()) {
        // Action is captured by value because the handler runs after PanelAction has returned.
        // True means that the action was called, even if the user cancelled it.
        return [Action](TCommandManager& M, const void*) {
            TDoc* Doc = M.GetCommandDoc();
            if (!Doc || !BkmkActivePanel) return false;
            // The actions work on the panel's own document and row, so it must show the command
            // document first.
            if (BkmkActivePanel->Doc() != Doc) BkmkActivePanel->RefreshFrom(Doc);
            (BkmkActivePanel->*Action)();
            return true;
        };
    };
    Table.Add(cmGoToBookmark, {HasBookmarks, PanelAction(&TBookmarkPanel::GoToHighlighted)});
    Table.Add(cmRenameBookmark, {HasBookmarks, PanelAction(&TBookmarkPanel::RenameHighlighted)});
    Table.Add(cmDeleteBookmark, {HasBookmarks, PanelAction(&TBookmarkPanel::DeleteHighlighted)});
    Table.Add(cmLinkSelectionToBookmark,
              {HasBookmarks, PanelAction(&TBookmarkPanel::LinkSelectionToHighlighted)});
    // Sorting (4534, 4535) is the shell's own command; the panel follows at its refresh.
    RegisterControlBoardPanel(cbtBookmarks, {[](TWinControl* Sheet) -> TWinControl* {
                                                 auto* Panel = new TBookmarkPanel(Sheet);
                                                 Panel->SetParent(Sheet);
                                                 Panel->SetAlign(platform::alClient);
                                                 SetActiveBookmarkPanel(Panel);
                                                 return Panel;
                                             },
                                             [](TWinControl* Panel, TDoc& Doc) {
                                                 if (auto* P = dynamic_cast<TBookmarkPanel*>(Panel))
                                                     P->RefreshFrom(&Doc);
                                             }});
}

} // namespace mv
