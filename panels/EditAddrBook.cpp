/*
 * One dialog with two uses: editing the entries of a single address book, or choosing addresses
 * from any book. Entries is a copy in memory, and while it is not empty row N of the list is
 * Entries[N]. Changes go to Entries first, then FillAddresses rebuilds the rows and UpdateControls
 * sets the memo and buttons to match. The book file is written by EditAddressBook after OK, while
 * ChooseAddresses just copies the selected entries out. BookRead is false after a failed read and
 * blocks both editing and saving.
 */
#include "panels/EditAddrBook.h"

#include <algorithm>

#include "foundation/Files.h"
#include "foundation/MsgBox.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/EditAddr.h"
#include "panels/ImportCSV.h"
#include "panels/ManageAddrBooks.h"
#include "panels/UiNames.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Keys.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr uint8_t DeleteAddressesQuestion = 21;
const char* const NoAddressesItem = "(No Addresses in this Address Book)";

} // namespace

TEditAddrBookFrm::TEditAddrBookFrm(TComponent* AOwner, bool ChooseMode, bool MultiSelect,
                                   const std::string& ABookFile, const std::string& ExcludeBook)
    : TStdDlgForm(AOwner), BookFile(ABookFile), FChooseMode(ChooseMode), FMultiSelect(MultiSelect),
      FExcludeBook(ExcludeBook) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(520, 360);
    if (!ChooseMode)
        SetCaption("Edit Address Book - " + AddressBookDisplayName(ABookFile));
    else
        SetCaption(MultiSelect ? "Choose Addresses" : "Choose Address From Address Book");
    BookPanel = Make<TPanel>(this, this, 0, 0, 520, 50);
    BookPanel->SetBevelOuter(platform::bvNone);
    BookCmbBx = List(this, BookPanel, 10, 24, 240);
    Label(this, BookPanel, 10, 6, "Address &Book:", BookCmbBx);
    BookCmbBx->OnChange = [this](TObject*) { BookCmbBxChange(); };
    BookPanel->SetVisible(ChooseMode);
    const int Top = ChooseMode ? 50 : 0;
    // With multiple selection the list is 30 pixels shorter to make room for the hint below it.
    const int ListH = MultiSelect ? 210 : 240;
    AddrLstBx = Make<TListBox>(this, this, 10, Top + 24, 240, ListH);
    AddrLstBx->SetMultiSelect(MultiSelect);
    Label(this, this, 10, Top + 6, "&Addresses:", AddrLstBx);
    AddrLstBx->OnClick = [this](TObject*) { UpdateControls(); };
    AddrLstBx->OnDblClick = [this](TObject*) {
        if (FChooseMode) {
            ButtonsClick(AddrLstBx);
            return;
        }
        // With Ctrl or Shift held the clicks belong to building a selection, so they must not open
        // the editor.
        if (!platform::IsKeyDown(platform::VK_CONTROL) && !platform::IsKeyDown(platform::VK_SHIFT))
            EditBtnClick();
    };
    AddrLstBx->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
        if (FMultiSelect && Shift.Contains(platform::ssCtrl) && Key == 'A') {
            SelectAll();
            // Cleared so that the list does not handle the letter as well.
            Key = 0;
        }
    };
    HintLbl = Make<TLabel>(this, this, 10, Top + 24 + ListH + 2, 240, 30,
                           "Hold Ctrl then click addresses to make multiple selections. Press "
                           "Ctrl+A to select all addresses.");
    HintLbl->SetWordWrap(true);
    HintLbl->SetVisible(MultiSelect);
    AddrMemo = Make<platform::TMemo>(this, this, 265, Top + 24, 245, ChooseMode ? ListH : 130);
    AddrMemo->SetReadOnly(true);
    AddrMemo->SetWordWrap(false);
    Label(this, this, 265, Top + 6, "&Selected Address:", AddrMemo);
    const int Btn = Top + 170;
    NewBtn = Make<TButton>(this, this, 265, Btn, 80, 23, "&New...");
    NewBtn->OnClick = [this](TObject*) { NewBtnClick(); };
    EditBtn = Make<TButton>(this, this, 350, Btn, 80, 23, "&Modify...");
    EditBtn->OnClick = [this](TObject*) { EditBtnClick(); };
    DelBtn = Make<TButton>(this, this, 435, Btn, 75, 23, "&Delete");
    DelBtn->OnClick = [this](TObject*) { DelBtnClick(); };
    AddBtn = Make<TButton>(this, this, 265, Btn + 30, 150, 23, "Import Addresses \xE2\x96\xBE");
    AddPopupMenu = new TPopupMenu(this);
    FromBookItem = new TMenuItem(AddPopupMenu);
    FromBookItem->SetCaption("From another &Mervolin Address Book...");
    FromBookItem->OnClick = [this](TObject*) { ImportFromBookClick(); };
    AddPopupMenu->Items()->Add(FromBookItem);
    FromCsvItem = new TMenuItem(AddPopupMenu);
    FromCsvItem->SetCaption("From a CSV file...");
    FromCsvItem->OnClick = [this](TObject*) { ImportFromCsvClick(); };
    AddPopupMenu->Items()->Add(FromCsvItem);
    AddBtn->OnClick = [this](TObject*) {
        // The menu opens at the lower left corner of the button.
        const TPoint P = AddBtn->ClientToScreen({0, AddBtn->Height()});
        AddPopupMenu->Popup(P.X, P.Y);
    };
    // Choosing addresses neither edits nor imports.
    for (TButton* B : {NewBtn, EditBtn, DelBtn, AddBtn})
        B->SetVisible(!ChooseMode);
    EditMailListBtn = Make<TButton>(this, this, 10, 325, 170, 23, "&Manage Address Books...");
    EditMailListBtn->OnClick = [this](TObject*) { ManageBtnClick(); };
    // Hidden while the address book editor is already open, as the button would open it a second
    // time.
    EditMailListBtn->SetVisible(!AddressBookEditorOpen());
    // Comes last because it fills and switches nearly all the controls made above.
    RefreshBooks();
}

