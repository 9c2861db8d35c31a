// The "Bookmarks" dialog, a chooser of one bookmark of a document (the hyperlink dialog opens
// it), and the bookmark panel of the control board: the document's bookmarks, from which the
// user goes to, renames, deletes, sorts and links to them; with their commands.
#pragma once

#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "panels/BookmarkRules.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TDoc;
class TPanelCommandWindows;

class TBookmarkForm : public TStdDlgForm {
public:
    TBookmarkForm(platform::TComponent* AOwner, TDoc& Doc);

    platform::TEdit* NameEdt = nullptr;
    platform::TListBox* NameLstBx = nullptr;
    platform::TRadioButton* SortByNameRadBtn = nullptr;
    platform::TRadioButton* SortByLocatRadBtn = nullptr;

    // Fills the list from the document, highlighting Name (or the first row).
    void FillList(const std::string& Name);
    // The list scrolls so that the first name beginning with the edit's text is on top.
    void NameChanged();
    void RowClick();
    void SortClick(bool ByName);
    // OK checks the name (empty, not in the list) and stays open on a refusal.
    void ButtonsClick(platform::TObject* Sender) override;
    // The chosen name (valid after OK).
    std::string Chosen;

private:
    TDoc& FDoc;
    bool FFilling = false;
    bool FFromList = false;
};

// Shows the dialog on Doc; true with the chosen name on OK.
bool ChooseBookmark(TDoc& Doc, std::string& Name);

// The bookmark panel: one row per bookmark of the document (or the grey row
// "<No bookmark in document>"), type-ahead, Delete and Enter keys.
class TBookmarkPanel : public platform::TListBox {
public:
    explicit TBookmarkPanel(platform::TComponent* AOwner);
    ~TBookmarkPanel() override;

    // The board's refresh: rows compared with the document's list first, rebuilt only when
    // they differ; the highlight follows the document's stored bookmark.
    void RefreshFrom(TDoc* Doc);
    TDoc* Doc() const { return FDoc; }
    // The highlighted bookmark's name; empty when none.
    std::string Highlighted() const;
    void GoToHighlighted();
    // Asks the new name (EditStringDialog with the name rules) and renames.
    void RenameHighlighted();
    void DeleteHighlighted();
    void LinkSelectionToHighlighted();
    // Type-ahead of one character; keys that move the highlight clear it.
    void TypeAhead(char C);
    const TBookmarkTypeAhead& Prefix() const { return FTypeAhead; }
    void DrawItem(int Index, const TRect& Rect, platform::TOwnerDrawState State) override;
    // The hint at a point of the panel: the row's whole name when it is too wide to show,
    // else empty (a pending interface refresh runs first).
    std::string HintAt(TPoint P);
    // Name (which may not be listed yet) is highlighted as the rows are built again.
    void Highlight(const std::string& Name);

private:
    std::vector<std::string> Names() const;
    void Select(const std::string& Name);
    TDoc* FDoc = nullptr;
    TBookmarkTypeAhead FTypeAhead;
    bool FActionsAllowed = true;
    bool FKeyDeletion = false;
    std::string FStoredName; // the document's highlighted bookmark, kept across refreshes
};

// The panel the bookmark commands act on (the board's, or a test's); null when none.
void SetActiveBookmarkPanel(TBookmarkPanel* Panel);

// Name becomes the document's highlighted bookmark: the panel highlights it from its next
// refresh on (at once when it shows the document).
void HighlightDocBookmark(TDoc& Doc, const std::string& Name);

// The bookmark panel's commands: go to, rename, delete, link the selection; the panel on the
// control board's "Bookmarks" tab, the one these commands act on.
void AddBookmarkCommands(TPanelCommandWindows& Table);

} // namespace mv
