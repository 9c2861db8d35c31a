// Journeys through the e-book, batch and web-page commands: a typed document saved as an
// eBook from the File menu with a title and an author typed into the dialog, a small folder
// tree converted through the Batch Conversion dialog, and a document saved as a web page.
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Doc.h"
#include "files/UnpackedZip.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/MessageDlgForm.h"
#include "panels/BatConvForm.h"
#include "panels/EbookForm.h"
#include "panels/ImagePreviewForm.h"
#include "panels/SaveAsWebForm.h"
#include "platform/ui/Buttons.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/TestSupport.h"

namespace mv::journey {
namespace {

namespace fs = std::filesystem;

// Runs the export commands from menu to disk and checks what they leave there: the parts of an
// EPUB, a converted folder tree, an HTML page with its picture. Answers are queued in the order
// the dialogs appear. Those for the program's own forms cast the component they are given to the
// expected form, fill in its controls and press a button, so a wrong dialog fails at the cast.
// PackagePart opens a written book again so that a test can search one part of it.
class EbookJourneys : public TJourney {};

std::string PackagePart(const std::string& Book, const std::string& Part) {
    const std::string Bytes = test::ReadFileBytes(Book);
    // The span only points into Bytes, so Bytes has to live as long as Zip. "/x/" is a root chosen
    // here, and the same prefix is put before the part's name when it is extracted.
    TUnpackedZip Zip(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()),
        "/x/");
    std::vector<uint8_t> Data;
    // A part that can't be extracted comes back as an empty string, so the caller's search finds
    // nothing and its check fails.
    if (!Zip.ExtractToMemory("/x/" + Part, Data, 1 << 20)) return {};
    return std::string(Data.begin(), Data.end());
}

TEST_F(EbookJourneys, SaveAsEbookWithTitleAndAuthor) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a paragraph", [&] { Type("Once upon a time there was a book."); });
    // Taken before the export, to show afterwards that saving a book changed neither words nor
    // formats.
    const std::vector<std::string> Typed = Describe(Doc());
    const std::string Book = PathOf("journey.epub");
    Step("Save as eBook from the File menu: a title and an author, Save", [&] {
        AnswerDialogs({AnswerFileDialog(Book), [](platform::TComponent* D) {
                           auto* F = dynamic_cast<TEbookForm*>(D);
                           ASSERT_NE(F, nullptr);
                           RetypeEdit(F->Edits[efTitle], "Journey Book");
                           RetypeEdit(F->Edits[efAuthor], "Ann Writer");
                           PressDialogButton(D, dbkOK);
                       }});
        Menu(cmSaveAsEBook);
    });
    ASSERT_TRUE(fs::exists(Book));
    const std::string Opf = PackagePart(Book, "Ops/content.opf");
    EXPECT_NE(Opf.find("<dc:title>Journey Book</dc:title>"), std::string::npos) << Opf;
    // The author is kept in two forms: as typed for display, and turned round for sorting, so "Ann
    // Writer" is filed as "Writer, Ann".
    EXPECT_NE(Opf.find("opf:file-as=\"Writer, Ann\" opf:role=\"aut\">Ann Writer</dc:creator>"),
              std::string::npos)
        << Opf;
    EXPECT_NE(PackagePart(Book, "Ops/001.html").find("Once upon a time"), std::string::npos);
    EXPECT_EQ(Describe(Doc()), Typed) << "the export leaves the document as it was";
    Step("Save as eBook again, then Cancel", [&] {
        // The file is named before the book's form is cancelled, so the test can show that naming
        // it alone creates nothing.
        AnswerDialogs({AnswerFileDialog(PathOf("second.epub")), [](platform::TComponent* D) {
                           auto* F = dynamic_cast<TEbookForm*>(D);
                           ASSERT_NE(F, nullptr);
                           EXPECT_EQ(F->Edits[efTitle]->Text(), "Journey Book")
                               << "the document's metadata is remembered";
                           PressDialogButton(D, dbkCancel);
                       }});
        Menu(cmSaveAsEBook);
    });
    EXPECT_FALSE(fs::exists(PathOf("second.epub")));
}