void TEditAddrBookFrm::RefreshBooks() {
    // Refilling the box can look like a choice by the user; BookCmbBxChange does nothing while
    // FBusy is set.
    TBusyScope Busy(FBusy);
    FBooks.clear();
    for (const std::string& B : FindAddressBooks(AddressBookFolder()))
        if (FExcludeBook.empty() || B != FExcludeBook) FBooks.push_back(B);
    const int32_t Chosen = FillBookList(FBooks, BookCmbBx->Items(), BookFile);
    BookCmbBx->SetItemIndex(Chosen < 0 ? 0 : Chosen);
    BookCmbBx->SetEnabled(!FBooks.empty());
    // When editing, BookFile stays the one the caller gave and the hidden box has no say in it.
    if (FChooseMode) BookFile = Chosen < 0 ? std::string() : FBooks[size_t(Chosen)];
    // A book is read once: the entries of the book being edited are not thrown away when the
    // books are listed again (after "Manage Address Books...").
    if (FLoaded && BookFile == FLoadedBook)
        FillAddresses();
    else
        LoadBook();
}

void TEditAddrBookFrm::LoadBook() {
    // Set even if the read fails, so a refresh does not read a damaged book and warn about it
    // again.
    FLoaded = true;
    FLoadedBook = BookFile;
    Entries.clear();
    // Having no book at all is not a failure; BookRead turns false just for a file that could not
    // be read.
    BookRead = true;
    if (!BookFile.empty() && !LoadAddressBook(BookFile, Entries)) {
        BookRead = false;
        // Drops whatever was read before the failure, so half a book is never shown.
        Entries.clear();
        ShowWarningMsg(DamagedAddressBookMessage(BookFile));
    }
    FillAddresses();
}

void TEditAddrBookFrm::BookCmbBxChange() {
    if (FBusy) return;
    const int Row = BookCmbBx->ItemIndex();
    if (Row < 0 || size_t(Row) >= FBooks.size()) return;
    BookFile = FBooks[size_t(Row)];
    // The box is visible in choose mode only, where entries are not edited, so reading another
    // book loses no changes.
    LoadBook();
}

