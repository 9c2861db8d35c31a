// The address book dialogs as a user drives them: the manager (new, edit, delete, folder
// move), the book dialog (new, modify, delete, CSV import), choosing addresses, and damaged
// books and CSV files that change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/BackupFrm.h"
#include "panels/AddressBook.h"
#include "panels/EditAddr.h"
#include "panels/EditAddrBook.h"
#include "panels/ImportCSV.h"
#include "panels/ManageAddrBooks.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/DialogTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Fixture that scripts modal windows. A dialog's answer may press a button that opens another
// window; that window is answered, and closed, before the button call returns. The answers are
// therefore listed in the order the windows open, not the order they close.
class AddressBookDialogsTest : public test::TDialogTest {
protected:
    // Taken when the fixture is built, before a test can replace a hook, so that TearDown can put
    // the originals back.
    TFoundationHooks OldHooks = FoundationHooks();
    fs::path Folder;
    // Answers each modal window in turn (forms and file dialogs); what is left open closes.
    std::vector<std::function<void(platform::TComponent&)>> Answers;
    // Counts the windows opened, including those that have no answer in the list.
    int Shown = 0;

    void SetUp() override {
        // The base goes first; the folder below is made under Env.Dir.
        TDialogTest::SetUp();
        Folder = Env.Dir / "Address Books";
        fs::create_directories(Folder);
        Options.Internal.Envelopes.AddrBookFldr = Folder.string();
        // No remembered book or address: a test that wants the dialog to start in a certain book
        // sets it itself.
        Options.Internal.Envelopes.LastAddrBook.clear();
        Options.Internal.Envelopes.LastAddr.clear();
        platform::Application->OnModalBegin = [this](platform::TComponent* C) {
            // The count goes up before the answer runs. With the book dialog as number 0, a
            // NewBtnClick inside its answer opens number 1, which must already find the next
            // answer.
            const size_t I = size_t(Shown++);
            if (I < Answers.size()) Answers[I](*C);
            // A form still undecided after its answer is cancelled, so a forgotten answer cannot
            // leave the test waiting. Save dialogs are ended by their own answers through
            // CloseDialog.
            if (auto* F = dynamic_cast<platform::TForm*>(C))
                if (F->ModalResult() == platform::mrNone) F->SetModalResult(platform::mrCancel);
        };
    }
    void TearDown() override {
        SetFoundationHooks(OldHooks);
        TDialogTest::TearDown();
    }
    // Puts a book into the address book folder with exactly the given text, line ends included,
    // and returns its full path.
    std::string Book(const std::string& Name, const std::string& Text) {
        const std::string Path = (Folder / (Name + ".txt")).string();
        test::WriteFileBytes(Path, Text);
        return Path;
    }
};

template <class T> T& As(platform::TComponent& C) {
    // A cast to a reference throws std::bad_cast on the wrong type, so a window that opens out of
    // turn fails the test instead of being misread.
    return dynamic_cast<T&>(C);
}

// Fills the address editor and presses OK.
std::function<void(platform::TComponent&)> TypeAddress(const std::string& Title,
                                                       const std::string& Address) {
    // Captures by value: the lambda runs long after the strings passed to TypeAddress are gone.
    return [=](platform::TComponent& C) {
        auto& E = As<TEditAddrForm>(C);
        E.AddrNameEdt->SetText(Title);
        E.AddrMemo->SetText(Address);
        test::PressOk(E);
    };
}

