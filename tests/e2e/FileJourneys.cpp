// Journeys with files: save as RTF and as text, close and reopen with every word and format
// kept; open an RTF, a Write file, an OpenDocument file, a text file and a DOCX file; print
// to a PDF file.
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "files/Encryption.h"
#include "files/LoadState.h"
#include "files/ui/EncPswdForOpening.h"
#include "files/ui/EncPswdForSaving.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/DlgButtons.h"
#include "layout/DocLayout.h"
#include "layout/ui/PrintDialog.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "shell/DocDispatcher.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/TestSupport.h"

namespace mv::journey {
namespace {

namespace fs = std::filesystem;

class Files : public TJourney {
protected:
    // The save dialog answered with a file and the filter of a format.
    static TDialogAnswer SaveAs(const std::string& File, int32_t Format) {
        return [File, Format](platform::TComponent* Dialog) {
            auto* D = dynamic_cast<platform::TOpenDialog*>(Dialog);
            ASSERT_NE(D, nullptr) << "the save dialog was expected";
            D->SelectFilter(FormatToSaveFilterIndex(Format));
            AnswerFileDialog(File)(Dialog);
        };
    }
    // Opens a file through Ctrl+O and its dialog.
    void OpenWithDialog(const std::string& StepName, const std::string& File) {
        Step(StepName, [&] {
            AnswerDialogs({AnswerFileDialog(File)});
            Key('O', Ctrl);
        });
    }
};

TEST_F(Files, SaveAsRtfAndTextCloseAndReopen) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type two paragraphs", [&] { Type("Plain start and bold end\nSecond line here"); });
    Step("select the last words of the first paragraph", [&] {
        Key(platform::VK_UP);
        Key(platform::VK_END);
        Key(platform::VK_LEFT, CtrlShift);
        Key(platform::VK_LEFT, CtrlShift);
    });
    Step("bold and underline", [&] {
        Key('B', Ctrl);
        Menu(cmUnderline);
    });
    const std::vector<std::string> Written = Describe(Doc());
    const std::string Rtf = PathOf("kept.rtf");
    AnswerDialogs({SaveAs(Rtf, dfmtRtf)});
    Step("save as RTF with F12", [&] { Key(platform::VK_F12); });
    ASSERT_TRUE(fs::exists(Rtf));
    EXPECT_FALSE(Doc().Modified);
    Step("close with Ctrl+W", [&] { Key('W', Ctrl); });
    ASSERT_EQ(DocCount(), 0);
    OpenWithDialog("reopen the RTF with Ctrl+O", Rtf);
    ASSERT_EQ(DocCount(), 1);
    EXPECT_EQ(Describe(Doc()), Written) << "every word and format kept";
    EXPECT_EQ(Form().Caption(), "kept.rtf") << "the window is named after its file";
    EXPECT_FALSE(Doc().Modified);