void TEditAddrBookFrm::FillAddresses() {
    TBusyScope Busy(FBusy);
    // Taken before the rows are cleared, to put the focus back at the same place.
    const int Focus = AddrLstBx->ItemIndex();
    AddrLstBx->Items().Clear();
    if (Entries.empty()) {
        // The list now has one row that stands for no entry. This is why other methods test
        // Entries and not the number of rows.
        AddrLstBx->Items().Add(FBooks.empty() && FChooseMode ? NoAddressBooksItem
                                                             : NoAddressesItem);
    } else {
        for (const TEnvAddress& E : Entries)
            AddrLstBx->Items().Add(E.Title);
        // Keeps the old row within the new list: row 4 with three entries left becomes 2, and -1
        // becomes 0.
        const int Row = std::clamp(Focus, 0, int(Entries.size()) - 1);
        AddrLstBx->SetItemIndex(Row);
        if (FMultiSelect) AddrLstBx->SetSelected(Row, true);
    }
    UpdateControls();
}

// The indexes come out in ascending order, which DelBtnClick relies on. The placeholder row is
// never reported, since empty Entries return at once.
std::vector<size_t> TEditAddrBookFrm::SelectedEntries() const {
    std::vector<size_t> Out;
    if (Entries.empty()) return Out;
    if (!FMultiSelect) {
        const int Row = AddrLstBx->ItemIndex();
        if (Row >= 0 && size_t(Row) < Entries.size()) Out.push_back(size_t(Row));
        return Out;
    }
    for (size_t I = 0; I < Entries.size(); ++I)
        if (AddrLstBx->Selected(int(I))) Out.push_back(I);
    return Out;
}

void TEditAddrBookFrm::UpdateControls() {
    const bool Any = !Entries.empty();
    AddrLstBx->SetEnabled(Any);
    // In a list with multiple selection at least one address stays selected: if the last one was
    // deselected, the focused row is selected again.
    if (Any && FMultiSelect && AddrLstBx->SelCount() == 0) {
        const int Row = std::max(0, AddrLstBx->ItemIndex());
        AddrLstBx->SetSelected(Row, true);
    }
    const std::vector<size_t> Sel = SelectedEntries();
    // The memo and the Modify button need exactly one address; Delete works with several.
    const bool One = Any && (!FMultiSelect || Sel.size() == 1);
    const int Focus = AddrLstBx->ItemIndex();
    std::string Shown;
    if (One && Focus >= 0 && size_t(Focus) < Entries.size()) {
        Shown = Entries[size_t(Focus)].Address;
        // The memo gets LF line ends; Shown is a copy, so the entry keeps its CR LF.
        for (size_t P; (P = Shown.find("\r\n")) != std::string::npos;)
            Shown.replace(P, 2, "\n");
    }
    AddrMemo->SetText(Shown);
    AddrMemo->SetEnabled(One);
    EditBtn->SetEnabled(One && BookRead);
    DelBtn->SetEnabled(Any && BookRead);
    NewBtn->SetEnabled(BookRead);
    AddBtn->SetEnabled(BookRead);
    // When editing, OK stays enabled even for an empty book, because removing all the addresses is
    // a valid change.
    if (FChooseMode)
        if (TDlgButton* Ok = DlgButtons()->ButtonsByKind(dbkOK)) Ok->SetEnabled(Any);
}

void TEditAddrBookFrm::SortAndSelect(const std::string& Title) {
    SortAddresses(Entries);
    FillAddresses();
    // FillAddresses has just selected a row by its old position, which after sorting may be
    // another address, so the selection starts afresh.
    if (FMultiSelect)
        for (int I = 0; I < AddrLstBx->Count(); ++I)
            AddrLstBx->SetSelected(I, false);
    for (size_t I = 0; I < Entries.size(); ++I)
        if (Entries[I].Title == Title) {
            AddrLstBx->SetItemIndex(int(I));
            if (FMultiSelect) AddrLstBx->SetSelected(int(I), true);
        }
    // If no title matched, as with the empty title after an import without addresses, this selects
    // the focused row again.
    UpdateControls();
}

void TEditAddrBookFrm::SelectAll() {
    // With no entries the one row is the placeholder, which must not be selected.
    if (!FMultiSelect || Entries.empty()) return;
    for (int I = 0; I < AddrLstBx->Count(); ++I)
        AddrLstBx->SetSelected(I, true);
    UpdateControls();
}

