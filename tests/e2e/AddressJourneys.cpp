// Journeys with address books and envelopes: a book made in the Address Books manager, an
// address added, modified and deleted in the book dialog, addresses imported from a CSV file,
// and an envelope for one delivery address added to the document from the Envelopes dialog,
// once as it is and once in a font chosen for it after its preview was shown.
#include <filesystem>
#include <string>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/FormBase.h"
#include "panels/EditAddr.h"
#include "panels/EditAddrBook.h"
#include "panels/Envelopes.h"
#include "panels/FontFormatForm.h"
#include "panels/ImportCSV.h"
#include "panels/ManageAddrBooks.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "tests/e2e/DialogOracle.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiWindows.h"

namespace mv::journey {
namespace {

// The cast checks that the dialog on screen is the one the answer was written for. A null pointer
// or a form of another class ends in the exception, so an answer never clicks on the wrong dialog.
template <class T> T* FormOf(platform::TComponent* D) {
    auto* F = dynamic_cast<T*>(D);
    if (!F) throw std::runtime_error("another dialog showed");
    return F;
}

class Addresses : public TJourney {
protected:
    // Copied when the fixture object is constructed, so before SetUp changes the folder. Options
    // is shared by the whole program, and TearDown writes this copy back so that the next test
    // starts from the same envelope settings.
    TEnvelopeOptions Saved = Options.Internal.Envelopes;
    std::string Folder;
    void SetUp() override {
        TJourney::SetUp();
        Folder = PathOf("Address Books");
        std::filesystem::create_directories(Folder);
        Options.Internal.Envelopes.AddrBookFldr = Folder;
    }
    void TearDown() override {
        Options.Internal.Envelopes = Saved;
        TJourney::TearDown();
    }
    // Types an entry into the address editor and presses OK.
    TDialogAnswer TypeEntry(const std::string& Title, const std::string& Address) {
        // The strings are captured by copy because the answer runs only when the editor shows,
        // long after TypeEntry has returned and its arguments are gone.
        return [=, this](platform::TComponent* D) {
            auto* E = FormOf<TEditAddrForm>(D);
            // Both fields are emptied first, since the same answer serves a new address and an
            // existing one. When "Ann" becomes "Bea", the old text would otherwise mix with the
            // typed text.
            E->AddrNameEdt->SetText("");
            TypeTo(E->AddrNameEdt, Title);
            E->AddrMemo->SetText("");
            TypeTo(E->AddrMemo, Address);
            ClickOn(E->DlgButtons()->ButtonsByKind(dbkOK));
        };
    }
};

TEST_F(Addresses, BookMadeEditedAndFilledFromCsv) {
    const std::string Csv = PathOf("contacts.csv");
    // The name is quoted because it holds a comma. Read as one field, it leaves the row with six
    // values, matching the six column headings.
    test::WriteFileBytes(Csv, "Name,Home Street,Home City,Home Postal Code,Home State,"
                              "Home Country/Region\r\n\"Lee, Kim\",1 Main St,Springfield,12345,"
                              "IL,USA\r\n");
    // This has to match the name the save dialog proposes, since the journey accepts that name
    // unchanged.
    const std::string Book = Folder + "/My Address Book 1.txt";
    // The manager's Edit on the only book, then Close.
    const TDialogAnswer EditTheBook = [this](platform::TComponent* D) {
        // Clicking Edit opens the book dialog, which takes the next answer in the list. The click
        // on the closing button comes after that nested dialog is done.
        auto* M = FormOf<TManageAddrBookFrm>(D);
        ClickOn(M->EditBtn);
        ClickOn(M->DlgButtons()->ButtonsByKind(dbkCancel));
    };
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("Address Books: New... takes the proposed name", [&] {
        // Answers are listed in the order in which the dialogs open, not in which they close. They
        // are set up before the menu command, because that command is what brings the dialogs up.
        AnswerDialogs({
            [&](platform::TComponent* D) {
                auto* M = FormOf<TManageAddrBookFrm>(D);
                ClickOn(M->NewBtn);
                ClickOn(M->DlgButtons()->ButtonsByKind(dbkCancel));
            },
            // The save dialog proposes "My Address Book 1.txt"; the user takes it.
            [&](platform::TComponent* D) {
                auto* S = dynamic_cast<platform::TSaveDialog*>(D);
                if (!S) throw std::runtime_error("the save dialog was expected");
                S->CloseDialog(true);
            },
        });
        Menu(cmAddressBooks);
    });
    EXPECT_EQ(test::ReadFileBytes(Book), "");
    Step("Edit the book: a new address, OK", [&] {
        AnswerDialogs({EditTheBook,
                       [&](platform::TComponent* D) {
                           auto* B = FormOf<TEditAddrBookFrm>(D);
                           ClickOn(B->NewBtn);
                           ClickOn(B->DlgButtons()->ButtonsByKind(dbkOK));
                       },
                       TypeEntry("Ann", "Ann Smith")});
        Menu(cmAddressBooks);
    });
    // An entry is stored as its title on one line, followed by the lines of the address, each
    // ended by CR LF.
    EXPECT_EQ(test::ReadFileBytes(Book), "Ann\r\nAnn Smith\r\n");
    Step("Edit the book: modify the address, import from a CSV file, delete the first, OK", [&] {
        AnswerDialogs({EditTheBook,
                       [&](platform::TComponent* D) {
                           auto* B = FormOf<TEditAddrBookFrm>(D);
                           ClickOn(B->EditBtn);
                           // The path goes straight to the handler, so the list of answers has no
                           // entry for choosing a file.
                           B->ImportFromCsvClick(Csv);
                           B->AddrLstBx->SetItemIndex(0);
                           // The list now holds "Bea" and the imported "Lee, Kim". The loop leaves
                           // item 0 as the sole selected one, so that the deletion can't take the
                           // imported address too.
                           for (int I = 0; I < B->AddrLstBx->Count(); ++I)
                               B->AddrLstBx->SetSelected(I, I == 0);
                           // The selection was set from code and not by a click, so the controls
                           // are brought up to date before Delete is pressed.
                           B->UpdateControls();
                           ClickOn(B->DelBtn);
                           ClickOn(B->DlgButtons()->ButtonsByKind(dbkOK));
                       },
                       TypeEntry("Bea", "Bea Stone"),
                       [&](platform::TComponent* D) {
                           auto* I = FormOf<TImportCSVForm>(D);
                           ClickOn(I->DlgButtons()->ButtonsByKind(dbkOK));
                       },
                       AnswerMessage(platform::VK_RETURN), // "Imported 1 address(es)."
                       AnswerMessage('Y')});               // delete the selected address
        Menu(cmAddressBooks);
    });
    // "Bea" is gone and the import remains. The name serves as title and again as first address
    // line; street and city share a line, as do postal code and state.
    EXPECT_EQ(test::ReadFileBytes(Book),
              "Lee, Kim\r\nLee, Kim\r\n1 Main St Springfield\r\n12345 IL\r\nUSA\r\n");
    EXPECT_EQ(Text(Doc()), "");
}

TEST_F(Addresses, EnvelopeAddedToTheDocument) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a letter", [&] { Type("Dear Ann,"); });
    Step("Envelopes: one delivery address, no return address, Add to Document", [&] {
        AnswerDialogs({
            [&](platform::TComponent* D) {
                auto* E = FormOf<TEnvelopeForm>(D);
                TypeTo(E->DelivAddrMemo, "Ann Smith\n1 High Street\nTown");
                ClickOn(E->OmitChkBx);
                ClickOn(E->AddToDocBtn);
            },
            AnswerMessage('N'), // not stored in an address book
        });
        Menu(cmEnvelopes);
    });
    const std::string Body = Text(Doc());
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // letter still comes first.
    EXPECT_EQ(Body.rfind("Dear Ann,", 0), 0u) << Body;
    EXPECT_NE(Body.find("Ann Smith|1 High Street|Town"), std::string::npos) << Body;

