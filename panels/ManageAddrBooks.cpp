/*
 * Runs the dialog that manages the address-book folder, and the commands that open it or insert
 * addresses from its books. RefreshBooks is the hub: it rereads the folder and rebuilds the list
 * box and Books together, because a list row is used directly as an index into Books. The button
 * handlers change files or the folder setting and then call it, so the dialog keeps no other
 * record of what is on disk. The insert command checks that a book exists, lets the user choose
 * addresses, turns them into paragraphs and hands the text to the document.
 */
#include "panels/ManageAddrBooks.h"

#include "document/Doc.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "foundation/Backups.h"
#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/BackupFrm.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/AddressBook.h"
#include "panels/DialogBuilders.h"
#include "panels/EditAddrBook.h"
#include "panels/FolderMove.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/ui/Dialogs.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t AddrBooksHelpTopic = 36500;

// Counts living forms: raised at the end of the constructor, lowered in the destructor. With two
// alive, destroying one still leaves AddressBookEditorOpen true.
int ManagersOpen = 0;

// The same texts go to the check of the target and to the move itself. They are matched to the
// fields by position, so their order matters.
const TFolderMoveTexts AddressBookMoveTexts = {
    "Address Books cannot be saved to a drive root. Please select another folder.",
    "The Address Books cannot be moved into a folder inside their folder, nor into a folder "
    "that holds it. Please select another folder.",
    "The Address Books could not be copied to \"%s\". They stay where they were."};

// Both names go through NormalFolderName, which also gives the form the setting is stored in, so
// differences that it evens out do not count as another folder.
bool SameBookFolder(const std::string& A, const std::string& B) {
    return NormalFolderName(A) == NormalFolderName(B);
}

// Only a forward slash separates: "books/a.txt" gives "books", while a bare "a.txt" gives an empty
// string.
std::string BookFolderOf(const std::string& File) {
    const size_t Slash = File.rfind('/');
    return Slash == std::string::npos ? std::string() : File.substr(0, Slash);
}

} // namespace

TManageAddrBookFrm::TManageAddrBookFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetCaption("Address Books");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(400, 300);
    SetHelpTopic(AddrBooksHelpTopic);
    FldrEdt = Make<TEdit>(this, this, 10, 28, 290, 21);
    FldrEdt->SetReadOnly(true);
    FldrEdt->SetColor(clBtnFace);
    Label(this, this, 10, 10, "Address Book &folder:", FldrEdt);
    ChooseFldrBtn = Make<TButton>(this, this, 310, 27, 80, 23, "Bro&wse...");
    ChooseFldrBtn->OnClick = [this](TObject*) { ChooseFldrBtnClick(); };
    AvailLstBx = Make<TListBox>(this, this, 10, 78, 290, 170);
    Label(this, this, 10, 60, "Available Address &Books:", AvailLstBx);
    AvailLstBx->OnDblClick = [this](TObject*) { EditBtnClick(); };
    NewBtn = Make<TButton>(this, this, 310, 78, 80, 23, "&New...");
    NewBtn->OnClick = [this](TObject*) { NewBtnClick(); };
    EditBtn = Make<TButton>(this, this, 310, 106, 80, 23, "&Edit...");
    EditBtn->OnClick = [this](TObject*) { EditBtnClick(); };
    DelBtn = Make<TButton>(this, this, 310, 134, 80, 23, "&Delete");
    DelBtn->OnClick = [this](TObject*) { DelBtnClick(); };
    DlgButtons()->SetButtonIndexes(" 0");
    DlgButtons()->CreateButtons();
    if (TDlgButton* Close = DlgButtons()->ButtonsByKind(dbkCancel)) Close->SetCaption("Close");
    // Activation rereads the folder, so books added or removed while another window was in front
    // show up on return.
    OnActivate = [this](TObject*) { RefreshBooks(); };
    ++ManagersOpen;
    // This needs the edit box, the list and the Edit and Delete buttons, so it comes after all of
    // them are made.
    RefreshBooks();
}

TManageAddrBookFrm::~TManageAddrBookFrm() {
    --ManagersOpen;
}

