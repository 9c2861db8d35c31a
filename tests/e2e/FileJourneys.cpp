// Journeys with files: save as RTF and as text, close and reopen with every word and format
// kept; open an RTF, a Write file, an OpenDocument file, a text file and a DOCX file; print
// to a PDF file.
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "files/LoadState.h"
#include "foundation/CommandIds.h"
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
