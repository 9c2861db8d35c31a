// The "Address Books" manager: the books of the address-book folder, the folder's move, and
// new, edited and deleted books. Also the checks the envelope and address commands make
// before they need a book, and the Address Books and Insert Addresses commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"

namespace mv {

class TPanelCommandWindows;
class TDoc;

namespace platform {
class TButton;
class TEdit;
class TListBox;
class TStrings;
} // namespace platform

class TManageAddrBookFrm : public TStdDlgForm {
public:
    explicit TManageAddrBookFrm(platform::TComponent* AOwner);
    ~TManageAddrBookFrm() override;

    platform::TEdit* FldrEdt = nullptr;
    platform::TButton* ChooseFldrBtn = nullptr;
    platform::TListBox* AvailLstBx = nullptr;
    platform::TButton* NewBtn = nullptr;
    platform::TButton* EditBtn = nullptr;
    platform::TButton* DelBtn = nullptr;
    // The book file of each row of the list.
    std::vector<std::string> Books;

    // Shows the folder (made when missing) and lists its books; Select names the book to
    // select (else the row stays).
    void RefreshBooks(const std::string& Select = {});
    void ChooseFldrBtnClick();
    void NewBtnClick();
    void EditBtnClick();
    void DelBtnClick();
};

// The item of a book list without books.
constexpr const char* NoAddressBooksItem = "(No Address Books available)";

// The manager, modal. While it is open the book dialog hides its manager button.
void ShowAddressBookEditor();
bool AddressBookEditorOpen();
// True when the folder holds a book; otherwise offers to open the manager (still false).
bool CheckAddressBooksAvailable();
// The display names of Files into Items; the row of the book named Keep, else 0; -1 and the
// one item "(No Address Books available)" when there is no book.
int32_t FillBookList(const std::vector<std::string>& Files, platform::TStrings& Items,
                     const std::string& Keep);
// The text Insert Addresses types: each address its lines as paragraphs, an empty paragraph
// between addresses.
std::u16string AddressesAsParagraphs(const std::vector<std::string>& Addresses);

// The Address Books (5105) and Insert Addresses (5100) commands.
void AddAddressBookCommands(TPanelCommandWindows& Windows);

} // namespace mv
