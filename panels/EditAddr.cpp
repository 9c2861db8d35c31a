/*
 * Edits the title and text of one address in a modal dialog, if wanted together with the book it
 * belongs to. EditAddress creates the form, fills it from the caller's strings and copies the
 * values back on OK; after Cancel the strings are unchanged. The memo works with LF line ends
 * while entries hold CR LF, so the text is converted on the way in and by AddressText on the way
 * out. Row numbers of the book box are indexes into Books, so both have to be filled together.
 */
#include "panels/EditAddr.h"

#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/AddressBook.h"
#include "panels/DialogBuilders.h"
#include "panels/ManageAddrBooks.h"
#include "panels/UiNames.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t BookPanelHeight = 50;

} // namespace

TEditAddrForm::TEditAddrForm(TComponent* AOwner, bool ChooseBook)
    : TStdDlgForm(AOwner), FChooseBook(ChooseBook) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // Without the book choice the other controls move up by the panel's height. The panel is then
    // hidden, not left out, so BookCmbBx exists either way.
    const int32_t Top = ChooseBook ? BookPanelHeight : 0;
    SetClientSize(420, 250 + Top);
    BookPanel = Make<TPanel>(this, this, 0, 0, 420, BookPanelHeight);
    BookPanel->SetBevelOuter(platform::bvNone);
    BookCmbBx = List(this, BookPanel, 10, 24, 260);
    Label(this, BookPanel, 10, 6, "Address &Book:", BookCmbBx);
    BookPanel->SetVisible(ChooseBook);
    AddrNameEdt = Make<TEdit>(this, this, 10, Top + 40, 260, 21);
    AddrNameEdt->SetMaxLength(MaxAddressTitleLength);
    Label(this, this, 10, Top + 6, "Address &Title", AddrNameEdt);
    Make<TLabel>(this, this, 10, Top + 22, 400, 15,
                 "(e.g., \"Milky Way Co.\" or \"My Home Address\"):");
    AddrMemo = Make<platform::TMemo>(this, this, 10, Top + 88, 260, 110);
    AddrMemo->SetMaxLength(MaxAddressLength);
    AddrMemo->SetWordWrap(false);
    AddrMemo->Font().SetName("Arial");
    Label(this, this, 10, Top + 70, "&Address:", AddrMemo);
    Make<TLabel>(this, this, 285, Top + 70, 120, 15, "Example:");
    auto* Sample = Make<TLabel>(this, this, 285, Top + 88, 130, 70,
                                "Jane Smith\n12 Harbour Road\nBrightwater, ME 04011\nUSA");
    Sample->Font().SetName("Arial");
    if (ChooseBook) {
        // Lists the books again whenever the window becomes active, since they may have changed
        // meanwhile. The chosen file is looked up before FillBooks replaces Books.
        OnActivate = [this](TObject*) {
            const int Row = BookCmbBx->ItemIndex();
            FillBooks(Row >= 0 && size_t(Row) < Books.size() ? Books[size_t(Row)] : "");
        };
    }
}

void TEditAddrForm::FillBooks(const std::string& Keep) {
    Books = SortBooksByName(FindAddressBooks(AddressBookFolder()));
    const int32_t Row = FillBookList(Books, BookCmbBx->Items(), Keep);
    // Falls back to the first book when Keep is not in the list.
    BookCmbBx->SetItemIndex(Row < 0 ? 0 : Row);
    BookCmbBx->SetEnabled(!Books.empty());
    if (TDlgButton* Ok = DlgButtons()->ButtonsByKind(dbkOK)) Ok->SetEnabled(!Books.empty());
}

std::string TEditAddrForm::AddressText() const {
    return FillEmptyAddressLines(AddrMemo->Text());
}

bool TEditAddrForm::Validate() {
    if (AddrNameEdt->Text().empty()) {
        AddrNameEdt->SetFocus();
        ShowInfoMsg("Please specify address title.");
        return false;
    }
    // An address made of nothing but spaces, tabs and line ends counts as missing.
    if (AddrMemo->Text().find_first_not_of(" \r\n\t") == std::string::npos) {
        AddrMemo->SetFocus();
        ShowInfoMsg("Please specify address.");
        return false;
    }
    return true;
}

void TEditAddrForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    // Has to follow the base call, which sets the modal result that is taken back here.
    if (IsOkButton(Sender) && !Validate()) SetModalResult(platform::mrNone);
}

bool EditAddress(std::string& Title, std::string& Address, std::string& BookFile, bool ChooseBook) {
    auto* Form = platform::TForm::Create<TEditAddrForm>(nullptr, ChooseBook);
    Form->SetCaption(Title.empty() ? "New Address" : "Modify Address");
    Form->AddrNameEdt->SetText(Title);
    std::string Shown = Address;
    // Each replacement makes the text one character shorter, so the loop ends even for odd input:
    // "A\r\r\nB" takes two passes to become "A\nB".
    for (size_t P; (P = Shown.find("\r\n")) != std::string::npos;)
        Shown.replace(P, 2, "\n");
    Form->AddrMemo->SetText(Shown);
    if (ChooseBook) Form->FillBooks(BookFile);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    if (Ok) {
        Title = Form->AddrNameEdt->Text();
        Address = Form->AddressText();
        const int Row = Form->BookCmbBx->ItemIndex();
        // Without a valid row BookFile keeps the caller's value.
        if (ChooseBook && Row >= 0 && size_t(Row) < Form->Books.size())
            BookFile = Form->Books[size_t(Row)];
    }
    delete Form;
    return Ok;
}

} // namespace mv