TEST_F(EbookJourneys, BatchConversionOfASmallTree) {
    const fs::path Src = PathOf("tree"), Dst = PathOf("converted");
    fs::create_directories(Src / "sub");
    fs::create_directories(Dst);
    // a.rtf and a.txt share a base name on purpose: both would become a.docx in the same folder.
    // Each unnamed stream closes its file at the end of its statement, before the conversion reads
    // it.
    std::ofstream(Src / "a.rtf") << "{\\rtf1 First document\\par}";
    std::ofstream(Src / "a.txt") << "Same name, other type\n";
    std::ofstream(Src / "sub" / "b.rtf") << "{\\rtf1 Second document\\par}";
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    // Declared outside the step because the second answer fills it and the checks after the step
    // read it.
    std::string Summary;
    Step("Batch Conversion from the File menu: RTF and TXT with subfolders to DOCX", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
                           auto* F = dynamic_cast<TBatConvForm*>(D);
                           ASSERT_NE(F, nullptr);
                           F->SrcPathEdt->SetText(Src.string());
                           F->DestPathEdt->SetText(Dst.string());
                           PressControl(F->TypeChkBx[0]);
                           PressControl(F->TypeChkBx[5]);
                           // A press turns the box over, so it is pressed only when unchecked;
                           // otherwise it would switch subfolders off.
                           if (!F->SubFoldChkBx->Checked()) PressControl(F->SubFoldChkBx);
                           // Item 2 of the format list is DOCX, as the names of the converted
                           // files confirm.
                           F->DestFmtCmbBx->SetItemIndex(2);
                           PressDialogButton(D, dbkOK);
                       },
                       [&](platform::TComponent* D) {
                           auto* Box = dynamic_cast<TMessageDlgWindow*>(D);
                           ASSERT_NE(Box, nullptr) << "the summary was expected";
                           // The text is copied out before the box is answered, while the window
                           // still exists.
                           Summary = Box->Logic().Text;
                           AnswerMessage(platform::VK_RETURN)(D);
                       }});
        Menu(cmBatchConversion);
    });
    // a.rtf and a.txt both arrive: the second under a name of its own.
    EXPECT_TRUE(fs::exists(Dst / "a.docx"));
    EXPECT_TRUE(fs::exists(Dst / "a (2).docx"));
    EXPECT_TRUE(fs::exists(Dst / "sub" / "b.docx"));
    // The summary names files relative to the two folders, with the subfolder kept on both sides.
    // The 3 are the two files at the top and the one in sub.
    for (const char* Line : {"3 of 3 documents converted.", "a.rtf -> a.docx",
                             "a.txt -> a (2).docx", "sub/b.rtf -> sub/b.docx"})
        EXPECT_NE(Summary.find(Line), std::string::npos) << Line << "\n" << Summary;
}

TEST_F(EbookJourneys, SaveAsWebPageWithATitle) {
    Step("new document with Ctrl+N", [&] { Key('N', Ctrl); });
    Step("type a paragraph", [&] { Type("A page for the web."); });
    const std::string Page = PathOf("journey.htm");
    Step("Save as Web Page from the File menu: a title, Save", [&] {
        AnswerDialogs({AnswerFileDialog(Page), [](platform::TComponent* D) {
                           auto* F = dynamic_cast<TSaveAsWebForm*>(D);
                           ASSERT_NE(F, nullptr);
                           RetypeEdit(F->TitleEdt, "Journey Page");
                           PressDialogButton(D, dbkOK);
                       }});
        Menu(cmSaveAsWebPage);
    });
    const std::string Html = test::ReadFileBytes(Page);
    EXPECT_NE(Html.find("<title>Journey Page</title>"), std::string::npos) << Html;
    EXPECT_NE(Html.find("A page for the web."), std::string::npos) << Html;
}

