/*
 * Moves the caret of the active document to a numbered item or a bookmark from one shared window
 * that stays open. UpdateControls is the hub: it fits the target list to the view, reads the
 * current index and count into FCount, and decides which controls show and which buttons work.
 * GoClick and PrevClick work from that FCount, let the GoToRules functions turn a number into a
 * position, and call UpdateControls again after a numbered move. FUpdating keeps the control
 * changes made by UpdateControls from starting it again through the event handlers.
 */
#include "panels/GoToForm.h"

#include <memory>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "panels/BookmarkRules.h"
#include "panels/DialogParts.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr int32_t GoToHelpTopic = 6100;

struct TGoToRow {
    TGoToTarget Code;
    const char* Item;
    const char* Prompt;
};

// The order is that of the list rows. Page has to stay first: UpdateControls looks for it at the
// front of FRows and inserts it again at row 0, and GoToRowOf falls back to the first entry.
const TGoToRow GoToRows[] = {
    {gtPage, "Page", "&Enter page number:"},
    {gtSection, "Section", "&Enter section number:"},
    {gtParagraph, "Paragraph", "&Enter paragraph number:"},
    {gtLine, "Line", "&Enter line number:"},
    {gtBookmark, "Bookmark", "&Choose bookmark:"},
    {gtFootnote, "Footnote", "&Enter footnote number"},
    {gtEndnote, "Endnote", "&Enter endnote number"},
};

const TGoToRow& GoToRowOf(TGoToTarget Code) {
    for (const TGoToRow& R : GoToRows)
        if (R.Code == Code) return R;
    return GoToRows[0];
}

// Owned by the application, which frees it at the program's end.
TGoToForm* GoToTheWindow = nullptr;

} // namespace

TGoToForm::TGoToForm(TComponent* AOwner) : TFloatingNonModalForm(AOwner) {
    SetCaption("Go To");
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetClientSize(420, 150);
    SetHelpTopic(GoToHelpTopic);
    AboveStatusBar = true;
    GoToLstBx = new TListBox(this);
    GoToLstBx->SetParent(this);
    GoToLstBx->SetBounds(8, 24, 130, 118);
    AddDialogLabel(this, "G&o to:", 8, 6, GoToLstBx);
    NumUpDnEdt = new TEdit(this);
    NumUpDnEdt->SetParent(this);
    NumUpDnEdt->SetBounds(148, 24, 264, 21);
    // The combo box lies on the same rectangle as the edit, and UpdateControls shows one of the
    // two: the names for bookmarks, the edit for the numbered targets.
    NameCmbBx = new TComboBox(this);
    NameCmbBx->SetParent(this);
    NameCmbBx->SetStyle(csDropDownList);
    NameCmbBx->SetBounds(148, 24, 264, 21);
    NumLbl = AddDialogLabel(this, "&Enter page number:", 148, 6, NumUpDnEdt);
    SortByNameRadBtn = new TRadioButton(this);
    SortByNameRadBtn->SetParent(this);
    SortByNameRadBtn->SetCaption("Na&me");
    SortByNameRadBtn->SetBounds(148, 54, 100, 17);
    SortByLocatRadBtn = new TRadioButton(this);
    SortByLocatRadBtn->SetParent(this);
    SortByLocatRadBtn->SetCaption("&Location");
    SortByLocatRadBtn->SetBounds(256, 54, 100, 17);
    PrevBtn = AddDialogButton(this, "&Previous", 148, 117, 84, 25);
    GoToBtn = AddDialogButton(this, "&Next", 238, 117, 84, 25);
    GoToBtn->SetDefault(true);
    CloseBtn = AddDialogButton(this, "Close", 328, 117, 84, 25);
    CloseBtn->SetCancel(true); // Escape closes the window
    // FRows runs parallel to the list box, row for row, so that Target can turn a selected row
    // into a code. A change to one needs the same change to the other.
    for (const TGoToRow& R : GoToRows) {
        FRows.push_back(R.Code);
        GoToLstBx->Items().Add(R.Item);
    }
    GoToLstBx->SetItemIndex(0);
    GoToLstBx->OnClick = [this](TObject*) {
        if (FUpdating) return;
        // A number typed for the old target means nothing for the new one, and an empty edit
        // brings back stepping with Next and Previous.
        NumUpDnEdt->SetText("");
        UpdateControls();
    };
    NumUpDnEdt->OnChange = [this](TObject*) {
        if (!FUpdating) UpdateControls();
    };
    for (TRadioButton* B : {SortByNameRadBtn, SortByLocatRadBtn})
        B->OnClick = [this, B](TObject*) {
            if (FUpdating) return;
            SetBookmarkSort(B == SortByNameRadBtn ? 0 : 1);
            UpdateControls();
        };
    GoToBtn->OnClick = [this](TObject*) { GoClick(); };
    PrevBtn->OnClick = [this](TObject*) { PrevClick(); };
    // Hiding keeps the object with its chosen row, so the next ShowGoToWindow opens on the same
    // target.
    CloseBtn->OnClick = [this](TObject*) { Hide(); };
}