// Rebuilds everything the dialog shows from the folder. The selection falls back in steps: the
// book named by Select, else the old row number, else the nearest row that still exists.
void TManageAddrBookFrm::RefreshBooks(const std::string& Select) {
    const std::string Folder = AddressBookFolder();
    FldrEdt->SetText(Folder);
    // A folder the box cuts off shows whole as the box's hint.
    platform::TCanvas Measure;
    Measure.Font().Assign(FldrEdt->Font());
    const bool Clipped = Measure.TextWidth(platform::Utf8ToWide(Folder)) > FldrEdt->ClientWidth() - 6;
    // The hint is cleared when the folder fits, otherwise the text of an earlier, longer folder
    // would remain.
    FldrEdt->SetHint(Clipped ? Folder : std::string());
    FldrEdt->SetShowHint(Clipped);
    ForceDirectories(Folder);
    // Read before Items().Clear() below, which takes the selection with the rows.
    const int Row = AvailLstBx->ItemIndex();
    Books = SortBooksByName(FindAddressBooks(Folder));
    AvailLstBx->Items().Clear();
    for (const std::string& B : Books)
        AvailLstBx->Items().Add(AddressBookDisplayName(B));
    // With the last of five books deleted, row 4 is clamped to 3, the new last row; no selection
    // (-1) becomes row 0. The empty case is split off because std::clamp needs an upper bound that
    // is not below the lower one.
    int Chosen = Books.empty() ? -1 : std::clamp(Row, 0, int(Books.size()) - 1);
    for (size_t I = 0; I < Books.size(); ++I)
        if (!Select.empty() && Books[I] == Select) Chosen = int(I);
    AvailLstBx->SetItemIndex(Chosen);
    AvailLstBx->SetEnabled(!Books.empty());
    EditBtn->SetEnabled(!Books.empty());
    DelBtn->SetEnabled(!Books.empty());
}

// Moves the books to another folder. A refused target reopens the folder dialog, while cancelling
// or choosing the present folder ends without any change.
void TManageAddrBookFrm::ChooseFldrBtnClick() {
    const std::string Old = AddressBookFolder();
    while (true) {
        std::string Chosen = Old;
        AddPathDelimiter(Chosen);
        if (!BrowseForFolder("Choose a folder for your Address Books:", Chosen)) return;
        if (SameBookFolder(Chosen, Old)) return;
        if (const std::string Refusal = CheckFolderMoveTarget(Old, Chosen, AddressBookMoveTexts);
            !Refusal.empty()) {
            ShowInfoMsg(Refusal);
            continue;
        }
        // With an empty old folder the question is skipped and these defaults go to the move as
        // they are.
        int32_t Action = fcaIgnore;
        bool Overwrite = false;
        if (!IsFolderEmpty(Old) && !AskSystemFolderChange(Action, Overwrite)) return;
        if (const std::string Error =
                MoveFolderTree(Old, Chosen, Action, Overwrite, CopyFolder, AddressBookMoveTexts);
            !Error.empty()) {
            ShowWarningMsg(Error);
            return;
        }
        // Reached only after the move reported no error. A failed move returns above, so the
        // setting goes on naming the folder where the books are.
        Options.Internal.Envelopes.AddrBookFldr = NormalFolderName(Chosen);
        RefreshBooks();
        return;
    }
}

void TManageAddrBookFrm::NewBtnClick() {
    const std::string Folder = AddressBookFolder();
    ForceDirectories(Folder);
    std::string Proposed;
    // Stops at the first number without a file, so gaps are filled: with books 1 and 3 present it
    // proposes "My Address Book 2.txt".
    for (int32_t N = 1;; ++N) {
        Proposed = "My Address Book " + std::to_string(N) + ".txt";
        platform::TFileInfo Info;
        if (!platform::GetFileInfo(Folder + "/" + Proposed, Info, false)) break;
    }
    platform::TSaveDialog Dialog(this);
    Dialog.Title = "Create New Address Book";
    Dialog.Filter = "Text Files (*.txt)|*.txt";
    Dialog.DefaultExt = "txt";
    Dialog.Options |= platform::ofOverwritePrompt;
    Dialog.InitialDir = Folder;
    Dialog.FileName = Folder + "/" + Proposed;
    while (true) {
        if (!Dialog.Execute()) return;
        std::string File = Dialog.FileName;
        // "Friends" becomes "Friends.txt" and "notes.doc" becomes "notes.doc.txt", while "A.TXT"
        // stays. The length is tested first because size() - 4 would wrap around for a shorter
        // name.
        if (File.size() < 4 || !SameTextIgnoreCase(File.substr(File.size() - 4), ".txt"))
            File += ".txt";
        // A book saved elsewhere would not be listed, since RefreshBooks looks only in the
        // assigned folder. The user is told so and the dialog opens again.
        if (!SameBookFolder(BookFolderOf(File), Folder)) {
            ShowInfoMsg(FillPattern(
                "All Address Books should be saved to their assigned folder:\r\"%s\"", {Folder}));
            continue;
        }
        if (!SaveAddressBook(File, {})) {
            ShowWarningMsg("The Address Book \"" + File + "\" could not be created.");
            return;
        }
        RefreshBooks(File);
        return;
    }
}

void TManageAddrBookFrm::EditBtnClick() {
    const int Row = AvailLstBx->ItemIndex();
    // A double-click on the list also lands here, without passing the button's enabled state, so
    // the row is checked again.
    if (Row < 0 || size_t(Row) >= Books.size()) return;
    // A copy, not a reference: RefreshBooks replaces Books, and it can also run from OnActivate
    // when the editor closes.
    const std::string Book = Books[size_t(Row)];
    EditAddressBook(Book);
    RefreshBooks(Book);
}