TEST_F(AddressBookDialogsTest, EditBookAddModifyDeleteAndSave) {
    // Two entries share a title but not an address, so both are kept and the second gets a number.
    const std::string File = Book("Friends", "Ann\r\nA street\r\n\r\nAnn\r\nOther street\r\n");
    Env.Messages.Answer = mbYes;
    // The windows open in this order: the book dialog, the editor for Zed, the editor for Zed
    // again, the editor for Bob. The last three open from inside the first answer.
    Answers = {[&](platform::TComponent& C) {
                   auto& D = As<TEditAddrBookFrm>(C);
                   EXPECT_EQ(D.Caption(), "Edit Address Book - Friends");
                   // Same title, other address: numbered.
                   ASSERT_EQ(D.AddrLstBx->Count(), 2);
                   EXPECT_EQ(D.AddrLstBx->Items().Strings(1), "Ann (2)");
                   D.NewBtnClick(); // a new entry with an empty middle line
                   ASSERT_EQ(D.Entries.size(), 3u);
                   EXPECT_EQ(D.Entries[2].Title, "Zed");
                   EXPECT_TRUE(D.AddrLstBx->Selected(2));
                   EXPECT_EQ(D.AddrLstBx->SelCount(), 1);
                   // The second Zed differs only in letter case and in a space on the middle line.
                   // An empty inner line is kept as a space, so both addresses are equal, and the
                   // first spelling is the one saved.
                   D.NewBtnClick(); // the same entry again: one stays
                   EXPECT_EQ(D.Entries.size(), 3u);
                   D.AddrLstBx->SetItemIndex(0);
                   D.EditBtnClick(); // Ann becomes Bob
                   // Renaming sorts the list again: "Ann (2)" moves up to row 0, Bob is row 1 and
                   // Zed row 2.
                   EXPECT_EQ(D.Entries[1].Title, "Bob");
                   // The list allows several selected rows, so each row is set outright; only row
                   // 0 may be deleted.
                   D.AddrLstBx->SetSelected(0, true);
                   D.AddrLstBx->SetSelected(1, false);
                   D.AddrLstBx->SetSelected(2, false);
                   D.DelBtnClick(); // "Ann (2)" goes
                   ASSERT_EQ(D.Entries.size(), 2u);
                   test::PressOk(As<platform::TForm>(C));
               },
               TypeAddress("Zed", "Z line 1\n\nZ line 3"),
               TypeAddress("Zed", "z LINE 1\n \nZ line 3"), TypeAddress("Bob", "B street")};
    EXPECT_TRUE(EditAddressBook(File));
    // The rows are written in title order with one empty line between entries. The inner line of
    // Zed holds a space, since an empty one would end the entry there.
    EXPECT_EQ(test::ReadFileBytes(File),
              "Bob\r\nB street\r\n\r\nZed\r\nZ line 1\r\n \r\nZ line 3\r\n");
    // A single question shows that the deletion was confirmed once and that neither editing nor
    // saving asked anything.
    ASSERT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_EQ(Env.Messages.Questions[0],
              "Are you sure that you want to delete the selected address(es)?");
}

TEST_F(AddressBookDialogsTest, EditorRequiresTitleAndAddress) {
    Answers = {[&](platform::TComponent& C) {
        auto& E = As<TEditAddrForm>(C);
        EXPECT_EQ(E.Caption(), "New Address");
        EXPECT_FALSE(E.BookPanel->Visible());
        // A refused OK leaves ModalResult at mrNone and the window open, so one answer can try
        // three times: no title, then no real address, then both filled in.
        test::PressOk(E);
        EXPECT_EQ(E.ModalResult(), platform::mrNone);
        E.AddrNameEdt->SetText("T");
        // Lines holding nothing but spaces count as no address.
        E.AddrMemo->SetText("\n \n");
        test::PressOk(E);
        EXPECT_EQ(E.ModalResult(), platform::mrNone);
        E.AddrMemo->SetText("line");
        test::PressOk(E);
    }};
    std::string Title, Address, BookFile;
    EXPECT_TRUE(EditAddress(Title, Address, BookFile, false));
    EXPECT_EQ(Env.Messages.Infos, (std::vector<std::string>{"Please specify address title.",
                                                            "Please specify address."}));
    EXPECT_EQ(Address, "line");
}