    const std::string Txt = PathOf("kept.txt");
    Step("save as text from the File menu", [&] {
        AnswerDialogs({SaveAs(Txt, dfmtText)});
        // A question whether the formats may go is answered with its default button.
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        Menu(cmSaveDocumentAs);
    });
    ASSERT_TRUE(fs::exists(Txt));
    Step("close from the File menu", [&] { Menu(cmClose); });
    ASSERT_EQ(DocCount(), 0);
    OpenWithDialog("reopen the text file with Ctrl+O", Txt);
    ASSERT_EQ(DocCount(), 1);
    EXPECT_EQ(Text(Doc()), "Plain start and bold end|Second line here");
    EXPECT_FALSE(Doc().Modified) << "a text file just opened has no changes";
    Step("close the text file unchanged", [&] { Key('W', Ctrl); });
    EXPECT_EQ(DocCount(), 0) << "closed without a question";
}

// An encrypted document: saved with a password typed twice, reopened after a wrong password
// (the question, Yes, the right one), and a wrong password answered No ends the load quietly.
TEST_F(Files, SaveEncryptedThenOpenWithAWrongAndTheRightPassword) {
    const std::string Secret = "Carrot-Cake-42";
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a paragraph", [&] { Type("The safe holds three keys"); });
    const std::vector<std::string> Written = Describe(Doc());
    const std::string Cod = PathOf("vault.cod");
    // The header a new file would get under one password: it changes only with the pool the
    // file keys come from.
    const auto Header = [] {
        std::vector<uint8_t> H(EncryptedHeaderSize);
        GetEncryptionManager().BeginEncryption(H.data(), "same password");
        return H;
    };
    bool PoolFed = false;
    const TDialogAnswer PickEncrypted = [&](platform::TComponent* Dialog) {
        auto* D = dynamic_cast<platform::TOpenDialog*>(Dialog);
        ASSERT_NE(D, nullptr) << "the save dialog was expected";
        const std::vector<uint8_t> Before = Header();
        D->SelectFilter(FormatToSaveFilterIndex(dfmtEncrypted));
        PoolFed = Header() != Before;
        AnswerFileDialog(Cod)(Dialog);
    };
    // A password too short is refused (both entries emptied, the dialog stays); the second
    // one, typed twice, is taken.
    const TDialogAnswer TypePasswords = [&](platform::TComponent* Dialog) {
        auto* F = dynamic_cast<TEncPswdForSavingForm*>(Dialog);
        ASSERT_NE(F, nullptr) << "the saving password dialog was expected";
        TypeTo(F->PasswordEdt, "short");
        TypeTo(F->RetypePasswordEdt, "short");
        ClickOn(F->DlgButtons()->ButtonsByKind(dbkOK));
        ASSERT_TRUE(F->Visible()) << "the dialog stays open";
        EXPECT_EQ(F->PasswordEdt->Text(), "") << "both entries emptied";
        EXPECT_EQ(F->RetypePasswordEdt->Text(), "");
        TypeTo(F->PasswordEdt, Secret);
        TypeTo(F->RetypePasswordEdt, Secret);
        ClickOn(F->DlgButtons()->ButtonsByKind(dbkOK));
    };
    Step("save as an encrypted document: a short password is refused, then one typed twice", [&] {
        AnswerDialogs({PickEncrypted, TypePasswords, AnswerMessage(platform::VK_RETURN)});
        Key(platform::VK_F12);
    });
    ASSERT_TRUE(fs::exists(Cod));
    EXPECT_TRUE(PoolFed) << "picking a file type feeds the pool of the file keys";
    EXPECT_NE(std::find_if(Dialogs.begin(), Dialogs.end(),
                           [](const std::string& D) {
                               return D.find("The password cannot be shorter than 8 "
                                             "characters.") != std::string::npos;
                           }),
              Dialogs.end());
    EXPECT_EQ(Doc().FormatCode, dfmtEncrypted);
    Step("close with Ctrl+W", [&] { Key('W', Ctrl); });
    ASSERT_EQ(DocCount(), 0);

    const auto OpeningPassword = [this](const std::string& Password) {
        return [=, this](platform::TComponent* Dialog) {
            auto* F = dynamic_cast<TEncPswdForOpeningForm*>(Dialog);
            ASSERT_NE(F, nullptr) << "the opening password dialog was expected";
            TypeTo(F->PasswordEdt, Password);
            ClickOn(F->DlgButtons()->ButtonsByKind(dbkOK));
        };
    };
    // Without the Open dialog's preview the load itself asks.
    const int32_t PreviewMode = Options.Internal.OpenDlgPreview;
    Options.Internal.OpenDlgPreview = 0;
    Step("open it with Ctrl+O, no preview: a wrong password, No", [&] {
        Dialogs.clear();
        AnswerDialogs(
            {AnswerFileDialog(Cod), OpeningPassword("carrot-cake-42"), AnswerMessage('N')});
        Key('O', Ctrl);
    });
    Options.Internal.OpenDlgPreview = PreviewMode;
    EXPECT_EQ(DocCount(), 0) << "No ends the load";
    ASSERT_EQ(Dialogs.size(), 3u) << "and shows nothing more";
    EXPECT_NE(Dialogs[2].find("Incorrect password. Would you like to try opening this "
                              "encrypted document with another password?"),
              std::string::npos)
        << Dialogs[2];
    // With the preview the preview asks; the load then takes the password it was given.
    Options.Internal.OpenDlgPreview = 1;
    Step("open it with the preview: a wrong password, Yes, the right one; no second question", [&] {
        AnswerDialogs({AnswerFileDialog(Cod), OpeningPassword("Carrot-Cake-41"), AnswerMessage('Y'),
                       OpeningPassword(Secret)});
        Key('O', Ctrl);
    });
    Options.Internal.OpenDlgPreview = PreviewMode;
    ASSERT_EQ(DocCount(), 1);
    EXPECT_EQ(Describe(Doc()), Written) << "every word and format kept";
    EXPECT_FALSE(Doc().Modified);
}

TEST_F(Files, OpenRtfWriteOdtTextAndDocx) {
    const fs::path Corpus = CorpusDir();
    if (Corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
    const std::string Text = PathOf("notes.txt");
    std::ofstream(Text, std::ios::binary) << "First line\r\nSecond line\r\n";
    OpenWithDialog("open a text file", Text);
    ASSERT_EQ(DocCount(), 1);
    EXPECT_EQ(TJourney::Text(Doc()), "First line|Second line");
    OpenWithDialog("open an RTF file of another program",
                   (Corpus / "misc/office_wordprocessing_rtf_testRTF.rtf").string());
    EXPECT_EQ(DocCount(), 2);
    EXPECT_FALSE(TJourney::Text(Doc()).empty());
    Step("open a Write file", [&] {
        AnswerDialogs({AnswerFileDialog(
            (Corpus / "misc/office_wordprocessing_MSWrite_testWindowsWrite.wri").string())});
        // Its conversion is confirmed with the default button.
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        Key('O', Ctrl);
    });
    EXPECT_EQ(DocCount(), 3);
    EXPECT_FALSE(TJourney::Text(Doc()).empty());
    Step("open an OpenDocument file", [&] {
        AnswerDialogs({AnswerFileDialog(
            (Corpus / "misc/office-examples_OpenOffice.org_3.2.0_OSX_pdf-features_simple.odt")
                .string())});
        AnswerEveryDialog(AnswerMessage(platform::VK_RETURN));
        Key('O', Ctrl);
    });
    EXPECT_EQ(DocCount(), 4);
    EXPECT_NE(TJourney::Text(Doc()).find("This is simple document, created in Open Office."),
              std::string::npos);
    const int Before = DocCount();
    Step("open a DOCX file of another program", [&] {
        AnswerDialogs({AnswerFileDialog((Corpus / "word/test01.docx").string())});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), Before + 1) << "the DOCX file opens";
    EXPECT_EQ(Doc().FormatCode, dfmtDocx);
    EXPECT_NE(TJourney::Text(Doc()).find("This is a test of reviewing"), std::string::npos)
        << TJourney::Text(Doc());
}

TEST_F(Files, PrintToAPdfFile) {
    Step("open a document", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("print.rtf", "Printed words|More words"))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    const std::string Pdf = PathOf("print.pdf");
    PrintToPdf("print into a PDF file", Pdf);
    const std::string Bytes = test::ReadFileBytes(Pdf);
    EXPECT_EQ(Bytes.rfind("%PDF", 0), 0u);
    EXPECT_FALSE(Doc().Modified);
}

// While a job runs, the document is laid out at the printer's resolution: a window that has
// to paint then (a prompt or question over it) shows the picture taken as the job began.
TEST_F(Files, TheWindowKeepsItsPictureWhileAJobRuns) {
    Step("open a document", [&] {
        AnswerDialogs({AnswerFileDialog(WriteRtf("shown.rtf", "Words on screen|More words"))});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    platform::Application->ProcessMessages();
    const platform::TBitmapPixels Before = platform::GrabPixels(&Form(), true);

    struct TPaintingHost : TPrintDialogHost {
        TDocForm* Form = nullptr;
        platform::TBitmapPixels During;
        void BeginProgress(int32_t Total, const std::string& Text) override {
            TPrintDialogHost::BeginProgress(Total, Text);
            // The whole window is painted again mid-job, as when a prompt leaves it.
            Form->InvalidateView(Form->ClientRect());
            platform::Application->ProcessMessages();
            During = platform::GrabPixels(Form, true);
        }
    } Host;
    Host.Form = &Form();
    Step("print while the window paints", [&] {
        TPrintDialogAnswer Answer;
        Answer.OutputFile = PathOf("shown.pdf");
        EXPECT_EQ(PrintDocumentTo(Doc(), Answer, Host).Result, prtPrinted);
    });
    ASSERT_FALSE(Host.During.Empty());
    ASSERT_EQ(Host.During.Width, Before.Width);
    ASSERT_EQ(Host.During.Height, Before.Height);
    // The caret blinks on its own: its cell is left out.
    TDocLayout& L = DocLayout(Doc());
    const TRect View = L.ClientRect();
    const int32_t CaretX = View.Left + L.CaretX + L.CaretXShift - L.ScrollPos.X;
    const int32_t CaretY = View.Top + L.CaretY - L.ScrollPos.Y;
    const TRect Caret{CaretX - 3, CaretY - 1, CaretX + 4, CaretY + L.CaretHeight + 1};
    int32_t Differ = 0;
    for (int32_t Y = 0; Y < Before.Height; ++Y)
        for (int32_t X = 0; X < Before.Width; ++X)
            if (!Caret.Contains(TPoint{X, Y}) &&
                Before.Pixels[size_t(Y) * size_t(Before.Width) + size_t(X)] !=
                    Host.During.Pixels[size_t(Y) * size_t(Before.Width) + size_t(X)])
                ++Differ;
    EXPECT_EQ(Differ, 0) << "the window painted the document at the printer's resolution";
}

} // namespace
} // namespace mv::journey