void TGoToForm::SetDoc(TDoc* Doc) {
    FDoc = Doc;
}

TDoc* TGoToForm::ActiveDoc() {
    // The window acts on the active document; a closed one is never kept.
    if (TDoc* Active = GetActiveDoc()) FDoc = Active;
    return FDoc;
}

// With no row selected the first entry stands in. FRows is never empty after the constructor, as
// UpdateControls removes nothing but Page, so front() has an element.
TGoToTarget TGoToForm::Target() const {
    const int Row = GoToLstBx->ItemIndex();
    return Row >= 0 && size_t(Row) < FRows.size() ? FRows[size_t(Row)] : FRows.front();
}

void TGoToForm::SelectTarget(TGoToTarget Code) {
    int Row = 0;
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i] == Code) Row = int(i);
    GoToLstBx->SetItemIndex(Row);
    UpdateControls();
}

void TGoToForm::UpdateControls() {
    FUpdating = true;
    // Draft view has no pages: "Page" leaves the list, and comes back in Print Layout.
    const TGoToTarget Chosen = Target();
    ActiveDoc();
    const bool Draft = FDoc && FDoc->ViewMode == vmDraft;
    const bool HasPage = !FRows.empty() && FRows.front() == gtPage;
    if (Draft && HasPage) {
        FRows.erase(FRows.begin());
        GoToLstBx->Items().Delete(0);
    } else if (!Draft && !HasPage) {
        FRows.insert(FRows.begin(), gtPage);
        GoToLstBx->Items().Insert(0, "Page");
    }
    // The row is looked up again by code because adding or removing Page shifts the others by one:
    // Line is row 3 with Page and row 2 without it. If Page itself was chosen and has gone, row 0
    // is now Section.
    int Row = 0;
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i] == Chosen) Row = int(i);
    GoToLstBx->SetItemIndex(Row);
    const TGoToTarget T = Target();
    NumLbl->SetCaption(GoToRowOf(T).Prompt);
    FCount = FDoc ? GoToCountOf(*FDoc, T) : TGoToCount{};
    const bool Bookmarks = T == gtBookmark;
    NameCmbBx->SetVisible(Bookmarks);
    NumUpDnEdt->SetVisible(!Bookmarks);
    SortByNameRadBtn->SetVisible(Bookmarks);
    SortByLocatRadBtn->SetVisible(Bookmarks);
    if (Bookmarks) {
        const std::vector<std::string> Names =
            FDoc ? CurrentBookmarkNames(*FDoc) : std::vector<std::string>{};
        std::vector<std::string> Shown;
        for (int i = 0; i < NameCmbBx->Items().Count(); ++i)
            Shown.push_back(NameCmbBx->Items().Strings(i));
        // A refill puts the selection back on the first name, so it happens only when the names or
        // their order have changed; otherwise the user's choice would be lost at each update.
        if (Shown != Names) {
            NameCmbBx->Items().Clear();
            for (const std::string& N : Names)
                NameCmbBx->Items().Add(N);
            NameCmbBx->SetItemIndex(Names.empty() ? -1 : 0);
        }
        PrevBtn->SetEnabled(false);
        GoToBtn->SetCaption("&Go");
        GoToBtn->SetEnabled(!Names.empty());
    } else {
        const bool Empty = NumUpDnEdt->Text().empty();
        PrevBtn->SetEnabled(FCount.Current >= 1 && Empty);
        const bool Notes = T == gtFootnote || T == gtEndnote;
        if (Empty) {
            GoToBtn->SetCaption("&Next");
            // With the caret in no note Current is -1: for 3 notes -1 < 2 holds and Next leads to
            // the first one; for no notes -1 < -1 fails and the button is off.
            GoToBtn->SetEnabled(FCount.Current < FCount.Limit - 1);
        } else if (Notes && FCount.Limit == 0) {
            GoToBtn->SetCaption("&Next");
            GoToBtn->SetEnabled(false);
        } else {
            GoToBtn->SetCaption("&Go");
            GoToBtn->SetEnabled(true);
        }
    }
    SortByNameRadBtn->SetChecked(Options.Internal.BkmkSort == 0);
    SortByLocatRadBtn->SetChecked(Options.Internal.BkmkSort == 1);
    FUpdating = false;
}