TEST_F(AddressBookDialogsTest, DamagedBookGivesMessageAndChangesNothing) {
    // The length is given because the text holds a NUL, where a plain C string would end: 5 bytes
    // for the title line, 8 for "A", the NUL and "street", and 2 for the last line end make 15.
    const std::string Bytes("Ann\r\nA\0street\r\n", 15);
    const std::string File = Book("Broken", Bytes);
    EXPECT_FALSE(EditAddressBook(File));
    EXPECT_EQ(Shown, 0) << "the dialog does not open";
    ASSERT_EQ(Env.Messages.Questions.size(), 1u); // warnings are recorded with the questions
    EXPECT_NE(Env.Messages.Questions[0].find("\"Broken\""), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(File), Bytes);
}

// "Manage Address Books..." in the middle of an edit lists the books again but keeps the
// entries being edited: OK writes them.
TEST_F(AddressBookDialogsTest, ManagingBooksKeepsTheEntriesBeingEdited) {
    const std::string File = Book("Friends", "Ann\r\nA street\r\n");
    Answers = {[&](platform::TComponent& C) {
                   auto& D = As<TEditAddrBookFrm>(C);
                   D.NewBtnClick();
                   ASSERT_EQ(D.Entries.size(), 2u);
                   // Opens the third window. Its answer only checks the type, and the hook then
                   // cancels it.
                   D.ManageBtnClick(); // the manager opens and is closed
                   EXPECT_EQ(D.Entries.size(), 2u) << "the new entry was thrown away";
                   EXPECT_EQ(D.AddrLstBx->Count(), 2);
                   test::PressOk(As<platform::TForm>(C));
               },
               TypeAddress("Zed", "Z street"),
               [](platform::TComponent& C) { As<TManageAddrBookFrm>(C); }};
    EXPECT_TRUE(EditAddressBook(File));
    EXPECT_EQ(test::ReadFileBytes(File), "Ann\r\nA street\r\n\r\nZed\r\nZ street\r\n");
}

TEST_F(AddressBookDialogsTest, CsvImportAppendsAndReports) {
    const std::string File = Book("Friends", "Ann\r\nA street\r\n");
    const std::string Csv = (Env.Dir / "contacts.csv").string();
    // The quoted name contains a comma and must stay one field. The second row leaves postal code
    // and state empty.
    test::WriteFileBytes(Csv, "Name,Home Street,Home City,Home Postal Code,Home State,"
                              "Home Country/Region\r\n\"Lee, Kim\",\"1 Main St\",Springfield,"
                              "12345,IL,USA\r\nBo,2 Elm,Oslo,,,Norway\r\n");
    const std::string Bad = (Env.Dir / "bad.csv").string();
    // The quote is never closed, so the file cannot be split into fields.
    test::WriteFileBytes(Bad, "Name,City\r\n\"never closed\r\n");
    Answers = {[&](platform::TComponent& C) {
                   auto& D = As<TEditAddrBookFrm>(C);
                   // The refused file opens no import window, so the second answer is still unused
                   // when the good file is imported.
                   D.ImportFromCsvClick(Bad); // refused: nothing changes
                   EXPECT_EQ(D.Entries.size(), 1u);
                   D.ImportFromCsvClick(Csv);
                   ASSERT_EQ(D.Entries.size(), 3u);
                   test::PressOk(As<platform::TForm>(C));
               },
               [&](platform::TComponent& C) {
                   auto& F = As<TImportCSVForm>(C);
                   EXPECT_EQ(F.ValNameLstBx->Count(), 6);
                   EXPECT_TRUE(F.ValNameLstBx->Checked(5));
                   // The sample is the first data row: street and city share a line, as do postal
                   // code and state.
                   EXPECT_EQ(F.SampleMemo->Text(),
                             "Lee, Kim\r\n1 Main St Springfield\r\n12345 IL\r\nUSA\r\n");
                   test::PressOk(F);
               }};
    EXPECT_TRUE(EditAddressBook(File));
    // The name becomes the title and also the first address line. Bo has neither postal code nor
    // state, so that line is left out and Norway follows the street. The imported entries are
    // sorted in with Ann.
    EXPECT_EQ(test::ReadFileBytes(File),
              "Ann\r\nA street\r\n\r\nBo\r\nBo\r\n2 Elm Oslo\r\nNorway\r\n\r\nLee, Kim\r\nLee, "
              "Kim\r\n1 Main St Springfield\r\n12345 IL\r\nUSA\r\n");
    EXPECT_EQ(Env.Messages.Infos, (std::vector<std::string>{"Imported 2 address(es)."}));
    ASSERT_EQ(Env.Messages.Questions.size(), 1u);
    EXPECT_NE(Env.Messages.Questions[0].find("\"bad.csv\""), std::string::npos);
    // One digit for each column, giving its address line from 0: name 0, street and city 1, postal
    // code and state 2, country 3. This matches the lines of the sample.
    EXPECT_EQ(Options.Internal.Envelopes.CSVTemplate, "011223");
}

