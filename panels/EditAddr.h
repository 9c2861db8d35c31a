// The address editor: the title and address of one address-book entry, optionally with the
// choice of the book it goes to.
#pragma once

#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"

namespace mv {

namespace platform {
class TComboBox;
class TEdit;
class TMemo;
class TPanel;
} // namespace platform

class TEditAddrForm : public TStdDlgForm {
public:
    TEditAddrForm(platform::TComponent* AOwner, bool ChooseBook);

    platform::TPanel* BookPanel = nullptr;
    platform::TComboBox* BookCmbBx = nullptr;
    platform::TEdit* AddrNameEdt = nullptr;
    platform::TMemo* AddrMemo = nullptr;
    // The book file of each row of the book box.
    std::vector<std::string> Books;

    // Lists the books, keeping the chosen one by name; OK is disabled without a book.
    void FillBooks(const std::string& Keep);
    // The address typed, lines joined by CR LF, empty inner lines made single spaces.
    std::string AddressText() const;
    bool Validate();
    void ButtonsClick(platform::TObject* Sender) override;

private:
    bool FChooseBook;
};

// The editor, "New Address" for an empty title, else "Modify Address". On OK Title, Address
// and (with ChooseBook) BookFile hold the entry.
bool EditAddress(std::string& Title, std::string& Address, std::string& BookFile, bool ChooseBook);

} // namespace mv