    // The caret stands on the new envelope: the dialog offers to print it, shrunk to the feed
    // and the buttons; a single addressee brings the whole dialog back.
    bool Offered = false, Reduced = false, Full = false;
    TOracleFaults Faults;
    // Gathers the faults of all three oracles into one list. It runs once for each layout, since
    // the controls on view differ between them.
    const auto Check = [&](platform::TWinControl* W) {
        for (auto* Oracle : {&LayoutFaults, &TextFaults, &AccessKeyFaults})
            for (const std::string& F : (*Oracle)(W))
                Faults.push_back(F);
    };
    Step("Envelopes again: the envelope in the document, then a single addressee, Close", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* E = FormOf<TEnvelopeForm>(D);
            // The state on opening is read before the click below, which switches the dialog to
            // its full layout.
            Offered = E->AddresseeRadBtn3->Checked();
            Reduced = E->ReducedLayout() && E->PrintBtn->Visible() && !E->SizeCmbBx->Visible();
            Check(E);
            ClickOn(E->AddresseeRadBtn1);
            Full = !E->ReducedLayout() && E->SizeCmbBx->Visible();
            Check(E);
            ClickOn(E->DlgButtons()->ButtonsByKind(dbkCancel));
        }});
        Menu(cmEnvelopes);
    });
    EXPECT_TRUE(Offered);
    EXPECT_TRUE(Reduced);
    EXPECT_TRUE(Full);
    EXPECT_EQ(Faults, TOracleFaults{});
    // Looking at the envelope and closing the dialog must leave the document's text as it was.
    EXPECT_EQ(Text(Doc()), Body);
}