TEST_F(AddressBookDialogsTest, ChooseAddressesFromAnotherBook) {
    Book("Empty", "");
    const std::string Work = Book("Work", "Mill\r\nMill Rd\r\n\r\nDock\r\nDock Rd\r\n");
    // The dialog starts in the remembered book, here the empty one.
    Options.Internal.Envelopes.LastAddrBook = (Folder / "Empty.txt").string();
    Answers = {[&](platform::TComponent& C) {
        auto& D = As<TEditAddrBookFrm>(C);
        EXPECT_EQ(D.Caption(), "Choose Address From Address Book");
        EXPECT_FALSE(D.DlgButtons()->ButtonsByKind(dbkOK)->Enabled()) << "an empty book";
        // The row is only a notice; an empty book offers nothing to choose, hence the disabled OK.
        EXPECT_EQ(D.AddrLstBx->Items().Strings(0), "(No Addresses in this Address Book)");
        test::Pick(D.BookCmbBx, test::RowOf(D.BookCmbBx, "Work"));
        EXPECT_TRUE(D.DlgButtons()->ButtonsByKind(dbkOK)->Enabled());
        // The list is in title order, Dock before Mill, so row 1 is Mill although it comes first
        // in the file.
        D.AddrLstBx->SetItemIndex(1);
        D.UpdateControls();
        EXPECT_EQ(D.AddrMemo->Text(), "Mill Rd");
        test::PressOk(As<platform::TForm>(C));
    }};
    TEnvAddressList Chosen;
    EXPECT_TRUE(ChooseAddresses({}, Chosen, false));
    ASSERT_EQ(Chosen.size(), 1u);
    EXPECT_EQ(Chosen[0].Title, "Mill");
    // OK stores the book and the title chosen, replacing the remembered empty book.
    EXPECT_EQ(Options.Internal.Envelopes.LastAddrBook, Work);
    EXPECT_EQ(Options.Internal.Envelopes.LastAddr, "Mill");
}