// A document with a picture saved as a web page: the picture list shows it, the user picks
// JPG for it and names its file, and the page refers to that file.
TEST_F(EbookJourneys, SaveAsWebPageWithAPictureNamedAndInJpg) {
    constexpr const char* Png =
        "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c"
        "63f8cf0004ff192014001bf203fdd696f22b0000000049454e44ae426082";
    // RTF carries picture data as hex digits, so the string goes in as it is. The goal sizes are
    // in twips, 1440 to the inch, so 600 shows the 2 by 2 pixel picture a little over 0.4 inch
    // wide. The first literal is made a std::string because two character pointers can't be added.
    const std::string Source =
        WriteRtf("pictured.rtf", std::string("A picture {\\pict\\pngblip\\picw2\\pich2\\picwgoal600"
                                             "\\pichgoal600 ") +
                                     Png + "} here.");
    Step("open a document with a picture", [&] {
        AnswerDialogs({AnswerFileDialog(Source)});
        Key('O', Ctrl);
    });
    const std::string Page = PathOf("pictured.htm");
    std::string Previewed;
    Step("Save as Web Page: JPG for the picture, named \"photo\", Save", [&] {
        AnswerDialogs({AnswerFileDialog(Page),
                       [](platform::TComponent* D) {
                           auto* F = dynamic_cast<TSaveAsWebForm*>(D);
                           ASSERT_NE(F, nullptr);
                           ASSERT_TRUE(F->ImagesGrp->Visible());
                           // The list must hold exactly one picture, since the steps below read
                           // entry 0 and expect it to be this one.
                           ASSERT_EQ(F->ImgLstBx->Count(), 1);
                           PressControl(F->ImgLstBx);
                           F->ImgFmtCmbBx->SetFocus();
                           // The format is changed with the Down key, as a user would do it, until
                           // item 2 is reached. That item is JPG, and the list needs at least
                           // three entries for the loop to end.
                           while (F->ImgFmtCmbBx->ItemIndex() < 2)
                               test::SendKey(F->ImgFmtCmbBx, platform::VK_DOWN);

                           // Choosing another format changes only the extension; the generated
                           // base name stays.
                           EXPECT_EQ(F->ImgLstBx->Items().Strings(0), "Img00001.jpg");
                           RetypeEdit(F->ImgFileNameEdt, "photo");
                           // Focus moves to another control before the list is checked, so that a
                           // name taken over on leaving the edit has arrived. The name is typed
                           // without an extension and the list shows it with .jpg.
                           F->TitleEdt->SetFocus();
                           EXPECT_EQ(F->ImgLstBx->Items().Strings(0), "photo.jpg");
                           // This button brings up the window that the next answer in the queue
                           // handles, so that answer has to come right after this one.
                           PressControl(F->ImgPreviewSpdBtn);
                           PressDialogButton(D, dbkOK);
                       },
                       [&](platform::TComponent* D) {
                           // The picture preview window shows the JPEG file, its zoom in
                           // the caption; Escape closes it.
                           auto* W = dynamic_cast<TImagePreviewForm*>(D);
                           ASSERT_NE(W, nullptr);
                           Previewed = W->FileName();
                           EXPECT_EQ(W->Caption(),
                                     "Preview (zoom: " + std::to_string(W->Zoom()) + "%)");
                           test::SendKey(W, platform::VK_ESCAPE);
                       }});
        Menu(cmSaveAsWebPage);
    });
    // Previewed stays empty unless the preview's answer ran, so this also proves that the window
    // was shown.
    EXPECT_EQ(Previewed, "photo.jpg");
    const std::string Html = test::ReadFileBytes(Page);
    // The picture folder takes its name from the page: pictured.htm gets pictured_files, and the
    // link is relative to the page.
    EXPECT_NE(Html.find("src=\"pictured_files/photo.jpg\""), std::string::npos) << Html;
    const std::string Jpeg = test::ReadFileBytes(PathOf("pictured_files/photo.jpg"));
    // FF D8 is the marker that starts a JPEG, so the PNG was really converted and not just
    // renamed.
    EXPECT_EQ(Jpeg.substr(0, 2), "\xFF\xD8") << "a JPEG file";
}

} // namespace
} // namespace mv::journey