void TEditAddrBookFrm::NewBtnClick() {
    // Book is there just to fill the parameter; without the book choice EditAddress leaves it
    // alone.
    std::string Title, Address, Book;
    if (!EditAddress(Title, Address, Book, false)) return;
    // SortAddresses can drop a duplicate, so comparing the counts afterwards tells whether the new
    // entry survived.
    const size_t Before = Entries.size();
    Entries.push_back({Title, Address});
    SortAddresses(Entries);
    // A duplicate of an existing entry is gone again: nothing new to select.
    std::string Final;
    if (Entries.size() > Before) {
        // The new entry kept its title or got a numbered one; it is the one with this address.
        for (const TEnvAddress& E : Entries)
            if (StripTitleNumber(E.Title) == StripTitleNumber(Title) &&
                SameAddressText(E.Address, Address))
                Final = E.Title;
    }
    // Needed even when nothing was added, as sorting may have moved the entries under the old
    // rows.
    FillAddresses();
    if (!Final.empty()) SortAndSelect(Final);
}

void TEditAddrBookFrm::EditBtnClick() {
    const int Row = AddrLstBx->ItemIndex();
    // A double click gets here without the button, so its state is checked too; it is disabled for
    // several selected addresses and for a book that could not be read.
    if (Row < 0 || size_t(Row) >= Entries.size() || !EditBtn->Enabled()) return;
    // The editor works on copies, so Cancel leaves the entry as it was.
    std::string Title = Entries[size_t(Row)].Title, Address = Entries[size_t(Row)].Address, Book;
    if (!EditAddress(Title, Address, Book, false)) return;
    // The rotation that follows moves this entry to the end and keeps the order of the others:
    // with Row 1, A B C D becomes A C D B.
    Entries[size_t(Row)] = {Title, Address};
    // The edited entry goes last so that a clash renames it, not an untouched one.
    std::rotate(Entries.begin() + Row, Entries.begin() + Row + 1, Entries.end());
    SortAddresses(Entries);
    // The typed title serves if the search finds no entry; otherwise the title that sorting gave
    // the entry is used.
    std::string Final = Title;
    for (const TEnvAddress& E : Entries)
        if (StripTitleNumber(E.Title) == StripTitleNumber(Title) &&
            SameAddressText(E.Address, Address))
            Final = E.Title;
    SortAndSelect(Final);
}

void TEditAddrBookFrm::DelBtnClick() {
    const std::vector<size_t> Sel = SelectedEntries();
    if (Sel.empty()) return;
    if (ShowOptionalMsgDlg("Are you sure that you want to delete the selected address(es)?",
                           mtConfirmation, DeleteAddressesQuestion) != mrYes)
        return;
    // Deletes from the back, because erasing a lower index first would shift the higher ones still
    // to come.
    for (size_t K = Sel.size(); K-- > 0;)
        Entries.erase(Entries.begin() + std::ptrdiff_t(Sel[K]));
    FillAddresses();
    if (!Entries.empty()) {
        // Picks the entry that followed the last deleted one. Deleting rows 1 and 3 of five gives
        // 3 - 1 = 2, where the former row 4 now stands. Deleting rows 3 and 4 gives 3, which is
        // cut to 2, the last row left.
        const int Row = std::min(int(Sel.back() - (Sel.size() - 1)), int(Entries.size()) - 1);
        if (FMultiSelect)
            for (int I = 0; I < AddrLstBx->Count(); ++I)
                AddrLstBx->SetSelected(I, I == Row);
        AddrLstBx->SetItemIndex(Row);
    }
    UpdateControls();
}

void TEditAddrBookFrm::ImportFromBookClick() {
    // The count includes the book being edited, so a single book means there is no other to import
    // from.
    if (FindAddressBooks(AddressBookFolder()).size() <= 1) {
        ShowInfoMsg("Sorry but no other Mervolin Address Book is available. Note that you can "
                    "only import addresses from proprietary Mervolin Address Books.");
        return;
    }
    TEnvAddressList Chosen;
    // Opens this same dialog a second time in choose mode, with the current book left out of its
    // list.
    if (!ChooseAddresses(BookFile, Chosen, true) || Chosen.empty()) return;
    // The title is remembered now, because after sorting the last imported entry can be anywhere.
    const std::string Last = Chosen.back().Title;
    // Imported entries go behind the existing ones, so that a title clash renames the import, as
    // in EditBtnClick.
    Entries.insert(Entries.end(), Chosen.begin(), Chosen.end());
    SortAndSelect(Last);
}