TEST_F(AddressBookDialogsTest, ManagerNewEditDeleteAndMove) {
    fs::create_directories(Folder / "Sub");
    test::WriteFileBytes((Folder / "Sub" / "Aunts.txt").string(), "A\r\na\r\n");
    Book("Zoo", "Z\r\nz\r\n");
    // A name the folder box cannot show whole.
    const fs::path Moved = Env.Dir / "Moved Books with a name far too long for the folder box";
    // The first folder lies inside the current one and is refused; the same click then asks again
    // and gets the second.
    std::vector<std::string> Offered = {(Folder / "Sub").string(), Moved.string()};
    test::SetFoundationHook(&TFoundationHooks::BrowseForFolder,
                            [&](const std::string&, std::string& F) {
                                // With no folder left to offer, the prompt behaves as cancelled,
                                // so repeated asking comes to an end.
                                if (Offered.empty()) return false;
                                F = Offered.front();
                                Offered.erase(Offered.begin());
                                return true;
                            });
    Env.Messages.Answer = mbYes;
    Answers = {
        [&](platform::TComponent& C) {
            auto& M = As<TManageAddrBookFrm>(C);
            ASSERT_EQ(M.AvailLstBx->Count(), 2);
            // Sorted by name: the book found last comes first and opens its own file.
            EXPECT_EQ(M.AvailLstBx->Items().Strings(0), "Aunts");
            EXPECT_EQ(M.Books[0], (Folder / "Sub" / "Aunts.txt").string());
            // Opens the save dialog twice: a file outside the folder is refused with a message,
            // then one inside it is accepted.
            M.NewBtnClick();
            ASSERT_EQ(M.AvailLstBx->Count(), 3);
            EXPECT_EQ(M.AvailLstBx->Items().Strings(M.AvailLstBx->ItemIndex()),
                      "My Address Book 1");
            // The rows are now Aunts, My Address Book 1 and Zoo, so row 0 is edited and row 2
            // deleted.
            M.AvailLstBx->SetItemIndex(0);
            M.EditBtnClick();
            M.AvailLstBx->SetItemIndex(2);
            M.DelBtnClick();
            EXPECT_EQ(M.AvailLstBx->Count(), 2);
            M.ChooseFldrBtnClick();
            EXPECT_EQ(M.FldrEdt->Text(), Moved.string());
            EXPECT_TRUE(M.FldrEdt->ShowHint()) << "cut off: the whole folder as the hint";
            EXPECT_EQ(M.FldrEdt->Hint(), Moved.string());
        },
        [&](platform::TComponent& C) {
            auto& D = As<platform::TSaveDialog>(C);
            EXPECT_EQ(D.FileName, (Folder / "My Address Book 1.txt").string());
            D.CloseDialog(true, (Env.Dir / "Elsewhere.txt").string());
        },
        [&](platform::TComponent& C) {
            // The name is given without an extension; the book is still created as "My Address
            // Book 1.txt".
            As<platform::TSaveDialog>(C).CloseDialog(true, (Folder / "My Address Book 1").string());
        },
        [&](platform::TComponent& C) {
            auto& D = As<TEditAddrBookFrm>(C);
            EXPECT_EQ(D.Caption(), "Edit Address Book - Aunts");
            EXPECT_FALSE(D.EditMailListBtn->Visible());
        },
        [&](platform::TComponent& C) {
            auto& Ask = As<TChangeSysFolderFrm>(C);
            Ask.RadBtn3->SetChecked(true); // move
            Ask.SetModalResult(platform::mrOk);
        },
    };
    // The manager's answer sets no result, so the hook cancels that window. Its changes must hold
    // all the same, as they are made at each click.
    EXPECT_TRUE(Manager.Execute(cmAddressBooks));
    // The manager, two save dialogs, the book dialog and the question about the folder change.
    EXPECT_EQ(Shown, 5);
    ASSERT_GE(Env.Messages.Infos.size(), 2u);
    EXPECT_EQ(Env.Messages.Infos[0],
              "All Address Books should be saved to their assigned folder:\r\"" + Folder.string() +
                  "\"");
    EXPECT_NE(Env.Messages.Infos[1].find("inside"), std::string::npos);
    // The move keeps the subfolders: Aunts is still under Sub.
    EXPECT_TRUE(fs::exists(Moved / "Sub" / "Aunts.txt"));
    EXPECT_TRUE(fs::exists(Moved / "My Address Book 1.txt"));
    EXPECT_FALSE(fs::exists(Moved / "Zoo.txt")) << "deleted";
    EXPECT_TRUE(fs::is_empty(Folder)) << "moved: the old folder stays, empty";
    EXPECT_EQ(Options.Internal.Envelopes.AddrBookFldr, Moved.string());
}

} // namespace
} // namespace mv
