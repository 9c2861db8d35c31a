// The "Save as eBook" command from its command: the file dialog, the metadata dialog (checks,
// Cancel putting the settings back), the book written with the metadata, the metadata
// remembered per document, and the preview in the desktop's EPUB reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/UnpackedZip.h"
#include "formats/epub/Ebook.h"
#include "foundation/CommandIds.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/EbookForm.h"
#include "platform/base/Encoding.h"
#include "platform/base/Folders.h"
#include "platform/system/Process.h"
#include "platform/system/Shell.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "tests/panels/FileCommandTestEnv.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Drives the e-book command with scripted dialogs and checks what ends up on disk, in Options and
// in the recorded messages. SaveAsEbook answers the file dialog and hands the metadata form to a
// callback; Opf then reads the package file back out of the written book. The remembered metadata
// and the last saved document live in the global Options, so SetUp empties them, or one test would
// be offered what another had saved. The last three tests create their forms directly instead of
// running the command, and so delete them by hand.
class EbookFormTest : public test::TFileCommandTest {
protected:
    void SetUp() override {
        TFileCommandTest::SetUp();
        Options.EbookMeta.clear();
        Options.LoadSave.Ebook_LastSavedDoc.clear();
    }
    // Runs the command: the file dialog answered with File (empty: cancelled), the e-book
    // dialog with Answer.
    void SaveAsEbook(const std::string& File, const std::function<void(TEbookForm&)>& Answer) {
        EXPECT_TRUE(Manager.IsCommandEnabled(cmSaveAsEBook));
        // The result is the number of e-book dialogs shown: one after a file was chosen, none when
        // File is empty, because the cancelled file dialog ends the command.
        EXPECT_EQ(RunWithFile<TEbookForm>(cmSaveAsEBook, File, Answer), File.empty() ? 0 : 1);
    }

    static std::string Opf(const std::string& Book) {
        const std::string Bytes = test::ReadFileBytes(Book);
        // The span only views Bytes, so Bytes is declared first and outlives the archive object.
        // The "/x/" given here is the prefix under which the entries are then found.
        TUnpackedZip Zip(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()),
            "/x/");
        std::vector<uint8_t> Data;
        // EXPECT lets the function go on after a failed extraction; the caller then searches
        // whatever Data holds and reports its own failures as well.
        EXPECT_TRUE(Zip.ExtractToMemory("/x/Ops/content.opf", Data, 1 << 20));
        return std::string(Data.begin(), Data.end());
    }
};

// The callback presses OK three times: without a title, with a bad date, and with everything
// valid. The first two leave the dialog open with one message each, which is why two messages are
// expected afterwards.
TEST_F(EbookFormTest, SaveWithTitleAndAuthorRemembersTheMetadata) {
    Open();
    const std::string Book = (Env.Dir / "book.epub").string();
    SaveAsEbook(Book, [](TEbookForm& F) {
        // A new document offers its file's name, the user's name and today's date.
        EXPECT_EQ(F.Edits[efTitle]->Text(), "book");
        // Ten characters is the length of YYYY-MM-DD, so the check holds on whatever day the test
        // runs.
        EXPECT_EQ(F.Edits[efDate]->Text().size(), 10u);
        EXPECT_EQ(F.DlgButtons()->ButtonsByKind(dbkOK)->Caption(), "Save");
        F.Edits[efTitle]->SetText("");
        test::PressOk(F);
        EXPECT_EQ(F.ModalResult(), platform::mrNone) << "no book without a title";
        F.Edits[efTitle]->SetText("The Title");
        F.Edits[efAuthor]->SetText("Jean de la Fontaine");
        F.Edits[efPublisher]->SetText("P");
        F.Edits[efRights]->SetText("R");
        // "2009-13" has the right shape for YYYY-MM but no such month exists, so a check of the
        // pattern alone would let it through.
        F.Edits[efDate]->SetText("2009-13");
        test::PressOk(F);
        EXPECT_EQ(F.ModalResult(), platform::mrNone) << "a bad date keeps the dialog open";
        F.Edits[efDate]->SetText("2009-07");
        test::PressOk(F);
    });
    // Asserted, because reading the package file makes sense only when the book was written.
    ASSERT_TRUE(fs::exists(Book));
    const std::string O = Opf(Book);
    EXPECT_NE(O.find("<dc:title>The Title</dc:title>"), std::string::npos) << O;
    // The sort name splits before "la": "Jean de la Fontaine" gives "la Fontaine" as the surname
    // part and leaves "Jean de" behind the comma.
    EXPECT_NE(O.find("opf:file-as=\"la Fontaine, Jean de\""), std::string::npos) << O;
    EXPECT_NE(O.find("<dc:date>2009-07</dc:date>"), std::string::npos) << O;
    // The count is asserted before the list is indexed; the order is that of the two refused OK
    // presses.
    ASSERT_EQ(Messages.Infos.size(), 2u);
    EXPECT_EQ(Messages.Infos[0], "Please specify book title.");
    EXPECT_EQ(Messages.Infos[1],
              "Publication date must be in the form YYYY, YYYY-MM, or YYYY-MM-DD.");
    EXPECT_EQ(Options.LoadSave.Ebook_LastSavedDoc, Doc->FileName);

    // The same document again offers everything it was saved with.
    SaveAsEbook((Env.Dir / "again.epub").string(), [](TEbookForm& F) {
        // The new file is again.epub, so a title taken from the file name would be "again".
        // Getting "The Title" shows that the remembered metadata wins for the same document.
        EXPECT_EQ(F.Edits[efTitle]->Text(), "The Title");
        EXPECT_EQ(F.Edits[efDate]->Text(), "2009-07");
        test::PressCancel(F);
    });
    // Another document takes over only the publisher and the rights.
    Open();
    // Called directly, without a dialog. The title comes from the file name, so other.epub gives
    // "other", while the publisher and rights come from the book saved above.
    const TSaveDocAsEbook_Options M =
        InitialEbookMeta(*Doc, Doc->FileName, (Env.Dir / "other.epub").string());
    EXPECT_EQ(platform::WideToUtf8(M[efTitle]), "other");
    EXPECT_EQ(platform::WideToUtf8(M[efPublisher]), "P");
    EXPECT_EQ(platform::WideToUtf8(M[efRights]), "R");
    EXPECT_TRUE(M[efDescription].empty());
}