void TEditAddrBookFrm::ImportFromCsvClick(const std::string& File) {
    std::string Name = File;
    // With a file name given the open dialog is skipped; the menu item passes none.
    if (Name.empty()) {
        platform::TOpenDialog Dialog(this);
        Dialog.Title = "Open CSV File";
        Dialog.Filter = "Comma Separated Values Files (*.csv)|*.csv";
        if (!Dialog.Execute()) return;
        Name = Dialog.FileName;
    }
    TEnvAddressList Imported;
    if (!ImportCSV(Name, Imported)) return;
    const std::string Last = Imported.empty() ? std::string() : Imported.back().Title;
    Entries.insert(Entries.end(), Imported.begin(), Imported.end());
    SortAndSelect(Last);
    // Counts the addresses read from the file, including those that sorting dropped as duplicates.
    ShowInfoMsg(FillPattern("Imported %s address(es).", {std::to_string(Imported.size())}));
}

void TEditAddrBookFrm::ManageBtnClick() {
    ShowAddressBookEditor();
    // Books may have been added, renamed or removed. If the current book is still the same one,
    // its unsaved entries are kept.
    RefreshBooks();
}

void TEditAddrBookFrm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    // The OK button is disabled for an empty book, but a double click on the list also ends up
    // here, so the selection is checked once more after the base call has set the result.
    if (FChooseMode && ModalResult() == platform::mrOk && SelectedEntries().empty())
        SetModalResult(platform::mrNone);
}

bool EditAddressBook(const std::string& BookFile) {
    // A trial read, so that a damaged book gives a message and no window. The form reads the book
    // again for itself.
    TEnvAddressList Probe;
    if (!LoadAddressBook(BookFile, Probe)) {
        ShowWarningMsg(DamagedAddressBookMessage(BookFile));
        return false;
    }
    // Paired with PopCurrentFolder below; a return added in between would have to pop as well.
    PushCurrentFolder();
    auto* Form =
        platform::TForm::Create<TEditAddrBookFrm>(nullptr, false, true, BookFile, std::string());
    // BookRead matters for the file: after a failed read Entries is empty, and saving it would
    // replace the book with an empty one.
    bool Ok = Form->ShowModal() == platform::mrOk && Form->BookRead;
    if (Ok && !SaveAddressBook(BookFile, Form->Entries)) {
        ShowWarningMsg("The Address Book \"" + AddressBookDisplayName(BookFile) +
                       "\" could not be saved.");
        Ok = false;
    }
    delete Form;
    PopCurrentFolder();
    return Ok;
}

// Chosen entries are appended to List and the result depends on List not being empty, so callers
// should pass an empty one.
bool ChooseAddresses(const std::string& ExcludeBook, TEnvAddressList& List, bool MultiSelect) {
    auto& Env = Options.Internal.Envelopes;
    auto* Form = platform::TForm::Create<TEditAddrBookFrm>(nullptr, true, MultiSelect,
                                                           Env.LastAddrBook, ExcludeBook);
    // The address chosen last is selected at the start.
    for (size_t I = 0; I < Form->Entries.size(); ++I)
        if (Form->Entries[I].Title == Env.LastAddr) Form->SortAndSelect(Env.LastAddr);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    if (Ok) {
        for (const size_t I : Form->SelectedEntries())
            List.push_back(Form->Entries[I]);
        Env.LastAddrBook = Form->BookFile;
        // The last address is remembered for a single choice only; with several the earlier one
        // stays, while the book is remembered in both cases.
        if (Form->SelectedEntries().size() == 1)
            Env.LastAddr = Form->Entries[Form->SelectedEntries()[0]].Title;
    }
    delete Form;
    return Ok && !List.empty();
}

} // namespace mv
