// The field dialog: the 25 kinds of field the user can insert, the choices each kind takes
// (letter case, number style, date or time picture, style, bookmark, note) and the argument
// part of the field code built from them; with the Insert Field and Modify Properties (of the
// fields under a right click) commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"

namespace mv {

class TDoc;
class TField;
class TPanelCommandWindows;

namespace platform {
class TCheckBox;
class TComboBox;
class TLabel;
class TListBox;
class TPanel;
class TRadioButton;
} // namespace platform

// The rows of the field list are the table InsertableFields (foundation/ConstTables.h).
constexpr int32_t InsertableFieldCount = 25;
// The row chosen at the last OK; a new field starts on it.
extern int32_t LastFieldIndex;
// The case words of "\*" for case rows 1-4 (row 0 writes nothing).
extern const char* const FieldCaseWords[5];
// The number words of "\*" for number rows 0-4 (row 5, "Use Default Numbering", writes
// nothing).
extern const char* const FieldNumberWords[5];

// The bookmark a note reference points to: one (of any kind) that holds the start of the mark,
// else a new "_Ref<n>" (the smallest free number) made around the mark as one undoable step.
// Made tells whether the bookmark is new.
std::string GetNoteRefBookmark(TDoc& Doc, TField* Mark, bool& Made);

class TFieldForm : public TStdDlgForm {
public:
    // FieldType 255 and one empty code for a new field; else the type of the fields edited
    // and one code per field.
    TFieldForm(platform::TComponent* AOwner, TDoc& Doc, uint8_t FieldType,
               const std::vector<std::string>& Codes);

    platform::TListBox* FieldLstBx = nullptr;
    platform::TLabel* Desc2Lbl = nullptr;
    // The labels above the lists; each shows with its list ("Formatting" with the case list).
    platform::TLabel* FormattingLbl = nullptr;
    platform::TLabel* NumFmtLbl = nullptr;
    platform::TLabel* DateFmtLbl = nullptr;
    platform::TLabel* TimeFmtLbl = nullptr;
    platform::TLabel* StyleLbl = nullptr;
    platform::TLabel* BookmarkLbl = nullptr;
    platform::TListBox* CaseLstBx = nullptr;
    platform::TListBox* NumFmtLstBx = nullptr;
    platform::TListBox* DateFmtLstBx = nullptr;
    platform::TListBox* TimeFmtLstBx = nullptr;
    platform::TListBox* StyleLstBx = nullptr;
    platform::TPanel* SearchPagePanel = nullptr;
    platform::TRadioButton* SearchFromTopRadBtn = nullptr;
    platform::TRadioButton* SearchFromBottomRadBtn = nullptr;
    platform::TListBox* BookmarkLstBx = nullptr;
    platform::TCheckBox* HyperlinkChkBx = nullptr;
    platform::TCheckBox* RelPosChkBx = nullptr;
    platform::TPanel* NoteRefPanel = nullptr;
    platform::TComboBox* NoteRefCmbBx = nullptr;
    platform::TCheckBox* NoteRefInsFormattedChkBx = nullptr;
    platform::TCheckBox* NoteRefInsHLinkChkBx = nullptr;
    platform::TLabel* WhichNoteLbl = nullptr;
    platform::TListBox* FootnoteLstBx = nullptr;
    platform::TListBox* EndnoteLstBx = nullptr;

    // Shows the chosen row's controls (also after a change of the note kind or note).
    void FieldLstBxClick();
    // The user clicked the number list: "Use Default Numbering" is no longer preselected.
    void NumFmtLstBxClick();
    bool OkEnabled() const;
    void ButtonsClick(platform::TObject* Sender) override;

    // After OK: the chosen type and one argument string per code.
    uint8_t ResultType = 255;
    std::vector<std::string> ResultCodes;
    // The bookmarks OK made around note reference marks (undoable steps of their own).
    int32_t MadeBookmarks = 0;

private:
    void LoadCodes(uint8_t FieldType);
    int StyleRow(const std::string& Name) const;
    void FillNoteLists();
    std::string BuildCode(size_t I);
    TDoc& FDoc;
    std::vector<std::string> FCodes;
    uint32_t FLang = 0;
    bool FNumListClicked = false;
    std::vector<TField*> FFootnotes, FEndnotes;
};

// Shows the dialog; on OK overwrites FieldType and every code and returns true. A bookmark
// the dialog made while open is taken back when it does not end with OK.
bool ShowFieldDialog(TDoc& Doc, uint8_t& FieldType, std::vector<std::string>& Codes);

// Insert Field (3630) and Modify Properties of the fields under a right click (4930).
void AddFieldFormCommands(TPanelCommandWindows& Windows);

} // namespace mv