TEST_F(Addresses, EnvelopeInAChosenFontPreviewedThenAdded) {
    const std::string KeptFonts = Options.Internal.Envelopes.AddrFont;
    // With no stored font the dialog falls back to its default, which the later check for "Arial"
    // relies on.
    Options.Internal.Envelopes.AddrFont.clear();
    std::string FontShown, PreviewTitle;
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("Envelopes: an address, Font... Courier New, Preview, Add to Document", [&] {
        // The font form opens first, then the preview, then the question about the address book,
        // each from one click in the first answer.
        AnswerDialogs({
            [&](platform::TComponent* D) {
                auto* E = FormOf<TEnvelopeForm>(D);
                TypeTo(E->DelivAddrMemo, "Ann Smith\n1 High Street");
                ClickOn(E->OmitChkBx);
                ClickOn(E->DelivAddrFntBtn);
                ClickOn(E->PreviewSpdBtn);
                ClickOn(E->AddToDocBtn);
            },
            [&](platform::TComponent* D) {
                auto* F = FormOf<TFontFormatForm>(D);
                FontShown = F->FontNameEdt->Text();
                F->FontNameEdt->SetText("");
                TypeTo(F->FontNameEdt, "Courier New");
                ClickOn(F->DlgButtons()->ButtonsByKind(dbkOK));
            },
            [&](platform::TComponent* D) {
                // If the cast fails the title stays empty, and the comparison after the step
                // reports it.
                auto* W = dynamic_cast<platform::TWinControl*>(D);
                PreviewTitle = W ? test::WindowTitle(W) : "";
                CancelDialog()(D);
            },
            AnswerMessage('N'), // not stored in an address book
        });
        Menu(cmEnvelopes);
    });
    EXPECT_EQ(FontShown, "Arial");
    EXPECT_EQ(PreviewTitle, "Preview");
    const std::vector<std::string> Pars = Describe(Doc());
    int32_t At = -1;
    // The index of a described paragraph is used as its paragraph number in the document. With
    // several matches the last one wins; with none, At stays -1 and the assertion stops the test
    // before the position is used.
    for (size_t P = 0; P < Pars.size(); ++P)
        if (Pars[P].find("Ann Smith") != std::string::npos) At = int32_t(P);
    ASSERT_GE(At, 0);
    TCharFormat F;
    Doc().GetCharFormatAt(TDocPos{At, 0}, F);
    EXPECT_EQ(FontManager->GetRegFontName(F.Font), "Courier New");
    // Not reached when the assertion above fails; TearDown then still restores the font along with
    // the other envelope options.
    Options.Internal.Envelopes.AddrFont = KeptFonts;
}

} // namespace
} // namespace mv::journey