void TGoToForm::GoClick() {
    if (!ActiveDoc() || !GoToBtn->Enabled()) return;
    const TGoToTarget T = Target();
    if (T == gtBookmark) {
        const int Row = NameCmbBx->ItemIndex();
        if (Row >= 0) FDoc->GoToBookmark(NameCmbBx->Items().Strings(Row), true, nullptr);
        return;
    }
    const std::string Text = NumUpDnEdt->Text();
    int32_t Index = 0;
    // Reported as the number edits of the dialogs report: the edit keeps its text.
    const TGoToNumberCheck Check = CheckGoToNumber(Text, FCount.Limit);
    // Empty text passes the check and gives Current + 1, which is what Next does. "+3" from index
    // 4 of 20 items gives index 7.
    if (Check != gncValid || !GoToTargetIndex(Text, FCount.Current, FCount.Limit, Index)) {
        NumUpDnEdt->SetFocus();
        ShowWarningMsg(Check == gncOutOfRange ? "The number must be between 1 and " +
                                                    std::to_string(std::max(1, FCount.Limit)) + "."
                                              : std::string("The specified number is invalid."));
        return;
    }
    TDocPos Pos;
    if (GoToPositionOf(*FDoc, T, Index, Pos)) GoToMoveCaret(*FDoc, Pos);
    UpdateControls();
}

void TGoToForm::PrevClick() {
    if (!ActiveDoc() || !PrevBtn->Enabled()) return;
    TDocPos Pos;
    if (GoToPositionOf(*FDoc, Target(), FCount.Current - 1, Pos)) GoToMoveCaret(*FDoc, Pos);
    UpdateControls();
}

TGoToForm* ShowGoToWindow(TDoc& Doc) {
    if (!GoToTheWindow) GoToTheWindow = new TGoToForm(platform::Application);
    GoToTheWindow->SetDoc(&Doc);
    // The document must be set and the rows fitted to its view before the window appears. SetFocus
    // comes last, and only if the edit can take it, as it is hidden while Bookmark is chosen.
    GoToTheWindow->UpdateControls();
    GoToTheWindow->ShowFloating();
    GoToTheWindow->BringToFront();
    if (GoToTheWindow->NumUpDnEdt->CanFocus()) GoToTheWindow->NumUpDnEdt->SetFocus();
    return GoToTheWindow;
}

TGoToForm* GoToWindow() {
    return GoToTheWindow;
}

void FreeGoToWindow() {
    // Clearing the pointer lets a later ShowGoToWindow create a new window; deleting null does
    // nothing.
    delete GoToTheWindow;
    GoToTheWindow = nullptr;
}

void AddGoToCommands(TPanelCommandWindows& Table) {
    Table.Add(cmGoTo, {nullptr, [](TCommandManager& M, const void*) {
                           TDoc* Doc = M.GetCommandDoc();
                           if (!Doc) return false;
                           // Leave a header or footer first.
                           if (Doc->EditedHeaderFooter) M.Execute(cmHeaderFooter);
                           ShowGoToWindow(*Doc);
                           return true;
                       }});
    // The go-to window on a target kind (the status bar's page, section and line panels).
    Table.Add(cmGoToTarget, {nullptr, [](TCommandManager& M, const void* Param) {
                                 TDoc* Doc = M.GetCommandDoc();
                                 if (!Doc || !Param) return false;
                                 const uint8_t Mode = *static_cast<const uint8_t*>(Param);
                                 // ShowGoToWindow first brings the rows in line with the
                                 // document's view, then the target is chosen. A code without a
                                 // row, such as Page in draft view, selects row 0.
                                 ShowGoToWindow(*Doc)->SelectTarget(TGoToTarget(Mode));
                                 return true;
                             }});
}

} // namespace mv
