// The address book dialog: edits the entries of one book, or chooses one or several
// addresses from any book (for envelopes, Insert Addresses and importing from another book).
#pragma once

#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "panels/AddressBook.h"

namespace mv {

namespace platform {
class TButton;
class TComboBox;
class TLabel;
class TListBox;
class TMemo;
class TMenuItem;
class TPanel;
class TPopupMenu;
} // namespace platform

class TEditAddrBookFrm : public TStdDlgForm {
public:
    TEditAddrBookFrm(platform::TComponent* AOwner, bool ChooseMode, bool MultiSelect,
                     const std::string& BookFile, const std::string& ExcludeBook);

    platform::TPanel* BookPanel = nullptr;
    platform::TComboBox* BookCmbBx = nullptr;
    platform::TListBox* AddrLstBx = nullptr;
    platform::TLabel* HintLbl = nullptr;
    platform::TMemo* AddrMemo = nullptr;
    platform::TButton* NewBtn = nullptr;
    platform::TButton* EditBtn = nullptr;
    platform::TButton* DelBtn = nullptr;
    platform::TButton* AddBtn = nullptr;
    platform::TPopupMenu* AddPopupMenu = nullptr;
    platform::TMenuItem* FromBookItem = nullptr;
    platform::TMenuItem* FromCsvItem = nullptr;
    platform::TButton* EditMailListBtn = nullptr;

    // The entries of the current book, in list order.
    TEnvAddressList Entries;
    std::string BookFile;
    // False when the current book could not be read (its entries are then empty and the
    // book is never written).
    bool BookRead = true;

    // Lists the books, reads the current one when it is another book than the one read last
    // (the entries being edited stay as they are) and rebuilds the address list.
    void RefreshBooks();
    void BookCmbBxChange();
    void NewBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    void ImportFromBookClick();
    // Imports from a CSV file chosen in the open dialog (File given: that file).
    void ImportFromCsvClick(const std::string& File = {});
    void ManageBtnClick();
    void SelectAll();
    // The entries selected, in list order.
    std::vector<size_t> SelectedEntries() const;
    // Orders the entries and selects the one titled Title alone (none when it is gone).
    void SortAndSelect(const std::string& Title);
    void UpdateControls();
    void ButtonsClick(platform::TObject* Sender) override;

private:
    void LoadBook();
    void FillAddresses();
    bool FChooseMode, FMultiSelect;
    std::string FExcludeBook;
    std::vector<std::string> FBooks;
    // The book whose entries Entries holds (empty before the first read).
    std::string FLoadedBook;
    bool FLoaded = false;
    bool FBusy = false;
};

// Edits one book; on OK its entries are written back. False when the book could not be read
// (a message says so and nothing changes) or the dialog was cancelled.
bool EditAddressBook(const std::string& BookFile);
// Chooses addresses, starting at the book last used; on OK List receives the chosen entries.
bool ChooseAddresses(const std::string& ExcludeBook, TEnvAddressList& List, bool MultiSelect);

} // namespace mv