// The options get known values first, so the checks after Cancel compare with 5, false and "Arial"
// and not with defaults.
TEST_F(EbookFormTest, CancelPutsTheSettingsBackAndWritesNothing) {
    Open();
    Options.LoadSave.EbookMargins = 5;
    Options.LoadSave.EbookFntEmbed = false;
    Options.LoadSave.EbookFntEmbedEx = "Arial";
    const std::string Book = (Env.Dir / "no.epub").string();
    SaveAsEbook(Book, [](TEbookForm& F) {
        EXPECT_FALSE(F.EmbedExBtn->Enabled());
        F.EmbedChkBx->SetChecked(true);
        // Since the box writes to Options before the dialog is closed, Cancel has to restore the
        // earlier value; merely not storing on Cancel would leave true behind.
        EXPECT_TRUE(Options.LoadSave.EbookFntEmbed) << "the switch acts at once";
        EXPECT_TRUE(F.EmbedExBtn->Enabled());
        F.MargEdt->SetValue(20);
        test::PressCancel(F);
    });
    EXPECT_FALSE(fs::exists(Book));
    EXPECT_EQ(Options.LoadSave.EbookMargins, 5);
    EXPECT_FALSE(Options.LoadSave.EbookFntEmbed);
    EXPECT_EQ(Options.LoadSave.EbookFntEmbedEx, "Arial");
    EXPECT_TRUE(Options.EbookMeta.empty());
    // Cancelling the file dialog shows no e-book dialog.
    SaveAsEbook("", [](TEbookForm&) {});
}

TEST_F(EbookFormTest, ExceptionsDialogChecksTheStoredFamilies) {
    auto* F = platform::TForm::Create<TEbookEmbedForm>(nullptr);
    F->Fill("Not Installed Family||Arial");
    int Checked = 0;
    for (int I = 0; I < F->LstBx->Items().Count(); ++I)
        Checked += F->LstBx->Checked(I) ? 1 : 0;
    // Both families end up ticked, including the one that is not installed. If it had no row, it
    // would be lost from the list read back below.
    EXPECT_EQ(Checked, 2);
    EXPECT_GE(F->LstBx->Items().IndexOf("Not Installed Family"), 0);
    // The list read back is searched for each name, which leaves the order and the separators
    // free.
    const std::string Ex = F->Exceptions();
    EXPECT_NE(Ex.find("Not Installed Family"), std::string::npos);
    EXPECT_NE(Ex.find("Arial"), std::string::npos);
    delete F;
}

