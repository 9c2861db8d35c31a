// Two general dialogs: one that edits a single line (names of palette entries, menu items,
// bookmarks) and one that keeps a sorted list of strings with Add, Delete and Delete All,
// loading from and saving to text files, and new items typed or chosen from a list of
// predefined ones (autocorrect exceptions, word lists, dictionaries).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "foundation/ui/OtherControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

using TStringValidator = std::function<bool(const std::string& Text)>;

// The maximum length of the next EditStringDialog's edit (0: no limit); a caller that sets
// it sets it back to 0 afterwards.
extern int32_t StrEditMaxLength;
// Put into the edit of the next list editor, then emptied.
extern std::string StrLstEditInitialText;

class TStrEditForm : public TStdDlgForm {
public:
    explicit TStrEditForm(platform::TComponent* AOwner);
    platform::TEdit* StrEdt = nullptr;
    TStringValidator Validator;
    // OK with a text the validator refuses keeps the dialog open, the edit focused.
    void ButtonsClick(platform::TObject* Sender) override;
};

// Edits S in a one-line dialog; true (and S changed) on OK.
bool EditStringDialog(std::string& S, const std::string& Caption,
                      const TStringValidator& Validator = {});

class TStrLstEditForm : public TStdDlgForm {
public:
    explicit TStrLstEditForm(platform::TComponent* AOwner);

    platform::TLabel* MainLbl = nullptr;
    platform::TEdit* StrEdt = nullptr;
    TAdvComboBox* PredefCmbBx = nullptr;
    platform::TListBox* StrLstBx = nullptr;
    platform::TButton* AddBtn = nullptr;
    platform::TButton* DelBtn = nullptr;
    platform::TButton* DelAllBtn = nullptr;
    platform::TButton* LoadBtn = nullptr;
    platform::TButton* SaveBtn = nullptr;
    platform::TOpenDialog* OpenDlg = nullptr;
    platform::TSaveDialog* SaveDlg = nullptr;

    const platform::TStrings* PredefItems = nullptr;
    TStringValidator ItemValidator;
    std::function<bool()> CloseValidator;
    bool Ready = false;
    bool FromList = false;

    // Sets up the edit or the predefined list and fills the list box.
    void Setup(const platform::TStrings& List, const platform::TStrings* Predef);
    // The text that would be added (the predefined list's choice or the edit's text).
    std::string CurrentText() const;
    void UpdateButtons();
    void ListClick();
    void AddClick();
    void DeleteClick();
    void DeleteAllClick();
    void LoadClick();
    void SaveClick();
    // Replaces the list's items by the usable lines of a text file; false when unreadable.
    bool LoadFromFile(const std::string& FileName);
    void ButtonsClick(platform::TObject* Sender) override;
};

// The list editor on a copy of List; on OK List takes the edited items and the result is
// true. Language sets the character set of the fonts; HelpContext the help topic; OnCreate
// may adjust the dialog before it shows.
bool EditStringListDialog(platform::TStrings& List, const platform::TStrings* PredefItems,
                          const std::string& Caption, const std::string& LabelText,
                          uint32_t Language, int32_t HelpContext, bool ShowLoadSave,
                          const TStringValidator& ItemValidator = {},
                          const std::function<bool()>& CloseValidator = {},
                          const std::function<void(TStrLstEditForm&)>& OnCreate = {});

// Lines of a loaded file as list items: sorted, then, from the last line to the first,
// empty lines, lines the validator refuses and lines equal (case included) to the line
// before them are dropped.
std::vector<std::string> CleanLoadedLines(std::vector<std::string> Lines,
                                          const TStringValidator& Validator);
// The first item (of a sorted list) that begins with the longest leading part of Text,
// ignoring case; -1 when no item shares even the first character.
int LongestPrefixItem(const std::vector<std::string>& Items, const std::string& Text);

} // namespace mv
