// The hyperlink dialog: inserts a hyperlink over the selection or edits the hyperlink at the
// caret (target typed or chosen as a file or a bookmark, screen tip, text to display), checks
// the target and makes the change as one undoable step; with the Insert Hyperlink and Edit
// Hyperlink commands.
#pragma once

#include <string>

#include "foundation/ui/FormBase.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

class TDoc;
class TField;
class TPanelCommandWindows;

extern const char* const HlinkSelectionOnlyText;
// The file chosen last with "Book&mark from another document...".
extern std::string LastBookmarkDocument;

class THyperlinkForm : public TStdDlgForm {
public:
    // Link: the hyperlink to edit; null inserts a new one over the selection.
    THyperlinkForm(platform::TComponent* AOwner, TDoc& Doc, TField* Link);

    platform::TEdit* TextEdt = nullptr;
    platform::TEdit* TipEdt = nullptr;
    platform::TEdit* URLEdt = nullptr;
    platform::TButton* FileBtn = nullptr;
    platform::TButton* BookmarkBtn = nullptr;
    platform::TButton* OtherBookmarkBtn = nullptr;
    platform::TCheckBox* RelPathChkBx = nullptr;
    platform::TButton* RmvBtn = nullptr;

    // The display text cannot be edited (a selection over tabs, breaks or paragraphs).
    bool SelectionOnly() const { return FSelectionOnly; }
    void ChooseFile();
    // "&Bookmark from the active document...": ChooseBookmark, "#" + name into the target.
    void ChooseBookmarkClick();
    // "Book&mark from another document...": a file chosen in the open dialog, or File when
    // given; its bookmark (ChooseBookmark) goes into the target as file + "#" + name.
    void ChooseOtherBookmark(const std::string& File = {});
    // "&Deactivate": the hyperlink's marks go, its text stays; the dialog closes with OK.
    void DeactivateClick();
    // Keeps the choice in the options at once.
    void RelPathChkBxClick();
    // OK: the checks of the target, then the change; a refusal keeps the dialog open.
    void ButtonsClick(platform::TObject* Sender) override;

private:
    bool Apply();
    TDoc& FDoc;
    TField* FLink;
    bool FSelectionOnly = false;
    bool FHadSelection = false;
};

// Shows the dialog on Doc (Link null: insert); true when the document changed.
bool ShowHyperlinkDialog(TDoc& Doc, TField* Link);

// Insert Hyperlink (4540) and Edit Hyperlink (4541).
void AddHyperlinkCommands(TPanelCommandWindows& Table);

} // namespace mv