// "Exceptions..." edits the fonts never embedded: OK there keeps the boxes as ticked, Cancel
// keeps the list as it was.
TEST_F(EbookFormTest, TheExceptionsDialogKeepsItsListOnlyOnOk) {
    Open();
    // One form serves both cases and is never run as a dialog itself; only the exceptions dialog
    // opened by its button is modal.
    auto* F = platform::TForm::Create<TEbookForm>(nullptr, *Doc);
    const struct {
        TDlgButtonKind Button;
        const char* Kept;
    } Cases[] = {{dbkOK, ""}, {dbkCancel, "Arial"}};
    for (const auto& Case : Cases) {
        const TDlgButtonKind Button = Case.Button;
        // Set again for each case, because the OK case leaves the list empty.
        Options.LoadSave.EbookFntEmbedEx = "Arial";
        // The dialog is answered from this handler because the button click below returns only
        // once the dialog has closed. Button is captured by value, so the handler does not depend
        // on the loop's variable.
        platform::Application->OnModalBegin = [Button](platform::TComponent* M) {
            auto* E = dynamic_cast<TEbookEmbedForm*>(M);
            ASSERT_NE(E, nullptr);
            const int Arial = E->LstBx->Items().IndexOf("Arial");
            ASSERT_GE(Arial, 0);
            EXPECT_TRUE(E->LstBx->Checked(Arial));
            E->LstBx->SetChecked(Arial, false);
            E->DlgButtons()->ButtonsByKind(Button)->Click();
        };
        F->EmbedExBtnClick();
        // Arial was the only family in the list, so unticking it and pressing OK leaves an empty
        // string; Cancel leaves "Arial".
        EXPECT_EQ(Options.LoadSave.EbookFntEmbedEx, Case.Kept)
            << (Button == dbkOK ? "OK" : "Cancel");
    }
    // The handler belongs to the global application object. Left in place, it would be called for
    // the modal dialogs of later tests, which are not exceptions dialogs.
    platform::Application->OnModalBegin = nullptr;
    delete F;
}

TEST_F(EbookFormTest, PreviewOpensTheBookWithTheDesktopReader) {
    Open();
    platform::TRecordingLauncher Launcher;
    // Launches are recorded in Launcher while this object lives. It is declared after Launcher and
    // so is destroyed before it.
    platform::TScopedProcessLauncher Scope(&Launcher);
    auto* F = platform::TForm::Create<TEbookForm>(nullptr, *Doc);
    F->Edits[efTitle]->SetText("Preview");
    // No application for EPUB files in the private data folders: the message, nothing opened.
    const fs::path Apps = platform::UserDataFolder() / "applications";
    fs::remove_all(Apps);
    // With a reader registered elsewhere on the system the "cannot detect" message would not come,
    // so the test is skipped. The form is deleted first because GTEST_SKIP returns from the
    // function.
    if (platform::HasApplicationForMimeType("application/epub+zip")) {
        delete F;
        GTEST_SKIP() << "this system has an EPUB reader of its own";
    }
    EXPECT_FALSE(F->PreviewBtnClick());
    EXPECT_TRUE(Launcher.Requests.empty());
    ASSERT_FALSE(Messages.Infos.empty());
    EXPECT_NE(Messages.Infos.back().find("cannot detect an EPUB reader"), std::string::npos);
    // A reader registered for the type: the book is written and handed to the opener.
    fs::create_directories(Apps);
    // The stream is a temporary, closed at the end of the statement, so the entry is complete on
    // disk before the next preview. The EPUB type stands second in the list, so matching only the
    // first type would miss it.
    std::ofstream(Apps / "reader.desktop")
        << "[Desktop Entry]\nType=Application\nName=Reader\nExec=reader %f\n"
           "MimeType=text/plain;application/epub+zip;\n";
    // The same form succeeds now, so the reader has to be looked up at each click and not once
    // when the form is created.
    EXPECT_TRUE(F->PreviewBtnClick());
    ASSERT_EQ(Launcher.Requests.size(), 1u);
    const std::vector<std::string>& Args = Launcher.Requests[0].Argv;
    ASSERT_EQ(Args.size(), 2u);
    EXPECT_EQ(Args[0], "xdg-open");
    EXPECT_TRUE(fs::exists(Args[1]));
    EXPECT_NE(Opf(Args[1]).find("<dc:title>Preview</dc:title>"), std::string::npos);
    // The book has to stay after the preview returns, since the opener is only handed its path;
    // the test therefore removes it itself.
    fs::remove(Args[1]);
    fs::remove_all(Apps);
    delete F;
}

} // namespace
} // namespace mv