void TManageAddrBookFrm::DelBtnClick() {
    const int Row = AvailLstBx->ItemIndex();
    if (Row < 0 || size_t(Row) >= Books.size()) return;
    if (ShowMsgDlg("Are you sure that you want to delete the selected Address Book?",
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    DeleteToRecycleBin(Books[size_t(Row)]);
    // No name is passed, so the row number stays and the selection falls on the book that followed
    // the deleted one, or on the new last one.
    RefreshBooks();
}

// The form has no owner, so it is deleted here. That also runs the destructor that lowers
// ManagersOpen.
void ShowAddressBookEditor() {
    auto* Form = platform::TForm::Create<TManageAddrBookFrm>(nullptr);
    Form->ShowModal();
    delete Form;
}

bool AddressBookEditorOpen() {
    return ManagersOpen > 0;
}

bool CheckAddressBooksAvailable() {
    if (!FindAddressBooks(AddressBookFolder()).empty()) return true;
    if (ShowMsgDlg("No address books are currently available.\rCreating Address Books is easy "
                   "with the Address Book Editor.\rWould you like to launch the Address Book "
                   "Editor right now?",
                   mtConfirmation, mbYesNo) == mrYes)
        ShowAddressBookEditor();
    // The folder is not searched again after the manager closes, so the caller stops even if a
    // book was just created.
    return false;
}

int32_t FillBookList(const std::vector<std::string>& Files, platform::TStrings& Items,
                     const std::string& Keep) {
    Items.Clear();
    if (Files.empty()) {
        Items.Add(NoAddressBooksItem);
        // The list now has one item that stands for no file, so callers must not use its position
        // as an index into Files.
        return -1;
    }
    int32_t Row = 0;
    for (size_t I = 0; I < Files.size(); ++I) {
        const std::string Name = AddressBookDisplayName(Files[I]);
        Items.Add(Name);
        if (!Keep.empty() && Row == 0 && SameAddressTitle(Name, AddressBookDisplayName(Keep)))
            Row = int32_t(I);
    }
    // An exact file match overrides the title match found above, so of two books with the same
    // title the one named by Keep is selected.
    for (size_t I = 0; I < Files.size(); ++I)
        if (Files[I] == Keep) Row = int32_t(I);
    return Row;
}

// Each line ends with a carriage return, and one more separates addresses: "A\r\nB" followed by
// "C" gives "A\rB\r\rC\r".
std::u16string AddressesAsParagraphs(const std::vector<std::string>& Addresses) {
    std::u16string Text;
    for (const std::string& Address : Addresses) {
        if (!Text.empty()) Text += u"\r";
        std::string Line;
        // Runs one step past the last character so that a final line without a break is written
        // too.
        for (size_t I = 0; I <= Address.size(); ++I) {
            if (I == Address.size() || Address[I] == '\r' || Address[I] == '\n') {
                // A carriage return and line feed pair counts as one break; without the skip it
                // would add an empty paragraph.
                if (I < Address.size() && Address[I] == '\r' && I + 1 < Address.size() &&
                    Address[I + 1] == '\n')
                    ++I;
                // Converted a whole line at a time, so a multibyte UTF-8 character is never split.
                Text += platform::Utf8ToWide(Line) + u"\r";
                Line.clear();
            } else {
                Line += Address[I];
            }
        }
    }
    return Text;
}

void AddAddressBookCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmAddressBooks, {[](TCommandManager&) { return true; },
                                 [](TCommandManager&, const void*) {
                                     ShowAddressBookEditor();
                                     return true;
                                 }});
    Windows.Add(cmInsertAddresses, {nullptr, [](TCommandManager& Manager, const void*) {
                                        TDoc* Doc = Manager.GetCommandDoc();
                                        // True is returned even when nothing is inserted, here and
                                        // when the chooser is cancelled or returns no addresses.
                                        if (!Doc || !CheckAddressBooksAvailable()) return true;
                                        TEnvAddressList Chosen;
                                        if (!ChooseAddresses({}, Chosen, true) || Chosen.empty())
                                            return true;
                                        std::vector<std::string> Addresses;
                                        for (const TEnvAddress& E : Chosen)
                                            Addresses.push_back(E.Address);
                                        TMemory Text;
                                        // Appends the UTF-16 text one 16-bit unit at a time, so a
                                        // surrogate pair takes two words; efUnicodeText goes along
                                        // with this buffer.
                                        for (const char16_t C : AddressesAsParagraphs(Addresses))
                                            Text.AppendWord(uint16_t(C));
                                        uint16_t Flags = efUnicodeText;
                                        Doc->PerformOperation(opTypeFormattedText, {&Text, Flags});
                                        return true;
                                    }});
}

} // namespace mv
